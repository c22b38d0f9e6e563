/*
 * Holds a table as a list of text rows and offers editing, import, export, clipboard work and
 * sorting on it. Edits that add, remove or replace rows end in rowsChanged, which drops the sort
 * indexes, while setValue goes through cellChanged, which only marks one column's index as
 * outdated. A caller builds an index with buildSortIndex, tests it with sortIndexCurrent and
 * builds it again after changes. The row buffer lives in function-local statics, so all tables of
 * the process share it.
 */
#include "tabledata.h"

#include "sortkeys.h"
#include "tabletext.h"

#include <QClipboard>
#include <QDate>
#include <QGuiApplication>

#include "platformnames.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace P5 {

namespace {

QStringList &buffer()
{
    static QStringList rows;
    return rows;
}

// Whether the buffer holds a row of a table (copied or cut) rather than text from the clipboard.
bool &bufferIsRow()
{
    static bool row = false;
    return row;
}

// The table a buffered row was copied or cut from (compared, never used).
const void *&bufferSource()
{
    static const void *source = nullptr;
    return source;
}

QString clipboardText()
{
    QClipboard *cb = QGuiApplication::clipboard();
    return cb ? cb->text() : QString();
}

void setClipboardText(const QString &text)
{
    if (QClipboard *cb = QGuiApplication::clipboard())
        cb->setText(text);
}

QString variantText(const QVariant &v, bool utf8)
{
    const QString t = v.toString();
    if (!utf8)
        return t;
    // Repairs UTF-8 that was read as Latin-1: the two characters Ã and ¤ become the bytes C3 A4
    // and decode to ä.
    return QString::fromUtf8(t.toLatin1().constData());
}

} // namespace

void TableData::addView(InputView *view)
{
    if (view && !m_views.contains(view))
        m_views.append(view);
}

void TableData::removeView(InputView *view)
{
    m_views.removeAll(view);
}

// Index entries are data row numbers, so after an insert, a removal or a reorder they would point
// at other rows; both lists go together because a stale mark means nothing without its index.
void TableData::rowsChanged()
{
    m_sortIndexes.clear();
    m_staleSortColumns.clear();
}

void TableData::cellChanged(int column)
{
    // A column without an index needs no mark, and the mark is set once however many cells change;
    // the old index stays readable until buildSortIndex replaces it.
    if (column < m_sortIndexes.size() && !m_sortIndexes.at(column).isEmpty()
        && !m_staleSortColumns.contains(column))
        m_staleSortColumns.append(column);
}

// Gives a non-null empty string both for a cell outside the table and for a null cell, such as
// those of appendEmptyRow. The column is checked against the first row's width, so lower rows must
// be at least as wide.
QString TableData::value(int row, int column) const
{
    if (!validCell(row, column))
        return QString(QLatin1String(""));
    const QString &t = m_rows.at(row).at(column);
    return t.isNull() ? QString(QLatin1String("")) : t;
}

void TableData::setValue(int row, int column, const QString &text)
{
    if (!validCell(row, column))
        return;
    m_rows[row][column] = text;
    cellChanged(column);
}

QStringList TableData::row(int row) const
{
    return validRow(row) ? m_rows.at(row) : QStringList();
}

void TableData::setRows(const QList<QStringList> &rows)
{
    // The very same shared list means nothing changed, so the sort indexes survive; an equal list
    // with its own storage still drops them.
    if (rows.isSharedWith(m_rows))
        return;
    m_rows = rows;
    rowsChanged();
}

void TableData::clearRows()
{
    m_rows.clear();
    rowsChanged();
}

void TableData::clear()
{
    clearRows();
}

void TableData::appendRow(const QStringList &row)
{
    // A row without cells is refused: as first row it would bring columnCount to 0 and put each
    // cell out of reach.
    if (row.isEmpty())
        return;
    m_rows.append(row);
    rowsChanged();
}

void TableData::insertRow(int position, const QStringList &row)
{
    // A position equal to the row count is allowed and appends; position 0 makes the new row the
    // one that sets the column count.
    if (row.isEmpty() || position < 0 || position > m_rows.size())
        return;
    m_rows.insert(position, row);
    rowsChanged();
}

void TableData::appendEmptyRow(int columns)
{
    int n = columnCount();
    if (n == 0)
        n = columns;
    if (n <= 0)
        return;
    m_rows.append(QVector<QString>(n).toList());
    rowsChanged();
}

void TableData::insertEmptyRow(int position)
{
    if (position < 0 || position > m_rows.size())
        return;
    m_rows.insert(position, QVector<QString>(columnCount()).toList());
    rowsChanged();
}

void TableData::removeRow(int row)
{
    if (!validRow(row))
        return;
    m_rows.removeAt(row);
    rowsChanged();
}

void TableData::moveRow(int from, int to)
{
    if (from == to || !validRow(from) || !validRow(to))
        return;
    const QStringList copy = m_rows.at(from); // every cell, also beyond the first row's count
    m_rows.insert(to, copy);
    // The insert pushes the original down by one when it stood below the target. Moving row 1 to 3
    // in A B C D gives A B C B D and then A C B D; moving 3 to 1 removes index 4 and gives A D B
    // C.
    m_rows.removeAt(from < to ? from : from + 1);
    rowsChanged();
}

// Makes the record the only row and sets the record mark, which clear and clearRows leave as it
// is.
void TableData::setRecord(const QStringList &record)
{
    m_rows.clear();
    m_rows.append(record);
    m_recordMark = 1;
    rowsChanged();
}

void TableData::appendValues(const QStringList &values)
{
    if (m_rows.isEmpty()) {
        m_rows.append(values);
        rowsChanged();
        return;
    }
    // The sum is a new list, so it outlives the clearing of the rows in setRecord; rows after the
    // first are dropped and the record mark is set, which the branch for an empty table doesn't
    // do.
    setRecord(m_rows.first() + values);
}

void TableData::setRowsFromValues(const QList<QVariantList> &rows, const QString &encoding)
{
    const bool utf8 = encoding.toLower().contains(QLatin1String("utf-8"));
    QList<QStringList> texts;
    texts.reserve(rows.size());
    for (const QVariantList &r : rows) {
        QStringList row;
        row.reserve(r.size());
        for (const QVariant &v : r)
            row.append(variantText(v, utf8));
        texts.append(row);
    }
    m_rows = texts;
    rowsChanged();
}

void TableData::appendValueRow(const QVariantList &values, const QString &encoding)
{
    if (values.isEmpty())
        return;
    const bool utf8 = encoding.toLower().contains(QLatin1String("utf-8"));
    QStringList row;
    for (const QVariant &v : values)
        row.append(variantText(v, utf8));
    m_rows.append(row);
    rowsChanged();
}

// ---- Table text -------------------------------------------------------------------------------

TableData *TableData::fromText(const QString &text, bool keepEmptyLines,
                               const QList<int> &amountColumns)
{
    // The caller owns the returned table; it is never null, and is empty for empty text.
    auto *data = new TableData;
    if (text.isEmpty())
        return data;
    const QStringList lines = TableText::splitLines(text, keepEmptyLines);
    if (lines.isEmpty())
        return data;
    // The first line sets the width: shorter lines are filled up with empty cells, longer ones
    // keep their extra cells.
    const int n = lines.first().split(QLatin1Char('\t')).size();
    for (const QString &line : lines) {
        QStringList cells = line.split(QLatin1Char('\t'));
        while (cells.size() < n)
            cells.append(QString());
        for (int c : amountColumns)
            if (c >= 0 && c < cells.size())
                cells[c] = TableText::amountForm(cells.at(c));
        data->m_rows.append(cells);
    }
    return data;
}

TableData *TableData::fromFile(const QString &fileName, bool keepEmptyLines,
                               const QList<int> &amountColumns)
{
    return fromText(TableText::readTextFile(fileName), keepEmptyLines, amountColumns);
}

namespace {

// The rows toText and toHtml write: the first n cells, stripped, of every row that is written.
// The bool tells whether a line end follows the row in the text form.
struct WrittenRow {
    QStringList cells;
    bool lineEnd;
};

QStringList paddedStripped(const QStringList &cells, int n)
{
    QStringList out;
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out.append(i < cells.size() ? cells.at(i).trimmed() : QString());
    return out;
}

// Looks at each cell, also those beyond the column count, and counts a row without cells as blank.
// So a row with text only in an extra cell is written, as a line of empty cells.
bool blankRow(const QStringList &cells)
{
    for (const QString &c : cells)
        if (!c.trimmed().isEmpty())
            return false;
    return true;
}

} // namespace

QString TableData::toText(const QStringList &headers, bool keepEmptyRows) const
{
    const int n = columnCount();
    const int m = rowCount();
    // A table without rows gives no text at all, not even the headers; toHtml writes them in that
    // case.
    if (m == 0 || n == 0)
        return QString();
    QString out;
    if (!headers.isEmpty())
        out += paddedStripped(headers, n).join(QLatin1Char('\t')) + QLatin1String("\r\n");
    // A first row that equals the headers has just been written as the header line, so the loop
    // starts after it.
    const int first = m_rows.first() == headers ? 1 : 0;
    for (int r = first; r < m; ++r) {
        const QStringList &cells = m_rows.at(r);
        if (keepEmptyRows || !blankRow(cells)) {
            out += paddedStripped(cells, n).join(QLatin1Char('\t'));
            if (r != m - 1)
                out += QLatin1String("\r\n");
        }
    }
    return out;
}

QString TableData::toHtml(const QStringList &headers, bool keepEmptyRows) const
{
    const int n = columnCount();
    QStringList rows;
    if (!headers.isEmpty()) {
        QStringList h;
        for (const QString &t : headers)
            h.append(t.toHtmlEscaped());
        rows.append(QLatin1String("<td>") + h.join(QLatin1String("</td><td>")) + QLatin1String("</td>"));
    }
    if (n > 0) {
        const int first = !m_rows.isEmpty() && m_rows.first() == headers ? 1 : 0;
        for (int r = first; r < rowCount(); ++r) {
            const QStringList &cells = m_rows.at(r);
            if (!keepEmptyRows && blankRow(cells))
                continue;
            QStringList escaped;
            for (const QString &c : paddedStripped(cells, n))
                escaped.append(c.toHtmlEscaped());
            rows.append(QLatin1String("<td>") + escaped.join(QLatin1String("</td><td>"))
                        + QLatin1String("</td>"));
        }
    }
    return QLatin1String("<table><tr>") + rows.join(QLatin1String("</tr><tr>"))
           + QLatin1String("</tr></table>");
}

// ---- Clipboard and row buffer ----------------------------------------------------------------

void TableData::copyCellToClipboard(int row, int column) const
{
    if (validCell(row, column))
        setClipboardText(m_rows.at(row).at(column));
}

void TableData::copyRowToClipboard(int row) const
{
    if (validRow(row))
        setClipboardText(m_rows.at(row).mid(0, columnCount()).join(QLatin1Char('\t')));
}

void TableData::pasteCell(int row, int column)
{
    const QString text = clipboardText();
    if (validCell(row, column) && !text.isEmpty())
        setValue(row, column, text);
}

void TableData::pasteCellPlain(int row, int column)
{
    QString text = clipboardText();
    if (!validCell(row, column) || text.isEmpty())
        return;
    // The pieces are joined without a blank, so a, tab, b gives ab. The test for empty text comes
    // before this, so a clipboard of line ends alone empties the cell.
    text.remove(QLatin1Char('\n')).remove(QLatin1Char('\t')).remove(QLatin1Char('\r'));
    setValue(row, column, text);
}

void TableData::bufferFromClipboard()
{
    const QString text = clipboardText();
    if (!text.isEmpty()) {
        // Split at tabs only, so line ends stay inside the cells. Clearing the row flag makes
        // insertBufferRow ask for exactly one text per column.
        buffer() = text.split(QLatin1Char('\t'));
        bufferIsRow() = false;
        bufferSource() = nullptr;
    }
}

void TableData::copyRowToBuffer(int row) const
{
    // Every cell of the row, also of a row longer than the first one: a cut row comes back whole.
    if (validRow(row)) {
        buffer() = m_rows.at(row);
        bufferIsRow() = true;
        bufferSource() = this;
    }
}

void TableData::cutRow(int row)
{
    if (!validRow(row))
        return;
    // The copy has to come first, as removeRow drops the cells; once buffered, the row also
    // remembers this table as its source.
    copyRowToBuffer(row);
    removeRow(row);
}

void TableData::insertBufferRow(int position)
{
    // Text from the clipboard needs a text for each column; a row copied or cut fills each
    // column and keeps the cells it has beyond them (rows may be longer than the first one). A
    // row of this table comes back whatever its length: a short first row, once cut, leaves the
    // longer second row to count the columns. Put first again it is as it was; further down it
    // is filled up with empty cells, as every row below the first has a cell for each column.
    const int size = buffer().size();
    // In a table of three columns, two cells of clipboard text are refused, a four-cell row of
    // another table is accepted and a two-cell row cut here is accepted too.
    const bool ownRow = bufferIsRow() && bufferSource() == this;
    if (position < 0 || position > m_rows.size() || size == 0
        || (ownRow ? false : bufferIsRow() ? size < columnCount() : size != columnCount()))
        return;
    QStringList row = buffer();
    while (position > 0 && row.size() < columnCount())
        row.append(QString());
    m_rows.insert(position, row);
    rowsChanged();
}

QStringList TableData::rowBuffer()
{
    return buffer();
}

void TableData::clearRowBuffer()
{
    buffer().clear();
    bufferIsRow() = false;
    bufferSource() = nullptr;
}

// ---- Sorting ---------------------------------------------------------------------------------

bool TableData::sortIndexCurrent(int column) const
{
    // An index that is only a placeholder from buildSortIndex has size 0 and fails the size test
    // as long as there are rows.
    return column >= 0 && column < m_sortIndexes.size()
           && m_sortIndexes.at(column).size() == m_rows.size()
           && !m_staleSortColumns.contains(column);
}

void TableData::buildSortIndex(int column, int sortType)
{
    const int rows = m_rows.size();
    // Fewer than two rows have no order to find, so no index is stored and sortIndex gives an
    // empty list.
    if (rows < 2 || column < 0)
        return;
    // Fills the gap up to the column with empty indexes: building column 3 first leaves 0 to 2 as
    // placeholders.
    while (m_sortIndexes.size() <= column)
        m_sortIndexes.append(QVector<int>());
    const int digits = QString::number(rows).size();
    QVector<int> index(rows);
    // Every key carries its row, so keys are unique and the order is that of an ordered map.
    if (SortKeys::comparesAsNumber(sortType)) {
        const int year = QDate::currentDate().year();
        std::vector<std::pair<double, int>> keys;
        keys.reserve(rows);
        for (int i = 0; i < rows; ++i)
            keys.emplace_back(SortKeys::numberKey(sortType, value(i, column), i, digits, year), i);
        // Stable, so rows keep their order even if two keys round to the same double.
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (int p = 0; p < rows; ++p)
            index[p] = keys[size_t(p)].second;
    } else if (sortType == SortKeys::WholeNumberSort || sortType == SortKeys::DecimalSort) {
        std::vector<std::pair<QString, int>> keys;
        keys.reserve(rows);
        for (int i = 0; i < rows; ++i)
            keys.emplace_back(SortKeys::textKey(sortType, value(i, column), i, digits), i);
        std::sort(keys.begin(), keys.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        for (int p = 0; p < rows; ++p)
            index[p] = keys[size_t(p)].second;
    } else {
        // The order of the padded keys of textKey, without building them: folded texts compared
        // as if padded with blanks, equal texts in data row order.
        std::vector<std::pair<QString, int>> keys;
        keys.reserve(rows);
        for (int i = 0; i < rows; ++i)
            keys.emplace_back(SortKeys::foldedText(value(i, column)), i);
        std::sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) {
            const int c = SortKeys::compareFolded(a.first, b.first);
            // These keys carry no row suffix, and std::sort may swap equals, so the row number
            // decides ties.
            return c != 0 ? c < 0 : a.second < b.second;
        });
        for (int p = 0; p < rows; ++p)
            index[p] = keys[size_t(p)].second;
    }
    m_sortIndexes[column] = index;
    m_staleSortColumns.removeAll(column);
}

void TableData::sortRowsByDate(int column)
{
    const int rows = m_rows.size();
    if (rows == 0)
        return;
    const int digits = QString::number(rows).size();
    const int year = QDate::currentDate().year();
    std::vector<std::pair<double, int>> keys;
    keys.reserve(rows);
    for (int i = 0; i < rows; ++i)
        keys.emplace_back(SortKeys::numberKey(SortKeys::DateSort, value(i, column), i, digits, year), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    // Collected in a new list, because the keys hold the old row numbers and moving rows in place
    // would break them.
    QList<QStringList> sorted;
    sorted.reserve(rows);
    for (const auto &k : keys)
        sorted.append(m_rows.at(k.second));
    m_rows = sorted;
    rowsChanged();
}

} // namespace P5
