// The "done/total" count that the MediData progress boxes show on their LCD.
#pragma once

#include <QString>

namespace LcdCount {

// The digits the LCD needs for counts up to total: both numbers and the slash.
int digits(int total);
// value, with leading zeros up to what digits leaves beside "/total", then "/total":
// text(7, digits(120), 120) is "007/120". A value wider than its room is written whole.
QString text(int value, int digits, int total);

} // namespace LcdCount
