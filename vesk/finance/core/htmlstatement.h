// PostFinance account statements saved from the e-banking as HTML pages: the booking lines stand
// in one table of seven cells per row, read by scanning the literal tags, not by parsing HTML.
#pragma once

#include "bookkeepingrow.h"

namespace Bookkeeping {

enum class HtmlLayout {
    DateLink,     // the date cell links the booking; rows of 13 cells with the file name
    SeparateLink, // a link cell of its own and one cell text after the last row; 12 cells with
                  // "Saldo"
};

// The rows of the page's table, the last table row first. A page without "<tbody>" ... "</tbody>"
// gives no rows. fileName is written into "Dateiname" of the date-link layout. Every table row
// must have its seven cells, a date and amounts that are numbers: a page with another structure
// gives no rows at all, and *problem (when given) says which row is not understood.
Rows htmlStatementRows(const QString &page, HtmlLayout layout, const QString &fileName = QString(),
                       QString *problem = nullptr);

// Whether the page holds its table to the end ("<tbody>" ... "</tbody>"): a page cut short does
// not.
bool htmlStatementComplete(const QString &page);

// Reads the file (its encoding found from its bytes: UTF-8, Windows-1252, UTF-16) and gives its
// rows; false when it cannot be opened or its table is not understood (*problem says why).
bool readHtmlStatement(const QString &path, HtmlLayout layout, Rows *rows,
                       QString *problem = nullptr);

} // namespace Bookkeeping
