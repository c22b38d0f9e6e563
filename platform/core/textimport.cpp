// Text files that other programs wrote.
#include "textimport.h"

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
    int i = 0;
    while (i < n) {
        const uchar b = uchar(bytes.at(i));
        if (b < 0x80) {
            ++i;
            continue;
        }
        int more = 0;
        uint code = 0;
        uint least = 0;
        if ((b & 0xE0) == 0xC0) {
            more = 1;
            code = b & 0x1F;
            least = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            more = 2;
            code = b & 0x0F;
            least = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            more = 3;
            code = b & 0x07;
            least = 0x10000;
        } else {
            return false;
        }
        if (i + more >= n)
            return false;
        for (int k = 1; k <= more; ++k) {
            const uchar c = uchar(bytes.at(i + k));
            if ((c & 0xC0) != 0x80)
                return false;
            code = code << 6 | (c & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += more + 1;
    }
    return true;
}

Decoded decode(const QByteArray &bytes)
{
    Decoded d;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        d.encoding = Encoding::Utf8Bom;
        d.text = QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    } else if (bytes.startsWith("\xFF\xFE")) {
        d.encoding = Encoding::Utf16Le;
        d.text = textImportFromUtf16(bytes, 2, true);
    } else if (bytes.startsWith("\xFE\xFF")) {
        d.encoding = Encoding::Utf16Be;
        d.text = textImportFromUtf16(bytes, 2, false);
    } else if (isValidUtf8(bytes)) {
        d.encoding = Encoding::Utf8;
        d.text = QString::fromUtf8(bytes);
    } else {
        d.encoding = Encoding::EightBit;
        d.text = textImportFromEightBit(bytes);
    }
    return d;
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

QStringList lines(const QString &text, QChar separator, int *blank)
{
    QStringList result;
    int blanks = 0;
    const int n = text.size();
    int start = 0;
    while (start < n) {
        int end = start;
        while (end < n && text.at(end) != QLatin1Char('\n') && text.at(end) != QLatin1Char('\r'))
            ++end;
        const QString line = text.mid(start, end - start);
        if (textImportIsBlank(line, separator))
            ++blanks;
        else
            result << line;
        if (end < n && text.at(end) == QLatin1Char('\r') && end + 1 < n
            && text.at(end + 1) == QLatin1Char('\n'))
            ++end;
        start = end + 1;
    }
    if (blank)
        *blank = blanks;
    return result;
}

} // namespace TextImport
