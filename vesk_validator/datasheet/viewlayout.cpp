// DATA::View: column widths and alignments, cell rectangles and hit tests in a pane, title row.
#include "view.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace DATA {

namespace {

// Turns stored column widths, alignment codes and the row positions in a pane's rowBottoms into
// rectangles, hit-test answers and painted titles. The setters clamp and store per-column values;
// the pane methods read widths back through paneColumnWidth and start from paneAreaStart, so
// drawing and hit testing agree on where a column lies. Hidden columns and rows take no space in
// these walks. The row lookups depend on rowBottoms, so cellRect and rowAt can place only rows
// that a paint has already recorded.
void growLayoutCodes(QVarLengthArray<int, 256> &codes, int size)
{
    // Each new slot gets an explicit 0 because resize() on a QVarLengthArray of int leaves new
    // elements uninitialised. Code 0 selects the default alignment when the arrays are read.
    while (codes.size() < size)
        codes.append(0);
}

} // namespace

int View::paneAreaStart(const SplitView *pane) const
{
    // The two left flags act as 0 or 1 multipliers, so a strip that is switched off adds no
    // offset.
    return pane->rect.left() + rowNumberWidth * pane->leftRowNumbers
           + markerWidth * pane->leftMarkers;
}

// Width per visible column once the strips on both sides are taken off. Integer division leaves a
// remainder unused: 500 pixels over 3 columns gives 166 each and 2 spare.
int View::paneEqualShare(const SplitView *pane) const
{
    const QRect &r = pane->rect;
    const int area = r.right() - r.left() + 1 - rowNumberWidth * pane->leftRowNumbers
                     - rowNumberWidth * pane->rightRowNumbers - markerWidth * pane->leftMarkers
                     - markerWidth * pane->rightMarkers;
    // The floor of 1 avoids dividing by zero when no column is visible.
    return area / qMax(1, visibleColumnCount());
}

// The caller passes in the share so that a loop over columns computes it once. A column without a
// stored width also falls back to the share.
int View::paneColumnWidth(int column, int equalShare) const
{
    if (equalColumnWidths || column < 0 || column >= columnWidths.size())
        return equalShare;
    return columnWidths.at(column);
}

// Returns the stored width even while equalColumnWidths is on; -10000 marks a column out of range.
int View::columnWidth(int column) const
{
    if (column < 0 || column >= columnWidths.size())
        return -10000;
    return columnWidths.at(column);
}

// Applies the limits in order, so later ones win: maximum, minimum, tree indent, title text, then
// a floor of 10. With a maximum of 55 and a title 60 pixels wide, a request for 50 ends as 72 if
// widthFitsTitles is set.
void View::setColumnWidth(int column, int width)
{
    if (column < 0 || column >= columnWidths.size())
        return;
    int w = width;
    // Unset maximums are padded with -1, which this test skips; the setter stores nothing below
    // 10.
    if (column < maximumWidths.size() && maximumWidths.at(column) > 9)
        w = qMin(w, maximumWidths.at(column));
    if (column < minimumWidths.size())
        w = qMax(w, minimumWidths.at(column));
    if (levelIndent > 0 && column == 0 && m_sheet)
        w = qMax(w, treeIndentWidth(levelIndent, m_sheet->maxLevel() + 1));
    if (widthFitsTitles && column < m_titles.size()) {
        const int t = QFontMetrics(m_font).horizontalAdvance(m_titles.at(column));
        // Keeps at least 12 pixels beyond the title text: for a 60 pixel title, 71 becomes 72
        // while 72 stays.
        if (t + 11 >= w)
            w = t + 12;
    }
    columnWidths[column] = qMax(w, 10);
}

// Surplus entries are dropped, and each width passes through the limits in setColumnWidth.
void View::setColumnWidths(const QList<int> &widths, int firstColumn)
{
    for (int i = 0; i < widths.size() && firstColumn + i < columnWidths.size(); ++i)
        setColumnWidth(firstColumn + i, widths.at(i));
}

// Stores the limit only; the current width changes at the next setColumnWidth call.
void View::setColumnMinimumWidth(int column, int width)
{
    if (column < 0 || column >= columnWidths.size())
        return;
    while (minimumWidths.size() < columnWidths.size())
        minimumWidths.append(10);
    minimumWidths[column] = qMax(width, 10);
}

void View::setColumnMaximumWidth(int column, int width)
{
    if (column < 0 || column >= columnWidths.size())
        return;
    // Columns before this one that have no maximum yet are padded with -1, meaning unlimited.
    while (maximumWidths.size() < columnWidths.size())
        maximumWidths.append(-1);
    maximumWidths[column] = qMax(width, 10);
}

// Pins the column by making both limits equal, so the maximum and minimum steps of setColumnWidth
// meet at one value.
void View::setColumnFixedWidth(int column, int width)
{
    if (column < 0 || column >= columnWidths.size())
        return;
    setColumnMinimumWidth(column, qMax(width, 10));
    setColumnMaximumWidth(column, qMax(width, 10));
}

void View::setColumnAlignment(int column, int horizontal, int vertical)
{
    if (column < 0)
        return;
    growLayoutCodes(cellAlignH, column + 1);
    growLayoutCodes(cellAlignV, column + 1);
    cellAlignH[column] = horizontal;
    cellAlignV[column] = vertical;
}

void View::setTitleAlignment(int column, int horizontal, int vertical)
{
    if (column < 0)
        return;
    growLayoutCodes(titleAlignH, column + 1);
    growLayoutCodes(titleAlignV, column + 1);
    titleAlignH[column] = horizontal;
    titleAlignV[column] = vertical;
}

// Horizontal code 3 is right, 4 is centre, anything else left; vertical code 2 is top, 3 is
// bottom, anything else centre. Columns beyond the arrays read as code 0, so they come out left
// and vertically centred.
Qt::Alignment View::columnAlignment(int column) const
{
    const int h = (column >= 0 && column < cellAlignH.size()) ? cellAlignH[column] : 0;
    const int v = (column >= 0 && column < cellAlignV.size()) ? cellAlignV[column] : 0;
    Qt::Alignment flags = h == 3 ? Qt::AlignRight : h == 4 ? Qt::AlignHCenter : Qt::AlignLeft;
    flags |= v == 2 ? Qt::AlignTop : v == 3 ? Qt::AlignBottom : Qt::AlignVCenter;
    return flags;
}

// Gives the cell area inside its grid lines, in unzoomed coordinates, or a null rectangle when the
// cell has no place.
QRect View::cellRect(int viewRow, int column, const SplitView *pane) const
{
    const QRect none(QPoint(0, 0), QPoint(-1, -1));
    if (!pane || column < 0 || viewRow < 0 || pane->firstColumn < 0)
        return none;
    const int share = paneEqualShare(pane);
    int x = paneAreaStart(pane);
    for (int c = pane->firstColumn; c < column; ++c) {
        if (!isColumnHidden(c))
            x += paneColumnWidth(c, share);
    }
    // The right edge is fixed before the tree indent moves x, so indenting narrows the cell
    // instead of shifting it over the next column.
    const int x2 = x + paneColumnWidth(column, share) - 2;
    if (column == 0 && levelIndent > 0)
        x += treeIndentWidth(levelIndent, rowLevel(viewRow));
    // Counts the visible rows between the pane's first row and this one; the count indexes
    // rowBottoms, where entry u is the line above the row and u + 1 the line below. With bottoms
    // 0, 20, 40, a base of 30 and u = 1, the cell spans y 51 to 69.
    int u = 0;
    const int n = rowCount();
    for (int r = qMax(0, pane->firstRow); r < viewRow && r < n; ++r) {
        if (!isRowHidden(r))
            ++u;
    }
    // Only rows that the last paint recorded have a place.
    if (u + 1 >= pane->rowBottoms.size())
        return none;
    const int base = pane->rect.top() + (pane->showTitles ? titleHeight : 0);
    return QRect(QPoint(x, base + pane->rowBottoms[u] + 1),
                 QPoint(x2, base + pane->rowBottoms[u + 1] - 1));
}

// Finds the leftmost first column that still lets the given column fit, by adding widths from it
// towards the left. With an area of 300 and columns of 100, column 5 gives 3: columns 5, 4 and 3
// fill the area exactly and column 2 would overflow it.
int View::firstColumnToShow(int column, const SplitView *pane) const
{
    if (!m_sheet || rowCount() == 0 || columnCount() == 0 || !pane)
        return column;
    if (pane->firstColumn < 0)
        return qMax(column, 0);
    if (column < 0)
        return 0;
    const QRect &r = pane->rect;
    const int area = r.right() - r.left() + 1 - rowNumberWidth * pane->leftRowNumbers
                     - rowNumberWidth * pane->rightRowNumbers - markerWidth * pane->leftMarkers
                     - markerWidth * pane->rightMarkers;
    const int share = paneEqualShare(pane);
    int sum = 0;
    int leftmost = column;
    for (int k = column; k >= 0; --k) {
        if (isColumnHidden(k))
            continue;
        sum += paneColumnWidth(k, share);
        if (sum > area) {
            // A column wider than the pane alone is shown from its start.
            return k == column ? column : k + 1;
        }
        leftmost = k;
    }
    return leftmost;
}

// Negative results are zones, not rows: -10 above the pane or no pane, -20 below it, -1 the title
// row, -2 beneath the last recorded row.
int View::rowAt(int y, const SplitView *pane) const
{
    if (!pane)
        return -10;
    // The input is in zoomed coordinates, while the pane rectangle and rowBottoms are not.
    const int yy = int(y / zoomFactor);
    const QRect &r = pane->rect;
    if (yy < r.top())
        return -10;
    if (yy > r.bottom() + 1)
        return -20;
    const int base = r.top() + (pane->showTitles ? titleHeight : 0);
    if (yy < base)
        return -1;
    int i = -1;
    for (int k = 0; k < pane->rowBottoms.size(); ++k) {
        // The first bottom past the point closes the row that was hit. With bottoms 0, 20, 40 and
        // a point 25 below base, i is 2, so the second visible row is returned.
        if (base + pane->rowBottoms[k] > yy) {
            i = k;
            break;
        }
    }
    if (i < 0)
        return -2;
    const int n = rowCount();
    const int f = pane->firstRow;
    if (f >= n)
        return f;
    int counted = 0;
    for (int row = qMax(0, f); row < n; ++row) {
        if (isRowHidden(row))
            continue;
        if (++counted == i)
            return row;
    }
    return n;
}

// Negative codes differ from those of rowAt: -1 and -2 are the left and right row numbers, -3 and
// -4 the left and right markers, -5 no column, -10 and -20 outside the pane, -3000 nothing to
// test.
int View::columnAt(int x, const SplitView *pane) const
{
    if (!m_sheet || rowCount() == 0 || !pane)
        return -3000;
    const int xx = int(x / zoomFactor);
    const QRect &r = pane->rect;
    const int left = r.left();
    const int right = r.right();
    if (xx < left)
        return -10;
    if (xx > right + 1)
        return -20;
    const int m = markerWidth;
    const int nw = rowNumberWidth;
    // Strips are tested before columns, from the pane edge inwards: markers lie outermost, row
    // numbers next to the cells.
    if (pane->leftMarkers) {
        if (xx <= left + m)
            return -3;
        if (pane->leftRowNumbers && xx <= left + m + nw)
            return -1;
    } else if (pane->leftRowNumbers && xx > left && xx <= left + nw) {
        return -1;
    }
    if (pane->rightMarkers && xx > right + 1 - m)
        return -4;
    if (pane->rightRowNumbers && xx > right + 1 - m * pane->rightMarkers - nw)
        return -2;
    const int f = pane->firstColumn;
    if (f < 0 || f >= columnWidths.size())
        return -5;
    const int x0 = paneAreaStart(pane);
    if (xx < x0)
        return f - 1;
    const int share = paneEqualShare(pane);
    int start = x0;
    for (int c = f; c < columnCount(); ++c) {
        if (isColumnHidden(c))
            continue;
        const int w = paneColumnWidth(c, share);
        // Half-open ranges give a pixel on a shared edge to the column on its right.
        if (xx >= start && xx < start + w)
            return c;
        start += w;
    }
    return -5;
}

// Returns the column whose right edge lies within 4 pixels of x, but only inside the title band;
// without a title row the band is empty and nothing matches.
int View::columnBorderAt(int x, int y, const SplitView *pane) const
{
    if (!m_sheet || rowCount() == 0 || !pane)
        return -10000;
    const QRect &r = pane->rect;
    const int band = pane->showTitles ? titleHeight : 0;
    if (y < r.top() || y >= r.top() + band || x < r.left() || x > r.right() + 1)
        return -10000;
    const int f = pane->firstColumn;
    if (f < 0 || f >= columnWidths.size())
        return -10000;
    const int share = paneEqualShare(pane);
    int edge = paneAreaStart(pane);
    for (int c = f; c < columnCount(); ++c) {
        if (isColumnHidden(c))
            continue;
        edge += paneColumnWidth(c, share);
        // Catch zones are 9 pixels wide, so edges at least 10 apart, the floor in setColumnWidth,
        // cannot compete for one point.
        if (x >= edge - 4 && x <= edge + 4)
            return c;
    }
    return -10000;
}

void View::paintTitleRow(QPainter *painter, const SplitView *pane)
{
    if (m_titles.isEmpty() || !painter || !pane || !m_sheet)
        return;
    QStyle *style = QApplication::style();
    const QFontMetrics metrics(m_font);
    const QRect &pr = pane->rect;
    const int share = paneEqualShare(pane);
    int x = paneAreaStart(pane);
    const int n = columnCount();
    for (int c = qMax(0, pane->firstColumn); c < n; ++c) {
        if (isColumnHidden(c))
            continue;
        const int w = paneColumnWidth(c, share);
        QStyleOptionHeader option = headerOption;
        option.palette.setColor(QPalette::ButtonText,
                                c == m_currentColumn ? currentRowTextColor : titleTextColor);
        option.text = m_titles.value(c);
        // The label is drawn without an indicator; the arrow is painted separately afterwards,
        // over the top of the cell.
        option.sortIndicator = QStyleOptionHeader::None;
        QRect cell(QPoint(x, pr.top()), QPoint(x + w - 1, pr.top() + titleHeight - 1));
        const bool pastRight = x + w > pr.right() + 1;
        if (pastRight)
            cell.setRight(pr.right());
        Qt::Alignment alignment;
        // When the pane edge cuts the column and the text plus 8 pixels no longer fits, left
        // alignment keeps the start of the title visible.
        if (pastRight && pr.right() - x < metrics.horizontalAdvance(option.text) + 8) {
            alignment = Qt::AlignLeft | Qt::AlignVCenter;
        } else {
            const int h = c < titleAlignH.size() ? titleAlignH[c] : 0;
            const int v = c < titleAlignV.size() ? titleAlignV[c] : 0;
            alignment = h == 2   ? Qt::Alignment(Qt::AlignLeft)
                        : h == 3 ? Qt::Alignment(Qt::AlignRight)
                        : h == 4 ? Qt::Alignment(Qt::AlignHCenter)
                                 : Qt::Alignment(Qt::AlignCenter);
            alignment |= v == 2 ? Qt::AlignTop : v == 3 ? Qt::AlignBottom : Qt::AlignVCenter;
        }
        option.rect = cell;
        option.textAlignment = alignment;
        painter->save();
        painter->setFont(m_font);
        painter->setClipRect(cell);
        style->drawControl(QStyle::CE_Header, &option, painter);
        painter->setClipping(false);
        if (sortKinds.value(c, 0) != 0 && c == sortColumn) {
            QStyleOptionHeader arrow = option;
            // The arrow is confined to a strip 10 pixels high at the top of the cell.
            arrow.rect = QRect(cell.left(), cell.top(), cell.width(), 10);
            arrow.sortIndicator = sortAscending.value(c, false) ? QStyleOptionHeader::SortDown
                                                                : QStyleOptionHeader::SortUp;
            style->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &arrow, painter);
        }
        painter->restore();
        x += w;
        // Once a column crosses the right edge, the later ones lie wholly outside the pane.
        if (pastRight)
            break;
    }
}

} // namespace DATA
