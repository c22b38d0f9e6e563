// Painting of P5::TableView: column layout, rows, grid, row numbers, focus frame and header.
#include "tableview.h"

#include "cellformat.h"
#include "datastruct.h"
#include "tablecolors.h"
#include "tablemodel.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyle>

namespace P5 {

namespace {

// Row heights are measured with word wrap because paintCell wraps its text too; without it, long
// texts would be cut at the bottom.
const int measureFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

} // namespace

// Fills m_colWidths with one width per column, 0 for a hidden one. With m_equalWidths the shown
// columns are stretched to fill the available width exactly and their sum is returned. Otherwise
// the stored widths are kept, raised to the minimum where needed, and the result is 0.
int TableView::layoutColumns()
{
    const int avail = availableWidth();
    const int n = columnCountLaidOut();
    // Without columns one entry with the full width remains, so m_colWidths is not empty.
    if (n <= 0) {
        m_colWidths.resize(1);
        m_colWidths[0] = avail;
        return 0;
    }
    const int old = m_colWidths.size();
    m_colWidths.resize(n);
    // resize fills new entries with 0, which would merely be raised to the minimum width below; -1
    // marks them as not yet set.
    for (int i = old; i < n; ++i)
        m_colWidths[i] = -1;

    if (!m_equalWidths) {
        int sum = 0;
        for (int c = 0; c < n; ++c) {
            if (isColumnHidden(c)) {
                m_colWidths[c] = 0;
                continue;
            }
            // A column that never had a width (-1) gets the equal share, as setColumnWidth gives it.
            if (m_colWidths.at(c) < 0)
                m_colWidths[c] = avail / n;
            if (m_colWidths.at(c) < m_minColWidth)
                m_colWidths[c] = m_minColWidth;
            sum += m_colWidths.at(c);
        }
        updateHBar(sum, avail);
        return 0;
    }

    const int share = avail / n;
    QList<int> shown;
    for (int c = 0; c < n; ++c) {
        if (isColumnHidden(c)) {
            m_colWidths[c] = 0;
            continue;
        }
        shown.append(c);
        // The share is the same for all columns, so either every shown column gets the minimum or
        // none does. With 200 pixels, 5 columns and a minimum of 50, the share is 40, so each
        // becomes 50 and the table grows wider than the view.
        if (share < m_minColWidth) {
            m_colWidths[c] = m_minColWidth;
            m_equalWidths = false; // stays off until setEqualAllColWidths
        } else {
            m_colWidths[c] = share;
        }
    }
    if (!m_equalWidths)
        return 0;
    int sum = 0;
    for (int c : qAsConst(shown))
        sum += m_colWidths.at(c);
    // Hands out, one pixel at a time from the left, what the division and the hidden columns left
    // over. 100 pixels for 3 columns give 33 each and then 34, 33, 33. With one of them hidden,
    // the other two start at 33 and end at 50.
    for (int i = 0; sum < avail && !shown.isEmpty(); i = (i + 1) % shown.size()) {
        ++m_colWidths[shown.at(i)];
        ++sum;
    }
    for (int i = 0; sum > avail && !shown.isEmpty(); i = (i + 1) % shown.size()) {
        --m_colWidths[shown.at(i)];
        --sum;
    }
    // Fit mode needs no horizontal scrolling.
    m_hBar->setRange(0, 0);
    m_hBar->hide();
    return sum;
}

// Besides painting, this records the geometry of the rows: m_baseRowHeight, m_rowTops, m_endRow,
// m_focusRect and the widths of the number strips. These values are therefore as old as the last
// paint, and without a model or columns they are not renewed.
void TableView::paintEvent(QPaintEvent *e)
{
    QFrame::paintEvent(e);
    if (!m_model || m_model->visibleColumnCount() < 1)
        return;

    // Has to run first, since row heights, cells and header all read m_colWidths.
    layoutColumns();
    const int W = width(), H = height();
    const int ml = m_outer[0], mr = m_outer[1], mt = m_outer[2], mb = m_outer[3];
    const int cml = m_cell[0], cmr = m_cell[1], ctm = m_cell[2], cbm = m_cell[3];

    QPainter p(this);
    const QPen initialPen = p.pen();
    const QBrush initialBrush = p.brush();
    const QRect viewArea
        = CellFormat::corners(ml, mt, W - mr - m_paneWidth - 1, H - m_paneHeight - mb - 1);
    p.setClipRect(viewArea);

    const QFontMetrics fm(font());
    int spacing = fm.lineSpacing();
    if (spacing % 2)
        ++spacing;
    const QRect tg = fm.boundingRect(QRect(0, 0, 400, spacing), measureFlags, QStringLiteral("Tg"));
    // The lower bound of 1 keeps the division in the next step from dividing by zero.
    m_baseRowHeight = qMax(1, ctm + cbm + tg.height());

    // Estimates the largest row number in view, so that the strip is wide enough for its digits. A
    // height of 400 with rows of 20 and a first row of 90 gives 110, hence room for three digits
    // plus 8 pixels.
    const int numberRows = (H - m_paneHeight - mt - mb) / m_baseRowHeight + m_firstRow;
    const int numberWidth = fm.horizontalAdvance(QString::number(numberRows)) + 8;
    m_leftNumberWidth = m_leftNumbersShown ? numberWidth : 0;
    m_rightNumberWidth = m_rightNumbersShown ? numberWidth : 0;
    const int lw = leftNumberWidth(), rw = rightNumberWidth();
    const int vbw = visibleVBarWidth();
    const int x0 = ml + lw;
    const int dataWidth = W - ml - mr - m_paneWidth - lw - rw - vbw;
    const int bottomLimit = H - m_paneHeight - mb;
    const int offset = horizontalOffset();
    const QRect dataArea = CellFormat::corners(x0, mt, x0 + dataWidth - 1, bottomLimit - 1);
    const int n = columnCountLaidOut();
    const int rows = m_model->visibleRowCount();

    int y = mt + (m_headerShown ? m_baseRowHeight : 0);
    m_endRow = m_firstRow;
    m_rowTops.clear();
    int bottom = y;
    for (int r = qMax(0, m_firstRow); r < rows; ++r) {
        if (isRowHidden(r))
            continue;
        // Hidden rows get no entry, so an index into m_rowTops counts painted rows and is not a
        // row number of the model.
        m_rowTops.append(y);
        int h = m_baseRowHeight;
        for (int c = 0; c < n; ++c) {
            if (isColumnHidden(c))
                continue;
            // The tallest wrapped text among the shown columns sets the row height; 9999 just
            // leaves the height open. A text 45 high with margins of 2 and 2 makes a row of 49, if
            // no other cell is taller.
            const QRect b = fm.boundingRect(QRect(0, 0, m_colWidths.at(c) - cml - cmr - 1, 9999),
                                            measureFlags, cellText(r, c));
            h = qMax(h, b.height() + ctm + cbm);
        }
        bottom = y + h;

        // The colour depends on the row number, not on the painted position, so a row keeps its
        // colour when others are hidden.
        p.fillRect(CellFormat::corners(x0, y, x0 + dataWidth - 1, y + h - 2),
                   r % 2 ? TableColors::oddRow() : TableColors::evenRow());
        // Each row draws only its upper edge, so the lower edge of the current row is the upper
        // edge of the next. With current row 4, the lines above rows 4 and 5 are red.
        const bool redLine = m_currentRow >= 0 && (r == m_currentRow || r == m_currentRow + 1);
        p.setPen(redLine ? TableColors::highlight() : TableColors::grid());
        p.drawLine(0, y, W, y);
        p.setPen(Qt::white);
        p.drawLine(0, y + 1, lw, y + 1);
        p.drawLine(W - rw, y + 1, W, y + 1);

        // Columns scrolled to the left start before x0; the narrower clip keeps them out of the
        // number strip. It is widened again before the numbers are drawn.
        p.setClipRect(dataArea);
        int x = x0 - offset;
        for (int c = 0; c < n; ++c) {
            if (isColumnHidden(c))
                continue;
            const int w = m_colWidths.at(c);
            const int l = x + 1 + cml, t = y + ctm;
            const QRect textRect
                = CellFormat::corners(l, t, l + w - cml - cmr - 1, t + h - ctm - cbm - 1);
            // Red text is a mark: what "Markierte versenden" and the removal act on. The current
            // row (where the arrow keys and a click put it) is shown by the red lines at its
            // edges and keeps its text colour, so that it never looks marked when it is not.
            const bool red = m_markedRows.contains(r);
            p.setPen(red ? TableColors::highlight() : TableColors::text());
            // The position is noted here, where x and y are known, but the frame is drawn after
            // all rows and grid lines so that nothing covers it.
            if (r == m_currentRow && c == m_currentCol)
                m_focusRect = CellFormat::corners(x + 3, y + 3, x + w - 3, y + h - 3);
            paintCell(p, r, c, textRect, cellText(r, c));
            x += w;
        }
        p.setClipRect(viewArea);

        p.setPen(r == m_currentRow ? QPen(TableColors::highlight()) : initialPen);
        const QString number = QString::number(r + 1);
        if (m_leftNumbersShown)
            p.drawText(CellFormat::corners(ml + 2, y, ml + 2 + lw - 1, y + h - 1), Qt::AlignCenter,
                       number);
        if (m_rightNumbersShown) {
            const int rx = W - mr - m_paneWidth - rw - vbw;
            p.drawText(CellFormat::corners(rx, y, rx + rw - 1, y + h - 1), Qt::AlignCenter, number);
        }

        if (y == bottomLimit)
            break;
        // A row starting below the limit takes back the count of the row before it. With tops 0,
        // 20, 40, 60 and a limit of 50, m_endRow climbs from 0 to 3 and falls to 2, the last row
        // partly in view. If the rows run out first, it ends one past the last row.
        if (y > bottomLimit) {
            --m_endRow;
            break;
        }
        ++m_endRow;
        y += h;
    }
    // The last entry is the bottom of the last painted row (the mouse maps y through it).
    m_rowTops.append(bottom);
    const int finalY = bottom;

    // The strip above the table (a tool bar's place) stays free of grid lines.
    p.setClipRect(CellFormat::corners(x0, mt, x0 + dataWidth, bottomLimit));
    p.setBrush(initialBrush);
    // Decides how far the column lines reach: down to the limit when more rows follow, otherwise
    // just to the end of the last row.
    const bool rowsContinue = m_endRow < rows - 1;
    int x = x0 - offset;
    // Runs one step past the last column to draw its right edge; m_colWidths has no entry for that
    // step, hence the check before x is advanced.
    for (int c = 0; c <= n; ++c) {
        if (c < n && isColumnHidden(c))
            continue;
        if (rowsContinue) {
            p.setPen(TableColors::grid());
            p.drawLine(x, mt, x, bottomLimit);
        } else {
            // Closes the table at the bottom. No further row draws this edge, so the red line for
            // a current last row has to come from here.
            p.setPen(m_currentRow >= 0 && m_currentRow == rows - 1 ? TableColors::highlight()
                                                                  : TableColors::grid());
            p.drawLine(0, finalY, W, finalY);
            p.setPen(TableColors::grid());
            p.drawLine(x, mt, x, finalY);
        }
        if (m_headerShown) {
            p.setPen(Qt::white);
            p.drawLine(x + 1, mt, x + 1, mt + m_baseRowHeight - 1);
        }
        if (c < n)
            x += m_colWidths.at(c);
    }
    p.setPen(TableColors::grid());
    const int rightBorder = W - mr - m_paneWidth - rw - vbw;
    p.drawLine(rightBorder, mt, rightBorder, finalY);

    // m_focusRect keeps its old value when the current row is not painted; the range check stops a
    // frame from appearing at that place after scrolling. The two calls, grown by 1 and 2 pixels,
    // make the frame thicker.
    if (m_showCurrentCell && m_currentRow >= m_firstRow && m_currentRow <= m_endRow) {
        m_focusOption.initFrom(this);
        m_focusOption.backgroundColor = TableColors::highlightInverse();
        m_focusOption.rect = m_focusRect.adjusted(-1, -1, 1, 1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &m_focusOption, &p, this);
        m_focusOption.rect = m_focusRect.adjusted(-2, -2, 2, 2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &m_focusOption, &p, this);
    }

    // Comes after the column lines because those start at mt and would otherwise run through the
    // header.
    if (m_headerShown) {
        const int rightEdge = x0 + dataWidth;
        int hx = x0 - offset;
        int lastX = hx, lastW = 0;
        for (int c = 0; c < n; ++c) {
            if (isColumnHidden(c))
                continue;
            // Cuts a section at the right edge of the data: with the edge at 300 and hx at 250, a
            // column of 80 is drawn 50 wide. hx still advances by the full width.
            const int w = qMin(m_colWidths.at(c), rightEdge - hx);
            const QRect section
                = CellFormat::corners(hx + 2, mt, hx + w - 1, mt + m_baseRowHeight - 1);
            m_headerOption.initFrom(this);
            m_headerOption.rect = section;
            // The style draws just the empty section; the title follows separately so that its
            // colour can show the current column.
            m_headerOption.text.clear();
            m_headerOption.textAlignment
                = CellFormat::alignment(m_headerH.value(c), m_headerV.value(c));
            m_headerOption.sortIndicator = QStyleOptionHeader::None;
            style()->drawControl(QStyle::CE_Header, &m_headerOption, &p, this);
            const int order = m_model->columnSortOrder(c);
            if (order == 1 || order == 2) {
                // Works on a copy, so the arrow's state and its strip of 10 pixels do not affect
                // the title drawn from m_headerOption below.
                QStyleOptionHeader arrow = m_headerOption;
                arrow.sortIndicator = order == 1 ? QStyleOptionHeader::SortDown : QStyleOptionHeader::SortUp;
                arrow.state |= order == 1 ? QStyle::State_DownArrow : QStyle::State_UpArrow;
                arrow.rect.setBottom(arrow.rect.top() + 9);
                style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &arrow, &p, this);
            }
            m_headerOption.state = QStyle::State_Off;
            m_headerOption.sortIndicator = QStyleOptionHeader::None;
            p.setPen(m_showCurrentColumn && c == m_currentCol ? TableColors::highlight()
                                                              : TableColors::text());
            p.drawText(section, m_headerOption.textAlignment, m_headerTitles.value(c));
            p.setPen(TableColors::grid());
            p.drawLine(hx + 2, mt, hx + w, mt);
            lastX = hx;
            lastW = w;
            hx += m_colWidths.at(c);
        }
        p.setPen(TableColors::grid());
        // Continues the top line over the strip of row numbers at the right, starting from the
        // last shown section.
        p.drawLine(lastX + lastW + 2, mt, lastX + lastW + rw - 2, mt);
    }
}

// Draws one cell by its field type. The pen is set by paintEvent, so the colour of marked rows
// shows in text cells, not in icons. Row heights come from the raw cell text, so a longer display
// text does not enlarge the row.
void TableView::paintCell(QPainter &p, int row, int col, const QRect &textRect, const QString &text)
{
    const int align = int(cellAlignment(col)) | Qt::TextWordWrap;
    if (!m_dataStruct) {
        p.drawText(textRect, int(align), text);
        return;
    }
    const FieldDef f = m_dataStruct->field(col);
    if (f.type == FieldDef::Check) {
        // The box takes three quarters of the text height, at most 42: a height of 20 gives 15,
        // and from 56 on it stays at 42.
        const int s = qMin(42, 3 * textRect.height() / 4);
        const int left = (textRect.left() + textRect.right()) / 2 - (s - 1) / 2;
        const int top = (textRect.top() + textRect.bottom()) / 2 - (s - 1) / 2;
        m_checkOption.initFrom(this);
        m_checkOption.rect = QRect(left, top, s, s);
        // The box is ticked when the cell text is one of the values in combolist; an unknown text
        // counts as not ticked. This assignment replaces the state, so State_Enabled must be added
        // afterwards.
        m_checkOption.state = f.combolist.contains(text) ? QStyle::State_On : QStyle::State_Off;
        if (isColumnEditable(col))
            m_checkOption.state |= QStyle::State_Enabled;
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &m_checkOption, &p, this);
        return;
    }
    if (f.type == FieldDef::IconList) {
        if (f.icons.isEmpty())
            return;
        // A text missing from combolist gives -1 and is shown with the first icon. An index beyond
        // the icons yields a null pixmap, and the cell stays empty.
        const int i = qMax(0, f.combolist.indexOf(text));
        const QPixmap source = f.icons.value(i);
        if (source.isNull())
            return;
        // The height stays between 8 and 24 and the width follows in proportion: a cell of 20
        // gives an icon of 16, a cell of 40 one of 24.
        const QPixmap pm = source.scaledToHeight(qBound(8, textRect.height() - 4, 24),
                                                 Qt::SmoothTransformation);
        p.drawPixmap((textRect.left() + textRect.right()) / 2 - pm.width() / 2,
                     (textRect.top() + textRect.bottom()) / 2 - pm.height() / 2, pm);
        return;
    }
    if (!CellFormat::showsText(f.type))
        return;
    Q_UNUSED(row)
    p.drawText(textRect, int(align), CellFormat::displayText(f.type, text, f.decimals));
}

} // namespace P5
