// DATA::Widget: row tree, hiding and showing rows, going to a row, column alignment and widths,
// and the clipboard hand-over of copied rows.
#include "widget.h"

#include "sheetscrollbar.h"
#include "view.h"

#include <QApplication>
#include <QClipboard>
#include <QTimer>

namespace DATA {

// Only the first bar is computed; the others copy its maximum, so bars that differed are equal
// again: maxima 9 and 7 with delta -1 both become 8.
void Widget::shiftBarMaximum(int delta)
{
    if (m_verticalBars.isEmpty() || m_verticalBars.size() < m_paneRowCount)
        return;
    ScrollBar *first = m_verticalBars.first();
    first->setMaximum(first->maximum() + delta);
    for (ScrollBar *bar : qAsConst(m_verticalBars))
        bar->setMaximum(first->maximum());
}

// Makes the row current and moves the pane's first row where needed. False means the row does not
// exist, is hidden and may not be shown, or no pane was found; in that last case a hidden row has
// already been unhidden.
bool Widget::gotoRowInPane(int row, SplitView *pane, bool showHidden)
{
    if (!m_view || !m_view->sheet() || m_view->rowCount() == 0 || row < 0
        || row >= m_view->rowCount())
        return false;
    if (m_view->isRowHidden(row)) {
        // In a tree the hidden row is opened with its branch whatever showHidden says; the flag
        // counts for flat sheets only.
        if (m_view->isTreeView())
            showTreeOfRow(row);
        else if (!showHidden)
            return false;
        else
            setRowHidden(row, false);
    }
    if (!pane)
        pane = paneAt(lastCellClick.x(), lastCellClick.y());
    if (!pane)
        return false;
    if (row < pane->firstRow) {
        pane->firstRow = row;
    } else if (row > pane->lastRow) {
        pane->firstRow = m_view->pageTopRow(row, pane, maximumLinesPerRow, 1);
    } else if (row == pane->lastRow) {
        // For a row that is already the pane's last one, qMax lets the top row move forward only;
        // an earlier result of pageTopRow is ignored.
        pane->firstRow = qMax(pane->firstRow, m_view->pageTopRow(row, pane, maximumLinesPerRow, 1));
    }
    m_view->setCurrentRow(row);
    repaint();
    syncVerticalBar(pane);
    scheduleSecondEditorSync();
    return true;
}

// Opens the tree around a hidden row: its siblings, its ancestors and nearby rows of lower level.
// Levels 0 1 2 2 1 0 with row 3: the first pass shows rows 3, 2 and 1, the second stops at j = 4,
// the third shows rows 4 and 5, the last shows rows 1 and 0. A visible row or one of level 0
// changes nothing.
void Widget::showTreeOfRow(int row)
{
    if (!m_view || !m_view->isTreeView())
        return;
    const int count = m_view->rowCount();
    if (row < 0 || row >= count || !m_view->isRowHidden(row))
        return;
    const int a = m_view->rowLevel(row);
    if (a <= 0)
        return;
    for (int r = row; r >= 0; --r) {
        const int level = m_view->rowLevel(r);
        if (level == a)
            m_view->setRowHidden(r, false);
        if (level < a) {
            m_view->setRowHidden(r, false);
            break;
        }
    }
    int j = row;
    while (j < count && m_view->rowLevel(j) >= a) {
        if (m_view->rowLevel(j) == a)
            m_view->setRowHidden(j, false);
        ++j;
    }
    // Each pass starts again at j, the first row after the siblings' stretch, and shows level k
    // until a row of a still lower level ends it.
    for (int k = a - 1; k >= 0; --k) {
        for (int r = j; r < count; ++r) {
            const int level = m_view->rowLevel(r);
            if (level == k)
                m_view->setRowHidden(r, false);
            if (level < k) {
                m_view->setRowHidden(r, false);
                break;
            }
        }
    }
    for (int r = row - 1; r >= 0; --r) {
        const int level = m_view->rowLevel(r);
        if (level < a)
            m_view->setRowHidden(r, false);
        if (level == 0)
            break;
    }
    repaint();
    // The maximum is counted afresh because the rows were changed directly in the view, past the
    // Widget method that shifts the bars.
    for (ScrollBar *bar : qAsConst(m_verticalBars))
        bar->setMaximum(m_view->visibleRowCount() - 1);
}

// Toggles a branch; the state of the next row decides the direction. Closing hides all
// descendants, opening shows the direct children only. With levels 0 1 2 1, closing row 0 hides
// rows 1 to 3, and opening it shows rows 1 and 3 while row 2 stays hidden.
void Widget::showHideChildsOfRow(int row)
{
    if (!m_view || !m_view->isTreeView())
        return;
    const int count = m_view->rowCount();
    if (row < 0 || row + 1 >= count)
        return;
    const int a = m_view->rowLevel(row);
    if (m_view->rowLevel(row + 1) <= a)
        return;
    const bool open = m_view->isRowHidden(row + 1);
    for (int r = row + 1; r < count && m_view->rowLevel(r) > a; ++r) {
        // Hidden directly: closing a branch must not be refused or move the current row.
        const int d = m_view->dataRow(r);
        if (!open && d >= 0 && d < m_view->hiddenRows.size())
            m_view->hiddenRows[d] = true;
        else if (m_view->rowLevel(r) == a + 1)
            m_view->setRowHidden(r, false);
    }
    closeEditorOffItsRow();
    repaint();
    for (ScrollBar *bar : qAsConst(m_verticalBars))
        bar->setMaximum(m_view->visibleRowCount() - 1);
}

// Shows the descendants at every depth and returns how many were walked, including those already
// visible: levels 0 1 2 1 0 give 3 for row 0. A negative row means the current one.
int Widget::showAllChilds(int row)
{
    if (!m_view || !m_view->isTreeView() || m_view->rowCount() < 2)
        return 0;
    if (row < 0)
        row = m_view->currentRow();
    const int count = m_view->rowCount();
    if (row < 0 || row + 1 >= count)
        return 0;
    const int a = m_view->rowLevel(row);
    if (m_view->rowLevel(row + 1) <= a)
        return 0;
    int walked = 0;
    for (int r = row + 1; r < count && m_view->rowLevel(r) > a; ++r) {
        m_view->setRowHidden(r, false);
        ++walked;
    }
    repaint();
    for (ScrollBar *bar : qAsConst(m_verticalBars))
        bar->setMaximum(m_view->visibleRowCount() - 1);
    return walked;
}

void Widget::showCurrentRowUp()
{
    if (!m_view)
        return;
    // Only the direct neighbour is unhidden: from row 5 that is row 4, and if row 4 is already
    // visible, row 3 is not tried.
    const int row = m_view->currentRow() - 1;
    if (row < 0 || row >= m_view->rowCount())
        return;
    m_view->setRowHidden(row, false);
    repaint();
}

void Widget::showCurrentRowDown()
{
    if (!m_view)
        return;
    const int row = m_view->currentRow() + 1;
    // The test against 1 also covers a current row of -1, which would otherwise unhide row 0.
    if (row < 1 || row >= m_view->rowCount())
        return;
    m_view->setRowHidden(row, false);
    repaint();
}

void Widget::showAllRows()
{
    if (!m_view)
        return;
    for (int i = 0; i < m_view->hiddenRows.size(); ++i)
        m_view->hiddenRows[i] = false;
    repaint();
    for (ScrollBar *bar : qAsConst(m_verticalBars))
        bar->setMaximum(m_view->visibleRowCount() - 1);
}

void Widget::hideCurrentRow()
{
    if (!m_view)
        return;
    const int before = m_view->visibleRowCount();
    m_view->hideCurrentRow();
    repaint();
    // Only an actual hide narrows the bars: the view refuses to hide the last visible row.
    if (m_view->visibleRowCount() < before)
        shiftBarMaximum(-1);
    scheduleSecondEditorSync();
}

void Widget::setRowHidden(int row, bool hidden)
{
    if (!m_view)
        return;
    const int before = m_view->visibleRowCount();
    m_view->setRowHidden(row, hidden);
    repaint();
    // The bars follow the real change in visible rows, not the request: hiding a shown row gives
    // -1, and a row already in the wanted state gives 0.
    const int change = m_view->visibleRowCount() - before;
    if (change != 0)
        shiftBarMaximum(change);
    scheduleSecondEditorSync();
}

void Widget::hideCurrentCol()
{
    if (!m_view)
        return;
    m_view->hideCurrentColumn();
    repaint();
    scheduleSecondEditorSync();
}

int Widget::sortCol(int col)
{
    if (!m_view)
        return -1;
    closeEditorBeforeRowChange();
    return m_view->sortByColumn(col);
}

namespace {

void alignCurrentColumn(View *view, int horizontal)
{
    const int col = view->currentColumn();
    // Column 0 of a tree keeps its alignment; a flat sheet allows it.
    if (view->isTreeView() ? col <= 0 : col < 0)
        return;
    view->setColumnAlignment(col, horizontal, 4);
}

} // namespace

void Widget::setCurrentColAlignLeft()
{
    if (!m_view)
        return;
    alignCurrentColumn(m_view, 2);
    repaint();
}

void Widget::setCurrentColAlignCenter()
{
    if (!m_view)
        return;
    alignCurrentColumn(m_view, 4);
    repaint();
}

void Widget::setCurrentColAlignRight()
{
    if (!m_view)
        return;
    alignCurrentColumn(m_view, 3);
    repaint();
}

void Widget::optimizeAllColWidths()
{
    if (!m_view || panes.isEmpty())
        return;
    const SplitView *pane = panes.first();
    // The strips of the first pane take their share first: width 800, two number strips of 40 and
    // one marker strip of 10 leave 710.
    const int available = width() - pane->leftRowNumbers * m_rowNumberStripWidth
                          - pane->rightRowNumbers * m_rowNumberStripWidth
                          - pane->leftMarkers * m_view->markerStripWidth()
                          - pane->rightMarkers * m_view->markerStripWidth();
    m_view->optimizeColumnWidth(pane, -1, widthOptimizeColumns, available);
    repaint();
}

void Widget::optimizeColWidth(int col)
{
    if (!m_view || panes.isEmpty())
        return;
    if (col < 0)
        col = m_view->currentColumn();
    if (col < 0)
        return;
    m_view->optimizeColumnWidth(panes.first(), col, {}, -1);
    repaint();
}

void Widget::optimizeCurrentColWidth()
{
    if (m_view && m_view->currentColumn() >= 0)
        optimizeColWidth(m_view->currentColumn());
}

bool Widget::copyRow(int row)
{
    if (!m_view || !m_view->copyRowText(m_view->dataRow(row)))
        return false;
    if (cutToClipboard) {
        ensureTimer(clipboardTimer, 250, SLOT(setTextToClipboard()));
        // Whatever reaches the clipboard before the hand-over is newer and stays there.
        connect(QApplication::clipboard(), &QClipboard::dataChanged, clipboardTimer, &QTimer::stop,
                Qt::UniqueConnection);
    }
    return true;
}

void Widget::setTextToClipboard()
{
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    clipboard->setText(clipboardText, QClipboard::Clipboard);
    // Stopping here ends the hand-over after one run even if the timer repeats; without a timer
    // the method can still be called directly.
    if (clipboardTimer)
        clipboardTimer->stop();
}

void Widget::setTextFromClipboard()
{
    // A clipboard without text gives an empty string, which replaces the text kept so far.
    clipboardText = QApplication::clipboard()->text(QClipboard::Clipboard);
}

} // namespace DATA
