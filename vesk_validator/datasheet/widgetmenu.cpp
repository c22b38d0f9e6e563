// DATA::Widget: the context menu. Over a marker strip it sets or deletes bookmarks; over a cell
// it offers the column commands, the row commands (outside trees), opening a closed branch and
// splitting the panes. The menus are children of the widget, pop up without blocking and delete
// themselves when closed, so a widget that goes while one is open takes it along.
#include "widget.h"

#include "view.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <algorithm>
#include <memory>

namespace DATA {

// Answers a context menu request by finding the cell, making it current and then choosing between
// the base class, the bookmark menu, the host's signal and the cell menu. The current cell is set
// first because the menu entries hand their slots no position. Requests from the keyboard take a
// path of their own, which opens no menu here and only emits contextMenu for the current cell.
// Event positions are widget pixels while pane rectangles are sheet pixels, so zoomFactor is
// divided out on the way in and multiplied back on the way out.
bool Widget::inMarkerStrips(const SplitView *pane, int x) const
{
    // The rectangle is in sheet pixels, so x must be too. Row numbers count as part of the strip,
    // but only on a side that has markers. With left 0, one number strip of 30 and markers of 12,
    // x from 0 to 41 matches.
    const QRect r = pane->rect;
    const int markers = m_view->markerStripWidth();
    if (pane->leftMarkers && x >= r.left()
        && x < r.left() + pane->leftRowNumbers * m_rowNumberStripWidth + markers)
        return true;
    // QRect::right() is the last pixel inside, hence the shifted comparisons: with right 499 and
    // the same widths, 458 to 499 match, again 42 pixels.
    return pane->rightMarkers
           && x > r.right() - pane->rightRowNumbers * m_rowNumberStripWidth - markers
           && x <= r.right();
}

void Widget::showBookmarkMenu(const QPoint &globalPos)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const int row = m_view->currentRow();
    // Bookmarks are looked up by data row, not by the row shown. The test for row >= 0 comes first
    // so that dataRow is not asked about a missing current row.
    const bool marked = row >= 0 && m_view->bookmarks.contains(m_view->dataRow(row));
    menu->addAction(marked ? QStringLiteral("Lesezeichen löschen")
                           : QStringLiteral("Lesezeichen setzen"),
                    this, qOverload<>(&Widget::setUnsetBookmark));
    if (!m_view->bookmarks.isEmpty()) {
        menu->addSeparator();
        menu->addAction(QStringLiteral("Alle Lesezeichen löschen"), this,
                        &Widget::deleteAllBookmarks);
    }
    menu->popup(globalPos);
}

void Widget::showCellMenu(const QPoint &globalPos, int row)
{
    // A cell menu still open is closed before the member takes the new one, so two of them do not
    // stand side by side.
    if (cellMenu)
        cellMenu->close();
    cellMenu = new QMenu(this);
    cellMenu->setAttribute(Qt::WA_DeleteOnClose);
    QMenu *menu = cellMenu;

    QMenu *format = menu->addMenu(QStringLiteral("Spalte formatieren"));
    format->addAction(QStringLiteral("Linksbündig"), this, &Widget::setCurrentColAlignLeft);
    format->addSeparator();
    format->addAction(QStringLiteral("Zentriert"), this, &Widget::setCurrentColAlignCenter);
    format->addSeparator();
    format->addAction(QStringLiteral("Rechtsbündig"), this, &Widget::setCurrentColAlignRight);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Spaltenbreite anpassen"), this,
                    &Widget::optimizeCurrentColWidth);
    menu->addSeparator();

    const int count = m_view->rowCount();
    // Guards the look at row + 1 below; on the last row there is nothing to look at.
    const bool hasNext = row + 1 < count;
    if (m_view->isTreeView()) {
        // A branch counts as closed when the next row is hidden and lies deeper. At level 1, a
        // hidden level 2 row below offers the entry; a hidden level 1 row is a sibling and does
        // not.
        if (hasNext && m_view->isRowHidden(row + 1)
            && m_view->rowLevel(row + 1) > m_view->rowLevel(row))
            menu->addAction(QStringLiteral("Alle Kindpositionen öffnen"), this,
                            qOverload<>(&Widget::showAllChilds));
    } else {
        menu->addAction(QStringLiteral("Zeile verstecken"), this, &Widget::hideCurrentRow);
        // New rows go the way of the keys: announced, and made only where rows may be inserted.
        if (insertRowsAllowed) {
            menu->addSeparator();
            menu->addAction(QStringLiteral("Neue Zeile unterhalb einfügen"), this,
                            [this] { insertRowByKey(false); });
            menu->addAction(QStringLiteral("Neue Zeile oberhalb einfügen"), this,
                            [this] { insertRowByKey(true); });
        }
        // The test for row >= 1 keeps row - 1 from going below the first row.
        if (row >= 1 && m_view->isRowHidden(row - 1)) {
            menu->addSeparator();
            menu->addAction(QStringLiteral("Zeile oberhalb anzeigen"), this,
                            &Widget::showCurrentRowUp);
        }
        if (hasNext && m_view->isRowHidden(row + 1)) {
            menu->addSeparator();
            menu->addAction(QStringLiteral("Zeile unterhalb anzeigen"), this,
                            &Widget::showCurrentRowDown);
        }
        if (m_view->visibleRowCount() < count) {
            menu->addSeparator();
            menu->addAction(QStringLiteral("Alle Zeilen anzeigen"), this, &Widget::showAllRows);
        }
    }
    // The limit is on the sum of pane columns and rows, not on the number of panes: 4 columns and
    // 1 row (5) can still be split, 3 and 3 (6) cannot.
    if (m_paneColumnCount + m_paneRowCount < 6) {
        menu->addSeparator();
        menu->addAction(QStringLiteral("Fenster horizontal teilen"), this,
                        &Widget::setHorizontalMultiView);
        menu->addAction(QStringLiteral("Fenster vertikal teilen"), this,
                        &Widget::setVerticalMultiView);
    }
    if (m_paneColumnCount * m_paneRowCount > 1) {
        menu->addSeparator();
        menu->addAction(QStringLiteral("Alle Teilungen aufheben"), this, &Widget::resetMultiView);
    }
    menu->popup(globalPos);
}

void Widget::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_view || panes.isEmpty())
        return;
    // Ctrl with the right button marks cells in mouseReleaseEvent, so no menu may open over that.
    if (ctrlHeld || shiftHeld || ctrlShiftHeld)
        return;
    const QPoint pos = event->pos();
    int row = -10000;
    int col = -10000;
    SplitView *pane = cellAt(pos.x(), pos.y(), &row, &col);
    if (!pane)
        return;

    if (event->reason() == QContextMenuEvent::Keyboard) {
        // Ignored, so that Qt goes on to offer the key's event to the parent widget.
        event->ignore();
        const int current = m_view->currentRow();
        const int column = m_view->currentColumn();
        // The current cell must lie in the range this pane shows and its row must not be hidden;
        // otherwise there is no place on screen to name in the request.
        if (current < pane->firstRow || current > pane->lastRow || column < pane->firstColumn
            || column > pane->lastColumn || m_view->isRowHidden(current))
            return;
        const QRect r = m_view->cellRect(current, column, pane);
        if (r.isEmpty())
            return;
        // The middle is worked out in sheet pixels and scaled back to widget pixels: left 100 and
        // right 199 give 150, which at zoom 1.5 becomes 225.
        const QPoint centre(int((r.left() + (r.right() - r.left() + 1) / 2) * zoomFactor),
                            int((r.top() + (r.bottom() - r.top() + 1) / 2) * zoomFactor));
        // Valid while the signal is delivered; the widget deletes it afterwards.
        const auto request = std::make_unique<QContextMenuEvent>(QContextMenuEvent::Mouse, centre,
                                                                 mapToGlobal(centre));
        emit contextMenu(request.get(), current, column, this, m_view);
        return;
    }

    // Only a real row, and a real cell's column, become current: the title row, the space below
    // the last row and the strips have no index to take.
    const int oldRow = m_view->currentRow();
    if (row >= 0)
        m_view->setCurrentRow(row);
    if (row >= 0 && col >= 0)
        m_view->setCurrentColumn(col);
    // Both the row left and the row entered are listed, so that neither keeps its old look; an
    // unchanged row is listed once. Moving from 7 to 3 adds 7 and 3, sorted to 3 and 7.
    if (oldRow >= 0)
        m_view->repaintRows.append(oldRow);
    if (m_view->currentRow() >= 0 && m_view->currentRow() != oldRow)
        m_view->repaintRows.append(m_view->currentRow());
    std::sort(m_view->repaintRows.begin(), m_view->repaintRows.end());
    repaintRows({pane});

    if (row < 0) {
        QFrame::contextMenuEvent(event);
        return;
    }
    // Must come before the test for col < 0: strips have negative columns too, and their clicks
    // would end in the base class.
    if (inMarkerStrips(pane, int(pos.x() / zoomFactor))) {
        showBookmarkMenu(event->globalPos());
        return;
    }
    if (col < 0 || m_view->rowCount() == 0) {
        QFrame::contextMenuEvent(event);
        return;
    }
    // With the built-in menu switched off, the host gets the cell through the signal and can show
    // a menu of its own.
    if (!contextMenuEnabled) {
        emit contextMenu(event, row, col, this, m_view);
        QFrame::contextMenuEvent(event);
        return;
    }
    showCellMenu(event->globalPos(), row);
}

} // namespace DATA
