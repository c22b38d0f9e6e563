// The fixed colours of the input forms: the input view's ten and the month calendar's seven.
// Set once at program start, before main runs, and never changed; all fully opaque.
#pragma once

#include <QColor>

namespace P5 {

namespace InputViewColors {
const QColor &valueText();        // 0, 0, 0: a line's value (not combo or icon lists)
const QColor &editableLine();     // 255, 255, 255: window colour of an editable line's panel
const QColor &readOnlyLine();     // 240, 235, 235: base colour of a read-only line's panel
const QColor &editorText();       // 0, 0, 0: text of the shared line editor
const QColor &editorBackground(); // 255, 250, 250: background of the shared line editor
const QColor &labelText();        // 0, 0, 0: label of every line but the current one
const QColor &currentLabelText(); // 220, 0, 0: label of the current line
const QColor &titleText();        // 80, 0, 0: section titles (bold)
const QColor &viewBackground();   // 208, 200, 200: background of the view
const QColor &currentSection();   // 226, 212, 212: band behind the current section's lines
} // namespace InputViewColors

namespace CalendarColors {
const QColor &selectedDay();       // 255, 100, 100: fill of the selected day
const QColor &otherMonthDay();     // 255, 255, 255: days of the previous and next month
const QColor &workdayHeader();     // 120, 120, 180: Monday to Friday header, bottom line
const QColor &weekendHeader();     // 160, 160, 220: Saturday and Sunday header
const QColor &dayText();           // 0, 0, 0: weekday names and days of the shown month
const QColor &otherMonthDayText(); // 140, 140, 170: days of the previous and next month
const QColor &highlightText();     // 250, 250, 250: selected weekday name, bottom line texts
} // namespace CalendarColors

} // namespace P5
