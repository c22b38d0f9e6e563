// The documents a list writes of itself: HTML for printing and the spreadsheet, the A4 PDF table.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

class PDataListModel;

namespace ListExport {

// True for a number, amount, date or time: digits with only separators, signs and a percent
// sign. The PDF lists never cut or break such a text, a cut amount would read as another one.
bool isWholeNumber(const QString &text);

// "<html><body><p><b>" + caption + " vom " + date as "d. MMMM yyyy" (German month names) +
// "</b></p><table border=1>", the visible titles and rows, "</table></body></html>".
QString spreadsheetHtml(const PDataListModel &model, const QString &caption, const QDate &today);

// The visible rows as an HTML page with the title above the table, as print() prints it.
QString printHtml(const PDataListModel &model, const QString &title);

// The visible list as an A4 PDF table in DejaVu Sans (Helvetica where the system lacks it) with
// the title above it and the column titles repeated on every page. Every visible column is
// drawn: a list too wide for the upright page is laid out across, then in a smaller font, then
// its texts wrap within their columns; the lines of a multi-line cell are all drawn. Numbers,
// amounts and dates are never cut or broken. Empty on failure.
QByteArray pdf(const PDataListModel &model, const QString &title);

} // namespace ListExport
