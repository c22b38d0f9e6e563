// How a table cell's text is shown, by the field type of its column.
#pragma once

#include <QRect>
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
// The alignment of a cell by its stored codes: h 3 right, 4 centred, else left; v 2 top,
// 3 bottom, else centred.
Qt::Alignment alignment(int h, int v);
// The rectangle from its first to its last pixel, both inclusive.
inline QRect corners(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace CellFormat
} // namespace P5
