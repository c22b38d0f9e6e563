// The century of a date typed or pasted with a two-digit year ("31.12.99", "010126"): the one
// rule of every date the practice program reads from the user's hand, in forms, lists and the
// service grid alike.
#pragma once

#include <QDate>

namespace ShortYear {

// The full year of a date's two-digit year: this century, unless that puts the date more than
// a year ahead of today, or a birth date after today; then the previous century. On 15.6.2026
// "3.11.99" is 1999, "1.5.27" 2027, and a birth date "1.5.20" 2020, "1.5.30" 1930, "1.7.26" 1926.
int fullYear(int shortYear, int month, int day, bool birthDate, const QDate &today);

} // namespace ShortYear
