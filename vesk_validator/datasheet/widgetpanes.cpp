// DATA::Widget: the pane grid, its layout across resizes and zooming, and the scroll bars.
#include "widget.h"

#include "sheetscrollbar.h"
#include "view.h"

namespace DATA {

// Builds the key as column, underscore, row, so column 1 in row 0 is "1_0". The scroll handlers
// find a whole column by the prefix "1_" or a whole row by the suffix "_0", so the order and the
// separator must not change.
QString Widget::paneKey(int column, int row)
{
    return QString::number(column) + QLatin1Char('_') + QString::number(row);
}

// Inverse of paneKey for the column. toInt yields 0 for text that is no number, so an empty key
// would pass for column 0; the bar syncing methods test for an empty key first.
int Widget::paneColumnOfKey(const QString &key) const
{
    return key.section(QLatin1Char('_'), 0, 0).toInt();
}

// Looks the pointer up under the keys of the current grid only, because panes also keeps records
// made for a larger grid. A null pane gives false.
bool Widget::isPaneInGrid(const SplitView *pane) const
{
    for (int i = 0; i < m_paneColumnCount; ++i) {
        for (int j = 0; j < m_paneRowCount; ++j) {
            if (pane && panes.value(paneKey(i, j)) == pane)
                return true;
        }
    }
    return false;
}

int Widget::paneRowOfKey(const QString &key) const
{
    return key.section(QLatin1Char('_'), 1, 1).toInt();
}

// Computes the rectangle left for the panes once margins and visible bars are taken off the
// widget. With unzoomed the free size is divided by zoomFactor, giving the sheet units that pane
// rectangles use; left and top are not divided. For example, 784 free pixels from left 0 end at
// 783, or at 391 when unzoomed at zoom 2.
Widget::AreaEdges Widget::computeArea(bool unzoomed) const
{
    // The sum is 2 only for a single pane. A split grid is inset by 2 pixels on each side, which
    // is why 4 are taken from the free width and height.
    const int split = m_paneColumnCount + m_paneRowCount != 2 ? 1 : 0;
    AreaEdges a;
    a.left = marginLeft + 2 * split;
    a.top = marginTop + 2 * split;
    const int barWidth = m_verticalBars.isEmpty() ? 0 : m_verticalBars.first()->width();
    const int barHeight = m_horizontalBars.isEmpty() ? 0 : m_horizontalBars.first()->height();
    const int freeWidth = (width() - 1) - marginLeft - marginRight - 4 * split
                          - (verticalBarsVisible ? barWidth : 0);
    const int freeHeight = (height() - 1) - marginTop - marginBottom - 4 * split
                           - (horizontalBarsVisible ? barHeight : 0);
    if (unzoomed) {
        a.right = a.left - 1 + int(freeWidth / zoomFactor);
        a.bottom = a.top - 1 + int(freeHeight / zoomFactor);
    } else {
        a.right = a.left - 1 + freeWidth;
        a.bottom = a.top - 1 + freeHeight;
    }
    return a;
}

void Widget::storeArea(bool unzoomed)
{
    const AreaEdges a = computeArea(unzoomed);
    m_paneArea = QRect(QPoint(a.left, a.top), QPoint(a.right, a.bottom));
}

// Rebuilds the bars and lays the grid out anew. The limit is on the sum: 3 by 3 is accepted, 4 by
// 3 is ignored. Pane records survive with their scroll positions, but the old bars are deleted, so
// no pointer to a bar may be kept across this call.
void Widget::setMultiView(int columns, int rows)
{
    if (columns < 1 || rows < 1 || columns + rows > 6)
        return;
    m_paneColumnCount = columns;
    m_paneRowCount = rows;
    while (!m_verticalBars.isEmpty())
        delete m_verticalBars.takeLast();
    while (!m_horizontalBars.isEmpty())
        delete m_horizontalBars.takeLast();

    const int dpi = logicalDpiX();
    for (int j = 0; j < rows; ++j) {
        auto *bar = new ScrollBar(QString::number(j), Qt::Vertical, this);
        connect(bar, &ScrollBar::indexValueChanged, this, &Widget::vBarValueChanged);
        m_verticalBars.append(bar);
        // 16 pixels at 96 dpi, 24 at 144 dpi, and 0 when the bars are switched off.
        verticalBarWidth = dpi * 16 * (verticalBarsVisible ? 1 : 0) / 96;
        bar->setFixedWidth(verticalBarWidth);
        bar->setFocusPolicy(Qt::NoFocus);
        bar->setCursor(Qt::PointingHandCursor);
        bar->setTracking(true);
        // The range counts visible rows only; vBarValueChanged turns a value back into a row by
        // skipping the hidden ones.
        if (m_view)
            bar->setRange(0, m_view->visibleRowCount() - 1);
        bar->setVisible(verticalBarsVisible);
    }
    for (int i = 0; i < columns; ++i) {
        auto *bar = new ScrollBar(QString::number(i), Qt::Horizontal, this);
        connect(bar, &ScrollBar::indexValueChanged, this, &Widget::hBarValueChanged);
        m_horizontalBars.append(bar);
        horizontalBarHeight = dpi * 16 * (horizontalBarsVisible ? 1 : 0) / 96;
        bar->setFixedHeight(horizontalBarHeight);
        bar->setFocusPolicy(Qt::NoFocus);
        bar->setCursor(Qt::PointingHandCursor);
        bar->setTracking(true);
        if (m_view)
            bar->setRange(0, m_view->visibleColumnCount() - 1);
        bar->setVisible(horizontalBarsVisible);
    }
    // The order matters: layoutPanes reads the thickness of the new bars through computeArea, and
    // adjustBars then takes its lengths and positions from the pane rectangles just set.
    layoutPanes();
    adjustBars();
}

void Widget::setHorizontalMultiView()
{
    setMultiView(m_paneColumnCount + 1, m_paneRowCount);
    repaint();
}

void Widget::setVerticalMultiView()
{
    setMultiView(m_paneColumnCount, m_paneRowCount + 1);
    repaint();
}

void Widget::resetMultiView()
{
    if (m_paneColumnCount == 1 && m_paneRowCount == 1)
        return;
    setMultiView(1, 1);
    repaint();
}

// Shares the area out evenly among the panes and records the sizes that adjustSize later restores.
// Without bars it leaves the former layout alone.
void Widget::layoutPanes()
{
    if (m_verticalBars.isEmpty() || m_horizontalBars.isEmpty())
        return;
    m_paneColumnWidths.clear();
    m_paneRowHeights.clear();
    const AreaEdges area = computeArea(true);
    m_paneArea = QRect(QPoint(area.left, area.top), QPoint(area.right, area.bottom));

    const int t = m_view ? m_view->titleRowHeight() : 0;
    const int n = m_view ? m_view->rowNumberWidth : 0;
    const int k = m_view ? m_view->markerStripWidth() : 0;
    const int nL = rowNumbersLeft ? n : 0;
    const int nR = rowNumbersRight ? n : 0;
    const int kL = markerStripsLeft ? k : 0;
    const int kR = markerStripsRight ? k : 0;

    // Strips and gaps come off before the division, so all columns get the same width for cells.
    // The outer columns are widened by their strips afterwards, and the first row by the title
    // band.
    const int cellsWidth
        = (area.right - area.left + 1) - nL - kL - nR - kR - (m_paneColumnCount - 1) * paneGap;
    const int c = cellsWidth / m_paneColumnCount;
    // The division's remainder goes to the last column: 401 pixels over 2 columns give 200 each
    // and 1 left over.
    const int columnRest = cellsWidth % m_paneColumnCount;
    const int cellsHeight = (area.bottom - area.top + 1) - t - (m_paneRowCount - 1) * paneGap;
    const int h = cellsHeight / m_paneRowCount;
    const int rowRest = cellsHeight % m_paneRowCount;

    const int lastColumn = m_paneColumnCount - 1;
    const int lastRow = m_paneRowCount - 1;
    QVector<int> rightOfColumn(m_paneColumnCount, 0);
    for (int i = 0; i < m_paneColumnCount; ++i) {
        int bottomOfRow = 0;
        for (int j = 0; j < m_paneRowCount; ++j) {
            int w = c - 1;
            if (i == 0)
                w += nL + kL;
            if (i == lastColumn)
                w += nR + kR + columnRest;
            int g = h - 1;
            if (j == 0)
                g += t;
            if (j == lastRow)
                g += rowRest;
            // With area.left 2, a left strip of 40, c 200 and paneGap 4, the first pane is 239
            // wide and spans 3 to 241, and the second starts at 241 + 4 + 2 = 247.
            const int left = i == 0 ? area.left + 1 : rightOfColumn[i - 1] + paneGap + 2;
            const int right = left + w - 1;
            const int top = j == 0 ? area.top + 1 : bottomOfRow + paneGap + 2;
            const int bottom = top + g - 1;
            bottomOfRow = bottom;
            rightOfColumn[i] = right;

            const QString key = paneKey(i, j);
            // An existing record is reused so that its first row and first column outlive a new
            // layout.
            SplitView *pane = panes.value(key);
            if (!pane)
                pane = new SplitView;
            pane->leftRowNumbers = i == 0 && rowNumbersLeft ? 1 : 0;
            pane->rightRowNumbers = rowNumbersRight && i == lastColumn ? 1 : 0;
            pane->leftMarkers = i == 0 && markerStripsLeft ? 1 : 0;
            pane->rightMarkers = markerStripsRight && i == lastColumn ? 1 : 0;
            pane->rect = QRect(QPoint(left, top), QPoint(right, bottom));
            pane->showTitles = j == 0;
            // Widths are taken from the first row and heights from the first column, so each is
            // appended once. The last column and row have no entry because they stretch to the
            // edge of the area.
            if (j == 0 && i < lastColumn)
                m_paneColumnWidths.append(w);
            if (i == 0 && j < lastRow)
                m_paneRowHeights.append(bottom - top + 1);
            panes.insert(key, pane);
        }
    }
}

// Fits the panes to the present widget size without sharing the space out again: all but the last
// column and row keep their recorded sizes, and panes that no longer fit are pushed out or cut.
// The size checks at the top guard the at() calls below.
void Widget::adjustSize()
{
    if (!m_view || m_verticalBars.isEmpty() || m_horizontalBars.isEmpty()
        || m_paneColumnWidths.size() < m_paneColumnCount - 1
        || m_paneRowHeights.size() < m_paneRowCount - 1)
        return;
    storeArea(true);
    const QRect &area = m_paneArea;

    for (int j = 0; j < m_paneRowCount; ++j) {
        int offset = 0;
        for (int i = 0; i < m_paneColumnCount; ++i) {
            SplitView *pane = panes.value(paneKey(i, j));
            if (!pane)
                continue;
            SplitView *previous = i > 0 ? panes.value(paneKey(i - 1, j)) : nullptr;
            // A pane fits only if the area is wider than its offset plus its own right strips.
            // With a first column of 239 and paneGap 4, the second pane's offset is 239 + 1 + 4 =
            // 244.
            const int need = offset + (pane->rightRowNumbers ? m_rowNumberStripWidth : 0)
                             + (pane->rightMarkers ? m_view->markerStripWidth() : 0);
            if (area.right() - area.left() < need) {
                // The pane before the one that does not fit becomes the rightmost, so it takes
                // over the right strips and runs to the edge. The first column has no predecessor
                // and keeps its rectangle.
                if (previous) {
                    if (rowNumbersRight)
                        previous->rightRowNumbers = 1;
                    if (markerStripsRight)
                        previous->rightMarkers = 1;
                    previous->rect.setRight(area.right());
                    // Puts the left edge beyond the area, where paintEvent skips the pane.
                    pane->rect.setLeft(area.right() + 1000);
                }
            } else {
                // This pane fits again, so the strips lent to its predecessor are taken back.
                if (previous) {
                    previous->rightRowNumbers = 0;
                    previous->rightMarkers = 0;
                }
                pane->rect.setLeft(area.left() + offset);
                pane->rect.setRight(i == m_paneColumnCount - 1
                                        ? area.right()
                                        : pane->rect.left() + m_paneColumnWidths.at(i) - 1);
            }
            if (i < m_paneColumnCount - 1)
                offset += m_paneColumnWidths.at(i) + 1 + paneGap;
        }
    }

    // Only bottoms change here; the tops stay as layoutPanes set them.
    for (int i = 0; i < m_paneColumnCount; ++i) {
        for (int j = 0; j < m_paneRowCount; ++j) {
            SplitView *pane = panes.value(paneKey(i, j));
            if (!pane || pane->rect.top() > area.bottom())
                continue;
            const bool last = j == m_paneRowCount - 1;
            // last must be tested first: m_paneRowHeights need not hold an entry for the last row,
            // and at() would be out of range.
            if (last || pane->rect.top() + m_paneRowHeights.at(j) > area.bottom()) {
                if (pane->rect.top() < area.bottom())
                    pane->rect.setBottom(area.bottom());
            } else {
                pane->rect.setBottom(pane->rect.top() + m_paneRowHeights.at(j) - 1);
            }
        }
    }
}

// Lines the vertical bars up with the panes of the last column and the horizontal bars with those
// of the last row. It leaves m_paneArea in widget pixels, unlike layoutPanes and adjustSize.
void Widget::adjustBars()
{
    if (m_verticalBars.isEmpty() || m_horizontalBars.isEmpty())
        return;
    storeArea(false);
    const QRect &area = m_paneArea;
    const int dpi = logicalDpiX();

    for (int j = 0; j < m_verticalBars.size() && m_horizontalBars.size() >= m_paneColumnCount;
         ++j) {
        ScrollBar *bar = m_verticalBars.at(j);
        SplitView *pane = panes.value(paneKey(m_paneColumnCount - 1, j));
        if (!pane)
            continue;
        const int span = pane->rect.bottom() - pane->rect.top();
        // A pane pushed out of the area can have its left edge beyond its right one or its top
        // below its bottom; the bar then keeps its former length.
        if (span >= 0) {
            // The last bar runs to the end of the area, whatever its pane's bottom: from top 203
            // to area bottom 600 it is 398 long.
            const int length
                = j == m_paneRowCount - 1 ? area.bottom() - pane->rect.top() + 1 : span;
            bar->setFixedHeight(qMax(0, length));
        }
        // A bar shorter than 16 pixels is hidden.
        bar->setVisible(bar->height() >= 16 && verticalBarsVisible);
        verticalBarWidth = dpi * 16 * (verticalBarsVisible ? 1 : 0) / 96;
        bar->setFixedWidth(verticalBarWidth);
        bar->move(area.right() + 1, pane->rect.top());
    }
    for (int i = 0; i < m_horizontalBars.size() && m_verticalBars.size() >= m_paneRowCount; ++i) {
        ScrollBar *bar = m_horizontalBars.at(i);
        SplitView *pane = panes.value(paneKey(i, m_paneRowCount - 1));
        if (!pane)
            continue;
        const int span = pane->rect.right() - pane->rect.left();
        if (span >= 0) {
            const int length
                = i == m_paneColumnCount - 1 ? area.right() - pane->rect.left() + 1 : span;
            bar->setFixedWidth(qMax(0, length));
        }
        bar->setVisible(bar->width() >= 16 && horizontalBarsVisible);
        horizontalBarHeight = dpi * 16 * (horizontalBarsVisible ? 1 : 0) / 96;
        bar->setFixedHeight(horizontalBarHeight);
        bar->move(pane->rect.left() + 1, area.bottom());
    }
}

void Widget::setMargins(int left, int right, int top, int bottom)
{
    // Odd margins are raised to the next even number, so 5 becomes 6.
    marginLeft = left + (left % 2 != 0 ? 1 : 0);
    marginRight = right + (right % 2 != 0 ? 1 : 0);
    marginTop = top + (top % 2 != 0 ? 1 : 0);
    marginBottom = bottom + (bottom % 2 != 0 ? 1 : 0);
    setMinimumSize(qMax(100, marginLeft + marginRight + 100),
                   qMax(100, marginTop + marginBottom + 100));
    // Same grid, but the margins move the area, so bars and panes are set up again.
    setMultiView(m_paneColumnCount, m_paneRowCount);
}

// Finds the pane under a point given in the coordinates of the pane rectangles. A point outside
// all of them yields the last pane visited, not null, so callers get null only while there are no
// panes and cannot use the result as a hit test.
SplitView *Widget::paneAt(int x, int y) const
{
    SplitView *last = nullptr;
    for (auto it = panes.cbegin(); it != panes.cend(); ++it) {
        last = it.value();
        if (last->rect.contains(QPoint(x, y)))
            return last;
    }
    return last ? last : panes.value(QStringLiteral("0_0"));
}

} // namespace DATA
