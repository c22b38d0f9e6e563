// DATA::Widget: painting the panes, scrolling them by their bars, and placing the cell editor.
#include "widget.h"

#include "celleditor.h"
#include "sheetscrollbar.h"
#include "view.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

namespace DATA {

void Widget::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // The frame's lines are drawn only where the repainted area meets them: a scroll repaints
    // rows that reach into the frame at the left, and stroking the whole frame under a clip of
    // several rectangles went pixel by pixel around the widget. Clipped to one rectangle at a
    // time, the lines are cut to it before they are stroked. The shapes clipped here draw
    // nothing beyond the frame width.
    const QFrame::Shape shape = frameShape();
    if (shape == QFrame::Box || shape == QFrame::Panel || shape == QFrame::WinPanel) {
        const int frame = frameWidth();
        const QRegion lines = event->region()
                              & (QRegion(frameRect())
                                 - QRegion(frameRect().adjusted(frame, frame, -frame, -frame)));
        if (!lines.isEmpty()) {
            painter.save();
            for (const QRect &rect : lines) {
                painter.setClipRect(rect);
                drawFrame(&painter);
            }
            painter.restore();
        }
    } else {
        painter.save();
        drawFrame(&painter);
        painter.restore();
    }
    if (!m_view || !m_view->sheet() || m_view->rowCount() == 0 || m_verticalBars.isEmpty()
        || m_horizontalBars.isEmpty() || m_paneColumnCount < 1 || m_paneRowCount < 1
        || m_paneColumnWidths.size() < m_paneColumnCount - 1
        || m_paneRowHeights.size() < m_paneRowCount - 1)
        return;

    const int rowHeight = qMax(1, m_view->minimumRowHeight());
    int widest = 0;
    for (int j = 0; j < m_paneRowCount; ++j) {
        if (const SplitView *p = panes.value(paneKey(0, j)))
            widest = qMax(widest, p->rect.height() / rowHeight + p->firstRow);
    }
    m_rowNumberStripWidth
        = QFontMetrics(m_view->font()).horizontalAdvance(QString::number(widest)) + 8;
    storeArea(false);

    int r = -1;
    int c = -1;
    if (m_editor && m_editor->isVisible() && lastCellClick.x() >= 0 && lastCellClick.y() >= 0) {
        r = m_editor->row();
        c = m_editor->column();
    }
    if (editPane && r >= 0 && c >= 0 && event->rect() == m_editorCellRect) {
        painter.setPen(QColor(255, 255, 255));
        painter.setBrush(QColor(255, 255, 255));
        painter.drawRect(m_editorCellRect);
        painter.end();
        m_editorCellRect = QRect();
        return;
    }

    painter.scale(zoomFactor, zoomFactor);
    // A pane outside the repainted area keeps its pixels (a repaint of a bar's area or of the
    // rows a scroll uncovered in another pane).
    const QRect exposed = event->rect();
    // Zoomed, a pixel of the widget may show the edge of a pane next to it.
    const int slack = zoomFactor == 1.0 ? 0 : 1;
    const QRect exposedSheet(
        QPoint(int(exposed.left() / zoomFactor) - slack, int(exposed.top() / zoomFactor) - slack),
        QPoint(int(exposed.right() / zoomFactor) + slack,
               int(exposed.bottom() / zoomFactor) + slack));
    bool formulasLeftOver = false;
    auto paintPane = [&](SplitView *pane) {
        // A record of a former larger grid (kept for its scroll position) is never painted: its
        // old rectangle lies over the panes now shown.
        if (!isPaneInGrid(pane))
            return;
        if (!pane || pane->rect.left() >= m_paneArea.right()
            || pane->rect.top() >= m_paneArea.bottom() || !pane->rect.intersects(exposedSheet))
            return;
        if (pane->firstRow < 0)
            pane->firstRow = 0;
        m_view->paint(&painter, pane, m_rowNumberStripWidth, maximumLinesPerRow, r, c,
                      zoomFactor == 1.0 ? event->region() : QRegion());
        formulasLeftOver = formulasLeftOver || m_view->formulasLeftOver();
    };
    if (!panesToPaint.isEmpty()) {
        for (SplitView *pane : qAsConst(panesToPaint))
            paintPane(pane);
        panesToPaint.clear();
    } else {
        for (int i = 0; i < m_paneColumnCount; ++i) {
            for (int j = 0; j < m_paneRowCount; ++j)
                paintPane(panes.value(paneKey(i, j)));
        }
    }

    const int barHeight = m_horizontalBars.first()->height();
    const int barWidth = m_verticalBars.first()->width();
    QList<QRect> columnDividers;
    for (int i = 0; i < m_paneColumnCount - 1; ++i) {
        const SplitView *p = panes.value(paneKey(i, 0));
        if (!p || p->rect.right() >= m_paneArea.right())
            break;
        columnDividers.append(QRect(p->rect.right() + 1, p->rect.top() - 1, paneGap,
                                    barHeight + m_paneArea.bottom() - m_paneArea.top() + 1));
    }
    QList<QRect> rowDividers;
    for (int j = 0; j < m_paneRowCount - 1; ++j) {
        const SplitView *p = panes.value(paneKey(0, j));
        if (!p || p->rect.bottom() + 1 >= m_paneArea.bottom())
            break;
        rowDividers.append(QRect(p->rect.left() - 1, p->rect.bottom(),
                                 barWidth + m_paneArea.right() - m_paneArea.left() + 1, paneGap));
    }
    painter.setPen(QColor(180, 150, 150));
    painter.setBrush(QColor(255, 195, 195));
    for (const QRect &rect : qAsConst(columnDividers))
        painter.drawRect(rect);
    for (const QRect &rect : qAsConst(rowDividers))
        painter.drawRect(rect);
    painter.setPen(QColor(255, 195, 195));
    for (const QRect &rect : qAsConst(columnDividers))
        painter.drawRect(rect.left() + 1, rect.top() + 1, paneGap - 2, rect.height() - 2);
    painter.end();
    // A paint stops starting formulas once its time is spent, so that a sheet of slow formulas
    // never holds the window: the cells left over show as not yet computed, and the next paint,
    // after the events that came in meanwhile, goes on with them.
    if (formulasLeftOver && !m_formulaPaintPending) {
        m_formulaPaintPending = true;
        QTimer::singleShot(0, this, [this] {
            m_formulaPaintPending = false;
            update();
        });
    }
}

void Widget::repaintRows(const QList<SplitView *> &paneList)
{
    if (!m_view || m_view->repaintRows.isEmpty())
        return;
    const int first = m_view->repaintRows.first();
    const int last = m_view->repaintRows.last();
    const int rowCount = m_view->rowCount();
    for (SplitView *pane : paneList) {
        if (!pane)
            continue;
        int a = 0;
        int b = 0;
        for (int v = qMax(0, pane->firstRow); v < last && v < rowCount; ++v) {
            if (m_view->isRowHidden(v))
                continue;
            if (v < first)
                ++a;
            ++b;
        }
        const int title = pane->showTitles ? m_view->titleRowHeight() : 0;
        QRect band;
        // Rows outside what the pane drew last have no recorded edges: repaint the pane whole.
        if (first < pane->firstRow || b + 1 >= pane->rowBottoms.size()) {
            band = pane->rect;
        } else {
            band = QRect(
                QPoint(pane->rect.left(), pane->rowBottoms[a] + pane->rect.top() + title),
                QPoint(pane->rect.right(), pane->rowBottoms[b + 1] + pane->rect.top() + title - 1));
        }
        repaint(QRect(QPoint(int(band.left() * zoomFactor), int(band.top() * zoomFactor)),
                      QPoint(int(band.right() * zoomFactor), int(band.bottom() * zoomFactor))));
    }
    m_view->repaintRows.clear();
}

void Widget::repaintPanes()
{
    if (panesToPaint.isEmpty())
        return;
    int left = 1000000;
    int top = 1000000;
    int right = 0;
    int bottom = 0;
    for (const SplitView *pane : qAsConst(panesToPaint)) {
        left = qMin(left, pane->rect.left());
        top = qMin(top, pane->rect.top());
        right = qMax(right, pane->rect.right());
        bottom = qMax(bottom, pane->rect.bottom());
    }
    repaint(zoomedRect(QRect(QPoint(left, top), QPoint(right, bottom))));
    panesToPaint.clear();
}

QRect Widget::zoomedRect(const QRect &rect) const
{
    return QRect(QPoint(int(rect.left() * zoomFactor), int(rect.top() * zoomFactor)),
                 QPoint(int(rect.right() * zoomFactor), int(rect.bottom() * zoomFactor)));
}

// Scrolls the pixels of the rows that `pane` shows both at `fromRow` and at `toRow` as its first
// row, and returns what must be painted again: the rows that came into view, the pane's first row
// (it draws its top grid line higher than the others) and the row that was first before. The
// whole pane when the pixels cannot be reused.
QRegion Widget::scrollPaneRows(SplitView *pane, int fromRow, int toRow)
{
    const QRegion whole(zoomedRect(pane->rect));
    const QVarLengthArray<int, 256> &bottoms = pane->rowBottoms;
    const int rowCount = m_view->rowCount();
    if (zoomFactor != 1.0 || !isVisible() || fromRow == toRow || fromRow < 0 || toRow < 0
        || toRow >= rowCount || pane->rowBottomsFirstRow != fromRow || bottoms.size() < 2
        || m_view->isRowHidden(toRow))
        return whole;
    const int title = pane->showTitles ? m_view->titleRowHeight() : 0;
    const int areaHeight = pane->rect.height() - title;
    // The end of the rows (bottom line, ends of the strips) lies inside the pane.
    if (bottoms[bottoms.size() - 1] <= areaHeight)
        return whole;
    const int low = qMin(fromRow, toRow);
    const int high = qMax(fromRow, toRow);
    int shown = 0;
    int hidden = 0;
    for (int v = low; v < high && shown + 1 < bottoms.size(); ++v)
        ++(m_view->isRowHidden(v) ? hidden : shown);
    // Rows take their colours by their place below the first row: an odd number of hidden rows
    // passed swaps the colours of all rows.
    if (hidden % 2 != 0 || shown + 1 >= bottoms.size())
        return whole;
    const int distance = toRow > fromRow
                             ? bottoms[shown] + 1
                             : m_view->paneRowsHeight(pane, toRow, fromRow, maximumLinesPerRow);
    if (distance <= 0 || distance >= areaHeight)
        return whole;

    const QRect &r = pane->rect;
    const int y0 = r.top() + title;
    // The bottom line of the pane is left out: the divider below a pane covers it. The line
    // above the rows stays: it belongs to the title band, and what the first row draws into
    // the band is painted again below.
    const QRect moved(QPoint(r.left(), y0), QPoint(r.right(), r.bottom() - 1));
    // The first row draws its grid line and the white line of the row-number strips into the
    // last three lines of the title band, the same for every row; only the focus frame of the
    // current row reaches the line above its fill. The fill covers the band's last line between
    // the strips; on the right strips that line keeps the title's pixels, changed only by a
    // bookmark box.
    const int currentRow = m_view->currentRow();
    const bool focusAtTop = currentRow == fromRow || currentRow == toRow;
    auto bookmarked = [this](int v) { return m_view->bookmarks.contains(m_view->dataRow(v)); };
    const bool boxAtTop = pane->rightMarkers && (bookmarked(fromRow) || bookmarked(toRow));
    const int rightStrips = (pane->rightRowNumbers ? m_rowNumberStripWidth : 0)
                            + (pane->rightMarkers ? m_view->markerStripWidth() : 0);
    QRegion area;
    if (focusAtTop)
        area += QRect(QPoint(r.left(), y0 - 3), QPoint(r.right(), y0 - 2));
    area += QRect(QPoint(r.left(), y0 - 1),
                  QPoint(boxAtTop ? r.right() : r.right() - rightStrips, y0 - 1));
    if (toRow > fromRow) {
        scroll(0, -distance, moved);
        const int firstHeight = bottoms[shown + 1] - bottoms[shown];
        area += QRect(QPoint(r.left(), y0), QPoint(r.right(), y0 - 2 + firstHeight));
        area += QRect(QPoint(r.left(), r.bottom() - distance), r.bottomRight());
    } else {
        scroll(0, distance, moved);
        area += QRect(QPoint(r.left(), y0), QPoint(r.right(), y0 - 1 + distance + bottoms[1]));
        area += QRect(QPoint(r.left(), r.bottom()), r.bottomRight());
    }
    return area & r;
}

// The largest row number the strips of the pane rows show, the panes of `paneRow` taken at
// first row `firstRow` (the width of the row-number strips follows its digits).
int Widget::widestRowNumber(int paneRow, int firstRow) const
{
    const int rowHeight = qMax(1, m_view->minimumRowHeight());
    int widest = 0;
    for (int j = 0; j < m_paneRowCount; ++j) {
        if (const SplitView *p = panes.value(paneKey(0, j)))
            widest = qMax(widest,
                          p->rect.height() / rowHeight + (j == paneRow ? firstRow : p->firstRow));
    }
    return widest;
}

void Widget::vBarValueChanged(const QString &barIndex, int barValue)
{
    if (!m_view)
        return;
    const bool shown = placeEditor(true);
    const int rowCount = m_view->rowCount();
    int t = 0;
    int before = 0;
    for (t = 0; t < rowCount; ++t) {
        if (m_view->isRowHidden(t))
            continue;
        if (before == barValue)
            break;
        ++before;
    }
    const QString marker = QLatin1Char('_') + barIndex;
    const int paneRow = barIndex.toInt();
    // Only a change in the digits of the widest row number changes the strip width, and with it
    // every pane: then everything is painted again.
    const SplitView *firstOfRow = panes.value(paneKey(0, paneRow));
    const int oldFirst = firstOfRow ? firstOfRow->firstRow : 0;
    const bool full = QString::number(widestRowNumber(paneRow, t)).size()
                      != QString::number(widestRowNumber(paneRow, oldFirst)).size();
    QRegion area;
    for (auto it = panes.cbegin(); it != panes.cend(); ++it) {
        if (!it.key().endsWith(marker))
            continue;
        SplitView *pane = it.value();
        const int from = pane->firstRow;
        pane->firstRow = t;
        // Records of a former larger grid keep their place but are not painted.
        if (paneColumnOfKey(it.key()) >= m_paneColumnCount)
            continue;
        if (!full)
            area += scrollPaneRows(pane, from, t);
    }
    if (full)
        repaint();
    else if (!area.isEmpty())
        repaint(area);
    if (shown)
        placeEditor(false);
}

void Widget::hBarValueChanged(const QString &index, int value)
{
    const bool shown = placeEditor(true);
    const QString marker = index + QLatin1Char('_');
    for (auto it = panes.cbegin(); it != panes.cend(); ++it) {
        if (!it.key().startsWith(marker))
            continue;
        it.value()->firstColumn = value;
        panesToPaint.append(it.value());
    }
    repaintPanes();
    if (shown)
        placeEditor(false);
}

void Widget::syncVerticalBar(SplitView *pane)
{
    if (!m_view || !pane)
        return;
    const QString key = panes.key(pane);
    if (key.isEmpty())
        return;
    const int row = paneRowOfKey(key);
    if (row < 0 || row >= m_verticalBars.size())
        return;
    ScrollBar *bar = m_verticalBars.at(row);
    disconnect(bar, &ScrollBar::indexValueChanged, this, &Widget::vBarValueChanged);
    bar->setMaximum(m_view->visibleRowCount() - 1);
    int hidden = 0;
    for (int v = 0; v < pane->firstRow && v < m_view->rowCount(); ++v) {
        if (m_view->isRowHidden(v))
            ++hidden;
    }
    bar->setValue(pane->firstRow - hidden);
    connect(bar, &ScrollBar::indexValueChanged, this, &Widget::vBarValueChanged);
}

void Widget::syncHorizontalBar(SplitView *pane)
{
    if (!pane)
        return;
    const QString key = panes.key(pane);
    if (key.isEmpty())
        return;
    const int column = paneColumnOfKey(key);
    if (column < 0 || column >= m_horizontalBars.size())
        return;
    ScrollBar *bar = m_horizontalBars.at(column);
    disconnect(bar, &ScrollBar::indexValueChanged, this, &Widget::hBarValueChanged);
    bar->setValue(pane->firstColumn);
    connect(bar, &ScrollBar::indexValueChanged, this, &Widget::hBarValueChanged);
}

bool Widget::placeEditor(bool hideOnly)
{
    if (!m_view)
        return false;
    if (hideOnly) {
        if (m_editor && m_editor->isVisible() && lastCellClick.x() >= 0 && lastCellClick.y() >= 0) {
            m_editor->hide();
            return true;
        }
        return false;
    }
    SplitView *pane = paneAt(lastCellClick.x(), lastCellClick.y());
    if (!pane)
        return false;
    const int row = m_view->currentRow();
    const int col = m_view->currentColumn();
    auto focusEditor = [this] {
        m_editor->show();
        m_editor->raise();
        m_editor->setFocus(Qt::OtherFocusReason);
    };
    if (row < pane->firstRow || row > pane->lastRow || col < pane->firstColumn
        || col > pane->lastColumn) {
        m_editor->resize(0, 0);
        m_editor->move(-20000, -20000);
        focusEditor();
        return false;
    }
    QRect cell = m_view->cellRect(row, col, pane);
    int left = cell.left();
    int top = cell.top();
    int right = cell.right();
    int bottom = cell.bottom();
    const int type = columnTypeOf(col);
    if (type != TypeCombo && type != TypeCheck && type != TypeIconList) {
        const int px = m_view->cellPaddingX();
        const int py = m_view->cellPaddingY();
        left += px - 1;
        top += row == pane->firstRow ? py - 1 : py - 2;
        right -= px / 4;
        bottom -= py / 4;
    }
    m_editor->resize(qRound((right - left + 1) * zoomFactor),
                     qRound((bottom - top + 1) * zoomFactor));
    m_editor->move(int(left * zoomFactor), int(top * zoomFactor));
    focusEditor();
    return false;
}

void Widget::scrollPaneRowByPage(int pages, int paneRow)
{
    if (!m_view || panes.isEmpty() || paneRow < 0 || paneRow >= m_verticalBars.size())
        return;
    const int n = pages == 0 ? 1 : pages;
    SplitView *p = panes.value(paneKey(0, paneRow));
    if (!p)
        return;
    const int t = m_view->pageTopRow(n < 1 ? p->firstRow : p->lastRow, p, maximumLinesPerRow, n);
    const QString marker = QLatin1Char('_') + QString::number(paneRow);
    for (auto it = panes.cbegin(); it != panes.cend(); ++it) {
        if (it.key().endsWith(marker)) {
            it.value()->firstRow = t;
            panesToPaint.append(it.value());
        }
    }
    repaint();
    syncVerticalBar(p);
}

} // namespace DATA
