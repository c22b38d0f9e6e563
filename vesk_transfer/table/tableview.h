// P5::TableView: the self-painting, spreadsheet-like list widget of the transfer program.
#pragma once

#include "pflag.h"

#include <QFont>
#include <QFrame>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStyleOptionHeader>
#include <QVector>

class QScrollBar;
class QMenu;
class QAction;
class QContextMenuEvent;
class QMouseEvent;

namespace P5 {

class DataStruct;
class TableData;
class TableModel;
class Tip;

// Draws the rows of a P5::TableModel under the column definitions of a P5::DataStruct. Views
// speak in view rows and columns; only the model maps them to data rows. The view owns its scroll
// bars and panes; the column definitions belong to the caller, the model to the views that show
// it (the last view that lets it go deletes it), the table data to whoever made it.
// A plain view is read-only: keys that add, cut or insert rows do nothing (see setReadOnly); a
// TableEdit and everything built on it is not.
class TableView : public QFrame
{
    Q_OBJECT

public:
    explicit TableView(QWidget *parent = nullptr);
    ~TableView() override;

    void setModel(TableModel *model, bool firstRowIsHeader);
    void setTableData(TableData *data, bool firstRowIsHeader);
    void setDataStruct(DataStruct *ds);
    void adjustColumnWidths(QStringList titles, bool keepSetup);
    DataStruct *dataStruct() const { return m_dataStruct; }
    TableModel *tableModel() const { return m_model; }
    TableData *tableData() const;

    void clearRows();
    int rowCount() const;
    int columnCount() const;
    QString cellText(int row, int col) const;
    void updateView();
    void clearSelection();
    int currentRow() const { return m_currentRow; }
    void setCurrentRow(int row) { m_currentRow = row; }
    int currentColumn() const { return m_currentCol; }
    void setCurrentColumn(int col) { m_currentCol = col; }
    QList<int> markedRows() const { return m_markedRows; }
    void setShowCurrentRow(bool on) { m_showCurrentCell = on; }
    void setShowCurrentColumn(bool on) { m_showCurrentColumn = on; }
    void setHeadersVisible(bool left, bool right);
    // Margins in the order left, right, top, bottom.
    void setCellMargins(int left, int right, int top, int bottom);
    void setOuterMargins(int left, int right, int top, int bottom);
    int outerMarginLeft() const { return m_outer[0]; }
    int outerMarginRight() const { return m_outer[1]; }
    int outerMarginTop() const { return m_outer[2]; }
    int outerMarginBottom() const { return m_outer[3]; }
    int cellMarginLeft() const { return m_cell[0]; }
    int cellMarginRight() const { return m_cell[1]; }
    int cellMarginTop() const { return m_cell[2]; }
    int cellMarginBottom() const { return m_cell[3]; }
    void setColumnHidden(int col, bool hide);
    void setRowHidden(int row, bool hide);
    bool isColumnHidden(int col) const { return m_hiddenCols.value(col, false); }
    bool isRowHidden(int row) const { return m_hiddenRows.value(row, false); }
    void setColumnEditable(int col, bool editable) { m_colEditable.insert(col, editable); }
    bool isColumnEditable(int col) const { return m_colEditable.value(col, true); }
    void setColumnTips(int col, const QMap<QString, QString> &tips) { m_colTips.insert(col, tips); }
    int columnWidth(int col) const { return col >= 0 && col < m_colWidths.size() ? m_colWidths.at(col) : 0; }
    int shownColumnsWidth() const;
    int optimalWidth() const;
    void initColumnWidth(int col, int width);
    Qt::Alignment cellAlignment(int col) const;
    int headerHAlignment(int col) const { return m_headerH.value(col); }
    int columnHAlignment(int col) const { return m_cellH.value(col); }
    int columnVAlignment(int col) const { return m_cellV.value(col); }
    int columnAt(int x) const;
    int lastRowShown(int topRow) const;
    int firstRowShown(int lastRow) const;
    void setFirstRow(int row);
    int firstRow() const { return m_firstRow; }
    int endRow() const { return m_endRow; }
    int baseRowHeight() const { return m_baseRowHeight; }
    QVector<int> rowTops() const { return m_rowTops; }
    int paneWidth() const { return m_paneWidth; }
    int paneHeight() const { return m_paneHeight; }
    bool headerShown() const { return m_headerShown; }
    void setStackedPane(bool on) { m_stackedPane = on; }
    bool isStackedPane() const { return m_stackedPane; }
    void setEqualWidthsFlag() { m_equalWidths = true; }
    bool equalWidths() const { return m_equalWidths; }
    QList<TableView *> multiViews() const { return m_panes; }
    QStringList headerTitles() const { return m_headerTitles; }
    QString textToFind() const { return m_textToFind; }
    QScrollBar *verticalBar() const { return m_vBar; }
    QScrollBar *horizontalBar() const { return m_hBar; }
    // Whether the row keys (cut, insert, new row) may change the rows; off for a plain view.
    void setReadOnly(bool on) { m_readOnly = on; }
    bool isReadOnly() const { return m_readOnly; }

    // The context menu: entries chosen by keywords, framed by the owner's actions (not owned).
    // Connects the contextMenu signal to popup once per call: call it once per view.
    void enableContextMenu(const QStringList &keywords, const QList<QAction *> &before,
                           const QList<QAction *> &after);
    QMenu *contextMenuWidget() const { return m_menu; }
    QStringList contextMenuKeywords() const { return m_menuKeywords; }

    static QList<TableView *> allViews();
    static void setTableFont(const QFont &font);
    static QFont tableFont();
    static void setTipEnabled(bool on);
    static Tip *tip();

    // Searches (row and column -1: from the current cell); the found view row or -1.
    int findForward(const QString &text, int row = -1, int col = -1);
    int findBackward(const QString &text, int row = -1, int col = -1);
    void goToRow(int row);

signals:
    void touchedWithMouse(int row, int col, P5::TableView *view);
    void clickedLeftButton(int row, int col);
    void clickedHeader(int col);
    void doubleClicked(int row, int col, P5::TableView *view);
    void contextMenu(QContextMenuEvent *event, int row, int col, P5::TableView *view);
    void currentRowColChanged(int row, int col, bool flag, P5::TableView *view);
    void currentRowColNotChangedClick(int row, int col, bool flag, P5::TableView *view);
    void spaceBarReleased(int row, int col, P5::TableView *view);
    void searchTextFound(int row, int col, P5::TableView *view);
    void mouseOverRowCol(int row, int col, QMouseEvent *event, P5::TableView *view);

public slots:
    void setValue(int row, int col, const QString &text);
    void vBarValueMoved(int value);
    void hBarValueMoved(int value);
    void setHeaderAlignment(int col, PFlag::HorizontalAlignment hAlign, PFlag::VerticalAlignment vAlign);
    void setHeaderAlignment(int col, PFlag::HorizontalAlignment hAlign);
    void setColumnAlignment(int col, PFlag::HorizontalAlignment hAlign, PFlag::VerticalAlignment vAlign);
    void setColumnAlignment(int col, PFlag::HorizontalAlignment hAlign);
    void setEqualAllColWidths(bool on);
    void setEqualAllColWidths();
    void setMinimumAllColsWidth(int width) { m_minColWidth = width; }
    void setColumnWidth(int col, int width);
    int optimizeColumnWidth(int col, int extra);
    void setHorizontalMultiView();
    void setVerticalMultiView();
    void resetMultiView();
    void emptySelectedCol();
    void showAllCols();
    void hideSelectedCol();
    int visibleCols() const;
    void copyCellToClipboard();
    void pasteCellFromClipboard();
    void pasteCellFromClipboardWithoutReturnsTabs();
    void setTextToFind(const QString &text) { m_textToFind = text; }
    int findText();
    int findTextRev();
    void repaintMe();
    void popup(QContextMenuEvent *event, int row, int col);
    // Writes the table as a PDF file "temp.pdf" in the current folder, or under the next free
    // name "temp-<n>.pdf" when that file cannot be replaced (held by a viewer). Returns the
    // absolute path written, or an empty text after telling the user why nothing was written.
    QString generatePDFtoTempFile();

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void showEvent(QShowEvent *e) override;

    // A new, empty pane for the multi view; an editable subclass returns its own kind.
    virtual TableView *createPane();

    // Geometry of the last paint, for the mouse and for cell editors.
    int leftNumberWidth() const { return m_leftNumbersShown ? m_leftNumberWidth : 0; }
    int rightNumberWidth() const { return m_rightNumbersShown ? m_rightNumberWidth : 0; }
    int visibleVBarWidth() const;
    int horizontalOffset() const;
    int rowAtY(int y) const;
    int columnAtX(int x) const;
    QRect focusFrameRect() const { return m_focusRect; }
    // Clears the control and shift latches of the keyboard handling.
    void clearKeyLatches() { m_controlLatch = m_shiftLatch = false; }

private:
    void addPane(bool stacked);
    void layoutPanes();
    void updateVBarRange();
    bool isPane() const;
    int availableWidth() const;
    int columnCountLaidOut() const { return m_titleWidths.size(); }
    void ensureDrawnWidths();
    void distributeWidths(int col, int width, bool countCol);
    void updateHBar(int total, int available);
    int layoutColumns();
    int rowHeight(int row) const;
    void paintCell(QPainter &p, int row, int col, const QRect &textRect, const QString &text);
    void growAlignments(int size);
    bool rowInModel(int row) const;
    bool colInModel(int col) const;
    void keyRowEdit(int key);
    void emitCurrentChanged(bool flag);
    int search(const QString &text, int row, int col, bool forward);

    DataStruct *m_dataStruct = nullptr;
    TableModel *m_model = nullptr;
    bool m_hadModel = false;
    QMap<int, QMap<QString, QString>> m_colTips;
    QList<TableView *> m_panes;
    QStyleOptionHeader m_headerOption;
    QStyleOptionButton m_checkOption;
    QStyleOptionFocusRect m_focusOption;
    QScrollBar *m_vBar = nullptr;
    int m_vBarWidth = 16;
    QScrollBar *m_hBar = nullptr;
    int m_hBarHeight = 16;
    QString m_textToFind = QLatin1String("");
    int m_minColWidth = -1;
    int m_hitTolerance = 5;
    int m_pointerRow = -1;
    int m_pointerCol = -1;
    int m_pressRow = -1;
    bool m_borderHover = false;
    bool m_leftPressed = false;
    bool m_doubleClickPending = false;
    int m_firstRow = 0;
    int m_endRow = 0;
    int m_baseRowHeight = 1;
    QStringList m_headerTitles;
    bool m_headerShown = false;
    bool m_keepColumnSetup = false;
    bool m_equalWidths = true;
    int m_paneWidth = 0;
    int m_paneHeight = 0;
    bool m_stackedPane = false;
    int m_outer[4] = {0, 0, 0, 0};
    int m_leftNumberWidth = 0;
    int m_rightNumberWidth = 0;
    int m_cell[4] = {4, 4, 4, 4};
    bool m_leftNumbersShown = true;
    bool m_rightNumbersShown = true;
    int m_currentRow = -2;
    int m_currentCol = -2;
    bool m_showCurrentCell = true;
    bool m_showCurrentColumn = true;
    QList<int> m_markedRows;
    bool m_controlLatch = false;
    bool m_shiftLatch = false;
    QMap<int, bool> m_colEditable;
    QVector<int> m_headerH;
    QVector<int> m_headerV;
    QVector<int> m_cellH;
    QVector<int> m_cellV;
    QVector<int> m_titleWidths;
    QVector<int> m_colWidths;
    QVector<int> m_rowTops;
    QMap<int, bool> m_hiddenCols;
    QMap<int, bool> m_hiddenRows;
    QRect m_focusRect;
    bool m_readOnly = true;
    QMenu *m_menu = nullptr;
    QPointer<QMenu> m_hiddenColsMenu;
    QStringList m_menuKeywords;
    QList<QAction *> m_menuBefore;
    QList<QAction *> m_menuAfter;
};

} // namespace P5
