// DATA::View: one view onto a data sheet: row order, layout, values and formulas, painting and
// editing. DATA::Look: the font and the eleven colours of a view.
#pragma once

#include "columndefs.h"
#include "sheet.h"
#include "splitview.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QRect>
#include <QRegion>
#include <QSet>
#include <QStringList>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStyleOptionHeader>
#include <QVarLengthArray>

class QPainter;
class QWidget;

namespace DATA {

class FormulaEngine;

// The font and colours of a view. A look made without values has the application font and
// eleven invalid colours; setLook replaces every invalid colour by its default.
struct Look
{
    QFont font;
    QColor evenRowColor;
    QColor oddRowColor;
    QColor textColor;
    QColor titleTextColor;
    QColor currentRowTextColor;
    QColor gridColor;
    QColor markedCellColor;
    QColor bookmarkColor;
    QColor markerStripColor;
    QColor treeLineColor;
    QColor expanderColor;
};

// The process-wide default look (application font, the eleven default colours).
const Look &defaultLook();

// Completes a partly typed date ("5.6.7" -> "05.06.2007", "1.2." -> "01.02.<this year>"): a text
// with exactly two dots is read day.month.year and returned as "dd.MM.yyyy", or empty when it is
// no date; any other text comes back trimmed and without blanks. The second argument is unused.
QString completeDateText(const QString &text, int unused = 0);

// A price as a price column shows it: a point appended when there is none, zeros up to the
// decimals (at most kPriceMaxDecimals, whatever a definition table says), the separator every
// three digits left of the point ("1234" -> "1'234.00"). The value is padded, never rounded or
// cut.
constexpr int kPriceMaxDecimals = 10;
QString priceDisplayText(QString value, int decimals, const QString &separator);

// One view onto a DATA::Sheet. The sheet holds the rows; the view holds how they are shown and
// edited: current cell, hidden rows and columns, sort state, column layout, look and metrics,
// editability, titles, bookmarks, marked cells and the settings of the cell formulas.
//
// View rows are positions in the sort order, data rows the sheet's rows; everything kept per row
// (hidden flags, row marks, bookmarks) is indexed by data row, only markedCells by view row.
// Formula references (#(r,c), ==#(r,c), child sums) count data rows. Tree views (levelIndent > 0)
// are not sortable.
//
// The view neither owns its sheet nor column definitions it is given; definitions it creates
// itself (setColumnDef, defineColumn without definitions) it owns and deletes. It owns its formula
// engine. GUI thread only.
class View : public QObject
{
    Q_OBJECT

public:
    explicit View(QObject *parent = nullptr);
    ~View() override;

    // --- Sheet, state, look --------------------------------------------------------------
    void setSheet(Sheet *sheet);
    Sheet *sheet() const { return m_sheet; }
    void setColumnDefs(ColumnDefs *defs);
    ColumnDefs *columnDefs() const { return m_columnDefs; }
    // Before a new sheet is loaded into the view; the view must have a sheet.
    void resetState();
    int rowCount() const;
    int columnCount() const;
    void initStyleOptions(QWidget *widget);

    void setFont(const QFont &font);
    QFont font() const { return m_font; }
    void setLook(const Look &look);
    Look look() const;
    int titleRowHeight() const { return titleHeight; }
    int minimumRowHeight() const { return lineHeight + 2 * verticalMargin; }
    int markerStripWidth() const { return markerWidth; }
    int cellPaddingX() const { return horizontalMargin; }
    int cellPaddingY() const { return verticalMargin; }

    void setCurrentRow(int row) { m_currentRow = row; }
    int currentRow() const { return m_currentRow; }
    void setCurrentColumn(int column) { m_currentColumn = column; }
    int currentColumn() const { return m_currentColumn; }
    int visibleRowCount() const;
    int firstVisibleRow() const;
    int lastVisibleRow() const;
    int gotoPrevRow();
    int gotoNextRow();
    bool isRowHidden(int row) const;
    // Refuses only to hide while fewer than two rows are visible; showing always works. Keeps
    // the current row on a visible row.
    void setRowHidden(int row, bool hide);
    void hideCurrentRow();
    void setHiddenRows(const QList<int> &rows);
    void setRowsHidden(const QList<int> &rows, bool hide);

    void setColumnHidden(int column, bool hide);
    void hideCurrentColumn();
    bool isColumnHidden(int column) const { return hiddenColumns.value(column, false); }
    int visibleColumnCount() const;
    int gotoPrevColumn();
    int gotoNextColumn();
    void setColumnsEditable(bool editable) { m_columnsEditable = editable; }
    void setColumnEditable(int column, bool editable) { editableColumns[column] = editable; }
    bool isColumnEditable(int column) const;
    void setColumnFlag(int column, bool flag) { columnFlags[column] = flag; }
    bool columnFlag(int column) const;

    void setTitles(const QStringList &titles);
    QStringList titles() const { return m_titles; }
    void addDateColumn(int column) { dateColumns.append(column); }
    void clearDateColumns() { dateColumns.clear(); }
    void setLevelIndent(int pixels) { levelIndent = pixels; }
    void setThousandsSeparator(const QString &separator) { thousandsSeparator = separator; }
    void setNextLevelSumEnabled(bool on) { sumNextLevel = on; }
    void setWidthFitsTitles(bool on) { widthFitsTitles = on; }
    void setEqualColumnWidths(bool on) { equalColumnWidths = on; }
    void setMinMeasuredWidth(int width);
    bool isTreeView() const { return levelIndent > 0; }

    // --- Row order and sorting ----------------------------------------------------------
    int dataRow(int viewRow) const;
    // What the row-number strip shows for a view row: the number of the stored row it shows,
    // which is what formulas reference ("#(3,2)"), whatever the sort order.
    QString rowLabel(int viewRow) const { return QString::number(dataRow(viewRow) + 1); }
    // The view row that shows the label `label`, in a sorted view too; a label of no row gives
    // label - 1.
    int viewRowOfLabel(int label) const { return viewRowOfDataRow(label - 1, sortColumn); }
    // The row mapped through the list of `column` (from its end while the view's sort column is
    // descending); a negative row or one beyond the list comes back unchanged.
    int dataRowByColumn(int viewRow, int column) const;
    // Bookmark navigation: the view row at which data row `row` stands in the order of `column`.
    int viewRowOfDataRow(int row, int column) const;
    int rowLevel(int viewRow) const;
    void buildSortIndex(int column, bool ascending);
    // Sorts by the column (again: reverses); returns the view row of the formerly current row.
    int sortByColumn(int column);
    void applyColumnDefs(bool sortable);
    void setColumnSortKind(int column, int kind);

    // --- Column layout and hit testing --------------------------------------------------
    int columnWidth(int column) const;
    void setColumnWidth(int column, int width);
    void setColumnWidths(const QList<int> &widths, int firstColumn);
    void setColumnMinimumWidth(int column, int width);
    void setColumnMaximumWidth(int column, int width);
    void setColumnFixedWidth(int column, int width);
    void setColumnAlignment(int column, int horizontal, int vertical);
    void setTitleAlignment(int column, int horizontal, int vertical);
    Qt::Alignment columnAlignment(int column) const;
    QRect cellRect(int viewRow, int column, const SplitView *pane) const;
    int firstColumnToShow(int column, const SplitView *pane) const;
    // Codes: -10 above, -20 below, -1 title row, -2 below the drawn rows.
    int rowAt(int y, const SplitView *pane) const;
    // Codes: -3000 no rows, -10/-20 left/right of the pane, -3/-1 left marker/number strip,
    // -4/-2 right marker/number strip, -5 no column there.
    int columnAt(int x, const SplitView *pane) const;
    int columnBorderAt(int x, int y, const SplitView *pane) const;
    void paintTitleRow(QPainter *painter, const SplitView *pane);

    // --- Row marks, cell colours, history -----------------------------------------------
    QString identity() const;
    void setRowSelectionEnabled(bool on);
    bool isRowSelectionEnabled() const;
    int queryRowSelection(bool selected) const;
    void setAllRowsSelected(bool selected);
    void setRowSelected(int viewRow, bool selected);
    void setRowRangeSelected(int a, int b, bool selected);
    bool isRowSelected(int viewRow) const;
    QList<int> selectedRows() const;
    void setColumnBgColorEnabled(int column, bool on);
    void setCellBgColor(int viewRow, int column, const QColor &color);
    QColor cellBgColor(int viewRow, int column) const;
    void removeCellBgColor(int viewRow, int column) { setCellBgColor(viewRow, column, QColor()); }
    void addMarkedCell(int viewRow, int column) { markedCells[viewRow].append(column); }
    QList<int> markedCellRows() const { return markedCells.keys(); }
    // Puts the trimmed cells of the data row, TAB-joined, into clipboardText.
    bool copyRowText(int row);
    // The text the last copyRowText made and its width: a paste of that text takes every cell
    // the row held, even beyond the title row (a row cut and pasted back keeps them all).
    QString copiedText;
    int copiedWidth = 0;
    // The tree level of that row (-1 in a flat sheet): pasted on a row one level up, its parent
    // for instance, it goes back in as that row's first child.
    int copiedLevel = -1;

    void setHistoryEnabled(bool on);
    bool isHistoryEnabled() const { return m_historyEnabled; }
    int historyCount() const;
    QList<HistoryEntry> history() const;
    int historyRow() const;
    int historyColumn() const;
    bool historyBack();
    bool historyForward();
    void setAllDataToOriginValues();
    void setAllDataToLastValues();
    void historyRowBack(int viewRow);
    void historyRowForward(int viewRow);
    void addHistoryEntry(int viewRow, int column, const QString &text);
    // A finished edit of the cell, from oldText to what it holds now (SheetData::recordEdit).
    void recordCellEdit(int viewRow, int column, const QString &oldText);
    bool isCellChanged(int viewRow, int column) const;
    // A new parentless view (with its own sheet) listing the history; the caller deletes the
    // view, then its sheet. Null without sheet.
    View *historyView() const;

    // --- Editing ------------------------------------------------------------------------
    void setCellTextChecked(int viewRow, int column, QString &text);
    bool insertRow(int viewRow, QStringList cells, bool before, int *newRow = nullptr);
    bool insertRowAt(int viewRow, bool before, int *newRow = nullptr);
    bool insertEmptyRow(int row, int offset);
    int insertRowsFromClipboard(int viewRow);
    // Same as insertRowsFromClipboard with the given text in place of the clipboard's.
    int insertRowsFromText(int viewRow, const QString &text);
    // Why the last insertRowsFromText pasted nothing though it had lines; empty otherwise.
    QString pasteError;
    // The flat-sheet part of insertRowsFromText: the lines as one block of rows.
    void pasteFlatRows(int e, const QStringList &lines, int n, int keep);
    // The tree part of insertRowsFromText, in one pass for an unsorted tree with rows; false
    // (nothing pasted) for any other.
    bool pasteTreeRows(int e, const QStringList &lines, int n, int keep, int childLevel = -1);
    // False (nothing removed) for a tree row that has children.
    bool deleteRow(int viewRow);
    void setChildRows(const QList<QStringList> &rows, int row, bool withPlaceholders,
                      int mergeCount);
    void setColumnDef(int column, const ColumnDef &def);
    void defineColumn(int column, int type, bool readOnly, int length, const QStringList &items);

    // --- Values and formulas ------------------------------------------------------------
    // The text a cell shows: formulas computed when compute and calculating are on; calculation
    // columns always. Empty outside the sheet.
    QString cellValue(int viewRow, int column, bool compute);
    // One paint (and one page measure) starts no formula after this many milliseconds: the
    // formula cells left over show FormulaEngine::notComputedText until the next paint, which
    // goes on where this one stopped (a formula stopped by its time limit is not run again).
    // One paint always computes at least one formula, so every paint gets on.
    static constexpr int kFormulaPaintBudgetMs = 200;
    int formulaPaintBudgetMs = kFormulaPaintBudgetMs;
    // Whether the last paint (or page measure) left formula cells for a later one because its
    // time was spent: the widget then paints again once the events waiting meanwhile are
    // handled.
    bool formulasLeftOver() const { return m_formulasLeftOver; }

    // --- Painting, paging, fitting, copying -----------------------------------------------
    // A full paint lays out every row of the pane but draws only the rows that reach into
    // `exposed` (painter coordinates; empty: all of them) and the current row.
    void paint(QPainter *painter, SplitView *pane, int rowNumberWidthArg, int maximumLines,
               int editingRow, int editingColumn, const QRegion &exposed = QRegion());
    int pageTopRow(int row, const SplitView *pane, int maximumLines, int divisor);
    // Height that a full paint of the pane gives the shown rows from `fromRow` to before `toRow`.
    int paneRowsHeight(const SplitView *pane, int fromRow, int toRow, int maximumLines);
    void optimizeColumnWidth(const SplitView *pane, int column, const QList<int> &stretchColumns,
                             int availableWidth);
    bool copyToClipboard();
    // The marked cells as copyToClipboard puts them on the clipboard.
    QString markedCellsText();
    int findTextBackward(const QString &text, int row, int column, bool prefix, bool exact);

    // --- State the widget reads and writes directly --------------------------------------
    QList<int> repaintRows;
    QStyleOptionHeader headerOption;
    QStyleOptionFocusRect focusOption;
    QStyleOptionButton buttonOption;
    QList<int> dateColumns;
    QMap<int, QList<int>> markedCells;
    QMap<int, bool> hiddenColumns;
    QList<bool> hiddenRows; // by data row
    QMap<int, bool> editableColumns;
    QMap<int, bool> columnFlags;
    QMap<int, bool> sortOutdated;
    QMap<int, bool> sortAscending;
    int levelIndent = 0;

    QColor evenRowColor;
    QColor oddRowColor;
    QColor textColor;
    QColor titleTextColor;
    QColor currentRowTextColor;
    QColor gridColor;
    QColor markedCellColor;
    QColor bookmarkColor;
    QColor markerStripColor;
    QColor treeLineColor;
    QColor expanderColor;

    QList<int> calcColumns;
    QList<int> calcDecimals;
    bool calculating = false;
    bool hideSyntaxErrors = false;
    bool sumNextLevel = false;
    QString thousandsSeparator = QStringLiteral("'");
    int lineHeight = 10;
    int titleHeight = 0;
    int rowNumberWidth = 16;
    int markerWidth = 14;
    int verticalMargin = 4;
    int horizontalMargin = 6;
    QList<int> columnWidths;
    QList<int> minimumWidths;
    QList<int> maximumWidths;
    bool widthFitsTitles = true;
    bool equalColumnWidths = false;
    int minMeasuredWidth = 13;
    QVarLengthArray<int, 256> titleAlignH;
    QVarLengthArray<int, 256> titleAlignV;
    QVarLengthArray<int, 256> cellAlignH;
    QVarLengthArray<int, 256> cellAlignV;
    QMap<int, int> sortKinds;
    int sortColumn = -1;
    QMap<int, QString> bookmarks; // by data row
    QList<int> bookmarkColumns;
    // The same two members under the names the widgets also use.
    bool &computeXsumNextLevel = sumNextLevel;
    QList<int> &bookmarkTextColumns = bookmarkColumns;

private:
    SheetData *store() const;
    bool dataRowHidden(int row) const
    {
        return row >= 0 && row < hiddenRows.size() && hiddenRows.at(row);
    }
    int newRowColumnCount() const;
    ColumnDef columnDefOf(int column) const;
    int columnTypeOf(int column) const;
    int paneEqualShare(const SplitView *pane) const;
    int paneColumnWidth(int column, int equalShare) const;
    int paneAreaStart(const SplitView *pane) const;
    QString selectionName() const;
    QString colorName(int column) const;
    void dropSortLists();
    void placeSortEntry(int dataRowNumber, int viewPosition);
    // A sortable column whose definition changed from oldType sorts by its new type's kind,
    // unless its kind was set apart from its type.
    void followColumnType(int column, int oldType);

    // Formulas (viewformula.cpp): values by data row.
    enum FormulaState { FormulaDone, FormulaTooDeep, FormulaNotComputed };
    struct FormulaValue
    {
        QString text;
        int state = FormulaDone; // a cell that refers to an unfinished one is unfinished too
        // The formula failed (a script error, stopped for taking too long, a reference loop): a
        // formula that refers to it fails with it and never counts it as 0.
        bool error = false;
    };
    FormulaValue dataCellValue(int row, int column, bool compute);
    FormulaValue ordinaryValue(int row, int column, const QString &text, const QString &stored);
    FormulaValue calculationValue(int row, int column, const QString &text);
    // The one way an expression reaches the script engine: refused unless it holds only what
    // the formulas calculate with (formulaRefusal); with decimals 0 or more rounded to them.
    FormulaValue evaluate(const QString &expression, int decimals = -1);
    FormulaValue evaluateRounded(int column, QString expression);
    // An evaluation round (one paint, one page measure, one call from outside): every cell is
    // computed at most once in it. With a budget, formulas that would start after the budget is
    // spent are left for a later round. Rounds nest; the outermost one counts.
    void beginFormulaRound(int budgetMs);
    void endFormulaRound();
    bool formulaBudgetSpent() const;
    class FormulaRound
    {
    public:
        FormulaRound(View *view, int budgetMs) : m_view(view)
        {
            m_view->beginFormulaRound(budgetMs);
        }
        ~FormulaRound() { m_view->endFormulaRound(); }
        FormulaRound(const FormulaRound &) = delete;
        FormulaRound &operator=(const FormulaRound &) = delete;

    private:
        View *m_view;
    };

    // Measuring and painting helpers.
    int rowTextHeight(int viewRow, int maximumLines, int equalShare, bool skipNarrow);
    int plainTextHeight(const QString &text, int width);
    void paintCell(QPainter *painter, const ColumnDef &def, bool hasDefs, const QRect &textRect,
                   const QString &value, int column, bool partial);
    // Word-wrapped heights of plain cell texts by text width and text, for the font
    // m_measuredFont: a scroll measures the rows still shown again.
    QHash<QPair<int, QString>, int> m_textHeights;
    QFont m_measuredFont;

    Sheet *m_sheet = nullptr;
    ColumnDefs *m_columnDefs = nullptr;
    ColumnDefs *m_ownColumnDefs = nullptr;
    int m_currentRow = -1;
    int m_currentColumn = -1;
    bool m_historyEnabled = false;
    bool m_columnsEditable = true;
    QFont m_font;
    QStringList m_titles;
    FormulaEngine *scriptEngine = nullptr;
    // Cells (data row, column) whose formula is being computed: a reference back to one of them
    // is a loop and is not followed.
    QSet<qint64> m_cellsUnderEvaluation;
    int m_formulaRoundDepth = 0;
    int m_formulaBudgetMs = -1;
    QElapsedTimer m_formulaClock;
    QHash<qint64, FormulaValue> m_formulaValues;    // computed in this round
    bool m_formulasLeftOver = false; // the last round left formulas for a later one
    // What the engine gave for an expression, by a digest of it. An expression reaches the
    // engine only as numbers, signs and quoted texts (no name, so nothing of the engine's state),
    // so its result never changes: a later paint takes it from here and goes on with the cells
    // the paint before left over, instead of computing the same first cells again.
    struct ScriptResult
    {
        QString text;
        bool failed = false;
    };
    QHash<QByteArray, ScriptResult> m_scriptResults;
    int m_formulasStarted = 0;       // expressions evaluated in this round
};

} // namespace DATA
