// DATA::Widget: the mouse: current cell and row selection, check boxes, column widths and pane
// dividers, sorting by a title click, bookmarks in the marker strip, editing on double-click,
// the wheel, tips, dragging a row onto another data sheet and external drops.
#include "widget.h"

#include "celleditor.h"
#include "columndefs.h"
#include "sheet.h"
#include "sheetscrollbar.h"
#include "sheettip.h"
#include "view.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>

namespace DATA {

namespace {

// Finds the pane, row and column under the mouse and turns presses, moves and releases into
// selection, resizing, sorting, marking and drags. Moving without a button is the preparation: it
// stores the column border or pane divider under the cursor, and the press, drag and release that
// follow read that state. A row drag is carried by pressPosition and then by the cursor shape,
// which the release tests. Button and move positions are rounded widget pixels; cellAt takes
// those, while the border, divider and check-box helpers take sheet pixels. Negative columns stand
// for places other than cells, such as -15 for the indent of a tree row.
QPoint mouseRoundedPosition(const QPointF &p)
{
    // Rounds down after adding one half, so positions left of or above the widget round like the
    // others: -0.7 becomes -1, where a plain int() would give 0.
    return QPoint(int(std::floor(p.x() + 0.5)), int(std::floor(p.y() + 0.5)));
}

QPoint mouseSheetPosition(const QPoint &p)
{
    // Truncates towards zero: at zoom 1.5 a widget x of 100 is sheet x 66.
    return QPoint(int(p.x() / zoomFactor), int(p.y() / zoomFactor));
}

// The check-box square of a cell rectangle (sheet pixels).
QRect mouseCheckSquare(const QRect &cell, int textHeight)
{
    // The side less one, because a QRect built from two corners includes both. Text height 20
    // gives 19; in a cell from 100 to 199 the centre is 149 and the square runs from 140 to 159,
    // 20 pixels. Taller text stops at 42.
    const int e = qMin(textHeight, 42) - 1;
    const int cx = (cell.left() + cell.right()) / 2;
    const int cy = (cell.top() + cell.bottom()) / 2;
    const int left = cx - e / 2;
    const int top = cy - e / 2;
    return QRect(QPoint(left, top), QPoint(left + e, top + e));
}

} // namespace

// Takes widget pixels and returns the pane holding them, or the last pane looked at when none
// does, so a result is no proof that the position lies inside it. Row and column stay at -10000
// when there is no pane or view. The result is null without panes or when an output pointer is
// null.
SplitView *Widget::cellAt(int x, int y, int *row, int *col) const
{
    if (!row || !col)
        return nullptr;
    *row = -10000;
    *col = -10000;
    const QPoint s = mouseSheetPosition(QPoint(x, y));
    SplitView *taken = nullptr;
    for (SplitView *pane : panes) {
        taken = pane;
        if (pane->rect.contains(s))
            break;
    }
    // From here rowAt and columnAt get the widget position as it came; the sheet position serves
    // only for the pane and the tree indent.
    if (!taken || !m_view)
        return taken;
    *row = m_view->rowAt(y, taken);
    *col = m_view->columnAt(x, taken);
    if (m_view->isTreeView() && *row >= 0) {
        // The indent begins after the strips and grows by one step per level, and it replaces
        // whatever column was found. With g at 50, level 1 and levelIndent 16, sheet x from 51 to
        // 82 gives -15.
        const int g = taken->rect.left() + taken->leftRowNumbers * m_view->rowNumberWidth
                      + taken->leftMarkers * m_view->markerStripWidth();
        if (s.x() > g && s.x() <= g + (m_view->rowLevel(*row) + 1) * m_view->levelIndent)
            *col = -15;
    }
    return taken;
}

// Unlike cellAt this takes sheet pixels. It shares the fallback to the last pane, so callers must
// go by the column and not by the pane to know whether a border was hit.
SplitView *Widget::resizeBorderAt(int x, int y, int *col) const
{
    SplitView *taken = nullptr;
    for (SplitView *pane : panes) {
        taken = pane;
        if (pane->rect.contains(QPoint(x, y)))
            break;
    }
    if (col)
        *col = (taken && m_view) ? m_view->columnBorderAt(x, y, taken) : -10000;
    return taken;
}

// Gives -1 for flat sheets and for rows without a stored level, so the press signals can carry a
// level in every case.
int Widget::mouseRowLevel(int row) const
{
    if (!m_view || !m_view->isTreeView() || !m_view->sheet() || row < 0
        || row >= m_view->sheet()->rowLevels().size())
        return -1;
    return m_view->rowLevel(row);
}

// The position is in sheet pixels. The callers have checked m_view before they come here.
bool Widget::inCheckSquare(int row, int col, SplitView *pane, const QPoint &sheetPos) const
{
    if (!pane || row < 0 || col < 0)
        return false;
    const QRect cell = m_view->cellRect(row, col, pane);
    return cell.isValid() && mouseCheckSquare(cell, m_view->lineHeight).contains(sheetPos);
}

void Widget::mousePressEvent(QMouseEvent *event)
{
    if (!m_view || panes.isEmpty() || event->button() != Qt::LeftButton)
        return;
    const QPoint pos = mouseRoundedPosition(event->localPos());
    mousePressed = true;
    int row = -1;
    int col = -1;
    SplitView *pane = cellAt(pos.x(), pos.y(), &row, &col);
    // A press on a column border or divider caught while hovering begins a resize, so it must not
    // change the selection or the current cell.
    if (row >= 0 && col >= 0 && splitColumnLeft < 0 && splitRowTop < 0 && resizeColumn < 0) {
        // The modifiers are compared as a whole: Ctrl with Alt matches neither selection branch
        // and acts like a plain click.
        const Qt::KeyboardModifiers mods
            = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        if (!m_view->isRowSelectionEnabled()) {
            m_view->setCurrentRow(row);
        } else if (mods == Qt::ControlModifier) {
            // With nothing selected yet, the current row joins first, so that it is not lost from
            // the selection: current row 2 and a Ctrl click on 5 leave both selected. A Ctrl click
            // on row 2 itself selects it here, deselects it just below and leaves no current row.
            if (m_view->queryRowSelection(true) < 1 && m_view->currentRow() >= 0)
                m_view->setRowSelected(m_view->currentRow(), true);
            const bool now = !m_view->isRowSelected(row);
            m_view->setRowSelected(row, now);
            selectionAnchor = row;
            m_view->setCurrentRow(now ? row : -1);
        } else if (mods == Qt::ShiftModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
            // The range starts at the last Ctrl-clicked row, or else at the current row; if there
            // is none either, qMax makes it begin at row 0. Shift replaces the selection, Ctrl
            // with Shift adds to it. The current row stays where it was.
            if (selectionAnchor < 0)
                selectionAnchor = m_view->currentRow();
            if (mods == Qt::ShiftModifier)
                m_view->setAllRowsSelected(false);
            m_view->setRowRangeSelected(qMax(0, selectionAnchor), qMax(0, row), true);
        } else {
            m_view->setAllRowsSelected(false);
            m_view->setCurrentRow(row);
        }
        // Once nothing is selected the old anchor has no meaning; dropping it lets the next Shift
        // click start from the current row.
        if (m_view->isRowSelectionEnabled() && m_view->queryRowSelection(true) < 1)
            selectionAnchor = -1;
        m_view->setCurrentColumn(col);
        repaint();
        scheduleSecondEditorSync();
        const int type = m_view->columnDefs() ? columnTypeOf(col) : 0;
        // The editor is told the type of the new current column at once, with 0 when there are no
        // column definitions.
        m_editor->setColumnType(type);
        m_editor->setAcceptRichText(type == TypeRichText);
        emit touchedWithMouse();
        const int level = mouseRowLevel(row);
        bool hit = false;
        // A hit on the box is only reported here; the value is toggled on release.
        if (type == TypeCheck && pane && inCheckSquare(row, col, pane, mouseSheetPosition(pos))) {
            emit checkBoxClicked(this, m_view, row, col, level);
            hit = true;
        }
        // Both overloads are emitted, the second also telling whether the check box was hit. A
        // receiver connected to both is called twice per press.
        emit leftMousePressed(this, m_view, row, col, level);
        emit leftMousePressed(this, m_view, row, col, level, hit);
    }
    // A drag carries the current row, so it starts only where the press made a row current:
    // not on the title row, the strips or below the rows, where another row is current.
    if (dragEnabled)
        pressPosition = row >= 0 && col >= 0 && m_view->currentRow() == row ? pos : QPoint(-1, -1);
}

void Widget::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_view || panes.isEmpty()) {
        QFrame::mouseMoveEvent(event);
        return;
    }
    const QPoint pos = mouseRoundedPosition(event->localPos());
    const QPoint s = mouseSheetPosition(pos);
    if (!mousePressed) {
        int col = -10000;
        // The border found here is kept for the press that may follow. It returns early, so a
        // column border takes precedence over a pane divider at the same place.
        SplitView *pane = resizeBorderAt(s.x(), s.y(), &col);
        resizeColumn = col >= 0 ? col : -1;
        resizePane = col >= 0 ? pane : nullptr;
        if (resizeColumn >= 0) {
            setCursor(Qt::SplitHCursor);
            return;
        }
        int row = -1;
        int c = -1;
        pane = cellAt(pos.x(), pos.y(), &row, &c);
        const bool onCheck = row >= 0 && c >= 0 && columnTypeOf(c) == TypeCheck
                             && m_view->isColumnEditable(c) && inCheckSquare(row, c, pane, s);
        setCursor(onCheck ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (panes.size() > 1)
            catchDivider(s);
        if (row >= 0 && c >= 0 && tip()) {
            // Tips are looked up by column and then by the trimmed cell value, so one appears only
            // for values that have an entry, 20 pixels right of and above the mouse.
            const QString value = m_view->cellValue(row, c, true).trimmed();
            const QMap<QString, QString> tips = columnTips.value(c);
            if (!value.isEmpty() && tips.contains(value)) {
                tip()->setText(tips.value(value));
                tip()->adjustSize();
                tip()->move(event->globalPos() + QPoint(20, -20));
                tip()->show();
            } else {
                tip()->hide();
            }
        }
        return;
    }
    if (resizeColumn >= 0 && resizePane) {
        setCursor(Qt::SplitHCursor);
        // The result tells whether the editor has to be put back once the column has its new
        // width.
        const bool wasOpen = placeEditor(true);
        // Adds up where the column starts: the pane's edge, its strips, then the visible columns
        // from the first one scrolled into view. With strips of 42 and one column of 80 before it,
        // the start is 122; a mouse at 200 gives width 78, and one at 125 gives 10 instead of 3.
        int left = resizePane->rect.left() + resizePane->leftMarkers * m_view->markerStripWidth()
                   + (rowNumbersLeft ? resizePane->leftRowNumbers * m_rowNumberStripWidth : 0);
        for (int c = resizePane->firstColumn; c < resizeColumn; ++c) {
            if (!m_view->isColumnHidden(c))
                left += m_view->columnWidth(c);
        }
        m_view->setColumnWidth(resizeColumn, qMax(10, s.x() - left));
        if (wasOpen)
            placeEditor(false);
        repaint();
        return;
    }
    // The bottom right pane bounds every divider drag. Without a split it is the only pane, and
    // control runs on to the row drag below.
    if (SplitView *corner = panes.value(paneKey(m_paneColumnCount - 1, m_paneRowCount - 1))) {
        if (splitColumnLeft >= 0 || splitRowTop >= 0) {
            dragDivider(s, corner);
            // The sizes are read back from the panes just moved, one for each pane column and row
            // but the last.
            m_paneColumnWidths.clear();
            m_paneRowHeights.clear();
            for (int i = 0; i + 1 < m_paneColumnCount; ++i) {
                if (SplitView *p = panes.value(paneKey(i, 0)))
                    m_paneColumnWidths.append(p->rect.right() - p->rect.left() + 1);
            }
            for (int j = 0; j + 1 < m_paneRowCount; ++j) {
                if (SplitView *p = panes.value(paneKey(0, j)))
                    m_paneRowHeights.append(p->rect.bottom() - p->rect.top() + 1);
            }
            repaint();
            adjustBars();
        }
    } else {
        return;
    }
    // Starts a row drag once the mouse has gone far enough; 3 right and 4 down count as 7. The
    // arrow cursor is required, so moving a divider cannot become a row drag. The copy cursor set
    // here is the mark mouseReleaseEvent looks for, and clearing pressPosition keeps the start
    // from happening twice.
    if (dragEnabled && pressPosition != QPoint(-1, -1) && cursor().shape() == Qt::ArrowCursor
        && (pos - pressPosition).manhattanLength() > QApplication::startDragDistance()) {
        setCursor(Qt::DragCopyCursor);
        pressPosition = QPoint(-1, -1);
    }
}

// A sheet position within 6 pixels of a divider between panes catches it; the cursor shows
// which of the two directions (or both) a drag will move.
void Widget::catchDivider(const QPoint &s)
{
    // Cleared first, so that a divider left behind by the mouse is no longer caught. The first row
    // and column of panes stand for all the others, as dividers run through the whole sheet.
    splitColumnLeft = splitColumnRight = splitRowTop = splitRowBottom = -1;
    for (int i = 0; i + 1 < m_paneColumnCount; ++i) {
        const SplitView *a = panes.value(paneKey(i, 0));
        const SplitView *b = panes.value(paneKey(i + 1, 0));
        // If one pane ends at 200 and the next begins at 204, x from 195 to 209 catches the
        // divider between them.
        if (a && b && a->rect.right() - 6 < s.x() && s.x() < b->rect.left() + 6) {
            splitColumnLeft = i;
            splitColumnRight = i + 1;
        }
    }
    for (int j = 0; j + 1 < m_paneRowCount; ++j) {
        const SplitView *a = panes.value(paneKey(0, j));
        const SplitView *b = panes.value(paneKey(0, j + 1));
        if (a && b && a->rect.bottom() - 6 < s.y() && s.y() < b->rect.top() + 6) {
            splitRowTop = j;
            splitRowBottom = j + 1;
        }
    }
    setCursor(Qt::ArrowCursor);
    if (splitColumnLeft >= 0 && splitRowTop >= 0)
        setCursor(Qt::SizeAllCursor);
    else if (splitColumnLeft >= 0)
        setCursor(Qt::SplitHCursor);
    else if (splitRowTop >= 0)
        setCursor(Qt::SplitVCursor);
}

// Moves the caught divider to the sheet position, keeping the row padding to the outer edges
// and never crossing the strips of the pane on its left or top.
void Widget::dragDivider(const QPoint &s, const SplitView *corner)
{
    const int rp = m_view->cellPaddingY();
    const int g = paneGap;
    const int numbers = m_rowNumberStripWidth;
    const int markers = m_view->markerStripWidth();
    if (splitColumnLeft >= 0) {
        int x = s.x();
        // Every pane row is visited, as each has its own pair of panes along this divider. The
        // limited x is carried from one pair to the next.
        for (int r = 0; r < m_paneRowCount; ++r) {
            SplitView *l = panes.value(paneKey(splitColumnLeft, r));
            SplitView *rt = panes.value(paneKey(splitColumnRight, r));
            if (!l || !rt)
                break;
            // The limits run from right to left: the outer edge with its strips, then the right
            // neighbour unless it is the last, then the left pane. The left pane's strips come
            // last and so win when there is too little room for all.
            x = qMin(x, corner->rect.right() - rp - corner->rightRowNumbers * numbers
                            - corner->rightMarkers * markers);
            if (splitColumnRight + 1 < m_paneColumnCount && rt->rect.right() - x < rp)
                x = rt->rect.right() - rp;
            if (splitColumnLeft > 0 && x - l->rect.left() <= rp)
                x = l->rect.left() + rp;
            x = qMax(x,
                     l->rect.left() + rp + l->leftRowNumbers * numbers + l->leftMarkers * markers);
            // The gap is shared out around x, with an odd pixel going to the right: gap 5 at x 200
            // ends the left pane at 198 and starts the right one at 203.
            l->rect.setRight(x - g / 2);
            rt->rect.setLeft(x + g / 2 + g % 2);
        }
    }
    if (splitRowTop >= 0) {
        int y = s.y();
        for (int c = 0; c < m_paneColumnCount; ++c) {
            SplitView *t = panes.value(paneKey(c, splitRowTop));
            SplitView *b = panes.value(paneKey(c, splitRowBottom));
            if (!t || !b)
                break;
            y = qMin(y, corner->rect.bottom() - rp);
            if (splitRowBottom + 1 < m_paneRowCount && b->rect.bottom() - y < rp)
                y = b->rect.bottom() - rp;
            if (splitRowTop > 0 && y - t->rect.top() <= rp)
                y = t->rect.top() + rp;
            // Applied last, so the upper pane keeps its padding and, where it shows titles, the
            // whole title row.
            y = qMax(y, t->rect.top() + rp + (t->showTitles ? m_view->titleRowHeight() : 0));
            t->rect.setBottom(y - g / 2);
            b->rect.setTop(y + g / 2 + g % 2);
        }
    }
}

void Widget::dropRowOnWidget(const QPoint &globalPos)
{
    // Reset here because mouseReleaseEvent returns right after this call and does not reach its
    // own reset.
    mousePressed = false;
    setCursor(Qt::ArrowCursor);
    const int row = m_view->currentRow();
    if (row < 0)
        return;
    const int sourceLevel = m_view->isTreeView() ? m_view->rowLevel(row) : -1;
    // A receiver may close sheets, this one too.
    const QPointer<Widget> self(this);
    // A copy of the list with guarded pointers: a sheet closed by a receiver during the loop turns
    // to null and is skipped.
    QList<QPointer<Widget>> targets;
    for (Widget *w : liveWidgets())
        targets.append(w);
    for (const QPointer<Widget> &w : qAsConst(targets)) {
        if (!self)
            return;
        if (!w || !w->dropTargetEnabled || !w->m_view)
            continue;
        if (!w->rect().contains(w->mapFromGlobal(globalPos)))
            continue;
        // An empty list of levels allows all. The source's list is tested against the dragged row
        // and the target's against the row under the mouse; a flat sheet counts as level -1, so a
        // list without -1 shuts it out.
        if (!dragLevels.isEmpty() && !dragLevels.contains(sourceLevel))
            continue;
        const QPoint local = w->mapFromGlobal(globalPos);
        int dropRow = -1;
        int dropCol = -1;
        w->cellAt(local.x(), local.y(), &dropRow, &dropCol);
        const int targetLevel = w->m_view->isTreeView() ? w->m_view->rowLevel(dropRow) : -1;
        if (!w->m_dropLevels.isEmpty() && !w->m_dropLevels.contains(targetLevel))
            continue;
        if (w == this && dropRow == row)
            continue; // let go over itself: the row has not moved
        // The target row and column go out as cellAt gave them, negative when the drop was off the
        // cells, so receivers must check them. The loop runs on, and a second sheet under the same
        // point is told as well.
        emit droppedWidgetToWidget(this, row, m_view->currentColumn(), sourceLevel, w, dropRow,
                                   dropCol, targetLevel);
    }
}

void Widget::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_view || panes.isEmpty())
        return;
    if (m_view->sheet() && m_view->rowCount() == 0)
        setFocus(Qt::OtherFocusReason);
    const QPoint pos = mouseRoundedPosition(event->localPos());
    // The copy cursor means a row is being dragged; the release then ends that drag and does
    // nothing else.
    if (dragEnabled && mousePressed && cursor().shape() == Qt::DragCopyCursor) {
        dropRowOnWidget(event->globalPos());
        return;
    }
    const Qt::KeyboardModifiers mods
        = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    int row = -1;
    int col = -1;
    if (event->button() == Qt::RightButton) {
        if (mods != Qt::ControlModifier)
            return;
        cellAt(pos.x(), pos.y(), &row, &col);
        if (row < 0)
            return;
        // Looking up the row creates an empty list if it had none, so each path that ends with no
        // marks removes the entry again. The reference must not be used after that removal.
        QList<int> &marks = m_view->markedCells[row];
        // On the row numbers the whole row is switched: with 5 columns and 2 marked, all 5 become
        // marked; with all 5 marked, the row is cleared.
        if (col == -1 || col == -2) {
            // Without rows the number of columns comes from the titles, or failing that from the
            // stored widths.
            int n = m_view->sheet() && m_view->rowCount() > 0 ? m_view->columnCount() : 0;
            if (n == 0)
                n = !m_view->titles().isEmpty() ? m_view->titles().size()
                                                : m_view->columnWidths.size();
            if (n == 0) {
                if (marks.isEmpty())
                    m_view->markedCells.remove(row);
                return;
            }
            if (marks.size() < n) {
                marks.clear();
                for (int c = 0; c < n; ++c)
                    marks.append(c);
            } else {
                m_view->markedCells.remove(row);
            }
        } else if (col >= 0) {
            if (marks.contains(col))
                marks.removeAll(col);
            else
                marks.append(col);
            if (marks.isEmpty())
                m_view->markedCells.remove(row);
        } else if (marks.isEmpty()) {
            m_view->markedCells.remove(row);
        }
        m_view->repaintRows.append(row);
        repaintRows(panes.values());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    mousePressed = false;
    SplitView *pane = cellAt(pos.x(), pos.y(), &row, &col);
    lastCellClick = (row >= 0 && col >= 0) ? pos : QPoint(-1, -1);
    // A plain click drops all marks set with Ctrl and the right button; a click with a modifier
    // keeps them.
    if (mods == Qt::NoModifier) {
        m_view->markedCells.clear();
        repaint();
    }
    // Row -1 is the title row. The test of resizeColumn keeps the end of a width change from
    // sorting the column.
    if (row == -1 && col >= 0 && resizeColumn < 0) {
        if (!m_view->sortKinds.contains(col))
            return;
        // Done before the sort, while the row being edited is still in its old place.
        closeEditorBeforeRowChange();
        // A result below 0 leaves the current row as it is.
        const int current = m_view->sortByColumn(col);
        if (current >= 0)
            m_view->setCurrentRow(current);
        for (SplitView *p : qAsConst(panes))
            gotoRowInPane(m_view->currentRow(), p, false);
        for (ScrollBar *bar : qAsConst(m_verticalBars)) {
            // Blocked, because the panes have already been moved and the bars should only follow,
            // without their signals scrolling again.
            const QSignalBlocker blocker(bar);
            bar->setValue(qMax(0, m_view->currentRow()));
        }
        repaint();
    } else if ((col == -3 || col == -4) && row >= 0) {
        setUnsetBookmark(row, true);
        return;
    } else if (row >= 0 && col >= 0 && resizeColumn < 0 && columnTypeOf(col) == TypeCheck
               && m_view->isColumnEditable(col)
               && inCheckSquare(row, col, pane, mouseSheetPosition(pos))) {
        // Takes no row or column and so relies on the current cell that the press has set.
        toggleCheckCell();
    }
    // The resize or divider drag ends here; the next move without a button looks for borders
    // afresh.
    splitColumnLeft = splitColumnRight = splitRowTop = splitRowBottom = -1;
    resizeColumn = -1;
    resizePane = nullptr;
}

void Widget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_view) {
        QFrame::mouseDoubleClickEvent(event);
        return;
    }
    const QPoint pos = mouseRoundedPosition(event->localPos());
    int row = -1;
    int col = -1;
    SplitView *pane = cellAt(pos.x(), pos.y(), &row, &col);
    if (row >= 0 && col >= 0)
        emit doubleClicked(this, m_view, row, col);
    // Starts from the column's own setting; in trees the level lists below can only take the
    // permission away, and an empty list takes nothing.
    bool editable = col >= 0 && m_view->isColumnEditable(col);
    if (m_view->isTreeView() && row >= 0) {
        const int level = m_view->rowLevel(row);
        if (!editableLevels.isEmpty() && !editableLevels.contains(level))
            editable = false;
        if (!firstColumnEditableLevels.isEmpty() && col == 0
            && !firstColumnEditableLevels.contains(level))
            editable = false;
        // A level with its own list of columns is strict: a column not on it is not edited, and
        // only the indent or the first column still opens or closes the branch.
        if (editableColumnsByLevel.contains(level)
            && !editableColumnsByLevel.value(level).contains(col)) {
            if (col == -15 || col == 0)
                expandCollapseRow(row, false);
            return;
        }
        // The indent always opens or closes the branch. The first column does so only when it may
        // not be edited; otherwise a double-click there starts the editor.
        if (col == -15 || (col == 0 && !editable)) {
            expandCollapseRow(row, false);
            return;
        }
    }
    if (!editable)
        return;
    if (!pane || row < 0 || col < 0) {
        QFrame::mouseDoubleClickEvent(event);
        return;
    }
    editShownInPane(row, col, pane);
}

void Widget::wheelEvent(QWheelEvent *event)
{
    // Accepted in every case, so a parent that scrolls does not move as well.
    event->accept();
    if (!m_view || panes.isEmpty())
        return;
    const int y = int(event->position().y() / zoomFactor);
    for (auto it = panes.constBegin(); it != panes.constEnd(); ++it) {
        SplitView *pane = it.value();
        // The pane's own left edge is used for x, so only the height of the mouse decides and
        // panes side by side all match.
        if (!pane->rect.contains(QPoint(pane->rect.left() + 1, y)))
            continue;
        ScrollBar *bar = m_verticalBars.value(paneRowOfKey(it.key()));
        if (!bar)
            continue;
        // Only the direction of the wheel counts, not how far it turned; the value stays between 0
        // and the bar's maximum.
        if (event->angleDelta().y() < 0)
            bar->setValue(qMin(bar->maximum(), bar->value() + 1));
        else
            bar->setValue(qMax(0, bar->value() - 1));
        panesToPaint.append(pane);
    }
}

void Widget::dragEnterEvent(QDragEnterEvent *event)
{
    if (!externalDropsAccepted)
        return;
    // A drag from this widget is taken as a move here, though dropEvent later ignores it; drags
    // from elsewhere keep the action they propose.
    if (event->source() == this) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
}

void Widget::dragMoveEvent(QDragMoveEvent *event)
{
    if (externalDropsAccepted)
        event->acceptProposedAction();
}

void Widget::dropEvent(QDropEvent *event)
{
    if (!externalDropsAccepted)
        return;
    if (event->source() == this) {
        event->ignore();
        return;
    }
    // The event's data belongs to the drag and does not outlive it, so the contents are copied
    // into an object of the widget's own. It is reused: receivers who want to keep the data must
    // copy it before the next drop clears it.
    if (!droppedData)
        droppedData = new QMimeData;
    droppedData->clear();
    const QMimeData *data = event->mimeData();
    // Text, HTML, image and URLs are carried over; other formats do not reach the receiver.
    if (data->hasText())
        droppedData->setText(data->text());
    if (data->hasHtml())
        droppedData->setHtml(data->html());
    if (data->hasImage())
        droppedData->setImageData(data->imageData());
    if (data->hasUrls())
        droppedData->setUrls(data->urls());
    int row = -1;
    int col = -1;
    // Without a view the signal is still sent, with -1 for both row and column.
    if (m_view) {
        const QPoint pos = event->pos();
        cellAt(pos.x(), pos.y(), &row, &col);
        // Off the cells the drop names no cell at all.
        if (row < 0 || col < 0)
            row = col = -1;
    }
    emit dropped(row, col, droppedData);
    event->acceptProposedAction();
}

} // namespace DATA
