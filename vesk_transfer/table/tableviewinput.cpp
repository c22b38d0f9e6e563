// Mouse, keyboard, selection and clipboard of P5::TableView.
#include "tableview.h"

#include "datastruct.h"
#include "tabledata.h"
#include "tablemodel.h"
#include "tip.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace P5 {

// Turns mouse, wheel and key input into changes of the current cell, the marked rows, the column
// widths and the top row. Moving the mouse records the pointer column and whether it is near a
// column border; press and release rely on both, because a press only refreshes the row. The Ctrl
// and Shift latches set by the key handlers decide how a press marks rows. Key commands run on
// release, while a key press only sets latches. The slots at the end work on the current cell or
// column through the model.
void TableView::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_model) {
        QFrame::mouseMoveEvent(e);
        return;
    }
    const int mx = e->x();
    const int my = e->y();
    m_pointerRow = rowAtY(my);
    const int offset = horizontalOffset();
    const int left = m_outer[0] + leftNumberWidth();

    // Column and border state are frozen while the left button is down, so a drag keeps acting on
    // the column where it began.
    if (!(e->buttons() & Qt::LeftButton)) {
        m_pointerCol = columnAtX(mx);
        bool onBorder = false;
        if (m_pointerCol >= 0 && m_pointerCol < m_colWidths.size()) {
            // Finds the column's right edge in widget coordinates. With left 30, no scrolling and
            // widths 100 and 80, column 1 ends at 210; at a tolerance of 5, x above 205 or below
            // 135 counts as its border.
            int right = left - offset;
            for (int c = 0; c <= m_pointerCol; ++c)
                if (!isColumnHidden(c))
                    right += m_colWidths.at(c);
            const int w = m_colWidths.at(m_pointerCol);
            onBorder = mx > right - m_hitTolerance || mx < right - w + m_hitTolerance;
        }
        if (onBorder) {
            m_borderHover = true;
            setCursor(Qt::SizeHorCursor);
        } else {
            m_borderHover = false;
            unsetCursor();
            if (m_dataStruct && m_pointerCol >= 0 && isColumnEditable(m_pointerCol)
                && m_dataStruct->field(m_pointerCol).type == FieldDef::Check) {
                int cellLeft = leftNumberWidth() + m_outer[0] - offset;
                for (int c = 0; c < m_pointerCol && c < m_colWidths.size(); ++c)
                    if (!isColumnHidden(c))
                        cellLeft += m_colWidths.at(c);
                const int cellWidth = m_colWidths.value(m_pointerCol) + 1;
                // m_rowTops is indexed from the first shown row. If the row has no entry, the
                // height stays 0 and the box test below fails with the default margins.
                const int k = qMax(0, m_pointerRow - m_firstRow);
                int cellTop = 0, cellHeight = 0;
                if (k + 1 < m_rowTops.size()) {
                    cellTop = m_rowTops.at(k);
                    cellHeight = m_rowTops.at(k + 1) - cellTop + 1;
                }
                // The box side comes from three quarters of the inner height, capped at 42: a cell
                // height of 28 with margins of 4 gives (3 * 20 - 3) / 4 = 14.
                const int s = qMin(42, (3 * (cellHeight - m_cell[2] - m_cell[3]) - 3) / 4);
                const bool overBox =
                    mx > cellLeft + (cellWidth - s) / 2 + m_cell[0]
                    && mx < cellLeft + cellWidth - (cellWidth - s) / 2 - m_cell[1]
                    && my > cellTop + m_cell[2] + (cellHeight - s) / 2
                    && my < cellTop - m_cell[3] + cellHeight - (cellHeight - s) / 2;
                // The hand cursor doubles as the hit flag: mouseReleaseEvent() changes a check
                // cell only while this shape is set.
                if (overBox) {
                    setCursor(Qt::PointingHandCursor);
                } else {
                    setCursor(Qt::ArrowCursor);
                    unsetCursor();
                }
            }
        }
        if (Tip *t = tip()) {
            if (rowInModel(m_pointerRow) && colInModel(m_pointerCol)) {
                const QString text = cellText(m_pointerRow, m_pointerCol).trimmed();
                const auto tips = m_colTips.constFind(m_pointerCol);
                if (text.isEmpty() || tips == m_colTips.constEnd() || !tips->contains(text)) {
                    t->hide();
                } else {
                    t->setText(tips->value(text));
                    t->adjustSize();
                    t->move(e->globalPos() + QPoint(20, -20));
                    t->showDelayed();
                }
            }
        }
    }

    emit mouseOverRowCol(m_pointerRow, m_pointerCol, e, this);

    if (hasFocus() && m_borderHover && (e->buttons() & Qt::LeftButton) && m_pointerCol >= 0
        && m_pointerCol < m_colWidths.size()) {
        m_equalWidths = false;
        int edge = left;
        for (int c = 0; c < m_pointerCol; ++c)
            if (!isColumnHidden(c))
                edge += m_colWidths.at(c);
        // edge leaves out the scroll offset, so it is added to the mouse position: with edge 130,
        // offset 40 and x 210 the width becomes 120. Widths of 20 or less are ignored, which keeps
        // the column from being dragged shut.
        const int w = mx + offset - edge;
        if (w > 20) {
            m_colWidths[m_pointerCol] = w;
            repaint();
        }
    }
    QFrame::mouseMoveEvent(e);
}

void TableView::mousePressEvent(QMouseEvent *e)
{
    m_pointerRow = rowAtY(e->y());
    // With a latch set, a left press keeps the marks for the Ctrl and Shift steps further down. A
    // right press on a marked row keeps them too, so a menu can act on several rows.
    if (e->button() == Qt::LeftButton && !m_controlLatch && !m_shiftLatch) {
        m_markedRows.clear();
        if (m_pointerRow >= 0)
            m_markedRows.append(m_pointerRow);
    } else if (e->button() == Qt::RightButton && !m_markedRows.contains(m_pointerRow)) {
        m_markedRows.clear();
        if (m_pointerRow >= 0)
            m_markedRows.append(m_pointerRow);
    }
    if (!m_model) {
        QFrame::mousePressEvent(e);
        return;
    }
    if (e->button() == Qt::LeftButton) {
        m_leftPressed = true;
        m_pressRow = m_pointerRow;
    } else if (e->button() == Qt::RightButton) {
        m_pressRow = m_pointerRow;
    }

    if (m_model->visibleRowCount() > 0 && m_pointerRow >= 0 && m_pointerCol >= 0 && !m_borderHover) {
        emit touchedWithMouse(m_pointerRow, m_pointerCol, this);
        const int previousRow = m_currentRow;
        if (m_pointerRow == m_currentRow && m_pointerCol == m_currentCol) {
            emit currentRowColNotChangedClick(m_pointerRow, m_pointerCol, true, this);
        } else {
            // The header counts as row m_firstRow - 1. Scrolled to row 5 it is row 4, a valid
            // number that must not become current; at the top it is -1 and fails the outer test.
            if (m_headerShown && m_pointerRow < m_firstRow && m_pointerRow >= m_pressRow)
                return; // a press in the header band
            m_currentRow = m_pointerRow;
            m_currentCol = m_pointerCol;
            emit currentRowColChanged(m_currentRow, m_currentCol, true, this);
        }
        // Ctrl toggles the pressed row. Unmarking it hands the current row to the last mark left,
        // or to -1: with 2 and 5 marked, Ctrl on 5 leaves 2 current.
        if (m_controlLatch && !m_shiftLatch) {
            if (m_markedRows.contains(m_currentRow)) {
                m_markedRows.removeAll(m_currentRow);
                m_currentRow = m_markedRows.isEmpty() ? -1 : m_markedRows.last();
            } else {
                m_markedRows.append(m_currentRow);
            }
            repaint();
        }
        // Shift adds the span between the former current row and the pressed one, so going from 3
        // to 6 marks 3, 4, 5 and 6; the contains() test avoids duplicates.
        if (m_shiftLatch && previousRow != m_currentRow) {
            const int from = qMin(previousRow, m_currentRow);
            const int to = qMax(previousRow, m_currentRow);
            for (int r = from; r <= to; ++r)
                if (!m_markedRows.contains(r))
                    m_markedRows.append(r);
            repaint();
        }
    }
    QFrame::mousePressEvent(e);
}

void TableView::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (m_model && m_model->visibleRowCount() > 0 && m_pointerRow >= 0 && m_pointerCol >= 0)
        m_doubleClickPending = true;
    // The base class calls mousePressEvent(), so the second press goes through the press handling
    // too.
    QFrame::mouseDoubleClickEvent(e);
}

void TableView::mouseReleaseEvent(QMouseEvent *e)
{
    setFocus(Qt::OtherFocusReason);
    QFrame::mouseReleaseEvent(e);
    if (!m_model)
        return;
    // Tested first because the second press also set m_leftPressed; a double click therefore emits
    // no second clickedLeftButton.
    if (m_doubleClickPending) {
        m_doubleClickPending = false;
        emit doubleClicked(m_pointerRow, m_pointerCol, this);
    } else if (m_leftPressed && !m_borderHover) {
        if (m_dataStruct && m_pointerCol >= 0) {
            const FieldDef f = m_dataStruct->field(m_pointerCol);
            if (f.type == FieldDef::Check && !f.combolist.isEmpty()
                && cursor().shape() == Qt::PointingHandCursor && isColumnEditable(m_pointerCol)) {
                // A text from combolist switches to defaultvalue, anything else to the first
                // entry. With yes in the list and a default of no, yes becomes no and an empty
                // cell becomes yes.
                const QString text = cellText(m_pointerRow, m_pointerCol);
                setValue(m_pointerRow, m_pointerCol,
                         f.combolist.contains(text) ? f.defaultvalue : f.combolist.first());
            }
        }
        emit clickedLeftButton(m_pointerRow, m_pointerCol);
        const int col = columnAtX(e->x());
        // Sorting needs press and release in the header over the same column, so dragging off it
        // cancels. A column in order 1 flips to 2, any other state starts at 1.
        if (m_headerShown && m_pointerRow == m_firstRow - 1 && m_pointerRow == m_pressRow
            && col == m_pointerCol && col >= 0) {
            emit clickedHeader(col);
            m_model->sortByColumn(col, m_model->columnSortOrder(col) == 1 ? 2 : 1, &m_currentRow);
        }
    }
    m_borderHover = false;
    m_leftPressed = false;
    repaint();
}

void TableView::wheelEvent(QWheelEvent *e)
{
    if (!m_model) {
        e->ignore();
        return;
    }
    // One wheel notch is 120 units, and a positive delta steps towards row 0. A delta of -240
    // moves down two rows; less than 120 either way gives no step.
    const int d = -(e->angleDelta().y() / 120);
    if (d != 0) {
        m_firstRow = qBound(0, m_firstRow + d, qMax(0, m_model->visibleRowCount() - 1));
        m_vBar->setValue(m_firstRow);
    }
    e->accept();
}

void TableView::keyPressEvent(QKeyEvent *e)
{
    if (!m_model) {
        QFrame::keyPressEvent(e);
        return;
    }
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier
                                                         | Qt::AltModifier | Qt::MetaModifier);
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        m_controlLatch = m_shiftLatch = true;
        return;
    }
    if (mods == Qt::ControlModifier) {
        m_controlLatch = true;
        m_shiftLatch = false;
    } else if (mods == Qt::ShiftModifier) {
        m_controlLatch = false;
        m_shiftLatch = true;
    }
    QFrame::keyPressEvent(e);
}

// From the keys the flag is true only when Ctrl alone is held; mouse presses emit the same signal
// with true.
void TableView::emitCurrentChanged(bool flag)
{
    emit currentRowColChanged(m_currentRow, m_currentCol, flag, this);
}

void TableView::keyRowEdit(int key)
{
    // Row edits change the table; a read-only view (the plain list) refuses them.
    if (m_readOnly)
        return;
    switch (key) {
    case Qt::Key_X:
        m_model->cutRow(m_currentRow);
        break;
    case Qt::Key_V:
        m_model->insertBufferRowAfter(m_currentRow);
        break;
    case Qt::Key_B:
        m_model->insertBufferRow(m_currentRow);
        break;
    case Qt::Key_N:
        if (!rowInModel(m_currentRow))
            return;
        m_model->insertEmptyRowAfter(m_currentRow);
        break;
    case Qt::Key_M:
        if (!rowInModel(m_currentRow))
            return;
        m_model->insertEmptyRow(m_currentRow);
        break;
    default:
        return;
    }
    const int newRows = m_model->visibleRowCount();
    // Each row can be the top one, so five rows give the range 0 to 4 and an empty table 0 to 0.
    m_vBar->setRange(0, qMax(0, newRows - 1));
    // V and N insert below the current row, so the current row moves down onto the new one; B and
    // M insert at it and keep the number.
    if (key == Qt::Key_V || key == Qt::Key_N)
        m_currentRow = qMin(m_currentRow + 1, newRows - 1);
    repaint();
}

void TableView::keyReleaseEvent(QKeyEvent *e)
{
    if (!m_model) {
        QFrame::keyReleaseEvent(e);
        return;
    }
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier
                                                         | Qt::AltModifier | Qt::MetaModifier);
    // Qt reports the modifiers as they are after the release, so letting go of Ctrl arrives here
    // as no modifier and clears the latches.
    if (mods == Qt::NoModifier) {
        m_controlLatch = m_shiftLatch = false;
    } else if (mods == Qt::ControlModifier) {
        m_controlLatch = true;
        m_shiftLatch = false;
    } else if (mods == Qt::ShiftModifier) {
        m_controlLatch = false;
        m_shiftLatch = true;
    }
    const bool controlAlone = mods == Qt::ControlModifier;
    const int rows = m_model->visibleRowCount();

    switch (e->key()) {
    case Qt::Key_Space:
        emit spaceBarReleased(m_currentRow, m_currentCol, this);
        QFrame::keyReleaseEvent(e);
        return;
    case Qt::Key_Down: {
        if (m_currentRow >= rows - 1)
            return;
        int r = m_currentRow + 1;
        while (r < rows && isRowHidden(r))
            ++r;
        if (r >= rows)
            return;
        m_currentRow = r;
        // Scrolls only when the new row lies below the view: firstRowShown() gives the top row at
        // which it is the last one shown.
        const int f = firstRowShown(m_currentRow);
        if (f > m_firstRow) {
            m_firstRow = f;
            m_vBar->setValue(f);
        } else {
            repaint();
        }
        emitCurrentChanged(controlAlone);
        return;
    }
    case Qt::Key_Up: {
        if (m_currentRow <= 0)
            return;
        int r = m_currentRow - 1;
        while (r >= 0 && isRowHidden(r))
            --r;
        if (r < 0)
            return;
        m_currentRow = r;
        if (m_firstRow > m_currentRow) {
            m_firstRow = m_currentRow;
            m_vBar->setValue(m_firstRow);
        } else {
            repaint();
        }
        emitCurrentChanged(controlAlone);
        return;
    }
    case Qt::Key_Left: {
        int c = m_currentCol - 1;
        while (c >= 0 && isColumnHidden(c))
            --c;
        if (c < 0)
            return;
        m_currentCol = c;
        repaint();
        return;
    }
    case Qt::Key_Right: {
        const int cols = m_model->visibleColumnCount();
        int c = m_currentCol + 1;
        while (c < cols && c >= 0 && isColumnHidden(c))
            ++c;
        if (c >= cols)
            return;
        m_currentCol = c;
        repaint();
        return;
    }
    case Qt::Key_PageDown: {
        if (m_firstRow >= rows - 1)
            return;
        // Keeps the current row at the same distance from the top. With top 10, current 13 and 29
        // as the last row shown, the new top is 29, which repeats one row, and the current row
        // becomes 32 if that still fits.
        const int offset = qMax(0, m_currentRow - m_firstRow);
        const int before = m_currentRow;
        m_firstRow = m_endRow - m_firstRow < 1 ? m_firstRow + 1 : lastRowShown(m_firstRow);
        m_firstRow = qBound(0, m_firstRow, rows - 1);
        m_currentRow = qMin(lastRowShown(m_firstRow), m_firstRow + offset);
        m_vBar->setValue(m_firstRow);
        if (m_currentRow != before)
            emitCurrentChanged(controlAlone);
        return;
    }
    case Qt::Key_PageUp: {
        if (m_firstRow == 0)
            return;
        const int offset = qMax(0, m_currentRow - m_firstRow);
        const int before = m_currentRow;
        m_firstRow = firstRowShown(m_firstRow);
        m_currentRow = qMin(lastRowShown(m_firstRow), m_firstRow + offset);
        m_vBar->setValue(m_firstRow);
        if (m_currentRow != before)
            emitCurrentChanged(controlAlone);
        return;
    }
    case Qt::Key_Home:
        if (m_firstRow == 0)
            return;
        m_firstRow = 0;
        m_vBar->setValue(0);
        if (m_currentRow != 0) {
            m_currentRow = 0;
            emitCurrentChanged(controlAlone);
        }
        return;
    case Qt::Key_End: {
        const int before = m_currentRow;
        m_firstRow = firstRowShown(rows - 1);
        m_currentRow = rows - 1;
        m_vBar->setValue(m_firstRow);
        if (m_currentRow != before)
            emitCurrentChanged(controlAlone);
        return;
    }
    // Both keys start from the current row, which a hit has moved, so repeated presses walk from
    // hit to hit.
    case Qt::Key_F3:
        findForward(m_textToFind);
        return;
    case Qt::Key_F4:
        findBackward(m_textToFind);
        return;
    default:
        break;
    }

    const int key = e->key();
    // Ctrl alone works with the model's row buffer; otherwise C copies the row to the clipboard,
    // and V and B first fill the buffer from there.
    if (controlAlone) {
        switch (key) {
        case Qt::Key_C:
            m_model->copyRowToBuffer(m_currentRow);
            return;
        case Qt::Key_X:
        case Qt::Key_V:
        case Qt::Key_B:
        case Qt::Key_N:
        case Qt::Key_M:
            keyRowEdit(key);
            return;
        default:
            break;
        }
    } else {
        switch (key) {
        case Qt::Key_C:
            m_model->copyRowToClipboard(m_currentRow);
            return;
        case Qt::Key_V:
        case Qt::Key_B:
            // Tested before bufferFromClipboard() so that a read-only view leaves the buffer
            // alone; the test in keyRowEdit() would come too late.
            if (m_readOnly)
                return;
            m_model->bufferFromClipboard();
            keyRowEdit(key);
            return;
        default:
            break;
        }
    }
    QFrame::keyReleaseEvent(e);
}

// ---- Clipboard and column slots --------------------------------------------------------------

void TableView::emptySelectedCol()
{
    if (!colInModel(m_currentCol))
        return;
    // Rows hidden with setRowHidden() are emptied as well, because the loop does not ask
    // isRowHidden().
    for (int r = 0; r < m_model->visibleRowCount(); ++r)
        m_model->setValue(r, m_currentCol, QString());
    repaint();
}

void TableView::copyCellToClipboard()
{
    if (rowInModel(m_currentRow) && colInModel(m_currentCol))
        if (QClipboard *cb = QGuiApplication::clipboard())
            cb->setText(m_model->value(m_currentRow, m_currentCol));
}

void TableView::pasteCellFromClipboard()
{
    if (!rowInModel(m_currentRow) || !colInModel(m_currentCol))
        return;
    QClipboard *cb = QGuiApplication::clipboard();
    const QString text = cb ? cb->text() : QString();
    if (!text.isEmpty())
        m_model->setValue(m_currentRow, m_currentCol, text);
    repaint();
}

void TableView::pasteCellFromClipboardWithoutReturnsTabs()
{
    if (!rowInModel(m_currentRow) || !colInModel(m_currentCol))
        return;
    QClipboard *cb = QGuiApplication::clipboard();
    QString text = cb ? cb->text() : QString();
    if (!text.isEmpty()) {
        // Breaks and tabs are dropped, not replaced by blanks, so two words split over lines end
        // up joined.
        text.remove(QLatin1Char('\t')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        m_model->setValue(m_currentRow, m_currentCol, text);
    }
    repaint();
}

} // namespace P5
