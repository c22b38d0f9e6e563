// Text files that other programs wrote: their encoding found from the bytes, their lines without
// line ends and without blank lines. Every import of an outside text file reads through here, so
// that "Müller" stays "Müller" whichever program and platform wrote the file.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

namespace TextImport {

enum class Encoding {
    Utf8Bom,  // byte-order mark EF BB BF
    Utf16Le,  // byte-order mark FF FE
    Utf16Be,  // byte-order mark FE FF
    Utf8,     // no mark, every byte sequence valid UTF-8 (plain ASCII included)
    EightBit, // anything else: Windows-1252, a superset of Latin-1's printable characters
};

struct Decoded
{
    QString text; // without the byte-order mark
    Encoding encoding = Encoding::Utf8;
};

// The bytes decoded: a byte-order mark decides first, then valid UTF-8, else the 8-bit page.
// The 8-bit page is Windows-1252; its five unassigned bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) keep
// their Latin-1 meaning, so no byte is ever lost or replaced.
Decoded decode(const QByteArray &bytes);

// Whether bytes are valid UTF-8 throughout (no overlong forms, no surrogates, nothing past
// U+10FFFF, no sequence cut off at the end).
bool isValidUtf8(const QByteArray &bytes);

// The whole file decoded; false when it cannot be opened.
bool readFile(const QString &path, Decoded *decoded);

// The text's lines: split at CR LF, a lone CR or LF, the line ends removed; a line that holds
// nothing but blanks and the separator is dropped and counted in *blank. A last line without line
// end is kept.
QStringList lines(const QString &text, QChar separator = QLatin1Char('\t'), int *blank = nullptr);

} // namespace TextImport
