// Checking text against the characters XML 1.0 allows.
#include "xmlchars.h"

int firstInvalidXmlCharacter(const QString &text)
{
    const int n = text.size();
    const QChar *const data = text.constData();
    for (int i = 0; i < n; ++i) {
        const ushort u = data[i].unicode();
        if (u >= 0x20 && u < 0xD800)
            continue;
        if (u < 0x20) {
            if (u == 0x9 || u == 0xA || u == 0xD)
                continue;
            return i;
        }
        if (u <= 0xDBFF) {
            if (i + 1 < n && data[i + 1].unicode() >= 0xDC00 && data[i + 1].unicode() <= 0xDFFF) {
                ++i;
                continue;
            }
            return i;
        }
        if (u <= 0xDFFF || u == 0xFFFE || u == 0xFFFF)
            return i;
    }
    return -1;
}

QString xmlCharacterCode(const QString &text, int index)
{
    if (index < 0 || index >= text.size())
        return QString();
    return QStringLiteral("U+%1").arg(text.at(index).unicode(), 4, 16, QLatin1Char('0')).toUpper();
}

QString invalidXmlCharacterMessage(const QString &field, const QString &value, int index)
{
    // The value as far as it is readable, the character marked where it stands.
    QString shown = value.left(index);
    shown += QLatin1Char('[') + xmlCharacterCode(value, index) + QLatin1Char(']');
    const QString rest = value.mid(index + 1);
    const int more = firstInvalidXmlCharacter(rest);
    shown += more < 0 ? rest : rest.left(more) + QStringLiteral("...");
    return QStringLiteral("Unzulässiges Zeichen %1 im Feld %2 (Wert: \"%3\"). Das Zeichen ist in "
                          "XML-Dateien nicht erlaubt: bitte den Wert korrigieren.")
        .arg(xmlCharacterCode(value, index), field, shown);
}

QString xmlCommentSafeText(const QString &text)
{
    QString t = text;
    const int n = t.size();
    for (int i = 0; i < n; ++i) {
        const ushort u = t.at(i).unicode();
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && t.at(i + 1).unicode() >= 0xDC00
            && t.at(i + 1).unicode() <= 0xDFFF) {
            ++i; // a character beyond the first plane: kept whole
            continue;
        }
        if (u < 0x20 || (u >= 0xD800 && u <= 0xDFFF) || u == 0xFFFE || u == 0xFFFF)
            t[i] = QLatin1Char(' ');
    }
    while (t.contains(QLatin1String("--")))
        t.replace(QLatin1String("--"), QLatin1String("- -"));
    if (t.endsWith(QLatin1Char('-')))
        t += QLatin1Char(' ');
    return t;
}

namespace {
bool isXmlReservedCharacter(QChar c)
{
    return c == QLatin1Char('&') || c == QLatin1Char('\'') || c == QLatin1Char('"')
           || c == QLatin1Char('<') || c == QLatin1Char('>');
}

// Appends [c, end) with the five characters XML reserves written as entities. In an attribute
// value a carriage return, tab or line feed is written as a character reference: a reader turns
// literal ones into blanks.
void appendXmlEscapedRun(QString &out, const QChar *c, const QChar *const end, bool attribute)
{
    for (; c != end; ++c) {
        switch (c->unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '\'':
            out += QLatin1String("&apos;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '\r':
            out += attribute ? QLatin1String("&#13;") : QLatin1String("\r");
            break;
        case '\t':
            out += attribute ? QLatin1String("&#9;") : QLatin1String("\t");
            break;
        case '\n':
            out += attribute ? QLatin1String("&#10;") : QLatin1String("\n");
            break;
        default:
            out += *c;
            break;
        }
    }
}
} // namespace

int appendXmlEscaped(QString &out, const QString &value, bool attribute)
{
    const QChar *const begin = value.constData();
    const QChar *const end = begin + value.size();
    const QChar *c = begin;
    // Most values are plain text: one look through them for the five characters to escape and
    // for anything below the blank or from the surrogates on, which are checked closer.
    while (c != end && c->unicode() >= 0x20 && c->unicode() < 0xD800 && !isXmlReservedCharacter(*c))
        ++c;
    if (c == end) {
        out += value;
        return -1;
    }
    const int bad = firstInvalidXmlCharacter(value);
    if (bad >= 0)
        return bad;
    out.append(begin, int(c - begin));
    appendXmlEscapedRun(out, c, end, attribute);
    return -1;
}

QString escapeXmlValue(const QString &value)
{
    // Most values hold none of the five characters: one look through them, and no copy.
    const QChar *const begin = value.constData();
    const QChar *const end = begin + value.size();
    const QChar *c = begin;
    while (c != end && !isXmlReservedCharacter(*c))
        ++c;
    if (c == end)
        return value;
    QString out;
    out.reserve(value.size() + 16);
    out.append(begin, int(c - begin));
    appendXmlEscapedRun(out, c, end, false);
    return out;
}
