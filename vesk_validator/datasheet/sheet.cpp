// DATA::Sheet: loading, levels and tree data, column bookkeeping, row insertion and removal.
#include "sheet.h"

#include <QDebug>
#include <QFontMetrics>

namespace DATA {

namespace {

// Widths in pixels are kept below what a widget can be wide.
const qint64 kSheetMaxWidth = 16777215;

// Gives the row exactly `count` cells: with 3, a row of 2 gains an empty third cell and a row of 5
// loses its last two. A negative count leaves the cells as they are.
QStringList sheetFitCells(QStringList cells, int count)
{
    while (cells.size() < count)
        cells.append(QString());
    if (count >= 0 && cells.size() > count)
        cells.erase(cells.begin() + count, cells.end());
    return cells;
}

// Pads to `count` cells and keeps any beyond: a pasted row the caller let through as wide as
// a row the sheet held keeps every cell, as a loaded row does.
QStringList sheetPadCells(QStringList cells, int count)
{
    while (cells.size() < count)
        cells.append(QString());
    return cells;
}

// In a tree the level of a row is this number: "\t\tA" gives 2, and an empty text gives 0.
int sheetLeadingTabs(const QString &text)
{
    int n = 0;
    while (n < text.size() && text.at(n) == QLatin1Char('\t'))
        ++n;
    return n;
}

// Removes these characters without putting a blank in their place. For a first cell this also
// takes off any leading tabs, so the tree insertions put the tabs back from the level they are
// given.
QString sheetStripLineBreaks(QString cell)
{
    cell.remove(QLatin1Char('\n'));
    cell.remove(QLatin1Char('\t'));
    return cell;
}

} // namespace

Sheet::Sheet() : store(new SheetData) {}

Sheet::~Sheet()
{
    // The list holds plain pointers, so its own destruction would leave the index lists allocated.
    dropSortIndexes();
    delete store;
}

int Sheet::rowCount() const
{
    return store ? store->rowCount() : 0;
}

// Row 0 alone decides the width. Other rows can hold more cells, but setCellText refuses to write
// to those.
int Sheet::columnCount() const
{
    if (rowCount() < 1)
        return 0;
    return store->row(0).size();
}

QStringList Sheet::row(int row) const
{
    if (row < 0 || row >= rowCount())
        return QStringList();
    return store->row(row);
}

QString Sheet::cellText(int row, int column) const
{
    if (!store || row < 0 || row >= rowCount() || column < 0)
        return QString();
    return store->cell(row, column);
}

void Sheet::setCellText(int row, int column, QString text, bool keepLeadingTabs)
{
    if (!store || !store->block || !store->current || row < 0 || row >= rowCount() || column < 0
        || column >= columnCount())
        return;
    // A line break (CR LF one) is a blank, as the saver writes it: lines never run together.
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
        // The pair has to go first: replaced singly, its two characters would leave two blanks
        // instead of one.
        text.replace(QLatin1String("\r\n"), QLatin1String(" "));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    }
    // A tab would split the cell on saving: it is a blank too, so words do not run together.
    if (!(keepLeadingTabs && column == 0) && text.contains(QLatin1Char('\t')))
        text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    store->setCell(row, column, text);
}

QList<int> *Sheet::sortIndexList(int column) const
{
    if (column < 0 || column >= sortIndexes.size())
        return nullptr;
    return sortIndexes.at(column);
}

bool Sheet::hasSortIndex(int column) const
{
    // A column without an entry counts as not sorted, and the lookup adds no entry for it.
    return sortedColumns.value(column, false);
}

QList<int> Sheet::changedRows() const
{
    return store ? store->changedRows() : QList<int>();
}

void Sheet::clearChangedRows()
{
    if (store)
        store->clearChangedRows();
}

RowBlock *Sheet::rowBlock() const
{
    return store ? store->block : nullptr;
}

// The text is the key, so one text names one column, while a column may bear several texts. With
// three columns just reset, giving column 2 the text "0" is refused because "0" already names
// column 0; giving a column a text it already bears does nothing.
void Sheet::setColumnID(int column, const QString &text)
{
    const int d = columnIds.value(text, -1);
    if (d == column)
        return;
    if (d >= 0) {
        qDebug().noquote() << QStringLiteral("setColumnID(") + QString::number(column)
                                  + QStringLiteral(", ") + text
                                  + QStringLiteral(") nicht ausgeführt! FEHLER: ")
                                  + QStringLiteral(
                                      "Identifizierungstext bereits für andere Spalte ")
                                  + QString::number(d) + QStringLiteral("vergeben!");
        return;
    }
    columnIds.insert(text, column);
}

int Sheet::columnOfID(const QString &text) const
{
    return columnIds.value(text, -1);
}

QString Sheet::cellTextByID(int row, const QString &text) const
{
    const int column = columnOfID(text);
    if (column < 0)
        return QString();
    return cellText(row, column);
}

// Frees the index lists as well as forgetting them, so a pointer got earlier from sortIndexList or
// sortIndexLists must not be used after this.
void Sheet::dropSortIndexes()
{
    qDeleteAll(sortIndexes);
    sortIndexes.clear();
    sortedColumns.clear();
}

// An empty levelOfRow is also what marks a sheet as flat: insertRows accepts rows only in that
// state.
void Sheet::dropLevels()
{
    levelOfRow.clear();
    childCounts.clear();
    treeLines.clear();
    deepestLevel = 0;
}

void Sheet::setStore(SheetData *newStore)
{
    if (!newStore)
        return;
    // Handing in the store already in use must not delete it; in that case only the levels and
    // indexes are reset.
    if (newStore != store) {
        delete store;
        store = newStore;
    }
    dropLevels();
    resetIndexes();
}

// Every column gets its decimal number as identification, an empty sort list and the flag "not
// sorted". Texts given through setColumnID are lost here, so they have to be set after loading.
void Sheet::resetIndexes()
{
    if (!store || !store->block || !store->current || rowCount() < 1 || columnCount() < 1)
        return;
    const int n = columnCount();
    columnIds.clear();
    dropSortIndexes();
    for (int c = 0; c < n; ++c) {
        columnIds.insert(QString::number(c), c);
        sortIndexes.append(new QList<int>);
        sortedColumns.insert(c, false);
    }
    // Rows that have just been loaded count as unchanged.
    store->clearChangedRows();
}

// The first row sets the width even when it holds the titles. With a first row of 4 cells,
// `columns` of 0 or 7 becomes 4, while 2 cuts each data row to 2 cells. Without titles the
// previous titleRow stays in place.
void Sheet::setRows(const QList<QStringList> &rows, int columns, bool withTitles)
{
    if (rows.isEmpty())
        return;
    if (withTitles)
        titleRow = rows.first();
    titleLine.reset();
    store->clear();
    dropLevels();
    const int w = rows.first().size();
    if (columns < 1 || columns >= w)
        columns = w;
    QList<QStringList> body;
    body.reserve(rows.size());
    for (int i = withTitles ? 1 : 0; i < rows.size(); ++i)
        body.append(sheetFitCells(rows.at(i), columns));
    // A list of just a title row still yields one empty row, because columnCount reads the width
    // from row 0 and resetIndexes needs at least one row and one column.
    if (body.isEmpty())
        body.append(QStringList(QVector<QString>(qMax(columns, 1)).toList()));
    store->setRowBlock(new RowBlock(body), QList<int>(), QList<int>());
    resetIndexes();
}

// Unifies the line ends, takes the first non-empty line as titles and turns the others into rows,
// noting each level on the way. The tree lines are computed last, since updateTreeLines needs both
// the store's rows and the finished levelOfRow.
int Sheet::setText(QString &text, bool withLevels, const QFont &font, int levelIndent,
                   RowBlock *block)
{
    if (text.trimmed().isEmpty())
        return 0;
    // Three passes reduce each kind of line end to a single CR and keep empty lines: "a\r\n\r\nb"
    // becomes "a\r\r\nb" here and "a\r\rb" in the next pass, which still splits into "a", an empty
    // line and "b".
    text.replace(QLatin1String("\n\r"), QLatin1String("\r"));
    text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    QStringList lines = text.split(QLatin1Char('\r'));
    while (!lines.isEmpty() && lines.first().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return 0;
    // Empty lines are dropped, but in a flat sheet of one column an empty line between rows is
    // a row whose one cell is empty (the sheet saves such a row as just that).
    if (withLevels || lines.first().contains(QLatin1Char('\t')))
        lines.removeAll(QString());
    titleRow = lines.first().split(QLatin1Char('\t'));
    titleLine.reset();
    store->clear();
    dropLevels();
    const int n = titleRow.size();
    const QFontMetrics metrics(font);
    int widest = 0;
    QList<QStringList> rows;
    rows.reserve(lines.size() - 1);
    for (int i = 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        QStringList cells;
        if (withLevels) {
            // The level tabs come off before the split, which would otherwise take each for a cell
            // boundary, and go back onto the first cell afterwards. "\t\tA\tB" has level 2 and
            // gives the cells "\t\tA" and "B".
            const int level = sheetLeadingTabs(line);
            levelOfRow.append(level);
            deepestLevel = qMax(deepestLevel, level);
            cells = line.mid(level).split(QLatin1Char('\t'));
            // Measured without the tabs; the indentation is added once, for the deepest level, in
            // the returned width.
            widest = qMax(widest, metrics.horizontalAdvance(cells.first()));
            cells[0] = QString(level, QLatin1Char('\t')) + cells.first();
        } else {
            cells = line.split(QLatin1Char('\t'));
        }
        // Only fills up: a line with more cells than titles keeps them all.
        while (cells.size() < n)
            cells.append(QString());
        rows.append(cells);
    }
    // A file of just its title line is one empty row under every title, so that the sheet
    // keeps (and saves) all its columns.
    if (rows.isEmpty()) {
        rows.append(QStringList(QVector<QString>(qMax(n, 1)).toList()));
        if (withLevels)
            levelOfRow.append(0);
    }
    if (block) {
        block->setRows(rows);
    } else {
        block = new RowBlock(std::move(rows));
    }
    store->setRowBlock(block, QList<int>(), QList<int>());
    resetIndexes();
    if (withLevels)
        updateTreeLines();
    // Summed in 64 bits and capped before narrowing, so the result fits an int. A widest text of
    // 100, an indent of 20 and a deepest level of 2 give 100 + 60 + 12 = 172.
    return int(qMin<qint64>(qint64(widest) + treeIndentWidth(levelIndent, deepestLevel) + 12,
                            kSheetMaxWidth));
}

void Sheet::setTable(const QStringList &titles, QList<QStringList> rows)
{
    titleRow = titles;
    titleLine.reset();
    store->clear();
    dropLevels();
    const int n = titleRow.size();
    for (QStringList &cells : rows) {
        while (cells.size() < n)
            cells.append(QString());
    }
    if (rows.isEmpty())
        rows.append(QStringList(QVector<QString>(qMax(n, 1)).toList()));
    store->setRowBlock(new RowBlock(std::move(rows)), QList<int>(), QList<int>());
    resetIndexes();
}

// The tabs of each row's first cell give its level and stay in the cell. The returned width is
// that of the widest second cell, without indentation. An empty list or fewer than two columns
// returns 0 before anything is changed.
int Sheet::setTreeRows(const QList<QStringList> &rows, const QFont &font, int columns)
{
    if (rows.isEmpty())
        return 0;
    const int w = rows.first().size();
    if (columns < 0 || columns >= w)
        columns = w;
    if (columns <= 1)
        return 0;
    titleRow = rows.first();
    titleLine.reset();
    store->clear();
    dropLevels();
    const QFontMetrics metrics(font);
    int widest = 0;
    QList<QStringList> body;
    for (int i = 1; i < rows.size(); ++i) {
        const QStringList &r = rows.at(i);
        const int level = r.isEmpty() ? 0 : sheetLeadingTabs(r.first());
        levelOfRow.append(level);
        deepestLevel = qMax(deepestLevel, level);
        if (r.size() > 1)
            widest = qMax(widest, metrics.horizontalAdvance(r.at(1)));
        body.append(sheetFitCells(r, columns));
    }
    store->setRowBlock(new RowBlock(body), QList<int>(), QList<int>());
    resetIndexes();
    updateTreeLines();
    return widest;
}

void Sheet::updateTreeLines()
{
    if (!store || !store->block || !store->current || rowCount() < 1)
        return;
    childCounts.clear();
    treeLines.clear();
    const int n = levelOfRow.size();
    const QList<int> &lv = levelOfRow;
    // The deepest level may lag behind the levels (a caller that raised a level directly): size
    // the bit arrays for the levels actually present.
    int depth = deepestLevel;
    for (int l : lv)
        depth = qMax(depth, l);
    // Direct children in one pass: the open rows form a stack of rising levels; a row ends the
    // subtrees of every open row not above its level and is a child of the open row one level
    // up, which is then the top of the stack.
    childCounts = QVector<int>(n, 0).toList();
    QVector<int> open;
    for (int r = 0; r < n; ++r) {
        const int l = lv.at(r);
        // For the levels 0, 1, 2, 1 the last row closes rows 2 and 1 and finds row 0 on top, so
        // the child counts become 2, 1, 0, 0.
        while (!open.isEmpty() && lv.at(open.last()) >= l)
            open.removeLast();
        // A row that skips a level, such as level 2 right below level 0, is counted as nobody's
        // child. The 64-bit sum keeps the largest int level from overflowing.
        if (!open.isEmpty() && qint64(lv.at(open.last())) + 1 == l)
            ++childCounts[open.last()];
        open.append(r);
    }
    // Bit d of row r: a later row at level d follows before any row with a level below d. One
    // pass from the bottom keeps, per depth, whether the line continues below.
    const int kept = qMin(depth, kTreeLineLevels - 1);
    QBitArray below(kept + 1);
    QVector<QBitArray> bits(n);
    for (int r = n - 1; r >= 0; --r) {
        // Copied before the row enters its own level, so a row's bits speak only of rows below it.
        // For the levels 0, 1, 2, 1 the last row has no bits, row 2 has bit 1, row 1 has bits 1
        // and 2, and row 0 has bit 1.
        bits[r] = below;
        const int l = qMax(0, lv.at(r));
        // Seen from the row above: depth l is reached here, deeper lines are cut off by this row.
        if (l <= kept) {
            below.setBit(l, true);
            if (l < kept)
                below.fill(false, l + 1, kept + 1);
        }
    }
    for (int r = 0; r < n; ++r)
        treeLines.insert(r, bits.at(r));
}

// An indent of 20 at level 2 gives 20 x 3 = 60; a negative product becomes 0.
int treeIndentWidth(int levelIndent, int level)
{
    return int(qBound<qint64>(0, qint64(levelIndent) * (qint64(level) + 1), kSheetMaxWidth));
}

// `level` is the parent's level, so -1 makes a top-level row. The new row comes directly after
// `row` and thus ahead of children already there.
void Sheet::insertChildRow(int row, int level, QStringList cells)
{
    if (!store || !store->block || !store->current || rowCount() < 1)
        return;
    const int p = qBound(0, row, rowCount() - 1);
    for (QString &cell : cells)
        cell = sheetStripLineBreaks(cell);
    cells = sheetFitCells(cells, columnCount());
    if (level > deepestLevel)
        deepestLevel = level;
    if (!cells.isEmpty()) {
        // Parent level 1 gives two tabs. Trimming first keeps blanks at the start of the text from
        // standing between the tabs and the text.
        if (level >= 0)
            cells[0] = QString(level + 1, QLatin1Char('\t')) + cells.first().trimmed();
        else
            cells[0] = cells.first().trimmed();
    }
    store->insertRow(p + 1, cells);
    // levelOfRow runs parallel to the rows, so it must grow at the same place as the store; the
    // minimum keeps the position valid if the list is shorter.
    levelOfRow.insert(qMin(p + 1, levelOfRow.size()), level + 1);
    updateTreeLines();
}

void Sheet::insertRow(int row, QStringList cells, bool withLevels, bool before, int *newRow)
{
    if (row < 0)
        row = 0;
    const bool hasBlock = store && store->block;
    if (hasBlock)
        row = qMin(row, rowCount());
    for (QString &cell : cells)
        cell = sheetStripLineBreaks(cell);
    // An empty sheet has a column count of 0, and fitting to that would throw away every cell of
    // its first row.
    if (rowCount() > 0)
        cells = sheetFitCells(cells, columnCount());
    if (!hasBlock || !store->current || rowCount() == 0) {
        if (!hasBlock) {
            // A store without block: the new row starts one.
            store->setRowBlock(new RowBlock(QList<QStringList>{cells}), QList<int>(), QList<int>());
        } else if (!store->current) {
            // A block without a current view is set again to obtain one; the view may still be
            // null afterwards, hence the second test.
            store->setRowBlock(store->block, QList<int>(), QList<int>());
            if (store->current)
                store->appendRow(cells);
        } else {
            store->appendRow(cells);
        }
        if (withLevels) {
            levelOfRow.prepend(0);
            updateTreeLines();
        }
        if (newRow)
            *newRow = 0;
        return;
    }
    // The new row takes the level of the row it is placed next to; for a position at the end there
    // is none, and level 0 stays.
    int level = 0;
    if (withLevels && row < levelOfRow.size())
        level = levelOfRow.at(row);
    if (level > 0 && !cells.isEmpty())
        cells[0] = QString(level, QLatin1Char('\t')) + cells.first().trimmed();
    const int count = rowCount();
    int target;
    if (row < count - 1 || before) {
        if (before) {
            target = row;
        } else if (withLevels) {
            // Deeper rows directly below belong to the subtree and are passed over. With the
            // levels 0, 1, 2, 0 and row 0, the target moves from 1 to 3.
            target = row + 1;
            while (target < count && target < levelOfRow.size() && levelOfRow.at(target) > level)
                ++target;
        } else {
            target = row + 1;
        }
        store->insertRow(target, cells);
        if (withLevels) {
            levelOfRow.insert(qMin(target, levelOfRow.size()), level);
            updateTreeLines();
        }
    } else {
        store->appendRow(cells);
        if (withLevels) {
            levelOfRow.append(level);
            updateTreeLines();
        }
        target = rowCount() - 1;
    }
    if (newRow)
        *newRow = target;
}

// Refuses a tree because it would leave levelOfRow out of step with the rows; insertTreeRows
// handles that case.
bool Sheet::insertRows(int row, QList<QStringList> rows)
{
    if (!store || !store->block || !store->current || rowCount() < 1 || !levelOfRow.isEmpty())
        return false;
    const int columns = columnCount();
    for (QStringList &cells : rows) {
        for (QString &cell : cells)
            cell = sheetStripLineBreaks(cell);
        cells = sheetPadCells(cells, columns);
    }
    row = qBound(0, row, rowCount());
    store->insertRows(row, rows);
    return true;
}

// All checks come before the first change, so a refusal leaves the sheet untouched. The rows go
// into the store first, then the levels are merged to match.
bool Sheet::insertTreeRows(const QList<int> &places, const QList<int> &levels,
                           QList<QStringList> rows)
{
    const int count = rowCount();
    if (!store || !store->block || !store->current || count < 1 || levelOfRow.size() != count
        || places.size() != rows.size() || levels.size() != rows.size())
        return false;
    for (int i = 0; i < places.size(); ++i) {
        if (places.at(i) < 0 || places.at(i) > count || (i > 0 && places.at(i) < places.at(i - 1)))
            return false;
    }
    if (rows.isEmpty())
        return true;
    const int columns = columnCount();
    for (int i = 0; i < rows.size(); ++i) {
        QStringList &cells = rows[i];
        for (QString &cell : cells)
            cell = sheetStripLineBreaks(cell);
        cells = sheetPadCells(cells, columns);
        const int level = levels.at(i);
        if (level > 0 && !cells.isEmpty())
            cells[0] = QString(level, QLatin1Char('\t')) + cells.first().trimmed();
        deepestLevel = qMax(deepestLevel, level);
    }
    // The runs of rows with one place, the last run first, so that the places before it still
    // count as given.
    int end = rows.size();
    // The places 1, 1, 3 make two runs: row 2 goes in before row 3, then rows 0 and 1 together
    // before row 1, whose position the first insertion has not moved.
    while (end > 0) {
        int begin = end - 1;
        while (begin > 0 && places.at(begin - 1) == places.at(end - 1))
            --begin;
        store->insertRows(places.at(end - 1), rows.mid(begin, end - begin));
        end = begin;
    }
    QList<int> grown;
    grown.reserve(count + rows.size());
    int next = 0;
    // Runs up to and including `count` so that rows placed at the end get their level too. Old
    // levels 0, 1, 0 with new levels 1 and 0 at places 1 and 3 become 0, 1, 1, 0, 0.
    for (int r = 0; r <= count; ++r) {
        while (next < places.size() && places.at(next) == r)
            grown.append(levels.at(next++));
        if (r < count)
            grown.append(levelOfRow.at(r));
    }
    levelOfRow.swap(grown);
    updateTreeLines();
    return true;
}

void Sheet::setTitleLineIsFirstRow(bool on)
{
    // Forgetting the old row first means that switching off, or switching on without rows, leaves
    // titleLineRow at -1.
    titleLine.reset();
    if (on && store && store->block && store->current && rowCount() > 0)
        titleLine = store->followRow(0);
}

// Takes out this one row only; the rows of its subtree stay and keep their levels. A flat sheet
// has no levels, so the level entry is removed only where one exists.
void Sheet::removeRow(int row)
{
    if (row < 0 || !store || !store->block || !store->current || row >= rowCount())
        return;
    store->removeRow(row);
    if (row < levelOfRow.size()) {
        levelOfRow.removeAt(row);
        updateTreeLines();
    }
}

// With `row` 1 the list 2, 0, 1 becomes 3, 0, 2. The order stays as it was, and the number of the
// new row itself is not added.
void shiftRowNumbersForInsert(QList<int> &list, int row)
{
    for (int &entry : list) {
        if (entry >= row)
            ++entry;
    }
}

} // namespace DATA
