/*
 * Maps view rows to data rows through the index of the sorted column and hands cell and row
 * operations on to the table data with the mapped row. dataRow is the way in: it lets
 * ensureSortIndex renew an index that no longer fits the rows, then reads the index forwards or
 * backwards. viewRow is the inverse, and sortByColumn uses both to keep the current row on its
 * record. Without a sorted column the two row numbers are the same. Hidden rows and columns are
 * kept and counted here, but the mapping does not skip them.
 */
#include "tablemodel.h"

#include "tabledata.h"

#include <QGuiApplication>

#include <algorithm>

namespace P5 {

namespace {

void insertSorted(QList<int> &list, int value)
{
    // lower_bound finds the first entry not below value, so the list stays ascending and free of
    // duplicates. The visible counts subtract the list's size, so hiding a row twice must not
    // count twice.
    auto it = std::lower_bound(list.begin(), list.end(), value);
    if (it == list.end() || *it != value)
        list.insert(it, value);
}

} // namespace

void TableModel::setData(TableData *data)
{
    m_data = data;
    // Texts and hidden numbers belong to the old data. The sort column stays, and the new data
    // gets its index at the next mapped access.
    m_headerTexts.clear();
    m_hiddenRows.clear();
    m_hiddenColumns.clear();
}

QStringList TableModel::headerTexts() const
{
    if (!m_headerTexts.isEmpty())
        return m_headerTexts;
    return m_data && m_data->rowCount() > 0 ? m_data->row(0) : QStringList();
}

int TableModel::visibleRowCount() const
{
    return (m_data ? m_data->rowCount() : 0) - m_hiddenRows.size();
}

int TableModel::visibleColumnCount() const
{
    return (m_data ? m_data->columnCount() : 0) - m_hiddenColumns.size();
}

void TableModel::hideRow(int row)
{
    insertSorted(m_hiddenRows, row);
}

void TableModel::hideColumn(int column)
{
    insertSorted(m_hiddenColumns, column);
}

void TableModel::ensureSortIndex()
{
    // Rows added, removed or replaced drop the indexes (TableData); the sorted column is indexed
    // again for the new rows, so a refill is never shown in an order made for the old rows.
    if (!m_data || m_sortColumn < 0 || !m_sortTypes.contains(m_sortColumn)
        || m_data->rowCount() < 2)
        return;
    // Only the length is compared, so an index that still has one entry per row is used as it is,
    // even after a cell of the sorted column changed. Rows therefore do not jump while a cell is
    // edited.
    if (m_sortColumn < m_data->sortIndexCount()
        && m_data->sortIndex(m_sortColumn).size() == m_data->rowCount())
        return;
    m_data->buildSortIndex(m_sortColumn, m_sortTypes.value(m_sortColumn));
}

int TableModel::dataRow(int viewRow)
{
    if (!m_data)
        return -1;
    ensureSortIndex();
    if (m_sortColumn < 0 || m_sortColumn >= m_data->sortIndexCount())
        return viewRow;
    const QVector<int> index = m_data->sortIndex(m_sortColumn);
    // The index is ascending, and descending order reads it from the end: with 5 rows, view row 0
    // takes position 4 and view row 4 position 0.
    const int position = m_sortOrders.value(m_sortColumn) == 2 ? m_data->rowCount() - 1 - viewRow
                                                                : viewRow;
    if (position < 0 || position >= index.size() || index.at(position) < 0)
        return -1;
    return index.at(position);
}

int TableModel::viewRow(int dataRow)
{
    if (!m_data)
        return -1;
    ensureSortIndex();
    if (m_sortColumn < 0 || m_sortColumn >= m_data->sortIndexCount())
        return dataRow;
    const QVector<int> index = m_data->sortIndex(m_sortColumn);
    const int position = index.indexOf(dataRow);
    if (position < 0)
        return -1;
    // The same mirroring as in dataRow, which is its own inverse: with 5 rows, position 4 goes
    // back to view row 0.
    return m_sortOrders.value(m_sortColumn) == 2 ? m_data->rowCount() - 1 - position : position;
}

int TableModel::dataPosition(int viewRow)
{
    if (!m_data)
        return -1;
    // These positions name no existing row. In a sorted view dataRow would turn the row count into
    // -1, and the append position would be lost.
    if (viewRow < 0 || viewRow == m_data->rowCount())
        return viewRow;
    return dataRow(viewRow);
}

QString TableModel::value(int viewRow, int column)
{
    const int row = dataRow(viewRow);
    return row < 0 ? QString(QLatin1String("")) : m_data->value(row, column);
}

void TableModel::setValue(int viewRow, int column, const QString &text)
{
    const int row = dataRow(viewRow);
    if (row >= 0)
        m_data->setValue(row, column, text); // marks the column's index outdated
}

void TableModel::removeRow(int viewRow)
{
    const int row = dataRow(viewRow);
    if (row >= 0)
        m_data->removeRow(row);
}

void TableModel::appendEmptyRow(int columns)
{
    if (m_data)
        m_data->appendEmptyRow(columns);
}

void TableModel::insertEmptyRow(int viewRow)
{
    if (m_data)
        m_data->insertEmptyRow(dataPosition(viewRow));
}

void TableModel::insertEmptyRowAfter(int viewRow)
{
    if (m_data)
        m_data->insertEmptyRowAfter(viewRow < 0 ? viewRow : dataRow(viewRow));
}

void TableModel::moveRow(int from, int to)
{
    if (m_data)
        m_data->moveRow(dataRow(from), dataRow(to));
}

void TableModel::copyCellToClipboard(int viewRow, int column)
{
    if (m_data)
        m_data->copyCellToClipboard(dataRow(viewRow), column);
}

void TableModel::copyRowToClipboard(int viewRow)
{
    if (m_data)
        m_data->copyRowToClipboard(dataRow(viewRow));
}

void TableModel::pasteCell(int viewRow, int column)
{
    if (m_data)
        m_data->pasteCell(dataRow(viewRow), column);
}

void TableModel::pasteCellPlain(int viewRow, int column)
{
    if (m_data)
        m_data->pasteCellPlain(dataRow(viewRow), column);
}

void TableModel::bufferFromClipboard()
{
    // The function is static in TableData, so m_data merely decides whether anything happens.
    if (m_data)
        TableData::bufferFromClipboard();
}

void TableModel::copyRowToBuffer(int viewRow)
{
    if (m_data)
        m_data->copyRowToBuffer(dataRow(viewRow));
}

void TableModel::cutRow(int viewRow)
{
    if (m_data)
        m_data->cutRow(dataRow(viewRow));
}

void TableModel::insertBufferRow(int viewRow)
{
    if (m_data)
        m_data->insertBufferRow(dataPosition(viewRow));
}

void TableModel::insertBufferRowAfter(int viewRow)
{
    if (m_data)
        m_data->insertBufferRowAfter(viewRow < 0 ? viewRow : dataRow(viewRow));
}

void TableModel::sortByColumn(int column, int order, int *currentRow)
{
    if (!m_data || !m_sortTypes.contains(column))
        return;
    // The record under the current row, found again after the order changed.
    const int currentRecord = currentRow && *currentRow >= 0 ? dataRow(*currentRow) : -1;

    // The index serves both orders, so switching between ascending and descending does not build
    // it again.
    if (!m_data->sortIndexCurrent(column)) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_data->buildSortIndex(column, m_sortTypes.value(column));
        QGuiApplication::restoreOverrideCursor();
    }
    // Order and column must be set before viewRow below, which reads both; currentRecord had to be
    // taken under the old ones.
    m_sortOrders.insert(column, order);
    m_sortColumn = column;

    if (currentRecord >= 0) {
        const int row = viewRow(currentRecord);
        if (row >= 0)
            *currentRow = row;
    }
}

} // namespace P5
