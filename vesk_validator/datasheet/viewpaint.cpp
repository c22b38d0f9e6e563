// DATA::View: painting one pane of a data sheet.
#include "view.h"

#include <QApplication>
#include <QDate>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>

namespace DATA {

namespace {

// Paints one pane of the sheet and measures the text that decides the row heights. A full paint
// lays the rows out from the pane's first row, records their edges in rowBottoms and draws title,
// rows, strips, grid lines and focus frame in that order. When repaintRows is not empty, only that
// span of rows is drawn again, at the edges the last full paint recorded, so a full paint must
// have come before. Cell text goes through paintCell(), which picks the drawing by column type.
// The height cache, the style options and the pane's lastRow, lastColumn and rowBottoms outlive
// the call.
bool paintIsHtml(const QString &text)
{
    // The first '<' has to come before the first '>': "<b>x</b>" passes, "a > b" does not. Without
    // any '>' the second search gives -1, so the test fails as well.
    const int lt = text.indexOf(QLatin1Char('<'));
    return lt >= 0 && lt < text.indexOf(QLatin1Char('>'));
}

// Takes a data row, not a view row. The level comes from levelOfRow where that list reaches,
// otherwise from the leading tabs of the first cell; a row outside the sheet counts as level 0.
int paintLevelOf(const Sheet *sheet, int row)
{
    if (row < 0 || row >= sheet->rowCount())
        return 0;
    if (row < sheet->levelOfRow.size())
        return sheet->levelOfRow.at(row);
    const QString first = sheet->cellText(row, 0);
    int n = 0;
    while (n < first.size() && first.at(n) == QLatin1Char('\t'))
        ++n;
    return n;
}

// A solid one-pixel line from (x1, y1) to (x2, y2), both ends included, horizontal or vertical.
// Without a transformation it is filled as a rectangle of the same pixels: the raster engine
// strokes a line pixel by pixel, which made the grid lines the largest part of a pane's paint.
void paintStraightLine(QPainter *painter, int x1, int y1, int x2, int y2)
{
    if (painter->transform().type() != QTransform::TxNone) {
        painter->drawLine(x1, y1, x2, y2);
        return;
    }
    // The two-corner QRect includes both corners, so both ends are filled, and qMin and qMax let
    // the ends come in either order. Only the pen's colour is used: a dotted line has to call
    // drawLine() itself.
    painter->fillRect(QRect(QPoint(qMin(x1, x2), qMin(y1, y2)), QPoint(qMax(x1, x2), qMax(y1, y2))),
                      painter->pen().color());
}

} // namespace

// Measuring wrapped text is costly and the same cells are measured again at each full paint, so
// heights are kept by width and text. The font is not part of the key, hence the whole cache is
// dropped when it changes, and also once it holds more than 20000 entries.
int View::plainTextHeight(const QString &text, int width)
{
    if (m_measuredFont != m_font || m_textHeights.size() > 20000) {
        m_textHeights.clear();
        m_measuredFont = m_font;
    }
    const QPair<int, QString> key(width, text);
    auto it = m_textHeights.constFind(key);
    if (it != m_textHeights.constEnd())
        return it.value();
    // The layout box is width pixels wide and 10000 high, so the text wraps at the width while its
    // height has ample room.
    const int height = QFontMetrics(m_font)
                           .boundingRect(QRect(QPoint(0, 0), QPoint(width - 1, 9999)),
                                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text)
                           .height();
    m_textHeights.insert(key, height);
    return height;
}

// The tallest cell decides the row's height, with one line as the minimum. A maximumLines of 1
// skips measuring, a larger value caps the result (3 lines of 16 pixels give at most 48), and 0 or
// less sets no cap. The result excludes the vertical margins, which the caller adds.
int View::rowTextHeight(int viewRow, int maximumLines, int equalShare, bool skipNarrow)
{
    if (maximumLines == 1)
        return lineHeight;
    int height = lineHeight;
    const int columns = columnCount();
    for (int c = 0; c < columns; ++c) {
        if (isColumnHidden(c))
            continue;
        int w = paneColumnWidth(c, equalShare);
        // Columns below minMeasuredWidth have no say in the height, as narrow wrapping would
        // stretch the row; their text may then be cut off.
        if (skipNarrow && minMeasuredWidth > 0 && w < minMeasuredWidth)
            continue;
        // The tree column loses its indent here because paint() draws its text in the same reduced
        // width.
        if (c == 0 && levelIndent > 0)
            w -= treeIndentWidth(levelIndent, rowLevel(viewRow));
        const QString value = cellValue(viewRow, c, true);
        if (value.isEmpty())
            continue;
        // Has to match the width of textRect in paint(): a column of 100 with margins of 3 gives
        // 94 in both. Otherwise the text would wrap differently from how it was measured.
        const int textWidth = w - 2 * horizontalMargin;
        int h = 0;
        if (columnTypeOf(c) == TypeRichText && paintIsHtml(value)) {
            QTextDocument document;
            document.setDocumentMargin(0);
            document.setDefaultFont(m_font);
            document.setHtml(value);
            document.setTextWidth(textWidth);
            h = int(document.size().height());
        } else {
            h = plainTextHeight(value, textWidth);
        }
        height = qMax(height, h);
    }
    if (maximumLines > 1)
        height = qMin(height, maximumLines * lineHeight);
    return height;
}

// Pads the decimals with zeros and groups the digits before the point: "1234567.5" with 2 decimals
// and separator "," becomes "1,234,567.50". Decimals beyond the wanted number stay, nothing is
// rounded, and an empty value stays empty.
QString priceDisplayText(QString value, int decimals, const QString &separator)
{
    if (value.isEmpty())
        return value;
    if (!value.contains(QLatin1Char('.')))
        value += QLatin1Char('.');
    const int point = value.lastIndexOf(QLatin1Char('.'));
    // The length after the point is size - 1 - point: "1234567.5" has size 9 and point 7, so 1
    // decimal is there and 1 is missing for a target of 2.
    const int missing = qMin(decimals, kPriceMaxDecimals) - (value.size() - 1 - point);
    if (missing > 0)
        value += QString(missing, QLatin1Char('0'));
    if (separator.isEmpty())
        return value;
    // Built front to back: the separator before every group of three digits left of the point.
    const int minimum = value.startsWith(QLatin1Char('-')) ? 1 : 0;
    QString text;
    text.reserve(value.size() + (point / 3 + 1) * separator.size());
    for (int i = 0; i < value.size(); ++i) {
        // A separator goes in where the digits left up to the point are a multiple of three. For
        // "-123456." the point is at 7 and i = 1 would qualify, but minimum is 1 there, so no
        // separator follows the minus sign.
        if (i > minimum && i < point && (point - i) % 3 == 0)
            text += separator;
        text += value.at(i);
    }
    return text;
}

// Draws one value into the rectangle the caller has already reduced by margins and indent, with
// the pen the caller has set. Without column definitions each value is plain wrapped text.
void View::paintCell(QPainter *painter, const ColumnDef &def, bool hasDefs, const QRect &rect,
                     const QString &value, int column, bool partial)
{
    const Qt::Alignment alignment = columnAlignment(column);
    if (!hasDefs) {
        painter->drawText(rect, int(alignment | Qt::TextWordWrap), value);
        return;
    }
    QStyle *style = QApplication::style();
    switch (def.type) {
    case TypeText:
    case TypeNumber:
    case TypeCombo:
        painter->drawText(rect, int(alignment | Qt::TextWordWrap), value);
        break;
    case TypeDate:
    case TypeBirth: {
        const QDate date = value.contains(QLatin1Char('.'))
                               ? QDate::fromString(value, Qt::TextDate)
                               : QDate::fromString(value, QStringLiteral("yyyyMMdd"));
        // A value that does not parse to a valid date is shown unchanged, so bad input stays
        // visible; "20240131" is shown as "31.01.2024".
        painter->drawText(rect, int(alignment | Qt::TextWordWrap),
                          date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : value);
        break;
    }
    case TypePrice:
        if (!value.isEmpty())
            painter->drawText(rect, int(alignment | Qt::TextWordWrap),
                              priceDisplayText(value, def.decimals, thousandsSeparator));
        break;
    case TypeRichText: {
        const bool html
            = partial ? paintIsHtml(value)
                      : value.contains(QLatin1Char('<')) && value.contains(QLatin1Char('>'));
        if (!html) {
            painter->drawText(rect, int(alignment | Qt::TextWordWrap), value);
            break;
        }
        QTextDocument document;
        // A cell narrower than its margins gives a negative width; the document then keeps its
        // default of no fixed text width.
        if (rect.width() >= 0)
            document.setTextWidth(rect.width());
        document.setDocumentMargin(0);
        document.setDefaultFont(m_font);
        document.setHtml(value);
        // The document draws from its own origin, so the painter is moved to the cell and restored
        // afterwards, or the following cells would be shifted.
        painter->save();
        painter->translate(rect.topLeft());
        document.drawContents(painter, QRectF(0, 0, rect.width(), rect.height()));
        painter->restore();
        break;
    }
    case TypeIconList: {
        if (def.icons.isEmpty())
            break;
        int index = def.items.indexOf(value);
        // A value not among the items shows the first icon rather than none.
        if (index < 0)
            index = 0;
        // The definition may carry fewer icons than items.
        if (index >= def.icons.size() || def.icons.at(index).isNull())
            break;
        // The icon is 4 pixels lower than the text area but stays between 8 and 24: an area of 16
        // gives 12, one of 40 gives 24.
        const int height = qBound(8, rect.height() - 4, 24);
        const QPixmap icon = def.icons.at(index).scaledToHeight(height, Qt::SmoothTransformation);
        QRect target(QPoint(0, 0), icon.size());
        target.moveCenter(rect.center());
        painter->drawPixmap(target, icon);
        break;
    }
    case TypeCheck: {
        const int side = qMin(lineHeight, 42);
        QRect box(0, 0, side, side);
        box.moveCenter(rect.center());
        QStyleOptionButton option = buttonOption;
        option.rect = box;
        // The option starts as a copy of buttonOption, which is written back below and so still
        // carries the previous check cell's state. These bits have to be cleared first, or a box
        // could end up both on and off.
        option.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_Enabled);
        // The box is ticked when the value is one of the definition's items, and clear for any
        // other value.
        option.state |= def.items.contains(value) ? QStyle::State_On : QStyle::State_Off;
        if (isColumnEditable(column))
            option.state |= QStyle::State_Enabled;
        buttonOption = option;
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, painter);
        break;
    }
    // The value is a colour name or code that fills the text area; one that Qt cannot read is
    // shown as text instead.
    case TypeColor: {
        QColor color;
        color.setNamedColor(value);
        if (color.isValid())
            painter->fillRect(rect, color);
        else
            painter->drawText(rect, int(alignment | Qt::TextWordWrap), value);
        break;
    }
    case TypeFont:
        if (!value.isEmpty()) {
            QFont font;
            font.fromString(value);
            // The painter's font is shared by the cells that follow, so it is put back after the
            // sample.
            const QFont old = painter->font();
            painter->setFont(font);
            painter->drawText(rect, int(alignment),
                              font.family() + QLatin1Char(' ') + QString::number(font.pointSize()));
            painter->setFont(old);
        }
        break;
    case TypeDir:
    case TypeFile:
    case TypeFileRel:
    case TypeDirRel:
        // Paths often have no spaces to break at, so these types wrap at any character.
        painter->drawText(rect, int(alignment | Qt::TextWrapAnywhere), value);
        break;
    default:
        break;
    }
}

// Editing and repaint rows are view rows. An empty exposed region means that everything counts as
// exposed. With no sheet or no rows the function returns before anything is drawn, the titles
// included.
void View::paint(QPainter *painter, SplitView *pane, int rowNumberWidthArg, int maximumLines,
                 int editingRow, int editingColumn, const QRegion &exposed)
{
    if (!painter || !pane)
        return;
    painter->setFont(m_font);
    rowNumberWidth = rowNumberWidthArg;
    const int n = rowCount();
    if (!m_sheet || n == 0)
        return;
    // Lives until paint() returns, so it spans the cellValue() calls made below for measuring and
    // drawing.
    const FormulaRound round(this, formulaPaintBudgetMs);

    const QFontMetrics metrics(m_font);
    int boxSize = metrics.lineSpacing() / 2;
    // The expander box is at least 10 pixels and has an even side: a line spacing of 22 gives 11,
    // which becomes 12, and 17 gives 8, which becomes 10.
    boxSize = boxSize >= 10 ? boxSize + (boxSize % 2) : 10;
    const QRect &pr = pane->rect;
    const int left = pr.left();
    const int top = pr.top();
    const int right = pr.right();
    const int bottom = pr.bottom();
    const int lm = pane->leftMarkers ? markerWidth : 0;
    const int lr = pane->leftRowNumbers ? rowNumberWidth : 0;
    const int rr = pane->rightRowNumbers ? rowNumberWidth : 0;
    const int rm = pane->rightMarkers ? markerWidth : 0;
    const int band = pane->showTitles ? titleHeight : 0;
    // Zero line for the rows: row offsets, including those in rowBottoms, count from here.
    const int y0 = top + band;
    const int cellsLeft = left + lm + lr;
    const int cellsRight = right - rr - rm;
    const bool tree = levelIndent > 0;
    // An empty repaintRows asks for a full paint. The partial path empties the list when done, so
    // the next call is full unless rows are added again.
    const bool full = repaintRows.isEmpty();

    if (pane->showTitles) {
        // The title cells lie right of the left strips. Of what a scroll repaints in the band,
        // the pane's first row covers its own grid line (the band's third line from the bottom)
        // and the band's last line between the strips (a tree column fills its indent white; a
        // hidden tree column leaves it open): the title is painted only when some exposed pixel
        // of it stays visible.
        QRegion titleShown = exposed.isEmpty()
                                 ? QRegion(pr)
                                 : exposed & QRect(QPoint(cellsLeft, top), QPoint(right, y0 - 1));
        const int first = pane->firstRow;
        if (full && !titleShown.isEmpty() && first >= 0 && first < n && !isRowHidden(first)
            && !exposed.isEmpty()) {
            const int open
                = tree && pane->firstColumn == 0 && isColumnHidden(0)
                      ? treeIndentWidth(levelIndent, paintLevelOf(m_sheet, dataRow(first)))
                      : 0;
            // The pane's first row starts at offset -1, so its top is y0 - 1 and its grid line,
            // drawn two pixels higher, lies at y0 - 3. These are the two lines taken out of the
            // region.
            titleShown -= QRect(QPoint(left, y0 - 3), QPoint(right + 1, y0 - 3));
            titleShown -= QRect(QPoint(cellsLeft + open, y0 - 1), QPoint(cellsRight, y0 - 1));
        }
        if (!titleShown.isEmpty())
            paintTitleRow(painter, pane);
    }
    // Covers the left strips and the cells but not the strips on the right, so drawing over there
    // needs the clipping off.
    const QRect cellClip(QPoint(left, top), QPoint(right - rr - rm, bottom));
    painter->setClipRect(cellClip);

    // Equal width per visible column: a pane 800 wide with strips of 20 and 40 leaves 740, so 4
    // columns get 185 each. The qMax guards the division when all columns are hidden.
    const int share = (right - left + 1 - lm - lr - rr - rm) / qMax(1, visibleColumnCount());
    const int columns = columnCount();
    const bool hasDefs = m_columnDefs != nullptr;
    const bool anyMarked = !markedCells.isEmpty();
    bool focusPainted = false;
    QRect focusRect;
    int focusIndent = 0;
    bool firstPaintedRow = true;
    int lastColumn = columns;
    // The column after which the cells of a row pass the right edge of the cell area.
    auto columnAtRightEdge = [&] {
        int x = left;
        for (int c = qMax(0, pane->firstColumn); c < columns; ++c) {
            if (isColumnHidden(c))
                continue;
            x += paneColumnWidth(c, share);
            if (x > cellsRight)
                return c;
        }
        return columns;
    };
    // Runs for rows that are laid out but not drawn as well, so lastColumn is also set when the
    // first row is not exposed. Only the first row does the work.
    auto noteRowLaidOut = [&] {
        if (firstPaintedRow)
            lastColumn = columnAtRightEdge();
        firstPaintedRow = false;
    };

    // Draws one row, where v is a view row and y its top counted from y0. The order matters:
    // background first, then grid line and row numbers, then the cells on top.
    auto paintRow = [&](int v, int y, int textHeight, bool even) {
        noteRowLaidOut();
        const int d = dataRow(v);
        const int h = textHeight + 2 * verticalMargin;
        const int yt = y0 + y;
        const bool firstRowOfPane = v == pane->firstRow;
        // Levels and tree lines belong to data rows, so d is used for them, while current row,
        // marks and cell values go by v.
        const int level = tree ? paintLevelOf(m_sheet, d) : 0;
        const int indent = tree ? treeIndentWidth(levelIndent, level) : 0;
        // Once the pane is scrolled past column 0 there is no tree column, and the background
        // starts at the first cell.
        const int indent0 = pane->firstColumn == 0 ? indent : 0;
        const bool selected = v == m_currentRow || isRowSelected(v);

        painter->fillRect(QRect(QPoint(cellsLeft + indent0, yt), QPoint(cellsRight, yt + h - 1)),
                          even ? evenRowColor : oddRowColor);
        // The grid line runs across the right strips, and the right row number lies there too,
        // both outside cellClip. Clipping comes back on before the left number and the cells.
        painter->setClipping(false);
        painter->setPen(gridColor);
        const int gridY = firstRowOfPane ? yt - 2 : yt;
        paintStraightLine(painter, left, gridY, right + 1, gridY);
        auto rowNumber = [&](int stripLeft) {
            painter->setPen(Qt::white);
            // The white line lies one pixel below the grid line in both cases: yt - 1 under yt - 2
            // for the first row, yt + 1 under yt for the others.
            const int lineY = firstRowOfPane ? yt - 1 : yt + 1;
            paintStraightLine(painter, stripLeft, lineY, stripLeft + rowNumberWidth, lineY);
            painter->setPen(selected ? currentRowTextColor : QColor(Qt::black));
            painter->drawText(QRect(QPoint(stripLeft + 1, yt + 1),
                                    QPoint(stripLeft + rowNumberWidth - 2, yt + h - 2)),
                              Qt::AlignHCenter | Qt::AlignVCenter, rowLabel(v));
        };
        if (pane->rightRowNumbers)
            rowNumber(right + 1 - rr - rm);
        painter->setClipRect(cellClip);
        if (pane->leftRowNumbers)
            rowNumber(left + lm);

        int x = left;
        for (int c = qMax(0, pane->firstColumn); c < columns; ++c) {
            if (isColumnHidden(c))
                continue;
            const int w = paneColumnWidth(c, share);
            int cx = x + lm + lr;
            const bool treeColumn = tree && c == 0;
            if (treeColumn) {
                painter->fillRect(QRect(QPoint(cx, yt), QPoint(cx + indent - 2, yt + h - 1)),
                                  Qt::white);
                painter->setPen(gridColor);
                paintStraightLine(painter, cx + indent - 1, yt, cx + indent - 1, yt + h);
                const int previous = d > 0 ? paintLevelOf(m_sheet, d - 1) : 0;
                // A row deeper than the data row before it gets a horizontal edge over its last
                // indent step, which closes the step in the tree's outline.
                if (level > previous)
                    paintStraightLine(painter, cx + indent - levelIndent - 1, yt, cx + indent - 1,
                                      yt);
                // The dotted connectors use drawLine() directly, since paintStraightLine() would
                // fill them solid.
                painter->setPen(QPen(treeLineColor, 1, Qt::DotLine));
                const int xh = cx + indent - levelIndent / 2;
                const int ym = yt + verticalMargin + lineHeight / 2;
                painter->drawLine(xh, ym, xh + levelIndent / 2 - 1, ym);
                // A set bit draws a vertical line through the full row at that depth; a clear one
                // only asks for the short line from the row's top to the middle of its first text
                // line. A row without an entry gives an empty array, so level >= 0 holds and the
                // short line is drawn.
                const QBitArray bits = m_sheet->treeLines.value(d);
                // Depths without a bit all draw the same short line: drawn once.
                bool stub = level >= bits.size();
                for (int depth = 0; depth <= level && depth < bits.size(); ++depth) {
                    if (bits.testBit(depth)) {
                        // Each depth lies one levelIndent apart: with 20 pixels, depth 0 of a
                        // level 2 row is 40 left of xh. The product is taken in 64 bits and
                        // clamped, so a very deep level cannot overflow int.
                        const int lx = int(qBound<qint64>(
                            INT_MIN / 2, xh + qint64(depth - level) * levelIndent, INT_MAX / 2));
                        painter->drawLine(lx, yt, lx, yt + h);
                    } else {
                        stub = true;
                    }
                }
                if (stub)
                    painter->drawLine(xh, yt, xh, ym);
                // Only a row whose next data row is deeper has children and gets a box.
                if (d + 1 < n && paintLevelOf(m_sheet, d + 1) > level) {
                    QRect box(xh - boxSize / 2, yt + verticalMargin + (lineHeight - boxSize) / 2,
                              boxSize, boxSize);
                    painter->setPen(expanderColor);
                    painter->setBrush(Qt::white);
                    // drawRect() with a one-pixel pen covers one pixel more than the rectangle in
                    // each direction, hence the reduction by one.
                    painter->drawRect(box.adjusted(0, 0, -1, -1));
                    painter->setBrush(Qt::NoBrush);
                    const int m = boxSize > 13 ? 3 : 2;
                    painter->setPen(textColor);
                    painter->drawLine(box.left() + m, box.top() + boxSize / 2, box.right() - m + 1,
                                      box.top() + boxSize / 2);
                    // The minus is drawn in any case; the upright stroke makes it a plus when the
                    // first child is hidden, that is when the branch is closed.
                    if (dataRowHidden(d + 1))
                        painter->drawLine(box.left() + boxSize / 2, box.top() + m,
                                          box.left() + boxSize / 2, box.bottom() - m + 1);
                }
                cx += indent;
            }
            const int shrink = treeColumn ? indent : 0;
            // The frame is only remembered here and drawn at the very end, since later cells, rows
            // and grid lines would paint over it.
            if (v == m_currentRow && c == m_currentColumn) {
                focusRect = QRect(QPoint(x + lm + lr - 1, firstRowOfPane ? yt - 1 : yt),
                                  QPoint(x + lm + lr - 1 + w, yt + h));
                focusIndent = shrink;
                focusPainted = true;
            }
            // A marked cell shows the mark colour alone; its own background colour is looked up
            // only when it is not marked.
            if (anyMarked && markedCells.value(v).contains(c)) {
                painter->fillRect(
                    QRect(QPoint(cx + horizontalMargin, yt + verticalMargin),
                          QPoint(cx + horizontalMargin + w - 2 - 2 * horizontalMargin - shrink,
                                 yt + verticalMargin + textHeight - 1)),
                    markedCellColor);
            } else {
                const QColor background = cellBgColor(v, c);
                if (background.isValid())
                    painter->fillRect(QRect(QPoint(cx + 1, yt + 2),
                                            QPoint(cx + w - 4 - shrink, yt + textHeight + 5)),
                                      background);
            }
            // The cell being edited gets a white ground and no text, so the stored value does not
            // show beneath the edit.
            if (v == editingRow && c == editingColumn) {
                painter->fillRect(
                    QRect(QPoint(x + lm + lr, yt + 1), QPoint(x + lm + lr + w - 2, yt + h - 1)),
                    Qt::white);
            } else {
                // The width works out as w - 2 * horizontalMargin - shrink, the same that
                // rowTextHeight() measured with.
                const QRect textRect(
                    QPoint(cx + horizontalMargin, yt + verticalMargin),
                    QPoint(cx + horizontalMargin + w - 2 * horizontalMargin - 1 - shrink,
                           yt + verticalMargin + textHeight - 1));
                painter->setPen(selected ? currentRowTextColor : textColor);
                paintCell(painter, hasDefs ? m_columnDefs->definition(c) : ColumnDef(), hasDefs,
                          textRect, cellValue(v, c, true), c, !full);
            }
            x += w;
            if (x > cellsRight)
                break;
        }
    };
    // Everything a row draws lies between its grid line (two pixels higher for the pane's first
    // row) and the top of the next row; the current row also draws the focus frame.
    auto rowIsExposed = [&](int v, int y, int h) {
        // The current row is drawn whether exposed or not, because focusRect is set only inside
        // paintRow().
        return exposed.isEmpty() || v == m_currentRow
               || exposed.intersects(
                   QRect(QPoint(left, y0 + y - 2), QPoint(right + 1, y0 + y + h)));
    };

    int y = -1;
    int skipped = 0;
    if (full) {
        const int areaHeight = bottom - top + 1 - band;
        pane->rowBottoms.clear();
        // The list has one entry more than rows: the row at visible position k, counted from 0,
        // lies between entries k and k + 1, and the first starts at -1.
        pane->rowBottoms.append(-1);
        pane->rowBottomsFirstRow = pane->firstRow;
        int lastRow = pane->firstRow;
        for (int v = qMax(0, pane->firstRow); v < n; ++v) {
            if (isRowHidden(v)) {
                ++skipped;
                continue;
            }
            const int textHeight = rowTextHeight(v, maximumLines, share, true);
            const int h = textHeight + 2 * verticalMargin;
            if (rowIsExposed(v, y, h))
                paintRow(v, y, textHeight, (v + skipped) % 2 == 0);
            else
                noteRowLaidOut();
            if (y <= areaHeight)
                lastRow = v;
            // One row past the area is still recorded, but it does not become lastRow. With an
            // area of 100 and rows of 30 the tops are -1, 29, 59, 89 and 119; the row at 119 adds
            // 149 and ends the loop, and y stays 119.
            if (y > areaHeight) {
                pane->rowBottoms.append(y + h);
                break;
            }
            y += h;
            pane->rowBottoms.append(y);
        }
        pane->lastRow = lastRow;
    } else {
        // The rows to repaint are widened to one span from lowest to highest, so rows in between
        // are drawn again too.
        int low = repaintRows.first();
        int high = low;
        for (int r : qAsConst(repaintRows)) {
            low = qMin(low, r);
            high = qMax(high, r);
        }
        int shown = 0;
        for (int v = qMax(0, pane->firstRow); v < n && v <= high; ++v) {
            if (isRowHidden(v)) {
                ++skipped;
                continue;
            }
            // Rows beyond what the last full paint recorded have no place yet.
            if (shown + 1 >= pane->rowBottoms.size())
                break;
            if (v >= low) {
                const int top0 = pane->rowBottoms[shown];
                // Reverses the layout of the full paint: edges 29 and 59 with margins of 2 give a
                // text height of 26. Nothing is measured, so a changed row keeps its old height
                // until the next full paint.
                const int textHeight = pane->rowBottoms[shown + 1] - top0 - 2 * verticalMargin;
                paintRow(v, top0, textHeight, (v + skipped) % 2 == 0);
            }
            ++shown;
        }
        y = pane->rowBottoms.isEmpty() ? -1 : pane->rowBottoms[pane->rowBottoms.size() - 1];
        repaintRows.clear();
    }
    pane->lastColumn = lastColumn;

    // The second part lets the column lines run through the title band over its full width,
    // stopping at the first row's grid line. Without titles that rectangle is empty and adds
    // nothing.
    painter->setClipRegion(QRegion(cellClip)
                           + QRegion(QRect(QPoint(left, top), QPoint(right, top + band - 3))));
    // Bookmarks hold data rows, while the boxes follow the recorded edges: k counts visible rows
    // from 1, so the k-th lies between entries k - 1 and k. Called for either marker strip with
    // its left and right edge.
    auto bookmarkBoxes = [&](int x1, int x2) {
        if (bookmarks.isEmpty())
            return;
        painter->setPen(gridColor);
        painter->setBrush(bookmarkColor);
        int k = 0;
        for (int v = qMax(0, pane->firstRow); v < n && v <= pane->lastRow; ++v) {
            if (isRowHidden(v))
                continue;
            ++k;
            if (k >= pane->rowBottoms.size())
                break;
            if (bookmarks.contains(dataRow(v)))
                painter->drawRect(QRect(QPoint(x1, y0 + pane->rowBottoms[k - 1]),
                                        QPoint(x2, y0 + pane->rowBottoms[k] - 1)));
        }
        painter->setBrush(Qt::NoBrush);
    };
    if (pane->leftMarkers) {
        painter->setPen(gridColor);
        paintStraightLine(painter, left + lm, y0 - 1, left + lm, y0 + y);
        painter->fillRect(QRect(QPoint(left, y0), QPoint(left + lm - 2, y0 + y - 2)),
                          markerStripColor);
        bookmarkBoxes(left + 1, left + lm - 1);
    }
    painter->setPen(gridColor);
    int x = left;
    for (int c = qMax(0, pane->firstColumn); c < columns; ++c) {
        if (isColumnHidden(c))
            continue;
        // Column lines are drawn once for the pane after the rows, from the title down to the last
        // edge, so row backgrounds cannot cover them.
        paintStraightLine(painter, x + lm + lr - 1, top, x + lm + lr - 1, y0 + y);
        x += paneColumnWidth(c, share);
        if (x > right)
            break;
    }
    // Closes the last column on its right, since the loop draws only the line left of each column.
    paintStraightLine(painter, x + lm + lr - 1, top, x + lm + lr - 1, y0 + y);
    // The right strips lie outside the clip region and could not be drawn with it.
    painter->setClipping(false);
    if (pane->rightRowNumbers) {
        painter->setPen(gridColor);
        paintStraightLine(painter, right - rr - rm + 1, y0, right - rr - rm + 1, y0 + y);
    }
    if (pane->rightMarkers) {
        painter->setPen(gridColor);
        paintStraightLine(painter, right - rm + 1, y0 - 1, right - rm + 1, y0 + y);
        painter->fillRect(QRect(QPoint(right - rm + 2, y0), QPoint(right, y0 + y - 2)),
                          markerStripColor);
        bookmarkBoxes(right - rm + 1, right - 1);
    }
    // Near the end of the sheet a grid line closes the last row, with a white line below it. With
    // 10 visible rows this starts at lastRow 8.
    if (pane->lastRow + 2 >= visibleRowCount()) {
        painter->setPen(gridColor);
        paintStraightLine(painter, left, y0 + y, right, y0 + y);
        painter->setPen(Qt::white);
        paintStraightLine(painter, left, y0 + y + 1, right, y0 + y + 1);
    }
    painter->setClipRect(cellClip);
    if (focusPainted) {
        QStyleOptionFocusRect option = focusOption;
        option.rect = focusRect.adjusted(0, 0, -focusIndent, 0);
        // The inverse of the current row's text colour: white text (255) gives black (0).
        option.backgroundColor
            = QColor(255 - currentRowTextColor.red(), 255 - currentRowTextColor.green(),
                     255 - currentRowTextColor.blue());
        focusOption = option;
        QStyle *style = QApplication::style();
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &option, painter);
        // A second frame one pixel further in makes the focus frame two pixels thick. focusOption
        // was stored before this and keeps the outer rectangle.
        option.rect = option.rect.adjusted(1, 1, -1, -1);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &option, painter);
    }
    painter->setClipping(false);
}

} // namespace DATA
