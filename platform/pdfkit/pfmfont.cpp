// Reading PFM metrics and writing them as AFM text.
#include "pfmfont.h"

#include <QFile>
#include <QStringList>
#include <QtEndian>

namespace PdfKit {

namespace {

// Offsets into the PFM header (PFMHEADER, 117 bytes, then PFMEXTENSION, 30 bytes).
constexpr int kVersion = 0;
// The header fields are packed without padding, so words such as the weight at 83 and the widest
// width at 93 start at odd offsets. They are read through the helpers below, not by laying a
// struct over the data.
constexpr int kItalic = 80;
constexpr int kWeight = 83;
constexpr int kCharSet = 85;
constexpr int kPitchAndFamily = 90;
constexpr int kMaxWidth = 93;
constexpr int kFirstChar = 95;
constexpr int kLastChar = 96;
constexpr int kFace = 105;
constexpr int kExtMetricsOffset = 119;
constexpr int kExtentTable = 123;
constexpr int kDriverInfo = 139;
// 117 + 30 bytes. fromData() refuses anything shorter, which is what allows it to read the fixed
// header offsets above without a check for each one.
constexpr int kHeaderSize = 147;

// Offsets into EXTTEXTMETRIC.
constexpr int kEtmMasterUnits = 12;
constexpr int kEtmCapHeight = 14;
constexpr int kEtmXHeight = 16;
constexpr int kEtmLowerCaseAscent = 18;
constexpr int kEtmLowerCaseDescent = 20;
constexpr int kEtmSlant = 22;
// The whole structure has to fit behind its offset, so the field reads, which end at byte 24 of
// it, stay inside the data.
constexpr int kEtmSize = 52;

constexpr int kSymbolCharSet = 2;

// Indexed by character code minus 32, so 'A' (65) is entry 33. The order must follow the code page
// without gaps: one entry too many or too few would rename the glyphs after it.
const char *const kWinAnsiNames[224] = {
    // 32
    "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quotesingle",
    "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash",
    // 48
    "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "colon",
    "semicolon", "less", "equal", "greater", "question",
    // 64
    "at", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    // 80
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "bracketleft", "backslash",
    "bracketright", "asciicircum", "underscore",
    // 96
    "grave", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    // 112
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "braceleft", "bar", "braceright",
    "asciitilde", "",
    // 128
    "Euro", "", "quotesinglbase", "florin", "quotedblbase", "ellipsis", "dagger", "daggerdbl",
    "circumflex", "perthousand", "Scaron", "guilsinglleft", "OE", "", "Zcaron", "",
    // 144
    "", "quoteleft", "quoteright", "quotedblleft", "quotedblright", "bullet", "endash", "emdash",
    "tilde", "trademark", "scaron", "guilsinglright", "oe", "", "zcaron", "Ydieresis",
    // 160: no-break space and soft hyphen share the glyphs of 32 and 45
    "", "exclamdown", "cent", "sterling", "currency", "yen", "brokenbar", "section", "dieresis",
    "copyright", "ordfeminine", "guillemotleft", "logicalnot", "", "registered", "macron",
    // 176
    "degree", "plusminus", "twosuperior", "threesuperior", "acute", "mu", "paragraph",
    "periodcentered", "cedilla", "onesuperior", "ordmasculine", "guillemotright", "onequarter",
    "onehalf", "threequarters", "questiondown",
    // 192
    "Agrave", "Aacute", "Acircumflex", "Atilde", "Adieresis", "Aring", "AE", "Ccedilla", "Egrave",
    "Eacute", "Ecircumflex", "Edieresis", "Igrave", "Iacute", "Icircumflex", "Idieresis",
    // 208
    "Eth", "Ntilde", "Ograve", "Oacute", "Ocircumflex", "Otilde", "Odieresis", "multiply",
    "Oslash", "Ugrave", "Uacute", "Ucircumflex", "Udieresis", "Yacute", "Thorn", "germandbls",
    // 224
    "agrave", "aacute", "acircumflex", "atilde", "adieresis", "aring", "ae", "ccedilla", "egrave",
    "eacute", "ecircumflex", "edieresis", "igrave", "iacute", "icircumflex", "idieresis",
    // 240
    "eth", "ntilde", "ograve", "oacute", "ocircumflex", "otilde", "odieresis", "divide", "oslash",
    "ugrave", "uacute", "ucircumflex", "udieresis", "yacute", "thorn", "ydieresis"};

// Goes through an unsigned type because char may be signed: a last character of 255 would
// otherwise come out as -1. Like the three readers below, it leaves the range check to the caller.
quint8 byteAt(const QByteArray &d, int at)
{
    return static_cast<quint8>(d.at(at));
}

// Copes with any alignment and gives the same value on big-endian machines; two bytes from the
// offset on must exist.
quint16 wordAt(const QByteArray &d, int at)
{
    return qFromLittleEndian<quint16>(d.constData() + at);
}

// For fields that may be negative, such as the slant: the bytes F4 FF give -12 here, where
// wordAt() would give 65524.
qint16 shortAt(const QByteArray &d, int at)
{
    return qFromLittleEndian<qint16>(d.constData() + at);
}

quint32 dwordAt(const QByteArray &d, int at)
{
    return qFromLittleEndian<quint32>(d.constData() + at);
}

// Zero-terminated string at an offset; empty when the offset lies outside the data.
QString stringAt(const QByteArray &d, quint32 at)
{
    // Offset 0 means that the string is absent. The comparison is unsigned and comes before the
    // cast to int, so a huge offset cannot turn into a negative index.
    if (at == 0 || at >= static_cast<quint32>(d.size()))
        return QString();
    const int start = static_cast<int>(at);
    // A string without a terminator runs to the end of the data.
    int end = d.indexOf('\0', start);
    if (end < 0)
        end = d.size();
    return QString::fromLatin1(d.mid(start, end - start));
}

QString number(double v)
{
    return QString::number(v, 'g', 6);
}

} // namespace

QString PfmFont::winAnsiGlyphName(int code)
{
    if (code < 32 || code > 255)
        return QString();
    return QString::fromLatin1(kWinAnsiNames[code - 32]);
}

// A file that cannot be opened gives a font carrying an error text, the same way fromData()
// reports bad contents.
PfmFont PfmFont::fromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        PfmFont font;
        font.m_error = QStringLiteral("cannot read ") + path;
        return font;
    }
    return fromData(file.readAll());
}

// Checks and reads step by step; a failed check sets m_error and returns at once, so a font with
// an error may already have some of its fields filled.
PfmFont PfmFont::fromData(const QByteArray &d)
{
    PfmFont f;
    if (d.size() < kHeaderSize) {
        f.m_error = QStringLiteral("file too short for a PFM header");
        return f;
    }
    const quint16 version = wordAt(d, kVersion);
    if (version != 0x100 && version != 0x200) {
        f.m_error = QStringLiteral("not a PFM file (version %1)").arg(version, 0, 16);
        return f;
    }
    if (byteAt(d, kCharSet) == kSymbolCharSet) {
        // Symbol fonts number their glyphs in their own encoding, not in Windows ANSI.
        f.m_error = QStringLiteral("symbol character set is not supported");
        return f;
    }

    // The size check above keeps the subtraction below from going negative. In a file of 200 bytes
    // the last accepted offset is 148, as 148 + 52 = 200.
    const quint32 etm = dwordAt(d, kExtMetricsOffset);
    // Compared against size - n, so that an offset near 2^32 cannot wrap past the check.
    if (etm == 0 || etm > static_cast<quint32>(d.size() - kEtmSize)) {
        f.m_error = QStringLiteral("extended metrics missing");
        return f;
    }
    const int etmAt = static_cast<int>(etm);
    const int masterUnits = shortAt(d, etmAt + kEtmMasterUnits);
    // AFM measures in thousandths of the font size. With 2048 master units a width of 1024 becomes
    // 500; without a positive unit count the values are taken as they are.
    const double scale = masterUnits > 0 ? 1000.0 / masterUnits : 1.0;
    auto scaled = [scale](int v) { return qRound(v * scale); };

    f.m_postScriptName = stringAt(d, dwordAt(d, kDriverInfo)).trimmed();
    if (f.m_postScriptName.isEmpty()) {
        f.m_error = QStringLiteral("PostScript name missing");
        return f;
    }
    f.m_faceName = stringAt(d, dwordAt(d, kFace)).trimmed();
    f.m_weight = wordAt(d, kWeight);
    f.m_italic = byteAt(d, kItalic) != 0;
    // Bit 0 set means variable pitch.
    f.m_fixedPitch = (byteAt(d, kPitchAndFamily) & 1) == 0;
    // The slant is in tenths of a degree, clockwise; AFM counts counter-clockwise.
    f.m_italicAngle = -shortAt(d, etmAt + kEtmSlant) / 10.0;
    f.m_capHeight = scaled(shortAt(d, etmAt + kEtmCapHeight));
    f.m_xHeight = scaled(shortAt(d, etmAt + kEtmXHeight));
    f.m_ascender = scaled(shortAt(d, etmAt + kEtmLowerCaseAscent));
    // The sign is dropped before it is set, so a descent stored as 217 or as -217 ends up below
    // the baseline either way, as AFM expects.
    f.m_descender = -scaled(qAbs(shortAt(d, etmAt + kEtmLowerCaseDescent)));
    f.m_maxWidth = scaled(wordAt(d, kMaxWidth));

    f.m_firstChar = byteAt(d, kFirstChar);
    const int lastChar = byteAt(d, kLastChar);
    const quint32 extent = dwordAt(d, kExtentTable);
    if (lastChar < f.m_firstChar) {
        f.m_error = QStringLiteral("empty character range");
        return f;
    }
    // Both ends count: 32 to 255 makes 224 characters.
    const int count = lastChar - f.m_firstChar + 1;
    if (extent == 0) {
        // A fixed-pitch font may leave out the table: every glyph is as wide as the widest.
        f.m_widths.fill(f.m_maxWidth, count);
    } else {
        // Two bytes for each character, 448 for a full range of 224. The size is compared with the
        // file first, because the subtraction in the second test would wrap if the table were
        // larger than the file. In 1000 bytes such a table may start at 552 at the latest.
        const quint32 tableSize = 2u * static_cast<quint32>(count);
        if (tableSize > static_cast<quint32>(d.size())
            || extent > static_cast<quint32>(d.size()) - tableSize) {
            f.m_error = QStringLiteral("width table runs past the end of the file");
            return f;
        }
        f.m_widths.reserve(count);
        for (int i = 0; i < count; ++i)
            f.m_widths.append(scaled(wordAt(d, static_cast<int>(extent) + 2 * i)));
    }
    if (f.m_maxWidth == 0) {
        // The widths are scaled already, so their maximum is taken over without scaling it again.
        for (int w : qAsConst(f.m_widths))
            f.m_maxWidth = qMax(f.m_maxWidth, w);
    }
    f.m_error.clear();
    return f;
}

// Codes outside the font's range give 0, which toAfm() takes as "no such glyph". With a first
// character of 32, code 65 reads entry 33.
int PfmFont::width(int code) const
{
    const int i = code - m_firstChar;
    return i >= 0 && i < m_widths.size() ? m_widths.at(i) : 0;
}

// The character lines are built before the header, since their number has to be written ahead of
// them.
QByteArray PfmFont::toAfm() const
{
    if (!isValid())
        return QByteArray();
    QString weight = QStringLiteral("Regular");
    // 600 and above is Bold, 1 to 399 Light; the rest is Regular, including 0, which states no
    // weight.
    if (m_weight >= 600)
        weight = QStringLiteral("Bold");
    else if (m_weight > 0 && m_weight < 400)
        weight = QStringLiteral("Light");

    QStringList chars;
    for (int code = 32; code <= 255; ++code) {
        const QString name = winAnsiGlyphName(code);
        const int w = width(code);
        // Leaves out codes that have no glyph name of their own or no width in this font.
        if (name.isEmpty() || w == 0)
            continue;
        // The metrics hold no outline boxes, so each glyph gets one from its width and the font's
        // vertical extent. Width 722, descender -217 and ascender 683 give "C 65 ; WX 722 ; N A ;
        // B 0 -217 722 683 ;"; %2 is used twice.
        chars << QStringLiteral("C %1 ; WX %2 ; N %3 ; B 0 %4 %2 %5 ;")
                     .arg(code)
                     .arg(w)
                     .arg(name)
                     .arg(m_descender)
                     .arg(m_ascender);
    }

    const QString family = m_faceName.isEmpty() ? m_postScriptName : m_faceName;
    QString afm;
    afm += QStringLiteral("StartFontMetrics 2.0\n");
    afm += QStringLiteral("Comment Made from Windows font metrics\n");
    afm += QStringLiteral("FontName ") + m_postScriptName + QLatin1Char('\n');
    afm += QStringLiteral("FullName ") + family + QLatin1Char(' ') + weight + QLatin1Char('\n');
    afm += QStringLiteral("FamilyName ") + family + QLatin1Char('\n');
    afm += QStringLiteral("Weight ") + weight + QLatin1Char('\n');
    // The italic flag decides: a slant in a font not marked italic is written as 0.
    afm += QStringLiteral("ItalicAngle ") + number(m_italic ? m_italicAngle : 0.0)
           + QLatin1Char('\n');
    afm += QStringLiteral("IsFixedPitch ")
           + (m_fixedPitch ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char('\n');
    // Built like the glyph boxes, with the widest width as the right edge, so it encloses them as
    // long as no glyph is wider than that.
    afm += QStringLiteral("FontBBox 0 %1 %2 %3\n").arg(m_descender).arg(m_maxWidth).arg(m_ascender);
    afm += QStringLiteral("EncodingScheme AdobeStandardEncoding\n");
    afm += QStringLiteral("CapHeight %1\n").arg(m_capHeight);
    afm += QStringLiteral("XHeight %1\n").arg(m_xHeight);
    afm += QStringLiteral("Ascender %1\n").arg(m_ascender);
    afm += QStringLiteral("Descender %1\n").arg(m_descender);
    afm += QStringLiteral("StartCharMetrics %1\n").arg(chars.size());
    afm += chars.join(QLatin1Char('\n')) + QLatin1Char('\n');
    afm += QStringLiteral("EndCharMetrics\nEndFontMetrics\n");
    // The names were read as Latin-1, so accented letters in them return to their original bytes.
    return afm.toLatin1();
}

} // namespace PdfKit
