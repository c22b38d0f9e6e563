// DATA::RowBlock: rows of cell texts and the index views that keep them in step.
#include "rowblock.h"

#include <QThreadPool>

namespace DATA {

namespace {

// From this many rows on, a block's rows are given back on a worker thread.
const int kRowBlockReleaseLaterRows = 20000;

// An empty list stands for every index from 0 to count - 1. Otherwise order and duplicates are
// kept and indexes out of range are dropped: {2, 7, 0, 2} with count 3 gives {2, 0, 2}, and {5}
// gives an empty list, not all indexes.
QList<int> rowblockValidIndexes(const QList<int> &given, int count)
{
    QList<int> result;
    if (given.isEmpty()) {
        result.reserve(count);
        for (int i = 0; i < count; ++i)
            result.append(i);
        return result;
    }
    for (int i : given) {
        if (i >= 0 && i < count)
            result.append(i);
    }
    return result;
}

// A view over all columns in block order: its rows show every stored cell, extra ones included.
bool rowblockCoversAllColumns(const RowBlockView *view, int columnCount)
{
    // The size has to be compared first: columnsInOrder is also true for a view of only the
    // leading columns, such as {0, 1} in a block of three.
    if (view->columns.size() != columnCount)
        return false;
    if (view->columnsInOrder)
        return true;
    for (int i = 0; i < columnCount; ++i) {
        if (view->columns.at(i) != i)
            return false;
    }
    return true;
}

} // namespace

RowBlock::RowBlock() = default;

RowBlock::RowBlock(const QList<QStringList> &rowList)
{
    // Set before setRows, which returns early on an empty list; appendEmptyRow then still has a
    // width, so an empty list becomes one row with one empty cell.
    columnCount = rowList.isEmpty() ? 1 : rowList.first().size();
    setRows(rowList);
    if (rows.isEmpty())
        appendEmptyRow();
}

RowBlock::RowBlock(QList<QStringList> &&rowList)
{
    // The width is read before the list is moved from.
    columnCount = rowList.isEmpty() ? 1 : rowList.first().size();
    setRows(std::move(rowList));
    if (rows.isEmpty())
        appendEmptyRow();
}

RowBlock::~RowBlock()
{
    // The block owns its views, so pointers from createView end with it.
    qDeleteAll(views);
    // Giving a large block's texts back takes about as long as reading them; the sheet loaded
    // next need not wait for it. The texts count their users atomically, so copies held
    // elsewhere stay valid while a worker thread lets the rows go.
    if (rows.size() >= kRowBlockReleaseLaterRows) {
        // The move leaves the member empty, so its own destructor has almost nothing to free;
        // mutable lets the task clear its captured list on the worker. Smaller blocks free their
        // rows here.
        if (QThreadPool *pool = QThreadPool::globalInstance())
            pool->start([old = std::move(rows)]() mutable { old = QList<QStringList>(); });
    }
}

void RowBlock::setRows(const QList<QStringList> &rowList)
{
    // Nothing to set: the rows and columnCount stay as they were, they are not cleared.
    if (rowList.isEmpty() || rowList.first().isEmpty())
        return;
    const int width = rowList.first().size();
    rows.clear();
    rows.reserve(rowList.size());
    for (const QStringList &r : rowList) {
        // The first row sets the width. Shorter rows are padded and longer ones keep their extra
        // cells: sizes 3, 1, 5 become 3, 3, 5 with columnCount 3.
        QStringList copy = r;
        while (copy.size() < width)
            copy.append(QString());
        rows.append(copy);
    }
    columnCount = width;
}

void RowBlock::setRows(QList<QStringList> &&rowList)
{
    if (rowList.isEmpty() || rowList.first().isEmpty())
        return;
    const int width = rowList.first().size();
    for (QStringList &r : rowList) {
        while (r.size() < width)
            r.append(QString());
    }
    rows = std::move(rowList);
    columnCount = width;
}

// Changes the block only: no view gets an entry for the new row. insertRow, insertRows, prependRow
// and appendRow are the ones that update views.
void RowBlock::appendEmptyRow()
{
    QStringList empty;
    for (int i = 0; i < columnCount; ++i)
        empty.append(QString());
    rows.append(empty);
}

void RowBlock::insertEmptyRow(int index)
{
    QStringList empty;
    for (int i = 0; i < columnCount; ++i)
        empty.append(QString());
    // An index out of range is clamped, so -3 inserts at the front and a too large one at the end.
    rows.insert(qBound(0, index, rows.size()), empty);
}

void RowBlock::prependEmptyRow()
{
    insertEmptyRow(0);
}

void RowBlock::removeRowAt(int index)
{
    if (index >= 0 && index < rows.size())
        rows.removeAt(index);
}

RowBlockView *RowBlock::createView(const QList<int> &rowIndexes, const QList<int> &columnIndexes)
{
    // Null is returned only when an empty list asks for everything and there is nothing to show. A
    // list whose indexes are all invalid still gives a view, one without rows or columns.
    if ((rowIndexes.isEmpty() && rows.isEmpty()) || (columnIndexes.isEmpty() && columnCount <= 0))
        return nullptr;
    auto *view = new RowBlockView;
    view->rows = rowblockValidIndexes(rowIndexes, rows.size());
    view->columns = rowblockValidIndexes(columnIndexes, columnCount);
    view->columnsInOrder = true;
    for (int i = 0; i < view->columns.size() && view->columnsInOrder; ++i)
        view->columnsInOrder = view->columns.at(i) == i;
    views.append(view);
    return view;
}

void RowBlock::removeView(RowBlockView *view)
{
    const int i = views.indexOf(view);
    // A pointer not in the list is never deleted, so views of another block are left alone.
    if (i < 0)
        return;
    views.removeAt(i);
    delete view;
}

bool RowBlock::hasView(const RowBlockView *view) const
{
    // Compares addresses without reading through the pointer, which is why the other methods call
    // it before they touch the view.
    return view && views.contains(const_cast<RowBlockView *>(view));
}

QString RowBlock::cell(const RowBlockView *view, int row, int column) const
{
    if (!hasView(view) || row < 0 || row >= view->rows.size() || column < 0)
        return QString();
    const QStringList &cells = rows.at(view->rows.at(row));
    // A stored row may be wider than the block. With three columns and a row of five cells, column
    // 4 of a full view in block order returns the fifth cell; other views return an empty text.
    if (column >= view->columns.size()) {
        if (rowblockCoversAllColumns(view, columnCount) && column < cells.size())
            return cells.at(column);
        return QString();
    }
    const int c = view->columns.at(column);
    return c < cells.size() ? cells.at(c) : QString();
}

void RowBlock::setCell(const RowBlockView *view, int row, int column, const QString &text)
{
    if (!hasView(view) || row < 0 || row >= view->rows.size() || column < 0
        || column >= view->columns.size())
        return;
    // Writes to the shared block row, so every view showing that row and column sees the new text.
    QStringList &cells = rows[view->rows.at(row)];
    const int c = view->columns.at(column);
    // A short row grows just far enough: two cells and c = 4 give five.
    while (cells.size() <= c)
        cells.append(QString());
    cells[c] = text;
}

QStringList RowBlock::row(const RowBlockView *view, int row) const
{
    if (!hasView(view))
        return QStringList();
    QStringList result;
    result.reserve(view->columns.size());
    // A row out of range gives blank cells in the view's width, whereas an unknown view gives an
    // empty list.
    if (row < 0 || row >= view->rows.size()) {
        for (int i = 0; i < view->columns.size(); ++i)
            result.append(QString());
        return result;
    }
    const QStringList &cells = rows.at(view->rows.at(row));
    // The current view of every store covers all columns in order: the row as stored, with the
    // extra cells of a row that came in longer.
    if (rowblockCoversAllColumns(view, columnCount))
        return cells;
    for (int c : view->columns)
        result.append(c < cells.size() ? cells.at(c) : QString());
    return result;
}

const QStringList *RowBlock::storedRow(const RowBlockView *view, int row) const
{
    if (!hasView(view) || row < 0 || row >= view->rows.size()
        || !rowblockCoversAllColumns(view, columnCount))
        return nullptr;
    // Points into the block without copying, so it must not be kept across a change of the rows.
    return &rows.at(view->rows.at(row));
}

void RowBlock::setRow(const RowBlockView *view, int row, QStringList cells)
{
    if (!hasView(view) || row < 0 || row >= view->rows.size())
        return;
    // Missing cells are written as empty texts, cells beyond the view's columns are ignored, and
    // block columns the view does not show keep their text.
    while (cells.size() < view->columns.size())
        cells.append(QString());
    for (int i = 0; i < view->columns.size(); ++i)
        setCell(view, row, i, cells.at(i));
}

QStringList RowBlock::blockRowFromViewCells(const RowBlockView *view, QStringList cells) const
{
    while (cells.size() < view->columns.size())
        cells.append(QString());
    // Cells beyond the block's columns stay, as a loaded row keeps them (the callers fit the
    // cells they are given; only a paste of a row this sheet held is let through wider).
    if (rowblockCoversAllColumns(view, columnCount))
        return cells;
    // Maps view order back to block order. With four block columns and view columns {2, 0}, the
    // cells {a, b} become {b, empty, a, empty}. For a column shown twice the first place counts.
    QStringList blockRow;
    blockRow.reserve(columnCount);
    for (int c = 0; c < columnCount; ++c) {
        const int k = view->columns.indexOf(c);
        blockRow.append(k >= 0 ? cells.at(k) : QString());
    }
    return blockRow;
}

void RowBlock::insertBlockRow(int blockRow, const QStringList &cells)
{
    rows.insert(qBound(0, blockRow, rows.size()), cells);
    // Entries at or behind the new row move up in every view, the caller's own included: inserting
    // at 2 turns {0, 2, 3} into {0, 3, 4}. No view shows the new row until the caller adds its
    // index.
    for (RowBlockView *v : qAsConst(views)) {
        for (int &entry : v->rows) {
            if (entry >= blockRow)
                ++entry;
        }
    }
}

// The block row a row inserted before view row `row` takes: the block row shown there, or the one
// after the view's last row when `row` is none of its rows (the end of the block without rows).
int RowBlock::insertionBlockRow(const RowBlockView *view, int row) const
{
    if (view->rows.isEmpty())
        return rows.size();
    if (row >= 0 && row < view->rows.size())
        return view->rows.at(row);
    // Behind the row shown last, which need not be the end of the block: a view with rows {4, 1}
    // gives 2.
    return view->rows.last() + 1;
}

void RowBlock::insertRow(RowBlockView *view, int row, QStringList cells)
{
    if (!hasView(view))
        return;
    const QStringList blockRow = blockRowFromViewCells(view, cells);
    // Must be worked out before insertBlockRow shifts the entries. View rows {5, 2, 7} and row 1
    // give d = 2; the shift makes {6, 3, 8}, and the insert below {6, 2, 3, 8}.
    const int d = insertionBlockRow(view, row);
    insertBlockRow(d, blockRow);
    if (row >= 0 && row < view->rows.size())
        view->rows.insert(row, d);
    else
        view->rows.append(d);
}

void RowBlock::insertRows(RowBlockView *view, int row, const QList<QStringList> &cellRows)
{
    if (!hasView(view) || cellRows.isEmpty())
        return;
    const int count = cellRows.size();
    const int d = qBound(0, insertionBlockRow(view, row), int(rows.size()));
    // The row list is rebuilt once instead of calling insertRow repeatedly, which would shift the
    // entries of all views for each row.
    QList<QStringList> grown;
    grown.reserve(rows.size() + count);
    for (int i = 0; i < d; ++i)
        grown.append(rows.at(i));
    for (const QStringList &cells : cellRows)
        grown.append(blockRowFromViewCells(view, cells));
    for (int i = d; i < rows.size(); ++i)
        grown.append(rows.at(i));
    rows.swap(grown);
    for (RowBlockView *v : qAsConst(views)) {
        for (int &entry : v->rows) {
            if (entry >= d)
                entry += count;
        }
    }
    // The new rows take the block indexes d to d + count - 1, just freed by the shift. With d = 2,
    // three rows and view rows {0, 2, 3}, the shift gives {0, 5, 6}, and inserting before view row
    // 1 gives {0, 2, 3, 4, 5, 6}.
    QList<int> added;
    added.reserve(count);
    for (int i = 0; i < count; ++i)
        added.append(d + i);
    if (row >= 0 && row < view->rows.size()) {
        QList<int> entries;
        entries.reserve(view->rows.size() + count);
        entries.append(view->rows.mid(0, row));
        entries.append(added);
        entries.append(view->rows.mid(row));
        view->rows.swap(entries);
    } else {
        view->rows.append(added);
    }
}

void RowBlock::prependRow(RowBlockView *view, QStringList cells)
{
    if (!hasView(view))
        return;
    const QStringList blockRow = blockRowFromViewCells(view, cells);
    // Placed before the block row this view shows first, which may lie in the middle of the block;
    // a view without rows adds at the block's end.
    const int d = view->rows.isEmpty() ? rows.size() : view->rows.first();
    insertBlockRow(d, blockRow);
    view->rows.prepend(d);
}

void RowBlock::appendRow(RowBlockView *view, QStringList cells)
{
    if (!hasView(view))
        return;
    const QStringList blockRow = blockRowFromViewCells(view, cells);
    // The same place insertionBlockRow gives for a row outside the view.
    const int d = view->rows.isEmpty() ? rows.size() : view->rows.last() + 1;
    insertBlockRow(d, blockRow);
    view->rows.append(d);
}

void RowBlock::removeRow(RowBlockView *view, int row)
{
    if (!hasView(view) || row < 0 || row >= view->rows.size())
        return;
    // Kept as a copy, because the loop below rewrites this view's entries too.
    const int e = view->rows.at(row);
    rows.removeAt(e);
    for (RowBlockView *v : qAsConst(views)) {
        QList<int> kept;
        kept.reserve(v->rows.size());
        for (int entry : qAsConst(v->rows)) {
            // The row disappears from every view, and entries behind it move down to stay on their
            // rows: removing block row 2 turns {3, 2, 0} into {2, 0}.
            if (entry != e)
                kept.append(entry > e ? entry - 1 : entry);
        }
        v->rows = kept;
    }
}

int rowCountOfView(const RowBlockView *view)
{
    // Null counts as no rows. No block is asked here whether it owns the view, so any other
    // pointer must be to a live view.
    return view ? view->rows.size() : 0;
}

} // namespace DATA
