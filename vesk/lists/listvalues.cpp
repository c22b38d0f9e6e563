// Conversions between stored and shown cell values of the lists.
#include "listvalues.h"

#include "shortyear.h"

#include <QStringList>

namespace ListValues {

QString shownDate(const QString &value)
{
    if (value.size() != 8 || value.contains(QLatin1Char('.')))
        return value;
    return value.mid(6, 2) + QLatin1Char('.') + value.mid(4, 2) + QLatin1Char('.') + value.left(4);
}

namespace {

// Splits "d.M.y" into its three parts; false unless there are exactly two points and every part
// is a number.
bool splitDate(const QString &text, int *day, int *month, QString *year)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 3)
        return false;
    bool okDay = false, okMonth = false, okYear = false;
    *day = parts.at(0).toInt(&okDay);
    *month = parts.at(1).toInt(&okMonth);
    parts.at(2).toInt(&okYear);
    *year = parts.at(2);
    return okDay && okMonth && okYear && !parts.at(0).isEmpty() && !parts.at(1).isEmpty();
}

} // namespace

QString storedDate(const QString &shown, const QDate &today)
{
    int day = 0, month = 0;
    QString year;
    if (!splitDate(shown, &day, &month, &year))
        return shown;
    if (year.size() <= 2)
        year = QString::number(ShortYear::fullYear(year.toInt(), month, day, false, today));
    // "31.02.2024" is no day: kept as typed, so that it is seen as no date, never stored as one.
    if (year.size() != 4 || !QDate::isValid(year.toInt(), month, day))
        return shown;
    return year + QStringLiteral("%1%2").arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
}

QString dateSortKey(const QString &text)
{
    int day = 0, month = 0;
    QString year;
    if (!splitDate(text, &day, &month, &year))
        return text;
    return year.rightJustified(4, QLatin1Char('0'))
           + QStringLiteral("%1%2").arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
}

double numberValue(const QString &text, bool *ok)
{
    QString plain;
    plain.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\'') || c == QChar(0x2019) || c.isSpace())
            continue;
        plain.append(c == QLatin1Char(',') ? QLatin1Char('.') : c);
    }
    if (plain.isEmpty()) {
        *ok = false;
        return 0;
    }
    return plain.toDouble(ok);
}

} // namespace ListValues
