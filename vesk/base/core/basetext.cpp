// Date texts and the Qt 3 alignment converter.
#include "basetext.h"

QString dateText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QString dateToDisplay(const QString &text)
{
    if (text.size() != 8)
        return text;
    // Cuts by position: "20240301" gives "01", "03" and "2024", joined as "01.03.2024".
    return text.mid(6, 2) + QLatin1Char('.') + text.mid(4, 2) + QLatin1Char('.') + text.left(4);
}

QString dateToStored(const QString &text)
{
    // The length test must come first, since it guards the access to characters 2 and 5.
    if (text.size() != 10 || text.at(2).isDigit() || text.at(5).isDigit())
        return text;
    return text.mid(6, 4) + text.mid(3, 2) + text.left(2);
}

QDate storedDay(const QString &text)
{
    if (text.size() != 8)
        return QDate();
    // toInt() accepts a sign, so without this test "2024+3+1" would pass as 1 March 2024.
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QDate();
    }
    // QDate itself rejects impossible days: "20240230" gives an invalid date.
    return QDate(text.left(4).toInt(), text.mid(4, 2).toInt(), text.mid(6, 2).toInt());
}

bool isStoredDate(const QString &text)
{
    return storedDay(text).isValid();
}

Qt::Alignment alignFromQt3(int qt3Flags)
{
    Qt::Alignment a;
    if (qt3Flags & 1)
        a |= Qt::AlignLeft;
    if (qt3Flags & 2)
        a |= Qt::AlignRight;
    if (qt3Flags & 4)
        a |= Qt::AlignHCenter;
    if (qt3Flags & 8)
        a |= Qt::AlignJustify;
    if (qt3Flags & 16)
        a |= Qt::AlignTop;
    if (qt3Flags & 32)
        a |= Qt::AlignBottom;
    if (qt3Flags & 64)
        a |= Qt::AlignVCenter;
    return a;
}

QByteArray htmlAsciiBytes(const QString &html)
{
    QByteArray bytes;
    bytes.reserve(html.size() + html.size() / 8);
    // UCS-4 joins surrogate pairs, so U+1F600 becomes the single reference "&#128512;" instead of
    // two halves. Markup characters are ASCII and pass unescaped, which keeps the page's tags
    // working.
    for (const uint code : html.toUcs4()) {
        if (code < 0x80)
            bytes.append(char(code));
        else
            bytes.append("&#").append(QByteArray::number(code)).append(';');
    }
    return bytes;
}
