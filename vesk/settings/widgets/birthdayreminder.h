// The birthday reminder at start: the patients in treatment whose birthday falls today or within
// the days set under [Geburtstagsanzeige] Vorwarnzeit(Tage).
#pragma once

#include <QDate>
#include <QList>
#include <QStringList>

namespace BirthdayReminder {

// The days ahead; -1 when the reminder is off ("-"). A missing key or vesk.ini counts as 0, as
// does text that is no number.
int daysAhead();
// The rows [days, birth date, age, name, first name] of the stored rows [geb, name, gname,
// vorname] whose next birthday lies 0 to days ahead, also when it falls into the next year
// (29 February on the 28th outside leap years), in the order given.
QList<QStringList> rows(const QList<QStringList> &stored, const QDate &today, int days);
// rows() over the practice database's patients in treatment; empty when the database file is
// missing or cannot be read (a missing file is not created).
QList<QStringList> load(const QDate &today, int days);

} // namespace BirthdayReminder
