// P5::TableModel: the view model between one P5::TableData and its table views.
#pragma once

#include <QList>
#include <QMap>
#include <QStringList>

namespace P5 {

class TableData;

// Keeps the header texts, the hidden rows and columns and the sort state, and maps a view row to
// a data row through the sort index of the sorted column. Never deletes its table data. The
// views decide when a model is deleted (it may be shown by several views).
class TableModel
{
public:
    TableModel() = default;
    ~TableModel() = default;
    TableModel(const TableModel &) = delete;
    TableModel &operator=(const TableModel &) = delete;

    // Takes the data and empties the header texts and hidden rows and columns; the sort state stays.
    void setData(TableData *data);
    TableData *data() const { return m_data; }

    // The texts set, or else the first data row.
    QStringList headerTexts() const;
    void setHeaderTexts(const QStringList &texts) { m_headerTexts = texts; }

    int visibleRowCount() const;
    int visibleColumnCount() const;
    void hideRow(int row);
    void hideColumn(int column);
    QList<int> hiddenRows() const { return m_hiddenRows; }
    QList<int> hiddenColumns() const { return m_hiddenColumns; }

    // Cells by view row. A view row that maps to no data row reads "" and takes no writes.
    QString value(int viewRow, int column);
    void setValue(int viewRow, int column, const QString &text);
    void removeRow(int viewRow);
    // The data row shown at a view row, or -1 when it maps to none.
    int dataRow(int viewRow);
    // The view row that shows a data row, or -1.
    int viewRow(int dataRow);

    // Row operations by view row; in a sorted view they act on the record the row shows.
    void appendEmptyRow(int columns);
    void insertEmptyRow(int viewRow);
    void insertEmptyRowAfter(int viewRow);
    void moveRow(int from, int to);
    void copyCellToClipboard(int viewRow, int column);
    void copyRowToClipboard(int viewRow);
    void pasteCell(int viewRow, int column);
    void pasteCellPlain(int viewRow, int column);
    void bufferFromClipboard();
    void copyRowToBuffer(int viewRow);
    void cutRow(int viewRow);
    void insertBufferRow(int viewRow);
    void insertBufferRowAfter(int viewRow);

    // Sorting: a column needs a sort type (3 date, 4 birthday, 5 whole number, 6 decimal, other
    // codes text) to be sorted. Order 1 ascending, 2 descending. A given current row is moved so
    // that it stays on its record.
    void setColumnSortType(int column, int type) { m_sortTypes.insert(column, type); }
    int columnSortType(int column) const { return m_sortTypes.value(column, 2); }
    int columnSortOrder(int column) const { return m_sortOrders.value(column, 0); }
    int sortColumn() const { return m_sortColumn; }
    void sortByColumn(int column, int order, int *currentRow = nullptr);

private:
    // The sort column's index after the rows changed is rebuilt before it is read.
    void ensureSortIndex();
    // Insertion position in data rows for a view position (rowCount appends).
    int dataPosition(int viewRow);

    TableData *m_data = nullptr;
    QStringList m_headerTexts;
    QList<int> m_hiddenRows;
    QList<int> m_hiddenColumns;
    QMap<int, int> m_sortTypes;
    QMap<int, int> m_sortOrders;
    int m_sortColumn = -1;
};

} // namespace P5
