// DATA::SheetData: cells through the current view, changed rows, change history, row properties.
#include "sheetdata.h"

#include <QRegularExpression>

#include <algorithm>

namespace DATA {

namespace {

// Null and empty must match here because callers use this to decide whether a write is a change at
// all: setCell() would otherwise mark a row as changed, and historyStep() would stop on a step
// that shows no difference.
bool sheetdataSameText(const QString &a, const QString &b)
{
    // A null and an empty string count as equal.
    return a.isEmpty() ? b.isEmpty() : a == b;
}

} // namespace

SheetData::SheetData() = default;

// The block is owned here from the moment setRowBlock() receives it, and the views it created go
// with it, so current needs no delete of its own.
SheetData::~SheetData()
{
    delete block;
}

int SheetData::rowCount() const
{
    if (!block || !current)
        return 0;
    return current->rows.size();
}

QStringList SheetData::row(int row) const
{
    if (!block || !current)
        return QStringList();
    return block->row(current, row);
}

QString SheetData::cell(int row, int column) const
{
    if (!block || !current)
        return QString();
    return block->cell(current, row, column);
}

void SheetData::setCell(int row, int column, const QString &text)
{
    if (!block || !current)
        return;
    // Writing the text a cell already shows leaves editCount and the changed rows alone. Callers
    // such as restoreReferencesOfRemovedRow() rely on this when they write back whole rows in
    // which most cells may be the same.
    if (sheetdataSameText(block->cell(current, row, column), text))
        return;
    block->setCell(current, row, column, text);
    ++editCount;
    // changedRowList and changedSet hold the same rows: the list is what gets renumbered and
    // handed out, the set only makes this membership test cheap. Code that changes one must bring
    // the other along.
    if (!changedSet.contains(row)) {
        changedSet.insert(row);
        changedRowList.append(row);
    }
}

// Takes ownership of newBlock and looks at it through a fresh view of the given rows and columns.
// Passing the block already held only swaps the view. All that is tied to row numbers of the old
// view is dropped: the last removal, the move log, followed rows, changed rows and properties. A
// null block changes nothing.
void SheetData::setRowBlock(RowBlock *newBlock, const QList<int> &rowIndexes,
                            const QList<int> &columnIndexes)
{
    if (!newBlock)
        return;
    if (newBlock != block) {
        delete block; // its views, the old current view among them, go with it
        block = newBlock;
    } else if (current) {
        block->removeView(current);
    }
    current = block->createView(rowIndexes, columnIndexes);
    lastRemoved = RemovedRow();
    restartMoveLog();
    dropFollowedRows();
    changedRowList.clear();
    changedSet.clear();
    dropProperties();
}

// Gives up the view but keeps the block, so reads return empty results and edits are ignored until
// setRowBlock() makes a new view. In contrast to setRowBlock(), this also empties the change
// history.
void SheetData::clear()
{
    if (block && current)
        block->removeView(current);
    current = nullptr;
    lastRemoved = RemovedRow();
    restartMoveLog();
    dropFollowedRows();
    changedRowList.clear();
    changedSet.clear();
    dropProperties();
    historyEntries.clear();
}

// Inserts one row and moves everything that names a row by number. If the cells match the row
// removed just before, the insert counts as that row coming back, and the references the removal
// destroyed are restored at the end.
void SheetData::insertRow(int row, const QStringList &cells)
{
    if (!block || !current)
        return;
    ++editCount;
    // A row beyond the rows (or before them) is appended.
    const int at = row >= 0 && row < rowCount() ? row : rowCount();
    // The remembered removal is used up by this insert whether or not the rows match. That keeps
    // the insert's move log entry directly behind the removal's, which
    // restoreReferencesOfRemovedRow() depends on when it pairs the two.
    const RemovedRow removed = std::move(lastRemoved);
    lastRemoved = RemovedRow();
    // This has to be asked before moveReferences(), which rewrites formula texts in the history,
    // and before the entries' rows are shifted; afterwards the history would no longer compare
    // equal to the saved copy.
    const bool historyKept = historyAsRemovalLeftIt(removed);
    // References move while the rows still have their old numbers. The cells it rewrites enter
    // changedRowList under those numbers and are shifted with the rest below, and the new row's
    // own formulas are not touched. With at = 2, a formula "=#(3,1)" becomes "=#(4,1)".
    moveReferences(at, 1, -1);
    block->insertRow(current, row, cells);
    moveFollowedRows(at, 1);
    for (int &r : changedRowList) {
        if (r >= row)
            ++r;
    }
    if (!changedRowList.contains(row))
        changedRowList.append(row);
    // The shift above changed only the list, so the set still holds the old numbers and is built
    // anew from it.
    rebuildChangedSet();
    propertiesRowInserted(row);
    for (HistoryEntry &e : historyEntries) {
        if (e.row >= row)
            ++e.row;
    }
    restoreReferencesOfRemovedRow(removed, at, {cells}, historyKept);
}

void SheetData::insertRows(int row, const QList<QStringList> &rows)
{
    if (!block || !current || rows.isEmpty())
        return;
    ++editCount;
    // A row outside the sheet is pulled to the nearer end, so a negative row inserts at the top;
    // insertRow() appends in that case.
    row = qBound(0, row, rowCount());
    const int count = rows.size();
    const RemovedRow removed = std::move(lastRemoved);
    lastRemoved = RemovedRow();
    const bool historyKept = historyAsRemovalLeftIt(removed);
    moveReferences(row, count, -1);
    block->insertRows(current, row, rows);
    moveFollowedRows(row, count);
    for (int &r : changedRowList) {
        if (r >= row)
            r += count;
    }
    rebuildChangedSet();
    for (int r = row; r < row + count; ++r) {
        if (!changedSet.contains(r)) {
            changedSet.insert(r);
            changedRowList.append(r);
        }
    }
    propertiesRowInserted(row, count);
    for (HistoryEntry &e : historyEntries) {
        if (e.row >= row)
            e.row += count;
    }
    // Only a single inserted row can be the removed row coming back; with more rows this call
    // returns without restoring anything.
    restoreReferencesOfRemovedRow(removed, row, rows, historyKept);
}

// No existing row gets a new number, so references, followed rows and history stay as they are.
// The remembered removal is forgotten: a row inserted after this no longer counts as the removed
// one coming back.
void SheetData::appendRow(const QStringList &cells)
{
    if (!block || !current)
        return;
    ++editCount;
    lastRemoved = RemovedRow();
    block->appendRow(current, cells);
    const int last = rowCount() - 1;
    if (!changedSet.contains(last)) {
        changedSet.insert(last);
        changedRowList.append(last);
    }
    propertiesRowAppended();
}

// Removes a row and renumbers all that lies below it. For a row that exists, it also saves what
// the next insert needs to undo the loss: the cells, the history before and after, and each
// formula text that was rewritten.
void SheetData::removeRow(int row)
{
    if (!block || !current)
        return;
    ++editCount;
    const bool present = row >= 0 && row < rowCount();
    lastRemoved = RemovedRow();
    if (present) {
        lastRemoved.row = row;
        lastRemoved.cells = this->row(row);
        // The copy is taken before any entry is dropped or rewritten, because a reference to the
        // removed row turns into row 0 and its old number cannot be worked out again from the new
        // text.
        lastRemoved.historyBefore = historyEntries;
        lastRemoved.positionBefore = historyPosition;
        moveFollowedRows(row + 1, -1, row);
    }
    block->removeRow(current, row);
    QList<int> kept;
    for (int r : qAsConst(changedRowList)) {
        if (r != row)
            kept.append(r > row ? r - 1 : r);
    }
    changedRowList = kept;
    // The set must match the new numbers before moveReferences() runs below, since its setCell()
    // calls consult the set to decide whether a row still has to be added to the list.
    rebuildChangedSet();
    propertiesRowRemoved(row);
    // The row's entries go. The position stays on the last applied entry that is left: an
    // entry that was undone never counts as applied, or the next edit would keep it and a step
    // back would bring its undone text back. None left applied: every cell shows its first
    // entry's text, and the first entry left is a cell's first one (a cell loses all of its
    // entries or none), so the position stands on it.
    const int n = historyEntries.size();
    // A position below 0 or past the end counts as the last entry being applied, the same reading
    // historyStep() uses.
    const int applied = historyPosition < 0 || historyPosition >= n ? n - 1 : historyPosition;
    QList<HistoryEntry> keptEntries;
    int position = -1;
    for (int i = 0; i < n; ++i) {
        HistoryEntry e = historyEntries.at(i);
        if (e.row == row)
            continue;
        if (e.row > row)
            --e.row;
        keptEntries.append(e);
        // Example: entries for rows 4, 4, 7, 7 with position 2, and row 4 goes. The two entries of
        // row 7 (now row 6) are kept; only the first of them has i <= 2, so the position becomes 0
        // and the second one still counts as undone.
        if (i <= applied)
            position = keptEntries.size() - 1;
    }
    historyEntries = keptEntries;
    historyPosition = keptEntries.isEmpty() ? -1 : qMax(position, 0);
    if (present) {
        // Runs after the rows, the changed rows and the history have their new numbers, so the
        // places it returns are rows as they stand after the removal.
        // restoreReferencesOfRemovedRow() shifts them again for the insert.
        lastRemoved.moved = moveReferences(row + 1, -1, row);
        lastRemoved.logIndex = moveLog.size() - 1;
        lastRemoved.historyAfter = historyEntries;
        lastRemoved.positionAfter = historyPosition;
    }
}

namespace {

// Only a formula's references move (a text such as "siehe #(2,3)" is no formula): a text that
// starts with "=" after the tabs of a tree level, or a rich text, whose plain text may be one.
bool sheetdataMayBeFormula(const QString &text)
{
    int i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char('\t'))
        ++i;
    if (i < text.size() && text.at(i) == QLatin1Char('='))
        return true;
    // Rich text is recognised by a "<" that comes before the first ">". A plain text such as "a >
    // b" fails the test and is left alone.
    const int lt = text.indexOf(QLatin1Char('<'));
    return lt >= 0 && lt < text.indexOf(QLatin1Char('>'));
}

// A formula's reference "#(r,c)" (r counts the rows from 1) or range "#(r,c):#(r,c)", read as
// the evaluator reads them: blanks around the numbers and the colon and a plus sign allowed.
const QRegularExpression &sheetdataReferencePattern()
{
    // Groups 1 and 3 are the row numbers, 2 and 4 the columns. The second half is optional, so a
    // non-empty group 3 is how callers tell a range from a single reference. The pattern is
    // compiled once and shared.
    static const QRegularExpression pattern(
        QStringLiteral("#\\(\\s*\\+?(\\d+)\\s*,\\s*\\+?(\\d+)\\s*\\)"
                       "(?:\\s*:\\s*#\\(\\s*\\+?(\\d+)\\s*,\\s*\\+?(\\d+)\\s*\\))?"));
    return pattern;
}

// The text with its references moved: numbers from `from` on move by `by`; with `removed` > 0
// that number's row is gone, a reference to it names row 0 (the formula then shows itself, not
// a value), a range loses it and one left empty names row 0 at both ends. `ownRow` is the
// number of the formula's own row (0: not known): rows inserted between a range's last row and
// the formula right below it (a new item above a total) join the range.
QString sheetdataMovedReferences(const QString &text, int from, int by, int removed,
                                 int ownRow = 0)
{
    // The text is copied in pieces: done marks the end of what is already in out, and only
    // references that change are written anew. These lose their blanks and plus signs, while
    // untouched ones keep their spelling.
    QString out;
    int done = 0;
    QRegularExpressionMatchIterator it = sheetdataReferencePattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const bool range = m.capturedLength(3) > 0;
        int a = m.captured(1).toInt();
        int b = range ? m.captured(3).toInt() : a;
        // Row 0 already marks a reference whose row is gone, so it must not move again. A number
        // too large for int also reads as 0 and is left as written.
        if (a < 1 || b < 1)
            continue;
        const int low = qMin(a, b);
        const int high = qMax(a, b);
        int newLow = low;
        int newHigh = high;
        // In this branch by is not used; a removal takes out exactly one row. With removed = 3,
        // "#(5,2)" becomes "#(4,2)" and "#(3,2)" becomes "#(0,2)". The range "#(3,1):#(5,1)"
        // becomes "#(3,1):#(4,1)", and "#(3,1):#(3,1)" gives low 3 and high 2, so both ends become
        // 0.
        if (removed > 0) {
            if (!range) {
                newLow = newHigh = low == removed ? 0 : low > removed ? low - 1 : low;
            } else {
                newLow = low > removed ? low - 1 : low;
                newHigh = high >= removed ? high - 1 : high;
                if (newLow > newHigh || newHigh < 1)
                    newLow = newHigh = 0;
            }
        } else {
            newLow = low >= from ? low + by : low;
            newHigh = high >= from ? high + by : high;
            // Example: a total in row 5 sums "#(2,1):#(4,1)" and one row is inserted at row 5.
            // Then from = 5, high = 4 and ownRow = 5, so the range grows to "#(2,1):#(5,1)". A
            // formula in any other row keeps its range at row 4.
            if (range && by > 0 && high == from - 1 && ownRow == from)
                newHigh = high + by;
        }
        if (newLow == low && newHigh == high)
            continue;
        // A range may be written with its larger row first; the new numbers go back in the same
        // order.
        const bool forward = a <= b;
        a = forward ? newLow : newHigh;
        b = forward ? newHigh : newLow;
        out += text.midRef(done, m.capturedStart() - done);
        out += QStringLiteral("#(%1,%2)").arg(a).arg(m.captured(2));
        if (range)
            out += QStringLiteral(":#(%1,%2)").arg(b).arg(m.captured(4));
        done = m.capturedEnd();
    }
    // A rewritten reference always ends beyond position 0, so done is 0 only if nothing changed,
    // and the text is returned as it came.
    if (done == 0)
        return text;
    out += text.midRef(done);
    return out;
}

} // namespace

namespace {

// Lets rows of different width compare as equal: "a" followed by two blank cells matches a row
// holding just "a". Blank cells between filled ones stay and still count.
QStringList sheetdataWithoutTrailingBlanks(QStringList cells)
{
    while (!cells.isEmpty() && cells.last().trimmed().isEmpty())
        cells.removeLast();
    return cells;
}

} // namespace

// Renumbers references after many rows were dropped at once. keptBefore has one element more than
// there were rows, and keptBefore[r] is how many of the first r rows were kept. For five rows with
// 2 and 4 dropped it is 0, 1, 1, 2, 2, 3. An empty vector leaves the text alone.
QString referencesRenumbered(const QString &text, const QVector<int> &keptBefore)
{
    if (keptBefore.isEmpty() || !text.contains(QLatin1String("#(")) || !sheetdataMayBeFormula(text))
        return text;
    const int rows = keptBefore.size() - 1;
    const int dropped = rows - keptBefore.last();
    // Kept rows up to and including 1-based row r; rows beyond the sheet keep their distance.
    const auto keptUpTo = [&](int r) { return r > rows ? r - dropped : keptBefore.at(r); };
    const auto isKept = [&](int r) { return r > rows || keptBefore.at(r) > keptBefore.at(r - 1); };
    QString out;
    int done = 0;
    QRegularExpressionMatchIterator it = sheetdataReferencePattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const bool range = m.capturedLength(3) > 0;
        int a = m.captured(1).toInt();
        int b = range ? m.captured(3).toInt() : a;
        if (a < 1 || b < 1)
            continue;
        const int low = qMin(a, b);
        const int high = qMax(a, b);
        int newLow = 0;
        int newHigh = 0;
        // With that example "#(3,1)" becomes "#(2,1)", "#(2,1)" becomes "#(0,1)", and "#(8,1)",
        // beyond the sheet, becomes "#(6,1)".
        if (!range) {
            newLow = newHigh = isKept(low) ? keptUpTo(low) : 0;
        } else {
            // The new range starts at the first kept row at or after low and ends at the last kept
            // one at or before high. In the example "#(2,1):#(4,1)" gives 1 + 1 = 2 and 2, the old
            // row 3 alone; "#(2,1):#(2,1)" gives 2 and 1, which is empty and becomes row 0.
            newLow = keptUpTo(low - 1) + 1;
            newHigh = keptUpTo(high);
            if (newLow > newHigh)
                newLow = newHigh = 0;
        }
        if (newLow == low && newHigh == high)
            continue;
        const bool forward = a <= b;
        a = forward ? newLow : newHigh;
        b = forward ? newHigh : newLow;
        out += text.midRef(done, m.capturedStart() - done);
        out += QStringLiteral("#(%1,%2)").arg(a).arg(m.captured(2));
        if (range)
            out += QStringLiteral(":#(%1,%2)").arg(b).arg(m.captured(4));
        done = m.capturedEnd();
    }
    if (done == 0)
        return text;
    out += text.midRef(done);
    return out;
}

// The base advances by the number of dropped moves instead of going back to 0. A mark that pointed
// at a dropped move then lies below the base, and referencesMovedSince() returns its text
// unchanged instead of applying unrelated later moves.
void SheetData::restartMoveLog()
{
    moveLogBase += quint64(moveLog.size());
    moveLog.clear();
}

// Brings a text read earlier up to date by replaying the moves logged since mark. row is the
// 0-based row the text stood in at that time, or negative if not known. It is carried through the
// moves too, because whether a range grows depends on the formula's own row at each step.
QString SheetData::referencesMovedSince(const QString &text, quint64 mark, int row) const
{
    if (mark < moveLogBase || mark >= referenceMoveMark() || !text.contains(QLatin1String("#("))
        || !sheetdataMayBeFormula(text))
        return text;
    QString moved = text;
    for (int i = int(mark - moveLogBase); i < moveLog.size(); ++i) {
        const ReferenceMove &m = moveLog.at(i);
        if (m.pairedBack && i + 1 < moveLog.size()) {
            ++i; // the row came back at its place: the removal and the insert cancel out
            continue;
        }
        moved = sheetdataMovedReferences(moved, m.from, m.by, m.removed, row + 1);
        if (row >= 0) {
            // Log entries count rows from 1 and row counts from 0, hence row + 1. If the text's
            // own row is removed, row becomes -1, and from then on ownRow is passed as 0, not
            // known.
            if (m.removed > 0)
                row = row + 1 == m.removed ? -1 : row + 1 > m.removed ? row - 1 : row;
            else if (row + 1 >= m.from)
                row += m.by;
        }
        // Reached by a text read between a removal and the insert that brought the row back.
        // Moving numbers cannot revive a reference that already names row 0, so the formula as
        // moved is looked up and replaced by the one from before the removal.
        for (const QPair<QString, QString> &r : m.restored) {
            if (moved == r.first) {
                moved = r.second;
                break;
            }
        }
    }
    return moved;
}

// Tells where the last removed row stood if cells are that row, trailing blanks aside, and -1
// otherwise. It answers only until the next insert, append, clear or new block, each of which
// forgets the removal.
int SheetData::removedRowPlace(const QStringList &cells) const
{
    if (lastRemoved.row < 0
        || sheetdataWithoutTrailingBlanks(cells) != sheetdataWithoutTrailingBlanks(lastRemoved.cells))
        return -1;
    return lastRemoved.row;
}

// Logs the move and rewrites the references in the formulas of the view and in the history. from
// and removed are 0-based, a negative removed meaning no row went; the log and the formulas count
// from 1. Returns the rewritten cells with their texts before and after, which removeRow() keeps
// for a later restore.
QList<SheetData::MovedCell> SheetData::moveReferences(int from, int by, int removed)
{
    moveLog.append({from + 1, by, removed >= 0 ? removed + 1 : 0, false, {}});
    const int rows = rowCount();
    // Changes are collected first and written in a second pass, so that setCell() does not alter
    // the block while its stored rows are being read in place.
    QList<QPair<int, int>> places;
    QStringList texts;
    QStringList befores;
    for (int r = 0; r < rows; ++r) {
        // Read in place where the store allows it (a copy would write to every row's count).
        const QStringList *stored = block->storedRow(current, r);
        const QStringList copy = stored ? QStringList() : row(r);
        const QStringList &cells = stored ? *stored : copy;
        for (int c = 0; c < cells.size(); ++c) {
            const QString &text = cells.at(c);
            if (!text.contains(QLatin1String("#(")) || !sheetdataMayBeFormula(text))
                continue;
            const QString moved = sheetdataMovedReferences(text, from + 1, by,
                                                           removed >= 0 ? removed + 1 : 0, r + 1);
            if (moved != text) {
                places.append({r, c});
                texts.append(moved);
                befores.append(text);
            }
        }
    }
    QList<MovedCell> result;
    for (int i = 0; i < places.size(); ++i) {
        setCell(places.at(i).first, places.at(i).second, texts.at(i));
        result.append({places.at(i).first, places.at(i).second, befores.at(i), texts.at(i)});
    }
    // The history moves with them: a step back, a step forward or the original values must
    // never bring a formula back with the row numbers it had before the rows moved.
    for (HistoryEntry &e : historyEntries) {
        if (e.text.contains(QLatin1String("#(")) && sheetdataMayBeFormula(e.text))
            e.text = sheetdataMovedReferences(e.text, from + 1, by, removed >= 0 ? removed + 1 : 0,
                                              e.row + 1);
    }
    return result;
}


namespace {

bool sheetdataSameEntry(const HistoryEntry &a, const HistoryEntry &b)
{
    return a.text == b.text && a.column == b.column && a.row == b.row
           && a.isOriginValue == b.isOriginValue && a.cells == b.cells && a.rowA == b.rowA
           && a.rowB == b.rowB;
}

} // namespace

// True if nothing was recorded, undone or redone since the removal. Only then do the saved entries
// from before the removal line up one by one with the present ones, so that they can be merged.
bool SheetData::historyAsRemovalLeftIt(const RemovedRow &removed) const
{
    if (removed.row < 0 || historyPosition != removed.positionAfter
        || historyEntries.size() != removed.historyAfter.size())
        return false;
    for (int i = 0; i < historyEntries.size(); ++i) {
        if (!sheetdataSameEntry(historyEntries.at(i), removed.historyAfter.at(i)))
            return false;
    }
    return true;
}

// Runs as the last step of an insert, when rows, changed rows and history already have their new
// numbers. It acts only if a single row was inserted and it equals the removed one; otherwise the
// insert stays an ordinary one.
void SheetData::restoreReferencesOfRemovedRow(const RemovedRow &removed, int at,
                                              const QList<QStringList> &rows, bool historyKept)
{
    if (removed.row < 0 || rows.size() != 1
        || sheetdataWithoutTrailingBlanks(rows.first())
               != sheetdataWithoutTrailingBlanks(removed.cells))
        return;
    const bool samePlace = removed.row == at;
    // The row's own formulas name the rows they named before it went: its removal and its
    // insert move them as every other formula moved.
    const auto movedWithRow = [&](const QString &text) {
        if (samePlace || !text.contains(QLatin1String("#(")) || !sheetdataMayBeFormula(text))
            return text;
        // Replays the removal and then the insert on the text. Example: row 3 is removed and put
        // back as row 5; its formula "=#(4,1)" becomes "=#(3,1)" by the removal, and the insert at
        // row 5 leaves that alone, which is where the old row 4 now stands.
        return sheetdataMovedReferences(
            sheetdataMovedReferences(text, removed.row + 2, -1, removed.row + 1), at + 1, 1, 0);
    };
    if (!samePlace) {
        const QStringList cells = row(at);
        for (int c = 0; c < cells.size(); ++c)
            setCell(at, c, movedWithRow(cells.at(c)));
    }
    // The row's history entries come back with it, at their places among the others; back at
    // its place, the entries the removal rewrote get their texts back too.
    if (historyKept) {
        QList<HistoryEntry> merged;
        merged.reserve(removed.historyBefore.size());
        int kept = 0;
        // Walks the saved history, which still has the row's own entries in their places. The
        // other entries are in the same order in the present history, so kept counts along in step
        // with them.
        for (const HistoryEntry &e : removed.historyBefore) {
            if (e.row == removed.row) {
                HistoryEntry moved = e;
                moved.row = at;
                moved.text = movedWithRow(e.text);
                merged.append(moved);
            } else if (samePlace) {
                merged.append(e);
                ++kept;
            } else {
                // Elsewhere in the sheet the saved texts and rows would be out of date, so the
                // present entry is taken, already moved by both the removal and the insert.
                merged.append(historyEntries.value(kept++));
            }
        }
        historyEntries = merged;
        // The merged list has the length and order of the saved one, so the saved position points
        // at the same entry again.
        historyPosition = removed.positionBefore;
    }
    if (!samePlace)
        return;
    // Only a formula still as the removal and this insert left it goes back: one edited since
    // keeps its edit.
    QList<QPair<QString, QString>> restored;
    for (const MovedCell &m : removed.moved) {
        // m.row is the number after the removal; the insert pushed rows from at on down by one.
        // The text below is computed with the number from before that push, as moveReferences()
        // did during the insert, or a range that grew would not match.
        const int r = m.row >= at ? m.row + 1 : m.row;
        const QString expected
            = sheetdataMovedReferences(m.after, at + 1, 1, 0, m.row + 1);
        if (cell(r, m.column) == expected) {
            setCell(r, m.column, m.before);
            restored.append({expected, m.before});
            // The log moves texts without knowing their row.
            const QString plain = sheetdataMovedReferences(m.after, at + 1, 1, 0);
            if (plain != expected)
                restored.append({plain, m.before});
        }
    }
    // Texts read before the removal find the rows as they were; texts read in between get the
    // restored formulas.
    if (removed.logIndex >= 0 && removed.logIndex + 1 < moveLog.size()) {
        // The insert is the entry right behind the removal, as every insert, removal or append in
        // between would have discarded the remembered row. The flag makes referencesMovedSince()
        // skip both entries together.
        moveLog[removed.logIndex].pairedBack = true;
        moveLog[removed.logIndex + 1].restored = restored;
    }
}

// Returns a shared row number that is kept up to date as rows are inserted and removed, and
// becomes -1 when its row goes or the view is replaced. The caller holds the only lasting owner;
// letting go of it ends the following, and the dead entry is cleared out at the next call.
std::shared_ptr<int> SheetData::followRow(int row)
{
    followedRows.erase(std::remove_if(followedRows.begin(), followedRows.end(),
                                      [](const std::weak_ptr<int> &p) { return p.expired(); }),
                       followedRows.end());
    auto place = std::make_shared<int>(row);
    followedRows.push_back(place);
    return place;
}

void SheetData::moveFollowedRows(int from, int by, int removed)
{
    for (const std::weak_ptr<int> &followed : followedRows) {
        if (const std::shared_ptr<int> place = followed.lock()) {
            // Tested before the shift so that the removed row's place becomes -1 and is not
            // renumbered. A place that is already -1 stays so, since from is never negative.
            if (*place == removed)
                *place = -1;
            else if (*place >= from)
                *place += by;
        }
    }
}

void SheetData::dropFollowedRows()
{
    for (const std::weak_ptr<int> &followed : followedRows) {
        if (const std::shared_ptr<int> place = followed.lock())
            *place = -1;
    }
    followedRows.clear();
}

// Sorts the kept list itself, not a copy; this is harmless to the set, which has no order.
QList<int> SheetData::changedRows()
{
    std::sort(changedRowList.begin(), changedRowList.end());
    return changedRowList;
}

void SheetData::clearChangedRows()
{
    changedRowList.clear();
    changedSet.clear();
}

void SheetData::removeChangedRow(int row)
{
    changedRowList.removeAll(row);
    changedSet.remove(row);
}

void SheetData::rebuildChangedSet()
{
    changedSet = QSet<int>(changedRowList.cbegin(), changedRowList.cend());
}

// ---- change history

void SheetData::setHistoryEnabled(bool enabled)
{
    historyEnabled = enabled;
}

// A null text records what the cell shows now, as the result of an edit. Any other text is
// recorded as the cell's origin value, the one setAllDataToOriginValues() returns to.
void SheetData::addHistoryEntry(int row, int column, const QString &text)
{
    if (!block || !current || !historyEnabled)
        return;
    dropUndoneHistory();
    const int n = historyEntries.size();
    // The new entry gets index n, so the position lands on it and it counts as the last edit
    // applied.
    if (historyPosition < n)
        historyPosition = n;
    HistoryEntry e;
    e.row = row;
    e.column = column;
    if (text.isNull()) {
        e.isOriginValue = false;
        e.text = block->cell(current, row, column);
    } else {
        e.isOriginValue = true;
        e.text = text;
    }
    historyEntries.append(e);
}

// Cuts off the entries after the position. A new edit after some steps back thus replaces the
// undone ones, and they can no longer be stepped forward to. A negative position cuts nothing.
void SheetData::dropUndoneHistory()
{
    if (historyPosition >= 0 && historyPosition < historyEntries.size() - 1)
        historyEntries.erase(historyEntries.begin() + historyPosition + 1, historyEntries.end());
}

// Has to be called after the cell was written, because the new text is read from the cell. The
// first edit of a cell adds two entries, its old text and its new one; later edits add one, as the
// entry before already holds the old text.
void SheetData::recordEdit(int row, int column, const QString &oldText)
{
    if (!block || !current || !historyEnabled)
        return;
    dropUndoneHistory();
    if (!isCellChanged(row, column))
        addHistoryEntry(row, column, oldText.isNull() ? QStringLiteral("") : oldText);
    addHistoryEntry(row, column, QString());
}

// One step; entries that would change nothing are skipped in a loop (a long run of them must not
// nest calls). The entry at the position is the last edit applied: a step back takes that edit
// back by giving its cell the text of the cell's entry before it (whatever cells were edited in
// between), a step forward applies the next entry again.
bool SheetData::historyStep(StepDirection direction)
{
    for (;;) {
        if (!block || !current || !historyEnabled || historyEntries.isEmpty())
            return false;
        const int n = historyEntries.size();
        int r = -1;
        int c = -1;
        QString text;
        if (direction == StepDirection::Back) {
            if (historyPosition == 0)
                return false;
            // Example: entries A "1", A "2", B "x", B "y", A "3", with position 4. Going back
            // gives A "2" (position 3), then B "x" (position 2). The next step passes over B's
            // first entry and gives A "1", ending at position 0.
            const int p = historyPosition < 0 || historyPosition >= n ? n - 1 : historyPosition;
            const HistoryEntry &e = historyEntries.at(p);
            // An entry with rowA or rowB set is not a plain cell edit. The step ends there with
            // false and no cell is written.
            if (e.rowA >= 0 || e.rowB >= 0) {
                historyPosition = p;
                return false;
            }
            int before = p - 1;
            while (before >= 0) {
                const HistoryEntry &b = historyEntries.at(before);
                if (b.rowA >= 0 || b.rowB >= 0) {
                    historyPosition = p;
                    return false;
                }
                if (b.row == e.row && b.column == e.column)
                    break;
                --before;
            }
            historyPosition = p - 1;
            // A cell's first entry holds its text before any edit: taking it back changes
            // nothing.
            if (before < 0)
                continue;
            r = e.row;
            c = e.column;
            text = historyEntries.at(before).text;
        } else {
            if (historyPosition >= n - 1)
                return false;
            ++historyPosition;
            if (historyPosition < 0)
                historyPosition = 0;
            const HistoryEntry &e = historyEntries.at(historyPosition);
            if (e.rowA >= 0 || e.rowB >= 0)
                return false;
            r = e.row;
            c = e.column;
            text = e.text;
        }
        if (sheetdataSameText(block->cell(current, r, c), text))
            continue;
        // setCell() adds no history entry, so stepping does not cut off the entries that a step
        // forward needs. It does mark the row as changed.
        setCell(r, c, text);
        lastStepRow = r;
        lastStepColumn = c;
        return true;
    }
}

bool SheetData::historyBack()
{
    return historyStep(StepDirection::Back);
}

bool SheetData::historyForward()
{
    return historyStep(StepDirection::Forward);
}

void SheetData::historyRowBack(int) {}

void SheetData::historyRowForward(int) {}

void SheetData::setAllDataToOriginValues()
{
    if (historyEntries.isEmpty())
        return;
    for (const HistoryEntry &e : qAsConst(historyEntries)) {
        if (!e.isOriginValue)
            continue;
        setCell(e.row, e.column, e.text);
        lastStepRow = e.row;
        lastStepColumn = e.column;
    }
    // At position 0 a step back finds nothing more to undo, while steps forward can go through the
    // later entries again.
    historyPosition = 0;
}

void SheetData::setAllDataToLastValues()
{
    if (historyEntries.isEmpty())
        return;
    // Walking from the newest entry, the first one met for a cell holds its last text; older
    // entries of the same cell are passed over.
    QSet<QPair<int, int>> done;
    for (int i = historyEntries.size() - 1; i >= 0; --i) {
        const HistoryEntry &e = historyEntries.at(i);
        const QPair<int, int> cellKey(e.row, e.column);
        if (done.contains(cellKey))
            continue;
        done.insert(cellKey);
        setCell(e.row, e.column, e.text);
        lastStepRow = e.row;
        lastStepColumn = e.column;
    }
    historyPosition = historyEntries.size();
}

// Tells whether the history has an entry for the cell, not whether its text differs: a cell that
// was edited and stepped back still counts. It searches the whole history on each call.
bool SheetData::isCellChanged(int row, int column) const
{
    for (const HistoryEntry &e : historyEntries) {
        if (e.row == row && e.column == column)
            return true;
    }
    return false;
}

int SheetData::historyCount() const
{
    return historyEntries.size();
}

QList<HistoryEntry> SheetData::history() const
{
    return historyEntries;
}

// ---- row properties

void SheetData::dropProperties()
{
    flagProperties.clear();
    valueProperties.clear();
    propertyCounts.clear();
}

// A Bool property is stored as one bit per row, any other type as one QVariant per row, where an
// invalid QVariant means not set. All rows start unset, so the count starts at 0. A name that
// exists already keeps its values.
void SheetData::addProperty(const QString &name, int type)
{
    if (hasProperty(name))
        return;
    const int n = rowCount();
    if (type == QMetaType::Bool)
        flagProperties.insert(name, QBitArray(n));
    else
        valueProperties.insert(name, QVariantList(QVector<QVariant>(n).toList()));
    propertyCounts.insert(name, 0);
}

void SheetData::removeProperty(const QString &name)
{
    flagProperties.remove(name);
    valueProperties.remove(name);
    propertyCounts.remove(name);
}

bool SheetData::hasProperty(const QString &name) const
{
    return flagProperties.contains(name) || valueProperties.contains(name);
}

bool SheetData::isPropertySet(const QString &name, int row) const
{
    auto f = flagProperties.constFind(name);
    if (f != flagProperties.cend())
        return row >= 0 && row < f->size() && f->testBit(row);
    auto v = valueProperties.constFind(name);
    if (v != valueProperties.cend())
        return row >= 0 && row < v->size() && v->at(row).isValid();
    return false;
}

QVariant SheetData::property(const QString &name, int row) const
{
    auto f = flagProperties.constFind(name);
    if (f != flagProperties.cend())
        return QVariant(row >= 0 && row < f->size() && f->testBit(row));
    auto v = valueProperties.constFind(name);
    if (v != valueProperties.cend())
        return row >= 0 && row < v->size() ? v->at(row) : QVariant(false);
    return QVariant();
}

// The type of the value picks the store. A bool reaches only properties added as Bool and other
// values only the rest; a mismatch, an unknown name or a row out of range changes nothing.
void SheetData::setProperty(const QString &name, int row, const QVariant &value)
{
    if (value.userType() == QMetaType::Bool) {
        auto f = flagProperties.find(name);
        if (f == flagProperties.end() || row < 0 || row >= f->size())
            return;
        const bool on = value.toBool();
        if (f->testBit(row) == on)
            return;
        f->setBit(row, on);
        propertyCounts[name] += on ? 1 : -1;
        return;
    }
    auto v = valueProperties.find(name);
    if (v == valueProperties.end() || row < 0 || row >= v->size())
        return;
    const QVariant old = v->at(row);
    // Validity is compared as well because the count depends on it and not on the value itself.
    if (old == value && old.isValid() == value.isValid())
        return;
    if (old.isValid() && !value.isValid())
        propertyCounts[name] -= 1;
    else if (!old.isValid() && value.isValid())
        propertyCounts[name] += 1;
    (*v)[row] = value;
}

void SheetData::setPropertyForAllRows(const QString &name, const QVariant &value)
{
    const int n = rowCount();
    if (value.userType() == QMetaType::Bool) {
        auto f = flagProperties.find(name);
        if (f == flagProperties.end())
            return;
        const bool on = value.toBool();
        *f = QBitArray(f->size(), on);
        propertyCounts[name] = on ? n : 0;
        return;
    }
    auto v = valueProperties.find(name);
    if (v == valueProperties.end())
        return;
    v->clear();
    v->reserve(n);
    for (int i = 0; i < n; ++i)
        v->append(value);
    propertyCounts[name] = value.isValid() ? n : 0;
}

QList<int> SheetData::rowsWithProperty(const QString &name, const QVariant &value) const
{
    QList<int> result;
    if (value.userType() == QMetaType::Bool) {
        auto f = flagProperties.constFind(name);
        if (f == flagProperties.cend())
            return result;
        const bool on = value.toBool();
        for (int i = 0; i < f->size(); ++i) {
            if (f->testBit(i) == on)
                result.append(i);
        }
        return result;
    }
    auto v = valueProperties.constFind(name);
    if (v == valueProperties.cend())
        return result;
    for (int i = 0; i < v->size(); ++i) {
        if (v->at(i) == value)
            result.append(i);
    }
    return result;
}

// The count of set rows is kept up to date by every change, so neither question needs a walk over
// the rows; the unset rows are the size less that count.
int SheetData::propertyCount(const QString &name, bool set) const
{
    if (!hasProperty(name))
        return 0;
    const int count = propertyCounts.value(name, 0);
    return set ? count : propertySize(name) - count;
}

int SheetData::propertySize(const QString &name) const
{
    auto f = flagProperties.constFind(name);
    if (f != flagProperties.cend())
        return f->size();
    auto v = valueProperties.constFind(name);
    if (v != valueProperties.cend())
        return v->size();
    return 0;
}

// Makes room for count unset rows at row, so propertyCounts needs no change. With count 2 at row
// 1, the flags 1, 1, 0 become 1, 0, 0, 1, 0.
void SheetData::propertiesRowInserted(int row, int count)
{
    for (QBitArray &bits : flagProperties) {
        const int n = bits.size();
        const int at = qBound(0, row, n);
        QBitArray grown(n + count);
        for (int i = 0; i < n; ++i) {
            if (bits.testBit(i))
                grown.setBit(i < at ? i : i + count);
        }
        bits = grown;
    }
    for (QVariantList &values : valueProperties) {
        const int at = qBound(0, row, values.size());
        QVariantList grown;
        grown.reserve(values.size() + count);
        grown.append(values.mid(0, at));
        for (int i = 0; i < count; ++i)
            grown.append(QVariant());
        grown.append(values.mid(at));
        values = grown;
    }
}

void SheetData::propertiesRowAppended()
{
    for (QBitArray &bits : flagProperties)
        bits.resize(bits.size() + 1); // the new bit is clear
    for (QVariantList &values : valueProperties)
        values.append(QVariant());
}

void SheetData::propertiesRowRemoved(int row)
{
    for (auto it = flagProperties.begin(); it != flagProperties.end(); ++it) {
        QBitArray &bits = it.value();
        const int n = bits.size();
        if (row < 0 || row >= n)
            continue;
        // The count is lowered while the row's flag can still be read; the shrunken array no
        // longer has it.
        if (bits.testBit(row) && propertyCounts.contains(it.key()))
            propertyCounts[it.key()] -= 1;
        QBitArray shrunk(n - 1);
        for (int i = 0; i < n; ++i) {
            if (i != row && bits.testBit(i))
                shrunk.setBit(i < row ? i : i - 1);
        }
        bits = shrunk;
    }
    for (auto it = valueProperties.begin(); it != valueProperties.end(); ++it) {
        QVariantList &values = it.value();
        if (row < 0 || row >= values.size())
            continue;
        if (values.at(row).isValid() && propertyCounts.contains(it.key()))
            propertyCounts[it.key()] -= 1;
        values.removeAt(row);
    }
}

} // namespace DATA
