/*
 * Looks up German names in fixed tables by a number counted from 1. The public functions subtract
 * 1 and leave the range check to pick().
 */
#include "germandates.h"

#include <QStringList>

namespace P5 {
namespace GermanDates {

namespace {
// The count must match the table's length, since a bare pointer does not carry it. The names are
// decoded as UTF-8, which "März" needs.
QString pick(const char *const *names, int index, int count)
{
    return index >= 0 && index < count ? QString::fromUtf8(names[index]) : QString();
}
} // namespace

QString weekdayName(const QDate &date)
{
    static const char *const names[] = {"Montag",  "Dienstag", "Mittwoch", "Donnerstag",
                                        "Freitag", "Samstag",  "Sonntag"};
    // Qt counts Monday as 1, so a Wednesday (3) reads index 2, "Mittwoch".
    return date.isValid() ? pick(names, date.dayOfWeek() - 1, 7) : QString();
}

QString monthName(int month)
{
    static const char *const names[] = {"Januar", "Februar", "März",      "April",
                                        "Mai",    "Juni",    "Juli",      "August",
                                        "September", "Oktober", "November", "Dezember"};
    // Month 0 becomes index -1 and month 13 index 12; both fall outside and give an empty string.
    return pick(names, month - 1, 12);
}

QString shortMonthName(int month)
{
    static const char *const names[] = {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun",
                                        "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
    return pick(names, month - 1, 12);
}

QString tipMonthName(int month)
{
    static const char *const names[] = {"Jan.", "Febr.", "März", "April", "Mai",  "Juni",
                                        "Juli", "Aug.",  "Sept.", "Okt.", "Nov.", "Dez."};
    return pick(names, month - 1, 12);
}

} // namespace GermanDates
} // namespace P5
