// Text files that other programs wrote: their encoding found from the bytes, their lines without
// line ends and without blank lines. Every import of an outside text file reads through here, so
// that "Müller" stays "Müller" whichever program and platform wrote the file.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

namespace TextImport {

enum class Encoding {
    Utf8Bom,     // byte-order mark EF BB BF
    Utf16Le,     // byte-order mark FF FE, or no mark and the high byte of the first characters 0
    Utf16Be,     // byte-order mark FE FF, or no mark and the high byte of the first characters 0
    Utf8,        // no mark, every byte sequence valid UTF-8 (plain ASCII included)
    Utf8Damaged, // valid multi-byte UTF-8 and bytes that are not: each such byte read as U+FFFD
    EightBit,    // no valid multi-byte UTF-8 and high bytes: Windows-1252, a superset of Latin-1
};

struct Decoded
{
    QString text; // without the byte-order mark
    Encoding encoding = Encoding::Utf8;
};

// The bytes decoded: a byte-order mark decides first, then UTF-16 by its zero bytes, then UTF-8,
// else the 8-bit page. UTF-8 with a few bad bytes (a file cut inside its last character, a row
// pasted from a Windows program) stays UTF-8: every byte that belongs to no valid sequence becomes
// U+FFFD, so that lineFault() finds the lines hit and the rest reads as written. The 8-bit page is
// Windows-1252; its five unassigned bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) keep their Latin-1
// meaning. A NUL byte outside UTF-16 is kept as U+0000 for lineFault() to find.
Decoded decode(const QByteArray &bytes);

// Whether bytes are valid UTF-8 throughout (no overlong forms, no surrogates, nothing past
// U+10FFFF, no sequence cut off at the end).
bool isValidUtf8(const QByteArray &bytes);

// Whether the bytes hold a byte of 0x80 or above and are valid UTF-8 throughout: a text the
// program wrote in the 8-bit page practically never is (an umlaut would need the right
// continuation bytes behind it), so such bytes were saved again as UTF-8 by an editor.
bool isUtf8BeyondAscii(const QByteArray &bytes);

// A file the program writes in the 8-bit page that an editor may have saved again: a byte-order
// mark (UTF-8, UTF-16) decides and is dropped, then isUtf8BeyondAscii, else the 8-bit page as
// decode() reads it. Unlike decode(), damaged UTF-8 is read as 8-bit text.
QString decodeEightBitFile(const QByteArray &bytes);

// The whole file decoded; false when it cannot be opened.
bool readFile(const QString &path, Decoded *decoded);

// The text's lines: split at CR LF, a lone CR or LF, the line ends removed; a line that holds
// nothing but blanks and the separator is dropped and counted in *blank. A last line without line
// end is kept. *numbers receives each kept line's number in the file, from 1, for the messages.
QStringList lines(const QString &text, QChar separator = QLatin1Char('\t'), int *blank = nullptr,
                  QList<int> *numbers = nullptr);

// Why a decoded line cannot be taken over as it stands, as a German phrase ("enthält ein
// Nullbyte ..."); empty when it can. A line with U+FFFD (bytes that were no valid character, or
// a UTF-16 file cut in its last character) or U+0000 is damaged: its values would be stored
// garbled or cut at the NUL.
QString lineFault(const QString &line);

// Notes on refused lines ("Zeile 4: ...") as one text for an import's report: one per line, the
// first ten, then how many more there are; empty when there are none.
QString noteList(const QStringList &notes);

} // namespace TextImport
