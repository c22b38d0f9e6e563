// German names of weekdays and months, independent of the system locale.
#pragma once

#include <QDate>
#include <QString>

namespace P5 {
namespace GermanDates {

// "Montag" .. "Sonntag"; "" for an invalid date.
QString weekdayName(const QDate &date);
// 1..12: "Januar" .. "Dezember"; "" outside.
QString monthName(int month);
// 1..12: "Jan", "Feb", "Mär", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez".
QString shortMonthName(int month);
// 1..12: the names the date tips spell out: "Jan.", "Febr.", "März", "April", "Mai", "Juni",
// "Juli", "Aug.", "Sept.", "Okt.", "Nov.", "Dez."; "" outside.
QString tipMonthName(int month);

} // namespace GermanDates
} // namespace P5
