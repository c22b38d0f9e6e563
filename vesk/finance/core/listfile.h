// The list files of the bookkeeping window: the list file (title line, TAB, LF, read back by the
// window) and its export for other programs (no titles, visible rows only, CR LF).
#pragma once

#include "bookkeepingrow.h"

#include <QVector>

namespace Bookkeeping {

// The list file: line 1 the titles, then one line per row (hidden ones too), cells separated by
// one TAB; line feeds, carriage returns and TABs inside a cell become blanks and the cell is
// simplified (inside a title they are removed). Lines are separated by LF, none after the last.
QString listFileText(const QStringList &titles, const Rows &rows);

// The export: the rows that are not hidden, cells as in the list file, each written row followed
// by CR LF except the list's last row.
QString exportFileText(const Rows &rows, const QVector<bool> &hidden);

// The rows of a list file's text, each padded to `columns` cells. When the title line has "haben"
// in field 7 and "soll" in field 8 (any case), the two account fields of every row are exchanged;
// a row with an advice amount has its credit and debit cells emptied. Lines may end CR LF. False
// for a text without a line feed (nothing to load).
bool parseListFile(const QString &text, int columns, Rows *rows);

} // namespace Bookkeeping
