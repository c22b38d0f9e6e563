// DATA::Sheet: the data model of one data sheet: cells (through its store), titles, tree levels,
// column identifications and the per-column sort indexes.
#pragma once

#include "sheetdata.h"

#include <QBitArray>
#include <QFont>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace DATA {

// The kind of key a column sorts by (any other value sorts as SortText).
enum SortKind {
    SortText = 2,
    SortDate = 3,
    SortBirthday = 4,
    SortInteger = 5,
    SortDecimal = 6,
    SortRichText = 7,
};

// A table of text cells with column titles and, when loaded with levels, a tree: the level of a
// row is the number of tab characters at the start of its first cell. Rows and columns are sheet
// rows and columns of the store's current view. The sheet owns its store and its sort-index
// lists. The view reads and writes sortIndexes, sortedColumns, deepestLevel, levelOfRow,
// childCounts and treeLines directly. GUI thread only.
class Sheet
{
public:
    Sheet();
    ~Sheet();
    Sheet(const Sheet &) = delete;
    Sheet &operator=(const Sheet &) = delete;

    int rowCount() const;
    // Cells of row 0; 0 without rows.
    int columnCount() const;
    QStringList row(int row) const;
    // Empty text for a row or column outside the sheet.
    QString cellText(int row, int column) const;
    // Removes line feeds and tabs (keeps the leading tabs of column 0 with keepLeadingTabs).
    void setCellText(int row, int column, QString text, bool keepLeadingTabs);
    QStringList titles() const { return titleRow; }
    int maxLevel() const { return deepestLevel; }
    QList<int> rowLevels() const { return levelOfRow; }
    // The column's ascending list of sheet rows; null when it has none.
    QList<int> *sortIndexList(int column) const;
    bool hasSortIndex(int column) const;
    QList<int> changedRows() const;
    void clearChangedRows();

    SheetData *sheetData() const { return store; }
    RowBlock *rowBlock() const;
    QList<QList<int> *> sortIndexLists() const { return sortIndexes; }

    // Column identification texts; every column bears its decimal number after resetIndexes.
    void setColumnID(int column, const QString &text);
    int columnOfID(const QString &text) const;
    QString cellTextByID(int row, const QString &text) const;

    // Uses the given store from now on (and owns it); levels and tree data are dropped.
    void setStore(SheetData *newStore);
    void resetIndexes();
    // Loads rows without levels; columns < 1 takes the width of the first row.
    void setRows(const QList<QStringList> &rows, int columns, bool withTitles);
    // Loads a data-sheet text (line 1 titles, TAB between cells, with withLevels leading TABs =
    // level). The line ends of text are unified in place. Returns the pixel width column 0 needs
    // (0 for a blank text, which changes nothing). A given block is filled and taken over.
    int setText(QString &text, bool withLevels, const QFont &font, int levelIndent,
                RowBlock *block = nullptr);
    // Loads rows already split into cells, without levels, as setText does a flat text of these
    // titles and non-empty lines: every row is filled up to the number of titles.
    void setTable(const QStringList &titles, QList<QStringList> rows);
    int setTreeRows(const QList<QStringList> &rows, const QFont &font, int columns);
    // Recomputes childCounts and treeLines from levelOfRow, in time linear in the rows. The
    // bit arrays hold the depths 0 to min(deepestLevel, kTreeLineLevels - 1): a row deeper than
    // that is drawn with the lines of the deepest kept depth (its indentation alone is wider
    // than any pane), and a tree of rows each one level deeper stays small.
    void updateTreeLines();
    static constexpr int kTreeLineLevels = 256;

    // Inserts a row right after `row`, one level deeper than `level`.
    void insertChildRow(int row, int level, QStringList cells);
    // Inserts before or after `row`; after a row with withLevels the new row goes behind the
    // row's subtree, at its level. *newRow receives the new row's index.
    void insertRow(int row, QStringList cells, bool withLevels, bool before, int *newRow = nullptr);
    // Rows of a flat sheet inserted as one block before data row `row` (appended at rowCount()),
    // each padded to the columns (cells beyond them are kept: the paste lets only a row this
    // sheet held through wider); in one pass however many they are. A
    // sheet without rows or with tree levels takes nothing (false).
    bool insertRows(int row, QList<QStringList> rows);
    // Tree rows inserted in one pass: rows[i] with level levels[i] before row places[i] (the
    // row count: at the end), places counted before any of them is inserted and in rising
    // order; rows with equal places keep their order. Each is padded as insertRows pads it, its
    // first cell led by its level's tabs. False (nothing inserted) for a sheet without rows or
    // levels for every row, or places out of order.
    bool insertTreeRows(const QList<int> &places, const QList<int> &levels,
                        QList<QStringList> rows);
    void removeRow(int row);

    // Builds the column's sort index: every sheet row once, ascending by the key of `kind`;
    // equal values keep their row order.
    void sortColumn(int column, int kind);

    SheetData *store = nullptr;
    // Row 0 is the title line once more (a CSV file's lines all come in as rows): saving writes
    // it once, as the title line. Only a loader that put it there says so; the row is followed
    // through rows inserted before it and removed, and forgotten with its own removal or new
    // rows.
    void setTitleLineIsFirstRow(bool on);
    // Where that row is now; -1 without one.
    int titleLineRow() const { return titleLine ? *titleLine : -1; }
    std::shared_ptr<int> titleLine;
    QList<QList<int> *> sortIndexes;
    QMap<int, bool> sortedColumns;
    QMap<QString, int> columnIds;
    QStringList titleRow;
    int deepestLevel = 0;
    QList<int> levelOfRow;
    QList<int> childCounts;
    QMap<int, QBitArray> treeLines;

private:
    void dropSortIndexes();
    void dropLevels();
};

// The indentation of a tree row of the level in pixels, indent x (level + 1), computed without
// overflow and kept within what a widget can be wide.
int treeIndentWidth(int levelIndent, int level);

// Row-keyed bookkeeping (bookmarks, hidden flags, sort lists) after a row was inserted at data
// row `row` (`count` rows in one block): everything at or after it moves down as many rows.
template <class T> void shiftRowKeysForInsert(QMap<int, T> &map, int row, int count = 1)
{
    QMap<int, T> shifted;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        shifted.insert(it.key() >= row ? it.key() + count : it.key(), it.value());
    map.swap(shifted);
}

// ... after data row `row` was removed: its key goes, later keys move up one row.
template <class T> void shiftRowKeysForRemove(QMap<int, T> &map, int row)
{
    QMap<int, T> shifted;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.key() != row)
            shifted.insert(it.key() > row ? it.key() - 1 : it.key(), it.value());
    }
    map.swap(shifted);
}

// Row numbers held in a list (a sort index): entries at or after `row` grow by one.
void shiftRowNumbersForInsert(QList<int> &list, int row);

} // namespace DATA
