// How a table cell's text is shown, by the field type of its column.
#pragma once

#include <QString>

namespace P5 {
namespace CellFormat {

// "12.5" with 2 decimals -> "12.50", "7" -> "7.00", "" -> ""; with 0 or fewer decimals only the
// point is added to a text without one.
QString priceText(const QString &text, int decimals);
// A text without "." that reads as a date in Qt's text form is shown as dd.MM.yyyy; every other
// text unchanged.
QString dateText(const QString &text);
// The text drawn for a cell of the field type: text, number, combo, price, date and birthday
// fields show text; the file, folder, colour, font and password fields show none.
QString displayText(int fieldType, const QString &text, int decimals);
bool showsText(int fieldType);

} // namespace CellFormat
} // namespace P5
