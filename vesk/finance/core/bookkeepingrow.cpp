// The row of the bookkeeping list.
#include "bookkeepingrow.h"

#include <QRegularExpression>

#include <cmath>

namespace Bookkeeping {

// Holds the column titles of the bookkeeping list and converts its cells between display text and
// the forms used for storing and calculating. Dates go between "dd.MM.yyyy" and "yyyyMMdd",
// amounts through parseAmount into a number and through amountText back into text. The functions
// share no changing state. The titles must keep the order of the Column enumeration, by which
// cells are addressed.
QStringList columnTitles()
{
    return {
        QStringLiteral("Datum"),      QStringLiteral("Text"),        QStringLiteral("Betrag Avis"),
        QStringLiteral("Gutschrift"), QStringLiteral("Lastschrift"), QStringLiteral("Saldo"),
        QStringLiteral("Identifier"), QStringLiteral("Konto Soll"),  QStringLiteral("Konto Haben"),
        QStringLiteral("Bemerkung"),  QStringLiteral("Gebühr"),      QStringLiteral("Einz./Bearb."),
        QStringLiteral("Dateiname")};
}

QString dateFromYmd(const QString &ymd)
{
    return ymd.right(2) + QLatin1Char('.') + ymd.mid(4, 2) + QLatin1Char('.') + ymd.left(4);
}

QString dottedDate(const QDate &date)
{
    if (!date.isValid())
        return QString();
    QString t(10, QLatin1Char('.'));
    // Writes digits from right to left, which also pads with zeros: put(0, 5, 2) sets "5" at 1 and
    // "0" at 0. Positions 2 and 5 are never written and keep their dots.
    auto put = [&t](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            t[at + i] = QLatin1Char(char('0' + value % 10));
    };
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    put(0, d, 2);
    put(3, m, 2);
    put(6, y, 4);
    return t;
}

QString ymdFromDate(const QString &date)
{
    const QString t = date.trimmed();
    // The usual cell, "dd.MM.yyyy", without the expression: imports convert thousands.
    if (t.size() == 10 && t.at(2) == QLatin1Char('.') && t.at(5) == QLatin1Char('.')) {
        bool digits = true;
        for (int i : {0, 1, 3, 4, 6, 7, 8, 9})
            digits = digits && t.at(i).isDigit();
        if (digits)
            return t.mid(6, 4) + t.mid(3, 2) + t.left(2);
    }
    // Covers dates with single digits: "1.2.2024" becomes "20240201". A two-digit year does not
    // match and the text is returned as it is.
    static const QRegularExpression dotted(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})$"));
    const QRegularExpressionMatch m = dotted.match(t);
    if (!m.hasMatch())
        return t;
    return m.captured(3) + m.captured(2).rightJustified(2, QLatin1Char('0'))
           + m.captured(1).rightJustified(2, QLatin1Char('0'));
}

bool parseAmount(const QString &text, double *value)
{
    QString t = text;
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x00a0));
    t.remove(QLatin1Char('\''));
    t.remove(QChar(0x2019));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    *value = 0;
    if (t.isEmpty())
        return true;
    // Checked after the comma became a point: "1,234" reads as 1.234, while "1,234.50" now has two
    // points and is refused. A sign is accepted only in front.
    static const QRegularExpression number(QStringLiteral("^[-+]?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!number.match(t).hasMatch())
        return false;
    *value = t.toDouble();
    return true;
}

QString amountText(double value)
{
    // Round on the magnitude, so that -0.005 does not turn into "-0.00".
    const double cents = std::floor(std::fabs(value) * 100.0 + 0.5 + 1e-9);
    // The small addend above lifts halves that binary storage puts just below: 1.005 gives 101
    // cents and "1.01". For -0.004 the cents are 0, so no minus sign is set.
    const QString text = QString::number(cents / 100.0, 'f', 2);
    return (value < 0 && cents > 0) ? QLatin1Char('-') + text : text;
}

QString withoutBlanks(const QString &text)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char(' '));
    return t;
}

Row padded(Row row, int columns)
{
    while (row.size() < columns)
        row.append(QString());
    return row;
}

} // namespace Bookkeeping
