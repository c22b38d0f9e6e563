// DATA::View: page rows, fitting column widths to their values, copying marked cells and the
// backward search.
#include "view.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>

namespace DATA {

// Works on view rows from top to bottom of a sheet: adds up row heights to place a page, measures
// cell texts to set column widths, and reads cell texts to copy or search them. Heights come from
// rowTextHeight and skip hidden rows, while texts come from cellValue, which may compute formulas.
// Methods that read many cells hold a FormulaRound throughout, so a cell referenced repeatedly is
// computed once, and its value is dropped when the outermost round ends.
int View::pageTopRow(int row, const SplitView *pane, int maximumLines, int divisor)
{
    if (!m_sheet || !pane || row >= rowCount())
        return row;
    if (row < 0)
        return 0;
    const FormulaRound round(this, formulaPaintBudgetMs);
    const QRect &r = pane->rect;
    const int height = r.bottom() - r.top() + 1 - (pane->showTitles ? titleHeight : 0);
    const int limit = height / qMax(1, divisor);
    const int share = paneEqualShare(pane);
    int total = 0;
    for (int v = row; v >= 0; --v) {
        if (isRowHidden(v))
            continue;
        total += rowTextHeight(v, maximumLines, share, false) + 2 * verticalMargin;
        if (total > limit)
            return v + 1;
    }
    return 0;
}

// Sums the rows from fromRow up to but not including toRow; both ends are clamped to the sheet, so
// an empty or reversed range gives 0.
int View::paneRowsHeight(const SplitView *pane, int fromRow, int toRow, int maximumLines)
{
    if (!m_sheet || !pane)
        return 0;
    const int share = paneEqualShare(pane);
    int total = 0;
    for (int v = qMax(0, fromRow); v < toRow && v < rowCount(); ++v) {
        if (!isRowHidden(v))
            total += rowTextHeight(v, maximumLines, share, true) + 2 * verticalMargin;
    }
    return total;
}

// A negative column fits every column, but only -1 goes on to stretch the stretchColumns over
// availableWidth. A null pane just skips the extra pass over its rows.
void View::optimizeColumnWidth(const SplitView *pane, int column, const QList<int> &stretchColumns,
                               int availableWidth)
{
    const int columns = columnCount();
    if (!m_sheet || rowCount() == 0 || columns == 0 || column >= columns)
        return;
    // A negative budget never counts as spent, so no placeholder text is measured for want of
    // time, unless an outer round with its own budget is already open.
    const FormulaRound round(this, -1);
    const QFontMetrics metrics(m_font);
    auto width = [&](const QString &text) { return metrics.horizontalAdvance(text); };
    // At most 160 rows are measured around the current one: with m_currentRow 200 and
    // firstVisibleRow() 0, rows 120 to 279.
    const int start = qMax(m_currentRow - 80, firstVisibleRow());
    const int end = qMin(lastVisibleRow(), start + 159);
    const int firstFitted = column < 0 ? 0 : column;
    const int lastFitted = column < 0 ? columns - 1 : column;
    QMap<int, int> widest;
    for (int c = 0; c <= lastFitted; ++c) {
        if (stretchColumns.contains(c))
            widest[c] = width(QStringLiteral("xxxxxxxxxxxxx"));
    }

    for (int c = firstFitted; c <= lastFitted; ++c) {
        const ColumnDef def = columnDefOf(c);
        int w = 40;
        auto measure = [&](int v, int treeMargin) {
            QString s;
            if (def.type == TypeDate || def.type == TypeBirth)
                s = QStringLiteral("99.99.9999xxxx");
            else if (def.type == TypeCheck)
                s = QStringLiteral("xxx");
            else
                s = cellValue(v, c, calculating);
            // Leaves room for marks and decimals: "1234567" gets two separators and, with two
            // decimals, ".99".
            if (def.type == TypePrice) {
                if (!thousandsSeparator.isEmpty() && s.size() > 2)
                    s += thousandsSeparator.repeated(s.size() / 3);
                s += QLatin1Char('.')
                     + QString(qBound(0, def.decimals, kPriceMaxDecimals), QLatin1Char('9'));
            }
            if (s.size() <= 99 && w <= width(s) + 15)
                w = width(s.left(36)) + 16;
            if (s.size() >= 100 && width(s.left(60)) > w)
                w = width(s.left(60));
            if (s.size() >= 250 && width(s.left(200)) > w)
                w = width(s.left(80));
            // The tree column needs its indent on top of the whole text, without the length limits
            // above.
            if (c == 0 && levelIndent > 0) {
                const int t = treeIndentWidth(levelIndent, rowLevel(v));
                if (w <= width(s) + t + treeMargin)
                    w = width(s) + t + treeMargin + 1;
            }
            if (widest.contains(c) && widest.value(c) <= width(s.left(100)) + 15)
                widest[c] = width(s.left(100)) + 16;
        };
        for (int v = start; v <= end; ++v)
            measure(v, 3);
        // A pane scrolled away from the current row shows values the first window misses, such as
        // rows 0 to 119 while that window starts at 420.
        if (pane) {
            const int paneStart = qMax(0, pane->firstRow);
            const int paneEnd = qMin(lastVisibleRow(), pane->firstRow + 119);
            if (paneStart <= paneEnd && (paneEnd + 1 < start || paneStart > start)) {
                for (int v = paneStart; v <= paneEnd; ++v)
                    measure(v, 5);
            }
        }
        const QString title = m_titles.value(c);
        if (!title.trimmed().isEmpty() && w <= width(title) + 15)
            w = width(title) + 16;
        if (availableWidth > 100 && availableWidth < w)
            w = availableWidth - 20;
        setColumnWidth(c, w);
    }

    if (column != -1 || availableWidth <= 100 || stretchColumns.isEmpty())
        return;
    int inside = 0;
    int outside = 0;
    for (int c = 0; c < columnWidths.size(); ++c) {
        if (stretchColumns.contains(c))
            inside += columnWidths.at(c);
        else
            outside += columnWidths.at(c);
    }
    // Stretching needs more than 100 pixels left over, and a positive inside because it is the
    // divisor below.
    if (outside >= availableWidth - 100 || inside <= 0)
        return;
    for (int k : stretchColumns) {
        if (k < 0 || k >= columnWidths.size())
            continue;
        // Each column grows in proportion to its fitted width: with 1000 available, 400 outside
        // and 300 inside, a width of 100 becomes 200. The 64-bit product cannot overflow as an int
        // could.
        int w = int(qint64(columnWidths.at(k)) * (availableWidth - outside) / inside);
        if (w > availableWidth)
            w = availableWidth - 20;
        // A column gets no more than its widest measured text needs; the room this frees is not
        // handed to the others.
        const int text = widest.value(k, 0);
        if (text > 100 && text < w)
            w = text;
        setColumnWidth(k, w);
    }
}

QString View::markedCellsText()
{
    const int columns = columnCount();
    if (markedCells.isEmpty() || rowCount() == 0 || columns == 0)
        return QString();
    // The bounds start reversed so that the first marked column can set both.
    int low = columns - 1;
    int high = 0;
    for (const QList<int> &list : qAsConst(markedCells)) {
        for (int c : list) {
            low = qMin(low, c);
            high = qMax(high, c);
        }
    }
    low = qMax(0, low);
    const FormulaRound round(this, -1);
    QString text;
    for (auto it = markedCells.cbegin(); it != markedCells.cend(); ++it) {
        // Every line spans the same columns, so values stay aligned when pasted: with marks in
        // columns 1 and 3 of different rows, each line has three tabs, one after each column.
        for (int c = low; c <= high && c < columns; ++c) {
            if (it.value().contains(c))
                text += cellValue(it.key(), c, true);
            text += QLatin1Char('\t');
        }
        text += QLatin1Char('\n');
    }
    return text;
}

bool View::copyToClipboard()
{
    const QString text = markedCellsText();
    // The clipboard exists only with a QGuiApplication, not in a console process.
    if (text.isEmpty() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
    return true;
}

// Returns the matching view row or -1. A match also moves m_currentColumn, while m_currentRow is
// left to the caller.
int View::findTextBackward(const QString &text, int row, int column, bool prefix, bool exact)
{
    const int n = rowCount();
    if (!m_sheet || n == 0 || text.trimmed().isEmpty())
        return -1;
    if (row < 0)
        row = m_currentRow;
    if (column < 0)
        column = m_currentColumn >= 0 ? m_currentColumn : 0;
    int start = row - 1;
    if (row == 0)
        start = firstVisibleRow();
    else if (row < 0)
        start = 0;
    start = qMin(start, n - 1);
    const QString lowerText = text.toLower();
    auto matches = [&](const QString &value) {
        if (prefix) {
            const QString head = value.left(text.size());
            return head == text || (!exact && head.toLower() == lowerText);
        }
        if (exact)
            return value == text;
        return value.contains(text) || value.toLower().contains(lowerText);
    };
    const FormulaRound round(this, -1);
    QList<int> order;
    // The search wraps round and tries the starting row last: from row 3 of 6 the order is 2, 1,
    // 0, 5, 4, 3.
    for (int v = start; v >= 0; --v)
        order.append(v);
    for (int v = n - 1; v > start; --v)
        order.append(v);
    for (int v : qAsConst(order)) {
        if (isRowHidden(v))
            continue;
        if (matches(cellValue(v, column, true))) {
            m_currentColumn = column;
            return v;
        }
    }
    return -1;
}

} // namespace DATA
