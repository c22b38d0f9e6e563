// DATA::Widget: the spreadsheet-like control that shows a DATA::View in a grid of panes, with
// scroll bars, zoom, the in-place cell editor, row trees and column commands.
#pragma once

#include "celleditor.h"
#include "splitview.h"
#include "textcoding.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFont>
#include <QFrame>
#include <QList>
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QVariant>

#include <memory>

class QMimeData;
class QTimer;

namespace DATA {

class View;
class Sheet;
class SheetData;
class ColumnDefs;
struct ColumnDef;
struct CsvSheet;
class CellEditor;
class ScrollBar;
class Tip;

// One entry for loading the child rows of one tree level.
struct ChildRowQuery
{
    QString query;
    QList<int> levels;
    QList<int> columns;
};

// The data-sheet control. It shows one view (not owned) in a grid of panes: at most six pane
// columns and pane rows together, each pane a SplitView with its own first row and column. One
// vertical bar per pane row scrolls that row, one horizontal bar per pane column that column.
// Geometry of the panes is held unzoomed; painting scales by DATA::zoomFactor.
//
// The widget owns its panes, bars, timers and in-place editor (as Qt children or records); it
// does not own the view, the second editor or the search box. Every command is a no-op without
// view. Key commands run on release; every change in the editor is written into the cell at
// once, and leaving the editor reports the change (cellContentChanged) and records history.
class Widget : public QFrame
{
    Q_OBJECT

public:
    explicit Widget(QWidget *parent = nullptr);
    ~Widget() override;

    // Every widget of the process, in order of construction.
    static QList<Widget *> liveWidgets();
    // Makes (true) or deletes (false) the process-wide tip.
    static void setTipsShown(bool shown);
    static Tip *tip();

    void setView(View *view, const QFont &font = QFont());
    View *view() const { return m_view; }
    Sheet *sheet() const;
    ColumnDefs *columnDefs() const;
    // The store's changed rows, sorted; empty without view.
    QList<int> storeList() const;
    CellEditor *editor() const { return m_editor; }
    CellEditor *secondEditor() const { return m_secondEditor; }
    void setSecondEditor(CellEditor *editor);
    void setSecondEditorReadOnly(bool readOnly) { secondEditorReadOnly = readOnly; }
    bool isSecondEditorEditable() const { return !secondEditorReadOnly; }
    void setFilePathName(const QString &path) { filePathName = path; }
    QString fileName() const { return filePathName; }

    // --- Display --------------------------------------------------------------------------
    void setLevelIndent(int pixels);
    int levelIndent() const;
    int maxLevel() const;
    void setScrollBarsVisible(bool vertical, bool horizontal);
    void setContextMenuEnabled(bool on) { contextMenuEnabled = on; }
    void setRowNumbersVisible(bool left, bool right);
    void setMarkerStripsVisible(bool left, bool right);
    void setPaneGap(int gap) { paneGap = gap; }
    void setMaximumLines(int lines) { maximumLinesPerRow = lines; }
    int maximumLines() const { return maximumLinesPerRow; }
    void setColumnAlignment(int col, int horizontal, int vertical);
    Qt::Alignment columnAlignment(int col) const;
    void setColumnWidth(int col, int width);
    void setColumnMinimumWidth(int col, int width);
    void setColumnMaximumWidth(int col, int width);
    void setColumnFixedWidth(int col, int width);
    void setColumnHidden(int col, bool hidden);
    void setColumnDef(int col, const ColumnDef &def);
    void buildSortIndex(int col, bool ascending);
    QString cellValue(int row, int col, bool compute) const;
    void setCellBgColor(int row, int col, const QColor &color);
    QColor cellBgColor(int row, int col) const;
    void removeCellBgColor(int row, int col);
    void setHistoryEnabled(bool on);
    void setRowSelectionEnabled(bool on);
    void setCalculating(bool on);
    void setHideFormulaErrors(bool on);
    void setRoundingColumns(const QList<int> &columns, QList<int> decimals);
    void setBookmarkTextColumns(const QList<int> &columns);
    void setBookmarkTextColumns(int column) { setBookmarkTextColumns(QList<int>{column}); }
    int cellPaddingX() const;
    int cellPaddingY() const;
    bool copyAllToClipboard();
    void showLevels(int level);
    void setHiddenRows(const QList<int> &rows);
    void setRowsHidden(const QList<int> &rows, bool hidden);
    void replaceChildRows(const QList<QStringList> &rows, int row, bool withPlaceholders,
                          int joinedColumns);

    // --- Permissions and options ----------------------------------------------------------
    void setEditable(bool on);
    void setCutToClipboard(bool on) { cutToClipboard = on; }
    void setEditOption(bool on) { pasteAllowed = on; }
    void setDeleteRowsAllowed(bool on) { deleteRowsAllowed = on; }
    void setInsertRowsAllowed(bool on) { insertRowsAllowed = on; }
    void setInsertChildRowsAllowed(bool on) { insertChildRowsAllowed = on; }
    void setConfirmRowDeletion(bool on) { confirmRowDeletion = on; }
    void setMaximumChildLevel(int level) { maximumChildLevel = level; }
    void setChildRowLevels(const QList<int> &levels) { childRowLevels = levels; }
    void setEditableLevels(const QList<int> &levels) { editableLevels = levels; }
    void setFirstColumnEditableLevels(const QList<int> &levels)
    {
        firstColumnEditableLevels = levels;
    }
    void setEditableColumnsByLevel(int level, const QList<int> &columns);
    void setWidthOptimizeColumns(const QList<int> &columns) { widthOptimizeColumns = columns; }
    void setSearchColumn(int col) { searchColumn = col; }
    void setSearchColumns(int numericColumn, int textColumn);
    QComboBox *searchBox() const { return m_searchBox; }
    void setSkipNextCellMove(bool on) { skipNextCellMove = on; }
    void setTypeAheadRowToTop(bool on) { typeAheadRowToTop = on; }
    void setNewRowColumn(int col) { newRowColumn = col; }
    void setExternalDropsAccepted(bool on);
    void setDragEnabled(bool on, const QList<int> &levels);
    void setDropTargetEnabled(bool on, const QList<int> &levels);
    bool isDropTarget() const { return dropTargetEnabled; }
    QList<int> dropLevels() const { return m_dropLevels; }
    void setColumnTips(int col, const QMap<QString, QString> &tips) { columnTips[col] = tips; }
    // The database object answers open(), exec(QString query, QVariantList values), rows() and
    // close(). A query's placeholders "<index" N ">" reach it as "?", each with its value in the
    // list (in the order they stand in the query): cell texts are bound, never part of the SQL.
    void setChildRowQueries(QObject *database, const QList<ChildRowQuery> &queries);
    QList<ChildRowQuery> childRowQueries() const { return m_childRowQueries; }
    bool cutsToClipboard() const { return cutToClipboard; }
    bool pastesRows() const { return pasteAllowed; }
    bool deletesRows() const { return deleteRowsAllowed; }
    bool insertsRows() const { return insertRowsAllowed; }
    bool insertsChildRows() const { return insertChildRowsAllowed; }
    bool confirmsRowDeletion() const { return confirmRowDeletion; }

    // --- Panes and bars ---------------------------------------------------------------------
    // columns >= 1, rows >= 1, columns + rows <= 6; anything else changes nothing.
    void setMultiView(int columns, int rows);
    void layoutPanes();
    // Odd margins are raised by one; the minimum size grows with them.
    void setMargins(int left, int right, int top, int bottom);
    QRect margins() const { return QRect(marginLeft, marginTop, marginRight, marginBottom); }
    // The pane containing the point (edges included), else the last pane in key order.
    SplitView *paneAt(int x, int y) const;
    SplitView *pane(const QString &key) const { return panes.value(key); }
    QStringList paneKeys() const { return panes.keys(); }
    int paneColumnCount() const { return m_paneColumnCount; }
    int paneRowCount() const { return m_paneRowCount; }
    QList<int> paneColumnWidths() const { return m_paneColumnWidths; }
    QList<int> paneRowHeights() const { return m_paneRowHeights; }
    QRect paneArea() const { return m_paneArea; }
    QList<ScrollBar *> verticalBars() const { return m_verticalBars; }
    QList<ScrollBar *> horizontalBars() const { return m_horizontalBars; }
    int verticalBarThickness() const { return verticalBarWidth; }
    int horizontalBarThickness() const { return horizontalBarHeight; }
    void setLastCellClickPosition(int x, int y) { lastCellClick = QPoint(x, y); }
    QPoint lastCellClickPosition() const { return lastCellClick; }

    // --- Painting and scrolling ---------------------------------------------------------------
    // Repaints, in each pane, the band of the view's rows to repaint; empties that list. Rows
    // outside what the pane drew last repaint the whole pane.
    void repaintRows(const QList<SplitView *> &paneList);
    void repaintPanes();
    void syncVerticalBar(SplitView *pane);
    void syncHorizontalBar(SplitView *pane);
    // hideOnly: hides an open editor (true when it was open). Else places it over the current
    // cell, or at (-20000, -20000) with size 0 x 0 while that cell is scrolled away.
    bool placeEditor(bool hideOnly);
    void scrollPaneRowByPage(int pages, int paneRow);
    QRect editorCellRect() const { return m_editorCellRect; }
    int rowNumberStripWidth() const { return m_rowNumberStripWidth; }

    // --- Editing helpers -------------------------------------------------------------------
    bool isCellEditableByLevel(int row, int col) const;
    void scheduleSecondEditorSync();
    QList<SplitView *> panesInPaneColumnAt(int x) const;
    QList<SplitView *> panesInPaneRowAt(int y) const;

    // --- Rows and columns --------------------------------------------------------------------
    bool gotoRowInPane(int row, SplitView *pane = nullptr, bool showHidden = false);
    void setRowHidden(int row, bool hidden);
    // Puts the trimmed cells of the view row, tab-joined, into DATA::clipboardText and hands the
    // text to the system clipboard 250 ms later.
    bool copyRow(int row);

    // --- Files (widgetfiles.cpp) ------------------------------------------------------------
    // Rows into the view's sheet, shown from the top without repainting; need a view.
    void setRows(const QList<QStringList> &rows, int columns, bool firstRowIsTitles);
    // The rows as a new store of the view's sheet; the titles stay.
    void setNewData(const QList<QStringList> &rows);
    void defineColumn(int column, int fieldType, bool flag, int index, const QStringList &list);
    // The sheet as saved: the titles (when given) and every data row in the sheet's order, cells
    // trimmed, TAB between cells, CR LF between lines and none after the last. A first data row
    // equal to the titles (a CSV load) is left out; without padRows empty rows are too.
    QString sheetText(const QStringList &titles, bool padRows);
    // Writes sheetText through a temporary file that replaces the target only when complete. An
    // empty name asks in a save dialog. False, with the reason in *errorText (left alone when
    // the user declined), when nothing was written; the file then stays as it was.
    bool writeTextFile(QString filePathName, const QStringList &titles, bool padRows,
                       QString *errorText, bool askOverwrite);
    // The shown rows and columns as one HTML table line in the file (the extension appended when
    // missing), then opened with the desktop's program for it. False when nothing was written.
    bool writeHtmlTable(QString filePathName, const QString &extension, bool withTitles);
    // A free numbered name beside the file (konto.csv -> konto000000.xls), then writeHtmlTable.
    void exportToExcel(const QString &filePathName);
    void exportToWord(const QString &filePathName);

    // --- Find, bookmarks and history (widgetfind.cpp) ------------------------------------------
    // Bookmarks for the rows in range (view rows), texts replaced, without signal or repaint.
    void setBookmarks(const QList<int> &rows);
    // The text a bookmark of the view row gets: the bookmark text columns, " | "-joined.
    QString bookmarkText(int row);
    // The current row becomes the first row of every pane of the last click's pane row.
    void showCurrentRowOnTop();
    // --- Keyboard commands and rows (widgetkeys.cpp), mouse (widgetmouse.cpp) ----------------
    // Inserts an empty row below or above `row` and makes it current; false without change.
    bool insertRowBeside(int row, bool above);
    void insertRowWithCells(int row, const QStringList &cells, bool above);
    // Tree views: an empty child row after row + offset, one level deeper than `row`.
    bool insertChildRow(int row, int offset);
    // Removes the view row; never the last remaining one.
    bool removeRowAt(int row);
    // Asks first when confirmRowDeletion is on; with cut the row is copied first.
    bool removeRow(int row, bool cut);
    bool removeRow(int row) { return removeRow(row, true); }
    bool copyRowToClipboard(int row);
    // The lines of the system clipboard as rows after `row`.
    void pasteRows(int row);
    // Opens or closes the child rows of a tree row (openOnly: only opens).
    void expandCollapseRow(int row, bool openOnly);
    // Characters collected for the type-ahead search that is still to run.
    QString typeAheadSearchText() const { return typeAheadText; }
    // Pixel position to row and column codes of the pane there (else the last pane); null
    // without panes or out pointers.
    SplitView *cellAt(int x, int y, int *row, int *col) const;
    // Sheet position: the column whose right border lies within 4 pixels in the title row.
    SplitView *resizeBorderAt(int x, int y, int *col) const;
    // The cell menu while it is open (it deletes itself when closed).
    QMenu *contextCellMenu() const { return cellMenu; }

signals:
    void touchedWithMouse();
    void doubleClicked(DATA::Widget *, DATA::View *, int, int);
    void pressedEscape();
    void pressedReturn();
    void pressedSpace();
    void pressedTab(DATA::Widget *, DATA::View *, int, int, int);
    void rowInserted(DATA::Widget *, DATA::View *, int, int, int, bool);
    void insertRow(DATA::Widget *, DATA::View *, int, int, int, bool);
    void insertRowChild(DATA::Widget *, DATA::View *, int, int, int, bool);
    void deleteRow(DATA::Widget *, DATA::View *, QStringList, QStringList, int);
    void rowDeleted(DATA::Widget *, DATA::View *, QStringList, QStringList, int);
    void cellContentChanged(DATA::Widget *, DATA::View *, int, int, int);
    void leftMousePressed(DATA::Widget *, DATA::View *, int, int, int);
    void leftMousePressed(DATA::Widget *, DATA::View *, int, int, int, bool);
    void checkBoxClicked(DATA::Widget *, DATA::View *, int, int, int);
    // A context request the widget leaves to its users: on a cell while the built-in menu is
    // off, and every keyboard request (then a mouse-reason event at the current cell's centre,
    // valid only while the signal is being delivered).
    void contextMenu(QContextMenuEvent *, int, int, DATA::Widget *, DATA::View *);
    void textFound(DATA::Widget *, DATA::View *, int, int, QString);
    void bookMarked(bool, DATA::Widget *, DATA::View *, int);
    void dropped(int, int, QMimeData *);
    void droppedWidgetToWidget(DATA::Widget *, int, int, int, DATA::Widget *, int, int, int);
    void pressedReturnForCreatingNewRow(DATA::Widget *, DATA::View *, int, int);
    void pressedKeyUpDownEditor(bool, DATA::Widget *, DATA::View *, int, int);

public slots:
    // Display.
    void setMaximumLinesPerRow();
    void zoomIn();
    void zoomStandard();
    void zoomOut();
    void setUnsetFontBold();
    void enableDisableCalculating();
    void calculateXSUM_NextLevel();
    void resetToFirstLook();
    void setUnsetMultiLines();

    // Scrolling.
    void vBarValueChanged(const QString &barIndex, int barValue);
    void hBarValueChanged(const QString &index, int value);

    // Panes.
    void setHorizontalMultiView();
    void setVerticalMultiView();
    void resetMultiView();
    void adjustSize();
    void adjustBars();

    // Cell editing.
    void setTextToCurrentCell(const QString &s);
    // The text of the host's editor into the cell it was loaded from, wherever that row has
    // moved since; nothing when the row or the sheet has gone.
    void setTextToSecondEditorCell(const QString &s);
    void edit();
    void updateDataSizeEditor();
    void hideEditor();
    void edit(int row, int col, DATA::SplitView *splitView);
    void edit(int row, int col) { edit(row, col, nullptr); }
    void editNextCell();
    void editPrevCell();
    void editDownCell();
    void editUpCell();
    void setCurrentTextToSecondEditor();
    void showHideSecondEditor();
    void showSourceInSecondEditor(const QString &textType);

    // Rows from the keyboard.
    void newRowBelow();
    void newRowAbove();

    // Bookmarks, history and find.
    void setUnsetBookmark(int row, bool bEmit);
    void setUnsetBookmark(int row) { setUnsetBookmark(row, true); }
    void setUnsetBookmark() { setUnsetBookmark(-1, true); }
    void gotoNextBookmark();
    void gotoPrevBookmark();
    void gotoBookmark(int row);
    void gotoBookmark(const QString &value);
    void continueToBookmark();
    void deleteAllBookmarks();
    void historyBack();
    void historyForward();
    void historyCurrentRowBack();
    void historyCurrentRowForward();
    void setAllDataToOriginValuesFromHistory();
    void setAllDataToLastValuesFromHistory();
    DATA::Widget *showHistory();
    void gotoRowBack();
    void gotoRowForward();
    int rowTextFoundExact(const QString &searchText, int rowStart, int col, bool ascending,
                          int level);
    void setTextToFind(const QString &text);
    bool findText(const QString &searchText, int rowStart, int col, bool ascending, int level,
                  bool bLeft, int nWord);
    bool findText(const QString &searchText, int rowStart, int col, bool ascending, int level,
                  bool bLeft)
    {
        return findText(searchText, rowStart, col, ascending, level, bLeft, 0);
    }
    bool findText(int col, bool ascending, int level);
    bool findText(int col, int level) { return findText(col, true, level); }
    bool findText(int col) { return findText(col, true, -1); }
    bool findText() { return findText(-1, true, -1); }
    bool findTextRev(int col, int level) { return findText(col, false, level); }
    bool findTextRev(int col) { return findText(col, false, -1); }
    bool findTextRev() { return findText(-1, false, -1); }
    void findTextExact();
    bool findTextByReturn();
    void findTextOnlyLeft();
    void setSearchBox(QComboBox *box);

    // Rows, tree and columns.
    int sortCol(int col);
    void optimizeAllColWidths();
    void optimizeCurrentColWidth();
    void optimizeColWidth(int col);
    void optimizeColWidth() { optimizeColWidth(-1); }
    void setCurrentColAlignLeft();
    void setCurrentColAlignCenter();
    void setCurrentColAlignRight();
    void hideCurrentRow();
    void hideCurrentCol();
    void setTextToClipboard();
    void setTextFromClipboard();
    void showCurrentRowUp();
    void showCurrentRowDown();
    void showAllRows();
    void showTreeOfRow(int row);
    void showHideChildsOfRow(int row);
    int showAllChilds(int row);
    int showAllChilds() { return showAllChilds(-1); }

    // Files.
    bool loadFromFile(const QString &filePathName, bool isUtf8);
    bool loadFromFile(const QString &filePathName) { return loadFromFile(filePathName, false); }
    bool loadFromFile(bool isUtf8) { return loadFromFile(QString(), isUtf8); }
    bool loadFromFile() { return loadFromFile(QString(), false); }
    QString loadString(const QString &str, const QString &filePathName);
    QString loadStringFromFile(bool isUtf8);
    QString loadStringFromFile() { return loadStringFromFile(false); }
    QString loadXML(const QString &xmlString);
    void saveToFile();
    void saveToFileAs();
    void toExcel();
    void toWord();

private slots:
    void findTextLeft();

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Keyboard commands and rows (widgetkeys.cpp), mouse (widgetmouse.cpp).
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    // Context menu (widgetmenu.cpp): the bookmark menu over the marker strips, the cell menu
    // over the cells; a keyboard request goes to the contextMenu signal only.
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    struct AreaEdges
    {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
    };
    AreaEdges computeArea(bool unzoomed) const;
    void storeArea(bool unzoomed);
    static QString paneKey(int column, int row);
    int paneRowOfKey(const QString &key) const;
    int paneColumnOfKey(const QString &key) const;
    // The record is one of the panes of the current grid (not one kept from a larger grid).
    bool isPaneInGrid(const SplitView *pane) const;
    int columnTypeOf(int col) const;
    void reportEdit(CellEditor *which, const QString &startText);
    void closeEditorOffItsRow();
    void editNeighbourCell(bool down);
    void editNeighbourColumn(bool next);
    bool editorMayMove();
    void editShownInPane(int row, int col, SplitView *pane);
    void dropEditorOfOldSheet();
    // Aims the open editor at the view row its record shows in now (rows may have moved through
    // another widget or view on the same sheet); false, with the editor closed without writing,
    // when its record is gone.
    bool aimEditorAtItsRecord();
    void afterVisibleRowsChanged();
    void shiftBarMaximum(int delta);
    int rowHeightForText(int row, int col) const;
    int widestRowNumber(int paneRow, int firstRow) const;
    QRect zoomedRect(const QRect &rect) const;
    QRegion scrollPaneRows(SplitView *pane, int fromRow, int toRow);
    int rowHeightInFirstPane(int row) const;
    void toggleCheckCell();
    QTimer *ensureTimer(QTimer *&timer, int ms, const char *slot);
    void ensureView();
    void showSheetFromTop();
    void reportLoadFailure(const QString &path, const QString &reason);
    void exportTo(const QString &filePathName, const QString &extension);
    // saveToFile with its note or warning; true when the file was written. askOverwrite false
    // when the save dialog has already asked.
    bool saveAndReport(bool askOverwrite = true);
    // Records the sheet as matching its file: its store and edit count, and the file's stamp.
    void markSaved();
    // True when the sheet has edits since it was loaded or saved last.
    bool hasUnsavedEdits() const;
    // Before a load over unsaved edits (or, closing, before the window closes): asks whether to
    // save them first. False when the load or close must not go on (cancelled, or the save
    // failed).
    bool askBeforeDroppingEdits(bool closing = false);
    // Whether a CSV text whose quoted cell runs over many lines is read with such quotes as
    // ordinary characters: the QMessageBox button Yes (as text), No (as read) or Cancel.
    int askAboutLongQuote(const CsvSheet &csv);
    // Find, bookmarks and history (widgetfind.cpp).
    int searchColumnByKind(const QString &text, int col) const;
    bool takeSearchTextFromBox();
    bool moveToFoundRow(int row);
    QList<int> bookmarkedViewRows() const;
    void leaveEditorBeforeHistoryStep();
    void historyStep(bool back);
    // Keyboard commands and rows (widgetkeys.cpp), mouse (widgetmouse.cpp).
    void closeEditorBeforeRowChange();
    int levelOrNone(int row) const;
    bool typeAhead(const QString &text, bool shifted);
    void cutOrDeleteCurrentRow(bool cut);
    void insertRowByKey(bool above);
    bool inMarkerStrips(const SplitView *pane, int sheetX) const;
    void showBookmarkMenu(const QPoint &globalPos);
    void showCellMenu(const QPoint &globalPos, int row);
    void insertChildRowByKey();
    void moveRowByKey(bool down);
    void moveColumnByKey(bool right);
    void firstOrLastRowByKey(bool last);
    void pageByKey(bool down);
    void editByF2();
    QString childRowQueryText(int row, int level, QVariantList *values);
    bool loadChildRows(int row, int level);
    int mouseRowLevel(int row) const;
    bool inCheckSquare(int row, int col, SplitView *pane, const QPoint &sheetPos) const;
    void dropRowOnWidget(const QPoint &globalPos);
    void catchDivider(const QPoint &sheetPos);
    void dragDivider(const QPoint &sheetPos, const SplitView *corner);

    View *m_view = nullptr;
    QPointer<Widget> historyWidget;
    bool skipNextCellMove = false;
    QString editorStartText;
    CellEditor *m_editor = nullptr;
    // The store row the open editor edits, followed while rows are inserted and removed (through
    // any widget on the sheet), and the store it lies in.
    std::shared_ptr<int> m_editorRecord;
    const SheetData *m_editorStore = nullptr;
    // The store's count of reference moves the editor's texts are up to date with.
    quint64 m_editorMoveMark = 0;
    // The data row the editor's record had at m_editorMoveMark (-1: not known).
    int m_editorMoveRow = -1;
    // Rows inserted or removed through any widget on the sheet since: the references in the
    // editor's text and in its start text move as the store moved the cells' (else the next
    // key would write the formula back with its old row numbers).
    void moveEditorReferences();
    // The same for the host's editor: its text and start text follow the rows moved since it
    // took its cell.
    void moveSecondEditorReferences();
    // Moves `startText` and the editor's text by the moves since `mark`, for a formula in
    // data row `row` then; brings mark and row up to date.
    void moveReferencesIn(CellEditor *editor, const SheetData *store,
                          const std::shared_ptr<int> &record, quint64 &mark, int &row,
                          QString &startText);
    quint64 m_secondEditorMoveMark = 0;
    int m_secondEditorMoveRow = -1;
    QString secondEditorStartText;
    QPointer<CellEditor> m_secondEditor; // the host's; may go first
    // The cell whose text the host's editor holds: its store row, followed as the editor's is,
    // the store, and the column.
    std::shared_ptr<int> m_secondEditorRecord;
    const SheetData *m_secondEditorStore = nullptr;
    int m_secondEditorColumn = -1;
    void followCellInSecondEditor(int row, int col);
    void storeCellText(int row, int col, const QString &s);
    // The view row of the cell the host's editor holds, -1 when that row or sheet has gone.
    int secondEditorRow() const;
    SplitView *editPane = nullptr;
    QFont m_font;
    bool verticalBarsVisible = true;
    bool horizontalBarsVisible = true;
    int paneGap = 4;
    QRect m_paneArea;
    QRect m_editorCellRect;
    QMap<QString, SplitView *> panes;
    QPoint lastCellClick{1, 1};
    QList<ScrollBar *> m_verticalBars;
    int verticalBarWidth = 16;
    QList<ScrollBar *> m_horizontalBars;
    int horizontalBarHeight = 16;
    int marginLeft = 0;
    int marginRight = 0;
    int marginTop = 0;
    int marginBottom = 0;
    int m_paneColumnCount = 1;
    int m_paneRowCount = 1;
    QList<int> m_paneColumnWidths;
    QList<int> m_paneRowHeights;
    int selectionAnchor = -1;
    int maximumLinesPerRow = -1;
    bool rowNumbersLeft = true;
    bool rowNumbersRight = false;
    bool markerStripsLeft = false;
    bool markerStripsRight = false;
    int m_rowNumberStripWidth = 0;
    QList<int> widthOptimizeColumns;
    bool cutToClipboard = true;
    bool pasteAllowed = true;
    bool deleteRowsAllowed = true;
    bool confirmRowDeletion = false;
    bool insertRowsAllowed = true;
    bool insertChildRowsAllowed = true;
    int maximumChildLevel = -1;
    QList<int> childRowLevels;
    bool secondEditorReadOnly = false;
    QList<int> firstColumnEditableLevels;
    QMap<int, QList<int>> editableColumnsByLevel;
    QList<int> editableLevels;
    bool contextMenuEnabled = true;
    bool mousePressed = false;
    bool ctrlHeld = false;
    bool shiftHeld = false;
    bool ctrlShiftHeld = false;
    bool noModifierHeld = true;
    QString lastSearchText;
    QPointer<QComboBox> m_searchBox; // a tool bar's, not owned; may go first
    int searchColumn = -1;
    int numericSearchColumn = -1;
    int textSearchColumn = -1;
    QString typeAheadText;
    QTimer *typeAheadTimer = nullptr;
    // A paint that left formulas for later has asked for the next one.
    bool m_formulaPaintPending = false;
    QElapsedTimer typeAheadClock;
    int typeAheadInterval = 800;
    bool returnSearchForward = true;
    int returnSearchRow = -1;
    bool typeAheadRowToTop = false;
    QTimer *clipboardTimer = nullptr;
    QTimer *editTimer = nullptr;
    QTimer *secondEditorTimer = nullptr;
    QPointer<QMenu> cellMenu;
    int splitColumnLeft = -1;
    int splitColumnRight = -1;
    int splitRowTop = -1;
    int splitRowBottom = -1;
    int resizeColumn = -1;
    SplitView *resizePane = nullptr;
    QList<SplitView *> panesToPaint;
    QMap<int, QMap<QString, QString>> columnTips;
    QList<ChildRowQuery> m_childRowQueries;
    QObject *childRowDatabase = nullptr;
    QString filePathName;
    // The encoding the file was read in (with its mark, when it had one), which a save writes.
    TextCoding::Encoding fileEncoding;
    // The store and its edit count when the sheet was loaded or saved last, and the stamp of
    // the file then (empty without a file): a load asks before it drops later edits, and a save
    // does not write over a file that was changed since, for instance by another window.
    const SheetData *savedStore = nullptr;
    quint64 savedEditCount = 0;
    QString stampedPath;
    QByteArray fileStamp;
    bool externalDropsAccepted = false;
    QMimeData *droppedData = nullptr;
    bool dragEnabled = false;
    QList<int> dragLevels;
    bool dropTargetEnabled = false;
    QList<int> m_dropLevels;
    QPoint pressPosition{-1, -1};
    int newRowColumn = -1;
};

// Texts already reported by textFound, shared by every data sheet and search box; only grows.
extern QStringList searchHistory;

} // namespace DATA
