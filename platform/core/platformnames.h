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

// The 8-bit code page of settings, language and tree files: Latin-1 (ISO 8859-1). Every byte maps
// to one character and back, so binary-encoded data survives the round trip.
QTextCodec *ansiCodec();
QByteArray toAnsi(const QString &text);
QString fromAnsi(const QByteArray &bytes);

} // namespace Platform
