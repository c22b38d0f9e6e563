#include "sortkeys.h"

#include <QDebug>

namespace P5 {
namespace SortKeys {

namespace {

QString rowSuffix(int row, int digits)
{
    return QStringLiteral("%1").arg(row, digits, 10, QLatin1Char(' '));
}

QString zeroRowSuffix(int row, int digits)
{
    return QStringLiteral("%1").arg(row, digits, 10, QLatin1Char('0'));
}

bool allDigits(const QString &t)
{
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

bool comparesAsNumber(int sortType)
{
    return sortType == DateSort || sortType == BirthdaySort;
}

QString textKey(int type, const QString &text, int row, int digits)
{
    if (type == WholeNumberSort)
        return text.left(80).toLower().rightJustified(80, QLatin1Char('0')) + rowSuffix(row, digits);
    if (type == DecimalSort) {
        QString t = text.left(80).toLower();
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        if (!t.contains(QLatin1Char('.')))
            t += QLatin1Char('.');
        const int p = t.indexOf(QLatin1Char('.'));
        return QString(qMax(0, 40 - p), QLatin1Char('0')) + t
               + QString(qMax(0, 40 - (t.size() - p)), QLatin1Char('0')) + rowSuffix(row, digits);
    }
    QString t = text.left(200).toLower();
    t.replace(QChar(0xe4), QLatin1Char('a'));
    t.replace(QChar(0xf6), QLatin1Char('o'));
    t.replace(QChar(0xfc), QLatin1Char('u'));
    t.replace(QChar(0xdf), QLatin1Char('s'));
    return t.left(200).leftJustified(200, QLatin1Char(' ')) + rowSuffix(row, digits);
}

QString normalizedDate(const QString &text, int currentYear)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return QStringLiteral("99999999");
    const QString year = QString::number(currentYear);
    QString result;
    if (t.count(QLatin1Char('.')) == 2) {
        if (t.size() == 10 && t.at(2) == QLatin1Char('.') && t.at(5) == QLatin1Char('.')) {
            result = t.mid(6, 4) + t.mid(3, 2) + t.left(2);
        } else {
            const QStringList parts = t.split(QLatin1Char('.'));
            QString d = parts.at(0), m = parts.at(1), y = parts.at(2);
            if (y.size() == 3)
                y.prepend(year.left(1));
            else if (y.size() == 2)
                y.prepend(year.left(2));
            if (d.size() == 1)
                d.prepend(QLatin1Char('0'));
            if (m.size() == 1)
                m.prepend(QLatin1Char('0'));
            if (y.size() == 4 && d.size() == 2 && m.size() == 2)
                result = y + m + d;
        }
    } else if (t.size() == 8 && !t.contains(QLatin1Char('.'))) {
        result = t;
    }
    // Only digits make a date; anything else would read as no number and lose its place.
    if (result.size() != 8 || !allDigits(result)) {
        qDebug().noquote().nospace() << QStringLiteral("Ungültiges Datum: ") << t
                           << QStringLiteral(" kann nicht sortiert werden !!!!!!!");
        return QStringLiteral("00000000");
    }
    return result;
}

double numberKey(int type, const QString &text, int row, int digits, int currentYear)
{
    QString date = normalizedDate(text, currentYear);
    if (type == BirthdaySort)
        date = date.right(4);
    return QString(date + QLatin1Char('.') + zeroRowSuffix(row, digits)).toDouble();
}

} // namespace SortKeys
} // namespace P5
