// Text files that other programs wrote.
#include "textimport.h"

#include <algorithm>

#include <QFile>

namespace TextImport {

namespace {

// Windows-1252 in 0x80-0x9F; 0 where the page assigns nothing (the byte keeps its Latin-1 value).
const char16_t kCp1252High[32]
    = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
       0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
       0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

QString textImportFromEightBit(const QByteArray &bytes)
{
    QString text;
    text.resize(bytes.size());
    QChar *out = text.data();
    for (const char c : bytes) {
        const uchar b = uchar(c);
        const char16_t mapped = b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(0);
        *out++ = QChar(mapped ? mapped : char16_t(b));
    }
    return text;
}

QString textImportFromUtf16(const QByteArray &bytes, int from, bool littleEndian)
{
    QString text;
    text.reserve((bytes.size() - from) / 2);
    for (int i = from; i + 1 < bytes.size(); i += 2) {
        const ushort lo = uchar(bytes.at(littleEndian ? i : i + 1));
        const ushort hi = uchar(bytes.at(littleEndian ? i + 1 : i));
        text += QChar(ushort(hi << 8 | lo));
    }
    // An odd last byte is no character: it is kept as the replacement character, not dropped.
    if ((bytes.size() - from) % 2)
        text += QChar(QChar::ReplacementCharacter);
    return text;
}

// The length of the valid UTF-8 sequence at bytes[i] (1 for ASCII), 0 when the byte starts none:
// no lead byte, a continuation missing or cut off at the end, an overlong form, a surrogate, a
// code point past U+10FFFF. *code receives the code point.
int textImportSequence(const QByteArray &bytes, int i, uint *code)
{
    const uchar b = uchar(bytes.at(i));
    if (b < 0x80) {
        if (code)
            *code = b;
        return 1;
    }
    int more = 0;
    uint value = 0;
    uint least = 0;
    if ((b & 0xE0) == 0xC0) {
        more = 1;
        value = b & 0x1F;
        least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        more = 2;
        value = b & 0x0F;
        least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        more = 3;
        value = b & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    if (i + more >= bytes.size())
        return 0;
    for (int k = 1; k <= more; ++k) {
        const uchar c = uchar(bytes.at(i + k));
        if ((c & 0xC0) != 0x80)
            return 0;
        value = value << 6 | (c & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    if (code)
        *code = value;
    return more + 1;
}

// UTF-8 from bytes[from] on, every byte of no valid sequence as U+FFFD.
QString textImportFromUtf8(const QByteArray &bytes, int from)
{
    QString text;
    text.reserve(bytes.size() - from);
    for (int i = from; i < bytes.size();) {
        uint code = 0;
        const int length = textImportSequence(bytes, i, &code);
        if (length == 0) {
            text += QChar(QChar::ReplacementCharacter);
            ++i;
            continue;
        }
        if (QChar::requiresSurrogates(code)) {
            text += QChar(QChar::highSurrogate(code));
            text += QChar(QChar::lowSurrogate(code));
        } else {
            text += QChar(ushort(code));
        }
        i += length;
    }
    return text;
}

// UTF-16 without byte-order mark: 1 for little-endian, -1 for big-endian, 0 for neither. Text in
// UTF-16 that a program wrote without mark is mostly Latin script, so the high byte of nearly
// every character is 0 and the low byte is not: at least three quarters of the pairs among the
// first 256 bytes (two pairs at least) must look so, all with the zero on the same side.
int textImportUtf16Zeros(const QByteArray &bytes)
{
    const int pairs = qMin(bytes.size(), 256) / 2;
    if (pairs < 2)
        return 0;
    int little = 0;
    int big = 0;
    for (int p = 0; p < pairs; ++p) {
        const char first = bytes.at(2 * p);
        const char second = bytes.at(2 * p + 1);
        little += first != 0 && second == 0;
        big += first == 0 && second != 0;
    }
    if (little * 4 >= pairs * 3)
        return 1;
    if (big * 4 >= pairs * 3)
        return -1;
    return 0;
}

bool textImportIsBlank(const QString &line, QChar separator)
{
    for (const QChar c : line) {
        if (c != separator && !c.isSpace())
            return false;
    }
    return true;
}

} // namespace

bool isValidUtf8(const QByteArray &bytes)
{
    const int n = bytes.size();
    for (int i = 0; i < n;) {
        const int length = textImportSequence(bytes, i, nullptr);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

Decoded decode(const QByteArray &bytes)
{
    Decoded d;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        d.encoding = Encoding::Utf8Bom;
        d.text = textImportFromUtf8(bytes, 3);
    } else if (bytes.startsWith("\xFF\xFE")) {
        d.encoding = Encoding::Utf16Le;
        d.text = textImportFromUtf16(bytes, 2, true);
    } else if (bytes.startsWith("\xFE\xFF")) {
        d.encoding = Encoding::Utf16Be;
        d.text = textImportFromUtf16(bytes, 2, false);
    } else if (const int zeros = textImportUtf16Zeros(bytes)) {
        d.encoding = zeros > 0 ? Encoding::Utf16Le : Encoding::Utf16Be;
        d.text = textImportFromUtf16(bytes, 0, zeros > 0);
    } else {
        int multiByte = 0;
        int invalid = 0;
        for (int i = 0; i < bytes.size();) {
            const int length = textImportSequence(bytes, i, nullptr);
            multiByte += length > 1;
            invalid += length == 0;
            i += qMax(length, 1);
        }
        if (invalid == 0) {
            d.encoding = Encoding::Utf8;
            d.text = QString::fromUtf8(bytes.constData(), bytes.size());
        } else if (multiByte > 0) {
            d.encoding = Encoding::Utf8Damaged;
            d.text = textImportFromUtf8(bytes, 0);
        } else {
            d.encoding = Encoding::EightBit;
            d.text = textImportFromEightBit(bytes);
        }
    }
    return d;
}

bool isUtf8BeyondAscii(const QByteArray &bytes)
{
    const bool beyondAscii
        = std::any_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) >= 0x80; });
    return beyondAscii && isValidUtf8(bytes);
}

QString decodeEightBitFile(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE")
        || bytes.startsWith("\xFE\xFF")) {
        // A writer that added its own mark to text that began with one leaves two (or more):
        // none of them is text.
        QString text = decode(bytes).text;
        int marks = 0;
        while (marks < text.size() && text.at(marks) == QChar(0xFEFF))
            ++marks;
        return text.mid(marks);
    }
    if (isUtf8BeyondAscii(bytes))
        return QString::fromUtf8(bytes.constData(), bytes.size());
    return textImportFromEightBit(bytes);
}

bool readFile(const QString &path, Decoded *decoded)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *decoded = Decoded();
        return false;
    }
    *decoded = decode(file.readAll());
    return true;
}

QStringList lines(const QString &text, QChar separator, int *blank, QList<int> *numbers)
{
    QStringList result;
    if (numbers)
        numbers->clear();
    int blanks = 0;
    int number = 0;
    const int n = text.size();
    int start = 0;
    while (start < n) {
        ++number;
        int end = start;
        while (end < n && text.at(end) != QLatin1Char('\n') && text.at(end) != QLatin1Char('\r'))
            ++end;
        const QString line = text.mid(start, end - start);
        if (textImportIsBlank(line, separator)) {
            ++blanks;
        } else {
            result << line;
            if (numbers)
                *numbers << number;
        }
        if (end < n && text.at(end) == QLatin1Char('\r') && end + 1 < n
            && text.at(end + 1) == QLatin1Char('\n'))
            ++end;
        start = end + 1;
    }
    if (blank)
        *blank = blanks;
    return result;
}

QString lineFault(const QString &line)
{
    if (line.contains(QChar(0)))
        return QStringLiteral(
            "enthält ein Nullbyte (Zeichen 0); die Datei ist beschädigt oder keine "
            "Textdatei");
    if (line.contains(QChar(QChar::ReplacementCharacter)))
        return QStringLiteral("enthält Bytes, die kein gültiges Zeichen ergeben (beschädigtes oder "
                              "abgeschnittenes Zeichen, oder ein Zeichen aus einem anderen "
                              "Zeichensatz)");
    return QString();
}

QString noteList(const QStringList &notes)
{
    const int shown = qMin(notes.size(), 10);
    QString text;
    for (int i = 0; i < shown; ++i)
        text += QStringLiteral("\n ") + notes.at(i);
    if (notes.size() > shown)
        text += QStringLiteral("\n ... und ") + QString::number(notes.size() - shown)
                + QStringLiteral(" weitere Zeilen");
    return text;
}

} // namespace TextImport
