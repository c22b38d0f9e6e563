// The documents a list writes of itself: HTML for printing and the spreadsheet, the A4 PDF table.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

class PDataListModel;

namespace ListExport {

// "<html><body><p><b>" + caption + " vom " + date as "d. MMMM yyyy" (German month names) +
// "</b></p><table border=1>", the visible titles and rows, "</table></body></html>".
QString spreadsheetHtml(const PDataListModel &model, const QString &caption, const QDate &today);

// The visible rows as an HTML page with the title above the table, as print() prints it.
QString printHtml(const PDataListModel &model, const QString &title);

// The visible list as an A4 PDF table in DejaVu Sans (Helvetica where the system lacks it) with
// the title above it; the titles are
// repeated on every page and columns narrower than their text cut it off. Empty on failure.
QByteArray pdf(const PDataListModel &model, const QString &title);

} // namespace ListExport
