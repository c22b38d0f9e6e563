// DATA::View: mapping between view rows and data rows, tree levels and the sort state.
#include "view.h"

#include <QGuiApplication>

namespace DATA {

namespace {

// Turns view rows into data rows and back through the sort index lists of the sheet, and keeps the
// state that picks the list and its direction. applyColumnDefs and setColumnSortKind fill
// sortKinds, without which buildSortIndex refuses a column; buildSortIndex then sets sortColumn
// and sortAscending, which the row mappings read. One list per column serves both directions, as a
// descending view reads it from the end.
int sortKindOfColumnType(int type)
{
    switch (type) {
    case TypeNumber:
        return SortInteger;
    case TypePrice:
        return SortDecimal;
    case TypeDate:
        return SortDate;
    case TypeBirth:
        return SortBirthday;
    case TypeRichText:
        return SortRichText;
    default:
        return SortText;
    }
}

} // namespace

int View::dataRow(int viewRow) const
{
    if (viewRow < 0)
        return viewRow;
    if (!m_sheet)
        return -1;
    // Without a sort the view shows the data order, so a view row is its own data row.
    if (sortColumn < 0 || !m_sheet->hasSortIndex(sortColumn))
        return viewRow;
    const QList<int> *list = m_sheet->sortIndexList(sortColumn);
    if (sortAscending.value(sortColumn, false)) {
        if (!list)
            return viewRow;
        return viewRow < list->size() ? list->at(viewRow) : 0;
    }
    // Descending order mirrors the position: with 5 rows, view row 1 reads list position 5 - 1 - 1
    // = 3.
    const int m = rowCount() - 1 - viewRow;
    if (!list)
        return m;
    if (m < 0 || m >= list->size())
        return 0;
    return list->at(m);
}

int View::dataRowByColumn(int viewRow, int column) const
{
    if (viewRow < 0 || !m_sheet)
        return viewRow;
    const QList<int> *list = m_sheet->sortIndexList(column);
    if (!list || viewRow >= list->size())
        return viewRow;
    const int index = sortAscending.value(sortColumn, true) ? viewRow : list->size() - 1 - viewRow;
    return (index >= 0 && index < list->size()) ? list->at(index) : viewRow;
}

// Searches the list for the data row, so the cost grows with the row count. A row the list does
// not hold comes back unchanged.
int View::viewRowOfDataRow(int row, int column) const
{
    if (row < 0 || !m_sheet)
        return row;
    const QList<int> *list = m_sheet->sortIndexList(column);
    if (!list || row >= list->size())
        return row;
    const int p = list->indexOf(row);
    if (p < 0)
        return row;
    return sortAscending.value(sortColumn, false) ? p : rowCount() - 1 - p;
}

int View::rowLevel(int viewRow) const
{
    if (!m_sheet || viewRow < 0 || viewRow >= rowCount())
        return 0;
    const int d = dataRow(viewRow);
    if (d < 0 || d >= rowCount())
        return 0;
    // The level is the number of leading tabs in column 0: a text that starts with two tabs is at
    // level 2.
    const QString first = m_sheet->cellText(d, 0);
    int level = 0;
    while (level < first.size() && first.at(level) == QLatin1Char('\t'))
        ++level;
    return level;
}

void View::buildSortIndex(int column, bool ascending)
{
    // Tree views keep their rows in tree order.
    if (!m_sheet || rowCount() < 2 || !sortKinds.contains(column) || isTreeView())
        return;
    if (!m_sheet->hasSortIndex(column) || sortOutdated.value(column, false)) {
        // Under a plain QCoreApplication there is no cursor to change, and the cast yields null.
        const bool cursor = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
        if (cursor)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_sheet->sortColumn(column, sortKinds.value(column));
        sortOutdated.remove(column);
        if (cursor)
            QGuiApplication::restoreOverrideCursor();
    }
    // With a current index the sort above is skipped, so a change of direction costs only this
    // assignment.
    sortAscending[column] = ascending;
    sortColumn = column;
}

// Returns the view row at which the current record lands; m_currentRow itself is left for the
// caller to set.
int View::sortByColumn(int column)
{
    const int c = m_currentRow;
    const int n = rowCount();
    if (column < 0 || !m_sheet || n < 2 || !sortKinds.contains(column) || isTreeView())
        return c;
    // Marked cells are kept by view row: they follow their rows into the new order.
    QMap<int, QList<int>> markedByData;
    // Must run before buildSortIndex, while dataRow still answers for the old order.
    for (auto it = markedCells.cbegin(); it != markedCells.cend(); ++it)
        markedByData.insert(dataRow(it.key()), it.value());
    const auto remark = [this, &markedByData, column](int result) {
        markedCells.clear();
        for (auto it = markedByData.cbegin(); it != markedByData.cend(); ++it)
            markedCells.insert(viewRowOfDataRow(it.key(), column), it.value());
        return result;
    };
    // A second sort of the same column reverses it, so rows mirror: of 10 rows, row 2 moves to 10
    // - 1 - 2 = 7.
    if (column == sortColumn && sortAscending.contains(column)) {
        buildSortIndex(column, !sortAscending.value(column));
        return remark(c < 0 ? c : n - 1 - c);
    }
    int d = c;
    if (sortColumn >= 0) {
        const QList<int> *old = m_sheet->sortIndexList(sortColumn);
        const int pos = sortAscending.value(sortColumn, false) ? c : n - 1 - c;
        d = (old && c >= 0 && pos >= 0 && pos < old->size()) ? old->at(pos) : 0;
    }
    buildSortIndex(column, true);
    const QList<int> *list = m_sheet->sortIndexList(column);
    return remark(list ? list->indexOf(d) : d);
}

void View::applyColumnDefs(bool sortable)
{
    if (!m_sheet || rowCount() == 0)
        return;
    if (!sortable) {
        sortKinds.clear();
        return;
    }
    const int n = columnCount();
    const int defined = m_columnDefs ? m_columnDefs->definitions().size() : 0;
    for (int c = 0; c < n; ++c) {
        sortKinds[c] = (m_columnDefs && c < defined)
                           ? sortKindOfColumnType(m_columnDefs->definition(c).type)
                           : int(SortText);
    }
}

// Call it after the type has changed. A kind that differs from the one the old type gives was set
// separately and is kept.
void View::followColumnType(int column, int oldType)
{
    const auto it = sortKinds.find(column);
    if (it == sortKinds.end() || it.value() != sortKindOfColumnType(oldType))
        return;
    const int kind = sortKindOfColumnType(columnTypeOf(column));
    if (kind == it.value())
        return;
    it.value() = kind;
    // The existing list was sorted by the old kind; this mark makes the next buildSortIndex sort
    // again.
    sortOutdated[column] = true;
}

void View::setColumnSortKind(int column, int kind)
{
    if (column >= 0)
        sortKinds[column] = kind;
}

} // namespace DATA
