// Text files in the encoding they came in.
#include "textcoding.h"

#include "platformnames.h"

#include "atomicwriter.h"
#include <QTextCodec>

namespace TextCoding {

namespace {

struct TextCodingMark
{
    const char *bytes;
    int size;
    const char *codec;
};

// UTF-32LE first: its mark begins with the one of UTF-16LE.
const TextCodingMark kTextCodingMarks[] = {
    {"\xFF\xFE\x00\x00", 4, "UTF-32LE"}, {"\x00\x00\xFE\xFF", 4, "UTF-32BE"},
    {"\xEF\xBB\xBF", 3, "UTF-8"},        {"\xFF\xFE", 2, "UTF-16LE"},
    {"\xFE\xFF", 2, "UTF-16BE"},
};

QByteArray textCodingMarkOf(const QByteArray &codec)
{
    for (const TextCodingMark &m : kTextCodingMarks)
        if (codec == m.codec)
            return QByteArray(m.bytes, m.size);
    return QByteArray();
}

int textCodingLine(const QString &text, int at)
{
    return text.leftRef(at).count(QLatin1Char('\n')) + 1;
}

uint textCodingCodeAt(const QString &text, int at)
{
    return text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()
               ? QChar::surrogateToUcs4(text.at(at), text.at(at + 1))
               : text.at(at).unicode();
}

bool textCodingIsUtf32(const QByteArray &codec)
{
    return codec == "UTF-32LE" || codec == "UTF-32BE";
}

quint32 textCodingUtf32Unit(const char *at, bool littleEndian)
{
    const uchar *b = reinterpret_cast<const uchar *>(at);
    return littleEndian ? quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16
                              | quint32(b[3]) << 24
                        : quint32(b[3]) | quint32(b[2]) << 8 | quint32(b[1]) << 16
                              | quint32(b[0]) << 24;
}

// The index in the decoded text of the first UTF-32 unit from bytes[from] on that is no
// character: a surrogate (U+D800 to U+DFFF, half of a UTF-16 pair) or a value past U+10FFFF; -1
// when there is none. Qt's decoder takes such a unit for one or two characters that no save
// writes back as they were read.
int textCodingUtf32Invalid(const QByteArray &bytes, int from, bool littleEndian)
{
    int at = 0;
    for (int i = from; i + 3 < bytes.size(); i += 4) {
        const quint32 unit = textCodingUtf32Unit(bytes.constData() + i, littleEndian);
        if ((unit >= 0xD800 && unit <= 0xDFFF) || unit > 0x10FFFF)
            return at;
        at += unit > 0xFFFF ? 2 : 1;
    }
    return -1;
}

// UTF-32 written here: Qt's encoder leaves four bytes of garbage at the end for every character
// beyond U+FFFF. A surrogate without its other half is no character and becomes U+FFFD.
QByteArray textCodingToUtf32(const QString &text, bool littleEndian)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 4);
    for (int i = 0; i < text.size(); ++i) {
        quint32 code = text.at(i).unicode();
        if (text.at(i).isHighSurrogate() && i + 1 < text.size()
            && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        } else if (text.at(i).isSurrogate()) {
            code = QChar::ReplacementCharacter;
        }
        for (int k = 0; k < 4; ++k)
            bytes += char(littleEndian ? code >> (8 * k) : code >> (8 * (3 - k)));
    }
    return bytes;
}

// The position of the first half of a surrogate pair standing alone, or -1.
int textCodingLoneSurrogate(const QString &text)
{
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            return i;
    }
    return -1;
}

} // namespace

QTextCodec *Encoding::textCodec() const
{
    return isAnsi() ? Platform::ansiCodec() : QTextCodec::codecForName(codec);
}

QString Encoding::displayName() const
{
    if (isAnsi())
        return QStringLiteral("ANSI (Windows-1252)");
    const QString name = QString::fromLatin1(codec);
    return bom ? name + QStringLiteral(" mit Byte-Order-Mark") : name;
}

Encoding Encoding::of(QTextCodec *codec)
{
    if (!codec || codec->mibEnum() == 2252)
        return ansi();
    if (codec->mibEnum() == 106)
        return utf8(false);
    return Encoding{codec->name(), false};
}

bool byteOrderMark(const QByteArray &bytes, Encoding *encoding)
{
    for (const TextCodingMark &m : kTextCodingMarks) {
        if (bytes.startsWith(QByteArray::fromRawData(m.bytes, m.size))) {
            *encoding = Encoding{QByteArray(m.codec), true};
            return true;
        }
    }
    return false;
}

bool isAsciiCompatible(QTextCodec *codec)
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QString probe = QStringLiteral("<?xml");
    return codec && codec->fromUnicode(probe.constData(), probe.size(), &state) == "<?xml";
}

bool decode(const QByteArray &bytes, const Encoding &encoding, QString *text, QString *error)
{
    QTextCodec *codec = encoding.textCodec();
    if (!codec) {
        *error = QStringLiteral("Die Codierung %1 ist unbekannt.").arg(encoding.displayName());
        return false;
    }
    const QByteArray mark = encoding.bom ? textCodingMarkOf(encoding.codec) : QByteArray();
    const int from = bytes.startsWith(mark) ? mark.size() : 0;
    // The mark is skipped here; a second one after it is a character of the text.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    *text = codec->toUnicode(bytes.constData() + from, bytes.size() - from, &state);
    int foreign = textCodingIsUtf32(encoding.codec)
                        ? textCodingUtf32Invalid(bytes, from, encoding.codec == "UTF-32LE")
                        : -1;
    // The UTF-16 decoder passes a half of a surrogate pair through as a character of its own:
    // at the end it is a file cut in the middle of a character, elsewhere foreign bytes. The
    // 8-bit code page makes each byte one character of the basic plane, never half of a pair.
    const int lone = foreign < 0 && !encoding.isAnsi() ? textCodingLoneSurrogate(*text) : -1;
    const bool cutInPair = lone >= 0 && lone == text->size() - 1 && text->at(lone).isHighSurrogate();
    if (lone >= 0 && !cutInPair)
        foreign = lone;
    if (state.remainingChars > 0 || state.invalidChars > 0 || foreign >= 0 || cutInPair) {
        const int bad = foreign >= 0 ? foreign
                                       : text->indexOf(QChar(QChar::ReplacementCharacter));
        const QString where
            = foreign < 0 && (state.remainingChars > 0 || cutInPair) && state.invalidChars == 0
                  ? QStringLiteral("Sie endet mitten in einem Zeichen (die Datei ist wohl "
                                   "abgeschnitten).")
                  : QStringLiteral("Ab Zeile %1 stehen Bytes, die in dieser Codierung kein "
                                   "Zeichen sind (die Datei ist beschädigt oder anders codiert).")
                        .arg(textCodingLine(*text, bad < 0 ? text->size() : bad));
        *error = QStringLiteral("Die Datei lässt sich in der Codierung %1 nicht vollständig "
                                "lesen. %2")
                     .arg(encoding.displayName(), where);
        return false;
    }
    const int nul = text->indexOf(QChar(0));
    if (nul >= 0) {
        *error = QStringLiteral("Die Datei enthält in Zeile %1 ein Null-Zeichen (Byte 0). Sie ist "
                                "keine Textdatei, oder sie ist in einer Codierung ohne "
                                "Byte-Order-Mark gespeichert (etwa UTF-16), die sich nicht "
                                "erkennen lässt. Der Text würde beim Null-Zeichen abgeschnitten.")
                     .arg(textCodingLine(*text, nul));
        return false;
    }
    return true;
}

int firstMissing(const QString &text, const Encoding &encoding)
{
    if (encoding.isAnsi())
        return Platform::firstNonAnsi(text);
    QTextCodec *codec = encoding.textCodec();
    if (!codec)
        return -1;
    // Half of a UTF-16 pair stands for no character: Qt's encoders take it for one they can
    // write, then write "?", U+FFFD, nothing, or (in UTF-16) bytes no reader takes back.
    const int lone = textCodingLoneSurrogate(text);
    if (lone >= 0)
        return lone;
    if (codec->canEncode(text))
        return -1;
    for (int i = 0; i < text.size();) {
        const int length = textCodingCodeAt(text, i) > 0xFFFF ? 2 : 1;
        if (text.at(i).unicode() >= 0x80 && !codec->canEncode(text.mid(i, length)))
            return i;
        i += length;
    }
    return -1;
}

QString missingMessage(const QString &text, const Encoding &encoding)
{
    if (encoding.isAnsi())
        return Platform::nonAnsiMessage(text);
    const int at = firstMissing(text, encoding);
    if (at < 0)
        return QString();
    const uint code = textCodingCodeAt(text, at);
    // A pair is shown as its character, half of one only by its number.
    const bool printable = text.at(at).isPrint() || code > 0xFFFF;
    const QString shown = printable ? QStringLiteral("\u201E") + QString::fromUcs4(&code, 1)
                                          + QStringLiteral("\u201C ")
                                    : QString();
    return QStringLiteral("Das Zeichen %1(U+%2) in Zeile %3 gibt es in der Codierung %4 nicht.")
        .arg(shown, QStringLiteral("%1").arg(code, 4, 16, QLatin1Char('0')).toUpper(),
             QString::number(textCodingLine(text, at)), QString::fromLatin1(encoding.codec));
}

QByteArray encode(const QString &text, const Encoding &encoding)
{
    QTextCodec *codec = encoding.textCodec();
    if (!codec)
        return QByteArray();
    // The mark is written here, once, whatever the codec would add on its own.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QByteArray body
        = textCodingIsUtf32(encoding.codec)
              ? textCodingToUtf32(text, encoding.codec == "UTF-32LE")
              : codec->fromUnicode(text.constData(), text.size(), &state);
    return encoding.bom ? textCodingMarkOf(encoding.codec) + body : body;
}

bool writeAtomically(const QString &fileName, const QByteArray &bytes, QString *error)
{
    return Platform::writeFileAtomically(fileName, bytes, error);
}

} // namespace TextCoding
