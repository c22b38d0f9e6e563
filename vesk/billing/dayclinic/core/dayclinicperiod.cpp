// Periods and grid columns of the day clinic.
#include "dayclinicperiod.h"

#include "pinifile.h"
#include "programfolder.h"

#include <QLocale>

namespace DayClinic {

QDate anchor(const QString &day, const QString &month, const QString &year)
{
    // toInt gives 0 for empty or non-numeric text, so such a value fails the range check below and
    // ends in the fixed fallback date.
    const int d = day.trimmed().toInt(), m = month.trimmed().toInt(), y = year.trimmed().toInt();
    const QDate date(y, m, d);
    if (y < 2000 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31 || !date.isValid())
        return QDate(2008, 12, 28);
    return date;
}

QDate anchorFromSettings()
{
    PIniFile ini(veskIniPath());
    if (!ini.isLoaded())
        return anchor(QStringLiteral("21"), QStringLiteral("12"), QStringLiteral("2008"));
    ini.setGroup(QStringLiteral("VESK_TYPE"));
    return anchor(ini.readEntry(QStringLiteral("TK-DAY"), QStringLiteral("21")),
                  ini.readEntry(QStringLiteral("TK-MONTH"), QStringLiteral("12")),
                  ini.readEntry(QStringLiteral("TK-YEAR"), QStringLiteral("2008")));
}

// Day and anchor can only match when the anchor is itself a Sunday; the match then comes within 14
// days. With anchor 21.12.2008 and today 24.12.2008, Sunday 28.12. is 7 days off and is passed
// over, 04.01.2009 is 14 days off, and the result is Monday 05.01.2009.
QDate referenceDay(const QDate &today, const QDate &anchor)
{
    QDate day = today;
    for (int i = 0; i < 30; ++i) {
        if (anchor.daysTo(day) % 14 == 0 && day.dayOfWeek() == Qt::Sunday)
            return day.addDays(1);
        day = day.addDays(1);
    }
    return day;
}

QList<QDate> periodStarts(const QDate &reference)
{
    QList<QDate> starts;
    // Counting from k = 1 leaves out the reference itself, which lies after today: reference
    // 05.01.2009 gives 22.12.2008 first and 14.04.2008 last.
    for (int k = 1; k <= 19; ++k)
        starts << reference.addDays(-14 * k);
    return starts;
}

QString periodEntry(const QDate &start)
{
    const QLocale german(QLocale::German, QLocale::Switzerland);
    // The second date is the start of the following period; the days that Period::of lays out end
    // one day earlier, at start + 13.
    return start.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" - ")
           + german.toString(start.addDays(14), QStringLiteral("dd. MMM yyyy"));
}

bool isWeekendDay(const QDate &day)
{
    return day.dayOfWeek() == Qt::Saturday || day.dayOfWeek() == Qt::Sunday;
}

Period Period::of(const QDate &start)
{
    const QLocale german(QLocale::German, QLocale::Switzerland);
    Period p;
    p.start = start;
    p.titles = QStringList{QStringLiteral("Nr "),        QStringLiteral("Fall-Nr"),
                           QStringLiteral("Name      "), QStringLiteral("Vorname "),
                           QStringLiteral("geb.    "),   QStringLiteral("Arzt")};
    bool afterWeekday = false;
    for (int i = 0; i < 14; ++i) {
        const QDate day = start.addDays(i);
        if (isWeekendDay(day)) {
            // Saturday and Sunday share one column, added on the first weekend day after a
            // weekday. A period from a Monday gets "WE" at columns 16 and 27, 28 columns in all.
            if (afterWeekday) {
                p.weekendColumns << p.titles.size();
                p.titles << QStringLiteral("WE");
            }
            afterWeekday = false;
            continue;
        }
        const QString title = day.toString(QStringLiteral("dd.MM. "))
                              + german.dayName(day.dayOfWeek(), QLocale::ShortFormat);
        p.weekdays << day;
        // Taken before the two titles are appended, so the size is the index of "V", with "N"
        // right after it. The position in weekdays also indexes firstColumns, and loadRows and
        // save keep its half days at 2 * w and 2 * w + 1.
        p.firstColumns << p.titles.size();
        p.titles << title + QStringLiteral(" V") << title + QStringLiteral(" N");
        afterWeekday = true;
    }
    return p;
}

QStringList Period::headerRow() const
{
    const QLocale german(QLocale::German, QLocale::Switzerland);
    QStringList row;
    // One empty text per title keeps the row as long as titles and makes the indexed writes below
    // valid.
    for (int i = 0; i < titles.size(); ++i)
        row << QString();
    for (int w = 0; w < weekdays.size(); ++w) {
        const QString name = german.dayName(weekdays.at(w).dayOfWeek(), QLocale::LongFormat);
        row[firstColumns.at(w)] = name + QStringLiteral(" V");
        row[firstColumns.at(w) + 1] = name + QStringLiteral(" N");
    }
    // A weekend between two weeks; the one closing the period stays blank.
    for (int c : weekendColumns) {
        if (c + 1 < titles.size())
            row[c] = QStringLiteral("Sa/So");
    }
    return row;
}

} // namespace DayClinic
