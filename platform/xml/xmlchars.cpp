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
