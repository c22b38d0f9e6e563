// Program file names, path separators and the 8-bit code page as this platform has them.
#pragma once

#include <QString>

class QTextCodec;

namespace Platform {

// A path the system writes with backslashes, with forward slashes.
QString fromWindowsPath(const QString &path);

// A program name as the system writes it ("vesk_card.exe", "medidata\mediPortAppl.exe") turned
// into this platform's file name: separators as fromWindowsPath, a final ".exe" (any case) dropped.
QString exe(const QString &name);

// The 8-bit code page ("ANSI") of settings, language, table and editor files: Windows-1252, which
// holds € and ‰ where Latin-1 has control codes. Its five unassigned bytes (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) keep their Latin-1 meaning, so every byte reads as one character and writes back as
// the same byte. Data that is ISO 8859-1 by definition (binary-encoded PDFs, password digests)
// does not go through here. Characters the page lacks become "?" in toAnsi(): a file writer
// checks with firstNonAnsi() first and refuses such a text.
QTextCodec *ansiCodec();
QByteArray toAnsi(const QString &text);
QString fromAnsi(const QByteArray &bytes);

// The index of the first character the code page cannot hold; -1 when it holds them all.
int firstNonAnsi(const QString &text);
// Names that character for the user ("Das Zeichen „Ω“ (U+03A9) in Zeile 3 gibt es im Zeichensatz
// ANSI (Windows-1252) nicht."); empty when the page holds the whole text.
QString nonAnsiMessage(const QString &text);

} // namespace Platform
