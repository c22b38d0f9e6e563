#include "platformnames.h"

#include <QTextCodec>

namespace Platform {

namespace {

// Windows-1252 in 0x80-0x9F; 0 where the page assigns nothing: those five bytes (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) keep their Latin-1 meaning, so that every byte reads and writes back as it was.
const char16_t kAnsiHighPage[32]
    = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
       0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
       0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The byte of a character in the code page; -1 when the page has none for it. The control
// codes U+0080-U+009F keep their byte as well: they are what an 8-bit text read as Latin-1 (the
// practice database's ISO 8859-1 text) holds where the page has € and its neighbours, and writing
// them back as that byte keeps the text as it was stored.
int ansiByteOf(char16_t c)
{
    if (c <= 0xFF)
        return c;
    for (int i = 0; i < 32; ++i) {
        if (kAnsiHighPage[i] == c)
            return 0x80 + i;
    }
    return -1;
}

class AnsiCodec : public QTextCodec
{
public:
    QByteArray name() const override { return QByteArrayLiteral("vesk-windows-1252"); }
    int mibEnum() const override { return -2252; }

protected:
    QString convertToUnicode(const char *in, int length, ConverterState *) const override
    {
        QString text(length, Qt::Uninitialized);
        QChar *out = text.data();
        for (int i = 0; i < length; ++i) {
            const uchar b = uchar(in[i]);
            const char16_t mapped = b >= 0x80 && b < 0xA0 ? kAnsiHighPage[b - 0x80] : char16_t(0);
            out[i] = QChar(mapped ? mapped : char16_t(b));
        }
        return text;
    }

    QByteArray convertFromUnicode(const QChar *in, int length, ConverterState *state) const override
    {
        const char replacement = state && (state->flags & ConvertInvalidToNull) ? '\0' : '?';
        // One byte per character at most: written straight into the array, cut to size after.
        QByteArray bytes(length, Qt::Uninitialized);
        char *out = bytes.data();
        int written = 0;
        int invalid = 0;
        for (int i = 0; i < length; ++i) {
            const int b = ansiByteOf(in[i].unicode());
            if (b < 0) {
                // A character outside the basic plane is one character, not two.
                if (in[i].isHighSurrogate() && i + 1 < length && in[i + 1].isLowSurrogate())
                    ++i;
                ++invalid;
                out[written++] = replacement;
            } else {
                out[written++] = char(b);
            }
        }
        bytes.truncate(written);
        if (state)
            state->invalidChars += invalid;
        return bytes;
    }
};

} // namespace

QString fromWindowsPath(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

QString exe(const QString &name)
{
    QString p = fromWindowsPath(name);
    if (p.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        p.chop(4);
    return p;
}

QTextCodec *ansiCodec()
{
    // Qt keeps every codec it was handed until the end of the program.
    static QTextCodec *codec = new AnsiCodec;
    return codec;
}

QByteArray toAnsi(const QString &text)
{
    return ansiCodec()->fromUnicode(text);
}

QString fromAnsi(const QByteArray &bytes)
{
    return ansiCodec()->toUnicode(bytes);
}

int firstNonAnsi(const QString &text)
{
    for (int i = 0; i < text.size(); ++i)
        if (ansiByteOf(text.at(i).unicode()) < 0)
            return i;
    return -1;
}

QString nonAnsiMessage(const QString &text)
{
    const int at = firstNonAnsi(text);
    if (at < 0)
        return QString();
    const uint code = text.at(at).isHighSurrogate() && at + 1 < text.size()
                          ? QChar::surrogateToUcs4(text.at(at), text.at(at + 1))
                          : text.at(at).unicode();
    const bool printable = text.at(at).isPrint() || text.at(at).isHighSurrogate();
    const int line = text.leftRef(at).count(QLatin1Char('\n')) + 1;
    const QString shown
        = printable ? QStringLiteral("„") + QString::fromUcs4(&code, 1) + QStringLiteral("“ ")
                    : QString();
    return QStringLiteral("Das Zeichen %1(U+%2) in Zeile %3 gibt es im Zeichensatz ANSI "
                          "(Windows-1252) nicht.")
        .arg(shown, QStringLiteral("%1").arg(code, 4, 16, QLatin1Char('0')).toUpper())
        .arg(line);
}

} // namespace Platform
