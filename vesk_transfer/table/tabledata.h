// P5::TableData: the cell texts of a table, with the sort indexes of its columns.
#pragma once

#include <QList>
#include <QMap>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace P5 {

class InputView;

// Rows of texts; the column count is the cell count of the first row. Row and column numbers are
// data rows and columns; out-of-range numbers make an operation do nothing (or return "").
// Sorting never moves the rows: buildSortIndex lists the data rows of a column in sort order.
// Every change of the rows drops the sort indexes, and every change of a cell marks the index of
// its column outdated, so no view ever reads an order made for other rows.
class TableData
{
public:
    TableData() = default;
    ~TableData() = default;
    TableData(const TableData &) = delete;
    TableData &operator=(const TableData &) = delete;

    // The input views that show this record; each view adds and removes itself.
    QList<InputView *> views() const { return m_views; }
    void addView(InputView *view);
    void removeView(InputView *view);

    int rowCount() const { return m_rows.size(); }
    int columnCount() const { return m_rows.isEmpty() ? 0 : m_rows.first().size(); }
    QString value(int row, int column) const;
    void setValue(int row, int column, const QString &text);
    QStringList row(int row) const;
    QList<QStringList> rows() const { return m_rows; }
    void setRows(const QList<QStringList> &rows);
    void clearRows();
    void clear(); // rows and sort indexes; the list of views stays
    void appendRow(const QStringList &row);
    void insertRow(int position, const QStringList &row);
    void appendEmptyRow(int columns);
    void insertEmptyRow(int position);
    void insertEmptyRowAfter(int row) { insertEmptyRow(row + 1); }
    void removeRow(int row);
    void moveRow(int from, int to);
    void setRecord(const QStringList &record);
    void appendValues(const QStringList &values);
    // Values turned into texts; with an encoding name containing "utf-8" each text is taken as
    // Latin-1 bytes and decoded as UTF-8 up to the first zero byte.
    void setRowsFromValues(const QList<QVariantList> &rows, const QString &encoding);
    void appendValueRow(const QVariantList &values, const QString &encoding);
    int recordMark() const { return m_recordMark; }

    // Table text: cells separated by a tab, rows by CR LF (CR LF, LF or CR when read). Cells of
    // the amount columns are brought into amount form (TableText::amountForm).
    static TableData *fromText(const QString &text, bool keepEmptyLines,
                               const QList<int> &amountColumns = {});
    static TableData *fromFile(const QString &fileName, bool keepEmptyLines,
                               const QList<int> &amountColumns = {});
    QString toText(const QStringList &headers, bool keepEmptyRows) const;
    // An HTML table of the same rows as toText; cell and header texts are escaped.
    QString toHtml(const QStringList &headers, bool keepEmptyRows) const;

    // The system clipboard and the process-wide row buffer.
    void copyCellToClipboard(int row, int column) const;
    void copyRowToClipboard(int row) const;
    void pasteCell(int row, int column);
    void pasteCellPlain(int row, int column); // without tabs and line ends
    static void bufferFromClipboard();
    void copyRowToBuffer(int row) const;
    void cutRow(int row);
    void insertBufferRow(int position);
    void insertBufferRowAfter(int row) { insertBufferRow(row + 1); }
    static QStringList rowBuffer();
    static void clearRowBuffer();

    // Sorting. The index of a column maps sort positions 0 .. rowCount - 1 to data rows.
    void buildSortIndex(int column, int sortType);
    QVector<int> sortIndex(int column) const { return m_sortIndexes.value(column); }
    int sortIndexCount() const { return m_sortIndexes.size(); }
    // True when the column's index lists every row and no cell of it changed since it was built.
    bool sortIndexCurrent(int column) const;
    bool sortIndexStale(int column) const { return m_staleSortColumns.contains(column); }
    // Reorders the rows themselves by the date in the column; equal dates keep their order.
    void sortRowsByDate(int column);

private:
    bool validRow(int row) const { return row >= 0 && row < m_rows.size(); }
    bool validCell(int row, int column) const
    {
        return validRow(row) && column >= 0 && column < columnCount();
    }
    void rowsChanged();
    void cellChanged(int column);

    QList<InputView *> m_views;
    QList<QStringList> m_rows;
    int m_recordMark = 0;
    QList<QVector<int>> m_sortIndexes;
    QList<int> m_staleSortColumns;
};

} // namespace P5
