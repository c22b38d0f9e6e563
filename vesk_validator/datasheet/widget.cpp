// DATA::Widget: construction, the small forwarding operations, zoom and display commands.
#include "widget.h"

#include "celleditor.h"
#include "sheetdata.h"
#include "sheetscrollbar.h"
#include "sheettip.h"
#include "view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QInputDialog>
#include <QMimeData>
#include <QTimer>

namespace DATA {

namespace {

// Forwards the commands of the data-sheet control to its view and then brings bars, panes and
// editors into line with the result. Commands that reorder or replace rows close the in-place
// editor first, because it belongs to a row that may move. Zoom and line-limit commands recompute
// the size, then the bars, and place an open editor again. A process-wide list holds the live
// widgets from construction until they close or are destroyed, and one tip is shared between them.
QList<Widget *> &widgetRegistry()
{
    static QList<Widget *> widgets;
    return widgets;
}

// Returns a reference to the pointer itself, so that setTipsShown can replace or clear the shared
// tip.
Tip *&sharedSheetTip()
{
    static Tip *tip = nullptr;
    return tip;
}

} // namespace

Widget::Widget(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("DATA::Widget"));
    widgetRegistry().append(this);
    // An accepted close deletes the widget, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameStyle(QFrame::Box | QFrame::Sunken);
    setAttribute(Qt::WA_MouseTracking);
    // An opaque widget lets a scroll move the pixels of its panes instead of painting them again.
    setAutoFillBackground(true);
    setAcceptDrops(false);
    // A sixth of an inch: at 96 dots per inch the bars are 16 pixels thick.
    verticalBarWidth = logicalDpiX() / 6;
    horizontalBarHeight = logicalDpiX() / 6;

    m_editor = new CellEditor(this);
    m_editor->hide();
    // Events of the editor pass through eventFilter of this widget before the editor handles them.
    m_editor->installEventFilter(this);
    connect(this, &Widget::touchedWithMouse, this, &Widget::hideEditor);

    setMinimumSize(100, 100);
    setMultiView(1, 1);
}

Widget::~Widget()
{
    // Finds nothing after an accepted close, which has already taken the widget out; it is needed
    // when the widget is deleted without one.
    widgetRegistry().removeAll(this);
    // A row cut a moment ago has not reached the system clipboard yet; it must not go with us.
    if (clipboardTimer && clipboardTimer->isActive())
        setTextToClipboard();
    // The widget owns the database object and the dropped data, while the view is left to its
    // owner.
    delete childRowDatabase;
    delete droppedData;
    qDeleteAll(panes);
    panes.clear();
}

// The caller gets its own copy of the list, so closing widgets while looping over it does not
// disturb the loop. A pointer in the copy can still outlive its widget.
QList<Widget *> Widget::liveWidgets()
{
    return widgetRegistry();
}

void Widget::setTipsShown(bool shown)
{
    Tip *&tip = sharedSheetTip();
    if (shown && !tip) {
        // Without a parent the tip survives the deletion of whichever widget was using it.
        tip = new Tip(nullptr, QString());
    } else if (!shown) {
        delete tip;
        tip = nullptr;
    }
}

Tip *Widget::tip()
{
    return sharedSheetTip();
}

void Widget::setView(View *view, const QFont &font)
{
    // The editor has to close while m_view still points to the view it was opened on.
    if (view != m_view)
        closeEditorBeforeRowChange();
    m_view = view;
    if (!m_view)
        return;
    m_view->setFont(font);
    // Kept apart from the view's font so that setUnsetFontBold can return to this weight.
    m_font = font;
    m_rowNumberStripWidth = QFontMetrics(font).horizontalAdvance(QStringLiteral("99")) + 8;
    m_view->initStyleOptions(this);
    // Bars count visible rows from 0, so 40 visible rows give the range 0 to 39.
    for (ScrollBar *bar : qAsConst(m_verticalBars))
        bar->setRange(0, m_view->visibleRowCount() - 1);
    for (ScrollBar *bar : qAsConst(m_horizontalBars))
        bar->setRange(0, m_view->visibleColumnCount() - 1);
}

Sheet *Widget::sheet() const
{
    return m_view ? m_view->sheet() : nullptr;
}

ColumnDefs *Widget::columnDefs() const
{
    return m_view ? m_view->columnDefs() : nullptr;
}

QList<int> Widget::storeList() const
{
    if (!m_view || !m_view->sheet() || !m_view->sheet()->sheetData())
        return {};
    return m_view->sheet()->sheetData()->changedRows();
}

void Widget::setSecondEditor(CellEditor *editor)
{
    if (!editor)
        return;
    m_secondEditor = editor;
    editor->installEventFilter(this);
}

void Widget::setLevelIndent(int pixels)
{
    if (m_view)
        m_view->setLevelIndent(qMax(0, pixels));
}

int Widget::levelIndent() const
{
    return m_view ? m_view->levelIndent : 0;
}

int Widget::maxLevel() const
{
    // Without a sheet the answer is -10, which no row can have, since rowLevel never goes below 0.
    return m_view && m_view->sheet() ? m_view->sheet()->maxLevel() : -10;
}

void Widget::setScrollBarsVisible(bool vertical, bool horizontal)
{
    verticalBarsVisible = vertical;
    horizontalBarsVisible = horizontal;
}

void Widget::setRowNumbersVisible(bool left, bool right)
{
    rowNumbersLeft = left;
    rowNumbersRight = right;
    layoutPanes();
}

void Widget::setMarkerStripsVisible(bool left, bool right)
{
    markerStripsLeft = left;
    markerStripsRight = right;
    layoutPanes();
}

void Widget::setColumnAlignment(int col, int horizontal, int vertical)
{
    if (m_view)
        m_view->setColumnAlignment(col, horizontal, vertical);
}

Qt::Alignment Widget::columnAlignment(int col) const
{
    return m_view ? m_view->columnAlignment(col) : Qt::Alignment();
}

void Widget::setColumnWidth(int col, int width)
{
    if (m_view)
        m_view->setColumnWidth(col, width);
}

void Widget::setColumnMinimumWidth(int col, int width)
{
    if (m_view)
        m_view->setColumnMinimumWidth(col, width);
}

void Widget::setColumnMaximumWidth(int col, int width)
{
    if (m_view)
        m_view->setColumnMaximumWidth(col, width);
}

void Widget::setColumnFixedWidth(int col, int width)
{
    if (m_view)
        m_view->setColumnFixedWidth(col, width);
}

void Widget::setColumnHidden(int col, bool hidden)
{
    if (!m_view)
        return;
    m_view->setColumnHidden(col, hidden);
    repaint();
}

void Widget::setColumnDef(int col, const ColumnDef &def)
{
    if (!m_view)
        return;
    m_view->setColumnDef(col, ColumnDef(def));
    repaint();
}

void Widget::buildSortIndex(int col, bool ascending)
{
    if (!m_view)
        return;
    // After sorting, the same view row can show another record, so the editor must not stay open
    // across it.
    closeEditorBeforeRowChange();
    m_view->buildSortIndex(col, ascending);
    repaint();
}

QString Widget::cellValue(int row, int col, bool compute) const
{
    return m_view ? m_view->cellValue(row, col, compute) : QString();
}

void Widget::setCellBgColor(int row, int col, const QColor &color)
{
    if (m_view)
        m_view->setCellBgColor(row, col, color);
}

QColor Widget::cellBgColor(int row, int col) const
{
    return m_view ? m_view->cellBgColor(row, col) : QColor();
}

void Widget::removeCellBgColor(int row, int col)
{
    if (m_view)
        m_view->removeCellBgColor(row, col);
}

void Widget::setHistoryEnabled(bool on)
{
    if (m_view && m_view->sheet())
        m_view->setHistoryEnabled(on);
}

void Widget::setRowSelectionEnabled(bool on)
{
    if (m_view)
        m_view->setRowSelectionEnabled(on);
    // A selection started before the switch must not be extended afterwards, so its start row is
    // forgotten.
    selectionAnchor = -1;
}

void Widget::setCalculating(bool on)
{
    if (!m_view)
        return;
    m_view->calculating = on;
    scheduleSecondEditorSync();
}

void Widget::setHideFormulaErrors(bool on)
{
    if (m_view)
        m_view->hideSyntaxErrors = on;
}

void Widget::setRoundingColumns(const QList<int> &columns, QList<int> decimals)
{
    if (!m_view)
        return;
    // Pads the list so that each column has an entry: columns 2, 5, 7 with the single value 2 give
    // 2, -1, -1. Surplus values are kept.
    while (decimals.size() < columns.size())
        decimals.append(-1);
    m_view->calcColumns = columns;
    m_view->calcDecimals = decimals;
}

void Widget::setBookmarkTextColumns(const QList<int> &columns)
{
    if (m_view)
        m_view->bookmarkColumns = columns;
}

int Widget::cellPaddingX() const
{
    return m_view ? m_view->cellPaddingX() : 0;
}

int Widget::cellPaddingY() const
{
    return m_view ? m_view->cellPaddingY() : 0;
}

bool Widget::copyAllToClipboard()
{
    return m_view ? m_view->copyToClipboard() : false;
}

// Sets the hidden state of every row anew, so rows hidden by other commands can reappear. Level 1
// shows the rows with no or one leading tab and hides deeper ones.
void Widget::showLevels(int level)
{
    if (!m_view)
        return;
    for (int row = 0; row < m_view->rowCount(); ++row)
        m_view->setRowHidden(row, m_view->rowLevel(row) > level);
    repaint();
    // The visible count is final only after the loop has set each row.
    for (ScrollBar *bar : qAsConst(m_verticalBars))
        bar->setMaximum(m_view->visibleRowCount() - 1);
}

void Widget::setHiddenRows(const QList<int> &rows)
{
    if (!m_view)
        return;
    m_view->setHiddenRows(rows);
    afterVisibleRowsChanged();
}

void Widget::setRowsHidden(const QList<int> &rows, bool hidden)
{
    if (!m_view)
        return;
    m_view->setRowsHidden(rows, hidden);
    closeEditorOffItsRow();
    afterVisibleRowsChanged();
}

// Callers check m_view first; it is used here without a test.
void Widget::afterVisibleRowsChanged()
{
    if (m_verticalBars.size() >= m_paneRowCount && !m_verticalBars.isEmpty()) {
        m_verticalBars.first()->setMaximum(m_view->visibleRowCount() - 1);
        repaint();
        // Read after the repaint, so the bars share the maximum that the first one holds by then.
        for (ScrollBar *bar : qAsConst(m_verticalBars))
            bar->setMaximum(m_verticalBars.first()->maximum());
    }
    scheduleSecondEditorSync();
}

void Widget::replaceChildRows(const QList<QStringList> &rows, int row, bool withPlaceholders,
                              int joinedColumns)
{
    if (!m_view)
        return;
    closeEditorBeforeRowChange();
    m_view->setChildRows(rows, row, withPlaceholders, joinedColumns);
    for (ScrollBar *bar : qAsConst(m_verticalBars))
        bar->setMaximum(m_view->visibleRowCount() - 1);
}

// Overwrites five permissions at once, so set single exceptions after this call. Editable levels
// and the deletion question are not touched.
void Widget::setEditable(bool on)
{
    cutToClipboard = on;
    pasteAllowed = on;
    deleteRowsAllowed = on;
    insertRowsAllowed = on;
    insertChildRowsAllowed = on;
}

void Widget::setEditableColumnsByLevel(int level, const QList<int> &columns)
{
    // An empty list removes the entry, which leaves the level without a rule of its own instead of
    // with an empty one.
    if (columns.isEmpty())
        editableColumnsByLevel.remove(level);
    else
        editableColumnsByLevel[level] = columns;
}

void Widget::setSearchColumns(int numericColumn, int textColumn)
{
    numericSearchColumn = numericColumn;
    textSearchColumn = textColumn;
}

void Widget::setExternalDropsAccepted(bool on)
{
    externalDropsAccepted = on;
    // Qt sends drag and drop events only to widgets that accept drops, so the flag alone would
    // have no effect.
    setAcceptDrops(on);
}

void Widget::setDragEnabled(bool on, const QList<int> &levels)
{
    dragEnabled = on;
    dragLevels = levels;
}

void Widget::setDropTargetEnabled(bool on, const QList<int> &levels)
{
    dropTargetEnabled = on;
    m_dropLevels = levels;
}

// Takes ownership of the database object, which is deleted when another or null replaces it and in
// the destructor. Passing the same object again only changes the queries.
void Widget::setChildRowQueries(QObject *database, const QList<ChildRowQuery> &queries)
{
    if (childRowDatabase != database)
        delete childRowDatabase;
    childRowDatabase = database;
    m_childRowQueries = queries;
}

// Creates the timer on first use and stores it in the caller's member through the reference; slot
// is a string made with SLOT(), connected only then. Each call restarts the countdown, so calls at
// 0 and 100 ms with a delay of 250 ms fire once at 350 ms. The timer repeats until it is stopped.
QTimer *Widget::ensureTimer(QTimer *&timer, int ms, const char *slot)
{
    if (!timer) {
        timer = new QTimer(this);
        connect(timer, SIGNAL(timeout()), this, slot);
    }
    timer->start(ms);
    return timer;
}

// --- Zoom and display commands -------------------------------------------------------------

namespace {

void relayoutAfterZoom(Widget *w, CellEditor *editor)
{
    w->adjustSize();
    w->adjustBars();
    // Comes after size and bars, because the editor is laid over a cell whose place they
    // determine. A hidden editor stays hidden.
    if (editor->isVisible())
        w->placeEditor(false);
    w->repaint();
}

} // namespace

void Widget::zoomIn()
{
    if (!m_view)
        return;
    // The qualifier is required: a bare zoomIn() would call this method again without end.
    DATA::zoomIn();
    relayoutAfterZoom(this, m_editor);
}

void Widget::zoomOut()
{
    if (!m_view)
        return;
    DATA::zoomOut();
    relayoutAfterZoom(this, m_editor);
}

void Widget::zoomStandard()
{
    if (!m_view)
        return;
    DATA::zoomStandard();
    relayoutAfterZoom(this, m_editor);
}

void Widget::setUnsetMultiLines()
{
    // Any limit other than 1 becomes 1 and is not remembered: 5 turns into 1, then -1, then 1
    // again.
    maximumLinesPerRow = maximumLinesPerRow == 1 ? -1 : 1;
    adjustSize();
    adjustBars();
    repaint();
    if (m_editor->isVisible())
        placeEditor(false);
}

void Widget::setMaximumLinesPerRow()
{
    bool ok = false;
    const int answer = QInputDialog::getInt(
        this, QStringLiteral("Maximale Anzahl Linien pro Zeile"),
        QStringLiteral("Maximale Anzahl Linien pro Zeile: "), maximumLinesPerRow, -1, 50, 1, &ok);
    if (!ok)
        return;
    // The dialog admits -1 to 50; 0 is stored as -1 too, so the limit is either -1 or at least 1.
    maximumLinesPerRow = answer < 1 ? -1 : answer;
    adjustSize();
    adjustBars();
    repaint();
    if (m_editor->isVisible())
        placeEditor(false);
}

void Widget::setUnsetFontBold()
{
    if (!m_view)
        return;
    QFont copy = m_view->font();
    // Switches between demi-bold and the weight given to setView. m_font stays unchanged, so a
    // normal font goes to demi-bold and back to normal.
    copy.setWeight(copy.weight() == QFont::DemiBold ? m_font.weight() : int(QFont::DemiBold));
    m_view->setFont(copy);
    repaint();
}

void Widget::resetToFirstLook()
{
    if (!m_view || !m_view->sheet())
        return;
    closeEditorBeforeRowChange();
    m_view->sheet()->resetIndexes();
    repaint();
}

void Widget::enableDisableCalculating()
{
    if (!m_view)
        return;
    // Goes through setCalculating so that the second editor is brought up to date as well.
    setCalculating(!m_view->calculating);
    repaint();
}

void Widget::calculateXSUM_NextLevel()
{
    if (!m_view)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_view->computeXsumNextLevel) {
        repaint();
    } else {
        // The flag is set for a single paint. repaint() paints before it returns, whereas update()
        // would paint only after the flag had been cleared again.
        m_view->computeXsumNextLevel = true;
        repaint();
        m_view->computeXsumNextLevel = false;
    }
    QApplication::restoreOverrideCursor();
}

// --- Events ----------------------------------------------------------------------------------

void Widget::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    adjustSize();
    adjustBars();
}

void Widget::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    adjustSize();
    adjustBars();
}

void Widget::closeEvent(QCloseEvent *event)
{
    // Edits not saved yet are not dropped without a question.
    if (!askBeforeDroppingEdits(true)) {
        // Ignoring the event keeps the window open and also stops the deletion that an accepted
        // close brings.
        event->ignore();
        return;
    }
    // Qt deletes a closed widget later, from the event loop; removing it now keeps liveWidgets
    // from listing it in between.
    widgetRegistry().removeAll(this);
    QWidget::closeEvent(event);
}

} // namespace DATA

#include "moc_widget.cpp"
