// The century of a two-digit year.
#include "shortyear.h"

namespace ShortYear {

int fullYear(int shortYear, int month, int day, bool birthDate, const QDate &today)
{
    int year = today.year() / 100 * 100 + shortYear;
    const qlonglong entered = qlonglong(year) * 10000 + month * 100 + day;
    const qlonglong now = qlonglong(today.year()) * 10000 + today.month() * 100 + today.day();
    const qlonglong yearAhead = now + 10000;
    // A birth date lies in the past (or is today): "31.12.26" typed on 17.12.2026 is 1926, not a
    // birth two weeks ahead.
    if (entered > yearAhead || (birthDate && entered > now))
        year -= 100;
    return year;
}

} // namespace ShortYear
