// DATA::SheetData: the store behind one data sheet: cells, changed rows, row properties, history.
#pragma once

#include "rowblock.h"

#include <QBitArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>
#include <vector>

namespace DATA {

// The text with its row references ("#(r,c)", r from 1) renumbered for a copy of the rows that
// leaves some out: keptBefore[k] is the number of rows kept among the first k (k = 0 .. rows). A
// reference to a row left out names row 0 (no value); a range keeps the rows of it that stay.
QString referencesRenumbered(const QString &text, const QVector<int> &keptBefore);

// One recorded cell change. Entries that the store makes always have empty cells and rowA = rowB
// = -1; a history step that meets another kind of entry stops there.
struct HistoryEntry
{
    QString text;
    int column = -1;
    int row = -1;
    bool isOriginValue = false;
    QStringList cells;
    int rowA = -1;
    int rowB = -1;
};

// The store of one sheet. It sees its rows through one view of its block (the current view), so
// that sheet row r is the block row held in current->rows[r]. It owns the block given to
// setRowBlock (a replaced block is deleted). GUI thread only.
class SheetData
{
public:
    SheetData();
    ~SheetData();
    SheetData(const SheetData &) = delete;
    SheetData &operator=(const SheetData &) = delete;

    RowBlock *rowBlock() const { return block; }

    int rowCount() const;
    QStringList row(int row) const;
    QString cell(int row, int column) const;
    // Writes the cell unless it already holds the text (null = empty); records no history.
    void setCell(int row, int column, const QString &text);
    // Takes the block (and ownership of it), empties changed rows and row properties.
    void setRowBlock(RowBlock *newBlock, const QList<int> &rowIndexes,
                     const QList<int> &columnIndexes);
    void clear();
    void insertRow(int row, const QStringList &cells);
    // Rows inserted as one block before sheet row `row` (rowCount() appends), with the changed
    // rows, row properties and history entries moved once for all of them.
    void insertRows(int row, const QList<QStringList> &rows);
    void appendRow(const QStringList &cells);
    void removeRow(int row);
    // The row's place, kept up to date while rows are inserted and removed for as long as the
    // caller holds it (an open cell editor follows its record so); -1 once the row is removed or
    // the rows are replaced.
    std::shared_ptr<int> followRow(int row);
    // The place the row removed last had, when `cells` are its cells and no row has been
    // inserted since (a row cut and now pasted back), else -1. Inserted there, the formulas its
    // removal rewrote get their texts back.
    int removedRowPlace(const QStringList &cells) const;
    // Counts the moves of row references (each row insert or removal) made so far. A text held
    // outside the store, such as an open editor's formula, is brought up to date with
    // referencesMovedSince(text, the count when the text was read).
    quint64 referenceMoveMark() const { return moveLogBase + quint64(moveLog.size()); }
    // `row` is the data row the text's formula stood in at the mark (-1: not known); rows
    // inserted right above it then join a range that ended there, as in the sheet's own cells.
    QString referencesMovedSince(const QString &text, quint64 mark, int row = -1) const;
    // Sorted ascending in place; a copy is returned.
    QList<int> changedRows();
    void clearChangedRows();
    void removeChangedRow(int row);

    // Change history.
    void setHistoryEnabled(bool enabled);
    // A null text records the cell's current text (isOriginValue false), any other text that
    // text as the cell's value before its first change (isOriginValue true).
    // Steps that were undone are dropped first: an edit after steps back starts a new branch,
    // and a later step forward cannot bring the undone texts back over it.
    void addHistoryEntry(int row, int column, const QString &text);
    // One finished edit of a cell: its old text (only when the cell has no entry yet, after the
    // undone steps are dropped), then its current text.
    void recordEdit(int row, int column, const QString &oldText);
    // Drops the entries behind the position that steps back have undone.
    void dropUndoneHistory();
    bool historyBack();
    bool historyForward();
    void historyRowBack(int row);
    void historyRowForward(int row);
    void setAllDataToOriginValues();
    void setAllDataToLastValues();
    bool isCellChanged(int row, int column) const;
    int historyCount() const;
    QList<HistoryEntry> history() const;
    int historyRow() const { return lastStepRow; }
    int historyColumn() const { return lastStepColumn; }

    // Row properties: named per-row flags (type 1 = QMetaType::Bool) or variant values, kept
    // aligned with the rows, with a count of the rows on which each is set.
    void addProperty(const QString &name, int type);
    void removeProperty(const QString &name);
    bool hasProperty(const QString &name) const;
    bool isPropertySet(const QString &name, int row) const;
    QVariant property(const QString &name, int row) const;
    void setProperty(const QString &name, int row, const QVariant &value);
    void setPropertyForAllRows(const QString &name, const QVariant &value);
    QList<int> rowsWithProperty(const QString &name, const QVariant &value) const;
    int propertyCount(const QString &name, bool set) const;
    int propertySize(const QString &name) const;

    RowBlock *block = nullptr;
    RowBlockView *current = nullptr;
    QList<int> changedRowList;
    QMap<QString, QBitArray> flagProperties;
    QMap<QString, QVariantList> valueProperties;
    QMap<QString, int> propertyCounts;
    QList<HistoryEntry> historyEntries;
    int historyPosition = -1;
    int lastStepRow = -1;
    int lastStepColumn = -1;
    bool historyEnabled = false;
    // Counts the writes of cells and the rows inserted and removed since the store was made: a
    // window compares it to tell whether the sheet has edits its file lacks.
    quint64 editCount = 0;

private:
    enum class StepDirection { Back, Forward };
    bool historyStep(StepDirection direction);
    void dropProperties();
    void propertiesRowInserted(int row, int count = 1);
    void propertiesRowAppended();
    void propertiesRowRemoved(int row);
    void rebuildChangedSet();
    // Rows from `from` on move by `by`; with `removed` >= 0 that row is gone (-1).
    void moveFollowedRows(int from, int by, int removed = -1);
    // The formulas' row references follow the rows: rows from `from` on move by `by`; with
    // `removed` >= 0 that row is gone (a reference to it names row 0, where no value is).
    // Returns the cells it rewrote with their texts before and after.
    struct MovedCell
    {
        int row;
        int column;
        QString before;
        QString after;
    };
    QList<MovedCell> moveReferences(int from, int by, int removed);
    // The last row removed and the formulas its removal rewrote: the same row inserted back at
    // the same place as the next row change (a row cut and pasted back) gives those formulas
    // their texts again, a range end or a reference to the row included.
    struct RemovedRow
    {
        int row = -1;
        QStringList cells;
        QList<MovedCell> moved;
        // The history before the removal and as the removal left it, and the removal's place in
        // the move log.
        QList<HistoryEntry> historyBefore;
        int positionBefore = -1;
        QList<HistoryEntry> historyAfter;
        int positionAfter = -1;
        int logIndex = -1;
    };
    RemovedRow lastRemoved;
    // Called after the insert of `rows` at `at`; historyKept: the history is still as the
    // removal left it (then the removed row's entries come back with it).
    void restoreReferencesOfRemovedRow(const RemovedRow &removed, int at,
                                       const QList<QStringList> &rows, bool historyKept);
    bool historyAsRemovalLeftIt(const RemovedRow &removed) const;
    void dropFollowedRows();

    // The reference moves made, in sheetdataMovedReferences' terms; the first one is move
    // number moveLogBase (the log starts anew when the rows are replaced).
    // A removal whose row came back at its place (pairedBack) cancels out with the insert after
    // it; a text read in between gets the insert and then the texts the restore gave back.
    struct ReferenceMove
    {
        int from;
        int by;
        int removed;
        bool pairedBack = false;
        QList<QPair<QString, QString>> restored;
    };
    QVector<ReferenceMove> moveLog;
    quint64 moveLogBase = 0;
    void restartMoveLog();

    std::vector<std::weak_ptr<int>> followedRows;

    // Mirrors changedRowList for the "already there" test of every cell write.
    QSet<int> changedSet;
};

} // namespace DATA
