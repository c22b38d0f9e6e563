// DATA::RowBlock and DATA::RowBlockView: the cell texts of a data sheet and index views onto them.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace DATA {

// Which block rows, in which order, and which block columns a user of the view sees. Made and
// owned by its RowBlock; every entry is a valid block row or column.
class RowBlockView
{
public:
    QList<int> rows;
    QList<int> columns;
    // Set by createView when `columns` is 0, 1, 2, ... in order, so that the test whether the
    // view shows every block column needs not walk the columns on every cell read.
    bool columnsInOrder = false;
};

// An ordered list of rows of cell texts, plus the views created on it. Every row has at least
// columnCount cells once the block is filled; longer rows keep their extra cells. Inserting or
// removing a row through any view keeps all views of the block consistent. Reads and writes
// through an unregistered view or out of range change nothing and give empty results.
class RowBlock
{
public:
    RowBlock();
    // columnCount from the first row (1 for an empty list); an empty list gives one empty cell.
    explicit RowBlock(const QList<QStringList> &rowList);
    // The same, taking the rows over instead of copying them.
    explicit RowBlock(QList<QStringList> &&rowList);
    ~RowBlock();
    RowBlock(const RowBlock &) = delete;
    RowBlock &operator=(const RowBlock &) = delete;

    // Replaces the rows and columnCount; an empty list or an empty first row changes nothing.
    void setRows(const QList<QStringList> &rowList);
    void setRows(QList<QStringList> &&rowList);
    void appendEmptyRow();
    void insertEmptyRow(int index);
    void prependEmptyRow();
    // Removes a block row without adjusting the views.
    void removeRowAt(int index);

    // Empty index lists stand for all rows / all columns in order; out-of-range indexes are
    // dropped. Null when the block has no rows (or columns) to show. The block owns the view.
    RowBlockView *createView(const QList<int> &rowIndexes, const QList<int> &columnIndexes);
    void removeView(RowBlockView *view);
    bool hasView(const RowBlockView *view) const;

    QString cell(const RowBlockView *view, int row, int column) const;
    void setCell(const RowBlockView *view, int row, int column, const QString &text);
    // Empty for an unregistered view; one empty text per view column for a row out of range.
    QStringList row(const RowBlockView *view, int row) const;
    // The list row() hands out when the view shows every column in block order (the current
    // view of a store does), for reading in place; null otherwise or for a row out of range.
    const QStringList *storedRow(const RowBlockView *view, int row) const;
    void setRow(const RowBlockView *view, int row, QStringList cells);
    // Insert a new block row through the view; every view's entries from the new block row on
    // move up by one.
    void insertRow(RowBlockView *view, int row, QStringList cells);
    // Rows inserted through the view as one block before view row `row` (after the view's last
    // row when `row` is not one of its rows); each view's entries move once.
    void insertRows(RowBlockView *view, int row, const QList<QStringList> &cellRows);
    void prependRow(RowBlockView *view, QStringList cells);
    void appendRow(RowBlockView *view, QStringList cells);
    // Removes the block row behind the view row from the block and from every view.
    void removeRow(RowBlockView *view, int row);

    QList<QStringList> rows;
    QList<RowBlockView *> views;
    int columnCount = 0;

private:
    QStringList blockRowFromViewCells(const RowBlockView *view, QStringList cells) const;
    void insertBlockRow(int blockRow, const QStringList &cells);
    int insertionBlockRow(const RowBlockView *view, int row) const;
};

// Number of rows of the view, 0 for none.
int rowCountOfView(const RowBlockView *view);

} // namespace DATA
