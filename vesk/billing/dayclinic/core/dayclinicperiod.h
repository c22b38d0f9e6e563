// The two-week periods of the day clinic and the columns of their attendance grid.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace DayClinic {

// The cycle anchor from TK-DAY, TK-MONTH and TK-YEAR of [VESK_TYPE] (texts as stored): day 28,
// month 12, year 2008 when a value is out of range or the date does not exist.
QDate anchor(const QString &day, const QString &month, const QString &year);
// The anchor read from programFolder() + "vesk.ini" (defaults 21, 12, 2008).
QDate anchorFromSettings();
// The Monday after the first Sunday from today on that lies a multiple of 14 days from the
// anchor, within 30 days; today plus 30 days when there is none.
QDate referenceDay(const QDate &today, const QDate &anchor);
// The 19 periods offered, the most recent first: reference minus 14·k days, k = 1 … 19.
QList<QDate> periodStarts(const QDate &reference);
// The entry of a period in the choice: "dd.MM.yyyy - dd. MMM yyyy".
QString periodEntry(const QDate &start);

// The grid of one period: data columns 0 to 4 the patient, 5 "Arzt", then per weekday its
// "V" and "N" columns and one "WE" column for each weekend.
struct Period
{
    QDate start;
    QList<QDate> weekdays;   // the working days of the 14 days, in date order
    QList<int> firstColumns; // the data column of each weekday's "V"
    QStringList titles;      // every data column
    QList<int> weekendColumns;

    static Period of(const QDate &start);
    // Row 0 of the grid: the half-day names under their columns.
    QStringList headerRow() const;
};

// A weekend day: its short day name begins with "s" (Saturday, Sunday).
bool isWeekendDay(const QDate &day);

} // namespace DayClinic
