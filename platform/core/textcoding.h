// Text files read in the encoding they have and written back in the same one, so that opening
// and saving a file loses nothing: the editor's files and the table text files read through here.
#pragma once

#include <QByteArray>
#include <QString>

class QTextCodec;

namespace TextCoding {

// The encoding of a file: a codec name as Qt knows it ("UTF-8", "UTF-16LE", "UTF-16BE",
// "UTF-32LE", "UTF-32BE", "ISO-8859-15", ...), or empty for the 8-bit code page ("ANSI",
// Platform::ansiCodec). bom: the file begins with a byte-order mark, which does not belong to the
// text.
struct Encoding
{
    QByteArray codec;
    bool bom = false;

    bool isAnsi() const { return codec.isEmpty(); }
    bool isUtf8() const { return codec == "UTF-8"; }
    // Null only for a codec name Qt does not know.
    QTextCodec *textCodec() const;
    // For the user: "ANSI (Windows-1252)", "UTF-8 mit Byte-Order-Mark", "ISO-8859-1".
    QString displayName() const;

    static Encoding ansi() { return Encoding(); }
    static Encoding utf8(bool bom) { return Encoding{QByteArrayLiteral("UTF-8"), bom}; }
    // The encoding of a codec found elsewhere (an XML declaration): Windows-1252 is the 8-bit
    // code page, UTF-8 is UTF-8, any other keeps its name.
    static Encoding of(QTextCodec *codec);

    bool operator==(const Encoding &o) const { return codec == o.codec && bom == o.bom; }
    bool operator!=(const Encoding &o) const { return !(*this == o); }
};

// The encoding a byte-order mark at the start names (UTF-8, UTF-16 or UTF-32, little- or
// big-endian); false when the bytes begin with none.
bool byteOrderMark(const QByteArray &bytes, Encoding *encoding);

// Whether a codec writes ASCII as ASCII (so that an XML declaration read byte by byte names it
// truly): not so for UTF-16 and UTF-32, whose declaration only a byte-order mark can announce.
bool isAsciiCompatible(QTextCodec *codec);

// The bytes (after the mark, when the encoding has one) decoded. False, with a German reason in
// *error, when the text would not be the whole file: bytes that are no character of the encoding
// (a file cut off inside its last character, foreign bytes in UTF-8) or a NUL character (binary
// data, or UTF-16 without a byte-order mark read byte by byte), at which text widgets and table
// rows end. The reason names the place (byte or line).
bool decode(const QByteArray &bytes, const Encoding &encoding, QString *text, QString *error);

// The index of the first character (of a surrogate pair: its first half) the encoding cannot
// hold; -1 when it holds them all.
int firstMissing(const QString &text, const Encoding &encoding);
// Names that character for the user ("Das Zeichen „€“ (U+20AC) in Zeile 2 gibt es in der Codierung
// ISO-8859-1 nicht."); empty when the encoding holds the whole text.
QString missingMessage(const QString &text, const Encoding &encoding);

// The text as the file's bytes, the mark first when the encoding has one. A character the
// encoding lacks would be lost (written as "?"): check with firstMissing first.
QByteArray encode(const QString &text, const Encoding &encoding);

// Writes the bytes through Platform::AtomicWriter; false with a German sentence naming the file in
// *error, the file then unchanged.
[[nodiscard]] bool writeAtomically(const QString &fileName, const QByteArray &bytes, QString *error);

} // namespace TextCoding
