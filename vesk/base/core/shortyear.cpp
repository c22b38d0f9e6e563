// The century of a two-digit year.
#include "shortyear.h"

namespace ShortYear {

int fullYear(int shortYear, int month, int day, bool birthDate, const QDate &today)
{
    int year = today.year() / 100 * 100 + shortYear;
    const qlonglong entered = qlonglong(year) * 10000 + month * 100 + day;
    const qlonglong yearAhead
        = qlonglong(today.year() + 1) * 10000 + today.month() * 100 + today.day();
    if (entered > yearAhead || (birthDate && year > today.year()))
        year -= 100;
    return year;
}

} // namespace ShortYear
