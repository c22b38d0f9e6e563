/*
 * Turns cell texts into keys whose plain comparison gives the wanted column order. Numbers and
 * ordinary texts become padded strings, dates and birthdays become doubles built from
 * normalizedDate, and both kinds end in the data row, so equal cells stay in row order. The
 * functions keep no state; the caller asks comparesAsNumber which kind of key a sort type needs.
 */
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
        // Puts the point at offset 40 for whole parts of up to 40 characters, so they line up: 3,5
        // becomes 3.5 with 39 zeros before and 38 after it, the same 80 characters as 3.50.
        QString t = text.left(80).toLower();
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        if (!t.contains(QLatin1Char('.')))
            t += QLatin1Char('.');
        const int p = t.indexOf(QLatin1Char('.'));
        return QString(qMax(0, 40 - p), QLatin1Char('0')) + t
               + QString(qMax(0, 40 - (t.size() - p)), QLatin1Char('0')) + rowSuffix(row, digits);
    }
    return foldedText(text).leftJustified(200, QLatin1Char(' ')) + rowSuffix(row, digits);
}

QString foldedText(const QString &text)
{
    QString t = text.left(200).toLower();
    QChar *c = t.data();
    for (const QChar *end = c + t.size(); c != end; ++c) {
        switch (c->unicode()) {
        case 0xe4: *c = QLatin1Char('a'); break;
        case 0xf6: *c = QLatin1Char('o'); break;
        case 0xfc: *c = QLatin1Char('u'); break;
        case 0xdf: *c = QLatin1Char('s'); break;
        default: break;
        }
    }
    // Lower-casing can lengthen a text, since some letters turn into two characters, so the limit
    // is applied again.
    return t.size() > 200 ? t.left(200) : t;
}

int compareFolded(const QString &a, const QString &b)
{
    const int n = qMin(a.size(), b.size());
    const int c = QStringRef(&a, 0, n).compare(QStringRef(&b, 0, n), Qt::CaseSensitive);
    if (c != 0)
        return c;
    // The rest of the longer text against the blanks the shorter one is padded with.
    const QString &longer = a.size() > b.size() ? a : b;
    const int sign = a.size() > b.size() ? 1 : -1;
    for (int i = n; i < longer.size(); ++i) {
        const ushort u = longer.at(i).unicode();
        // A character below the blank, such as a tab, puts the longer text first; trailing blanks
        // make no difference.
        if (u != ' ')
            return u > ' ' ? sign : -sign;
    }
    return 0;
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
            // With 2025 as the current year, 5.3.24 takes the 20 of the year and becomes 20240305;
            // a day of three digits leaves the result empty.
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
    // Dropping the year leaves month and day, so 20240305 in row 7 of 120 gives 305.007; an empty
    // cell gives 9999 and still comes last.
    if (type == BirthdaySort)
        date = date.right(4);
    return QString(date + QLatin1Char('.') + zeroRowSuffix(row, digits)).toDouble();
}

} // namespace SortKeys
} // namespace P5
