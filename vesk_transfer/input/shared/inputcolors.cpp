/*
 * Keeps the colours as constants private to this source file and hands them out by const
 * reference. Callers therefore share the same objects, which last until the program ends, and copy
 * nothing. C++ sets no order of initialisation between source files, so a static object elsewhere
 * must not read a colour while it is being constructed.
 */
#include "inputcolors.h"

namespace P5 {

namespace InputViewColors {
namespace {
// Static initialisation, in this order, before main runs; never changed afterwards.
const QColor valueTextColor(0, 0, 0);
const QColor editableLineColor(255, 255, 255);
// Slightly darker than the white of an editable line, which tells the two apart.
const QColor readOnlyLineColor(240, 235, 235);
const QColor editorTextColor(0, 0, 0);
const QColor editorBackgroundColor(255, 250, 250);
const QColor labelTextColor(0, 0, 0);
const QColor currentLabelTextColor(220, 0, 0);
const QColor titleTextColor(80, 0, 0);
const QColor viewBackgroundColor(208, 200, 200);
// Lighter than the view background (226 against 208 in red), so the band stands out from it.
const QColor currentSectionColor(226, 212, 212);
} // namespace

const QColor &valueText()
{
    return valueTextColor;
}
const QColor &editableLine()
{
    return editableLineColor;
}
const QColor &readOnlyLine()
{
    return readOnlyLineColor;
}
const QColor &editorText()
{
    return editorTextColor;
}
const QColor &editorBackground()
{
    return editorBackgroundColor;
}
const QColor &labelText()
{
    return labelTextColor;
}
const QColor &currentLabelText()
{
    return currentLabelTextColor;
}
const QColor &titleText()
{
    return titleTextColor;
}
const QColor &viewBackground()
{
    return viewBackgroundColor;
}
const QColor &currentSection()
{
    return currentSectionColor;
}
} // namespace InputViewColors

namespace CalendarColors {
namespace {
const QColor selectedDayColor(255, 100, 100);
const QColor otherMonthDayColor(255, 255, 255);
const QColor workdayHeaderColor(120, 120, 180);
// The workday header raised by 40 in each channel: 120, 120, 180 becomes 160, 160, 220.
const QColor weekendHeaderColor(160, 160, 220);
const QColor dayTextColor(0, 0, 0);
// Paler than dayTextColor, so days outside the shown month recede.
const QColor otherMonthDayTextColor(140, 140, 170);
const QColor highlightTextColor(250, 250, 250);
} // namespace

const QColor &selectedDay()
{
    return selectedDayColor;
}
const QColor &otherMonthDay()
{
    return otherMonthDayColor;
}
const QColor &workdayHeader()
{
    return workdayHeaderColor;
}
const QColor &weekendHeader()
{
    return weekendHeaderColor;
}
const QColor &dayText()
{
    return dayTextColor;
}
const QColor &otherMonthDayText()
{
    return otherMonthDayTextColor;
}
const QColor &highlightText()
{
    return highlightTextColor;
}
} // namespace CalendarColors

} // namespace P5
