// The rows and column definitions behind a PDataList.
#include "pdatalistmodel.h"

#include "basetext.h"
#include "listcolors.h"
#include "listvalues.h"

#include <algorithm>
#include <limits>

using namespace ListValues;

// Stores the list's rows as cell texts and serves them to the view, the sorter and the text and
// HTML output. New rows pass through normalised, which gives each row exactly one cell per column,
// and the other methods index cells relying on that. Ticks, colours, the key and the hidden flag
// live in the row and move with it when sortColumn reorders. Line numbers come from a cache, so
// code that changes the row count, row order or hidden state must keep m_hiddenRows right and call
// invalidateNumbers before the view is told.
PDataListModel::PDataListModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

// Columns -------------------------------------------------------------------------------------

void PDataListModel::setColumnTitles(const QStringList &titles)
{
    // The definitions start again from their defaults, so sort types, alignments and other column
    // settings have to be made after the titles. Existing rows stay; their cells are cut or padded
    // to the new column count, which is why m_cols is resized before the rows are touched.
    beginResetModel();
    m_cols.clear();
    m_cols.resize(titles.size());
    for (int i = 0; i < titles.size(); ++i) {
        m_cols[i].title = titles.at(i);
        m_cols[i].editable = m_defaultEditable;
    }
    for (Row &row : m_rows)
        row.cells = normalised(row.cells, false);
    invalidateNumbers();
    endResetModel();
}

QStringList PDataListModel::columnTitles() const
{
    QStringList titles;
    for (const Column &c : m_cols)
        titles.append(c.title);
    return titles;
}

void PDataListModel::columnChanged(int dc)
{
    // Without rows there is no valid last index to announce, so neither signal is sent.
    if (!isDataCol(dc) || m_rows.isEmpty())
        return;
    emit dataChanged(index(0, dc + 2), index(m_rows.size() - 1, dc + 2));
    emit headerDataChanged(Qt::Horizontal, dc + 2, dc + 2);
}

void PDataListModel::setColSortType(int dc, int type)
{
    if (!isDataCol(dc))
        return;
    // Neither re-sorts nor rewrites cells already stored. Rows added later have their dates
    // converted by this type, so set it before filling the list.
    m_cols[dc].sortType = type;
}

int PDataListModel::colSortType(int dc) const
{
    return isDataCol(dc) ? m_cols.at(dc).sortType : SortText;
}

void PDataListModel::setColAlignment(int dc, int headerAlign, int cellAlign)
{
    if (!isDataCol(dc))
        return;
    m_cols[dc].headerAlign = headerAlign;
    m_cols[dc].cellAlign = cellAlign;
    columnChanged(dc);
}

void PDataListModel::setColHidden(int dc, bool hidden)
{
    // Changes the flag without a signal; visibleDataCols reads it to leave the column out of the
    // text and HTML output.
    if (isDataCol(dc))
        m_cols[dc].hidden = hidden;
}

// Rows ----------------------------------------------------------------------------------------

QStringList PDataListModel::normalised(QStringList values, bool convertDates) const
{
    // With three columns, two values gain an empty third and four values lose the last.
    const int n = m_cols.size();
    if (values.size() > n)
        values.erase(values.begin() + n, values.end());
    while (values.size() < n)
        values.append(QString());
    if (convertDates) {
        for (int dc = 0; dc < n; ++dc) {
            if (isDateType(m_cols.at(dc).sortType)) {
                const QString &v = values.at(dc);
                // "20240131" has eight characters and no dot, so it is converted to the shown
                // form; "31.01.24" also has eight characters but stays because of its dots.
                if (v.size() == 8 && !v.contains(QLatin1Char('.')))
                    values[dc] = shownDate(v);
            }
        }
    }
    return values;
}

QString PDataListModel::nextKey()
{
    // The counter goes back to 0 only in removeAllLines, so until then a removed row's key is not
    // handed out again.
    return QString::number(m_nextKey++);
}

int PDataListModel::appendRows(const QList<QStringList> &rows, bool convertDates)
{
    // Returns the index of the first new row. An empty batch returns the current row count without
    // a signal, since an insertion range must hold at least one row.
    const int first = m_rows.size();
    if (rows.isEmpty())
        return first;
    beginInsertRows(QModelIndex(), first, first + rows.size() - 1);
    // Grown by half again at least: rows appended one by one (a list filled line by line) must
    // not copy every row before them each time.
    const int needed = first + rows.size();
    // With capacity 100 and 101 rows needed, 150 are reserved; with 400 needed, 400 are.
    if (m_rows.capacity() < needed)
        m_rows.reserve(qMax(needed, m_rows.capacity() + m_rows.capacity() / 2));
    for (const QStringList &values : rows) {
        Row row;
        row.key = nextKey();
        row.cells = normalised(values, convertDates);
        m_rows.append(std::move(row));
    }
    // Must precede endInsertRows: the view may ask for line numbers and stripes while handling
    // that signal, and the old cache is too short for the new rows.
    invalidateNumbers();
    endInsertRows();
    return first;
}

int PDataListModel::addLine(const QStringList &values, bool convertDates)
{
    return appendRows(QList<QStringList>{values}, convertDates);
}

void PDataListModel::setLine(const QStringList &values, int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // Replaces the cell texts alone; key, stored number, ticks, colours and hidden flag stay as
    // they were.
    m_rows[row].cells = normalised(values, true);
    rowChanged(row);
}

bool PDataListModel::insertLine(int row, const QStringList &values)
{
    // A row equal to the row count is allowed and appends.
    if (row < 0 || row > m_rows.size())
        return false;
    beginInsertRows(QModelIndex(), row, row);
    Row r;
    r.key = nextKey();
    r.cells = normalised(values, true);
    m_rows.insert(row, std::move(r));
    invalidateNumbers();
    endInsertRows();
    return true;
}

void PDataListModel::removeLine(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    // The hidden count is corrected while the row still exists, as its flag is gone after the
    // removal.
    if (m_rows.at(row).hidden)
        --m_hiddenRows;
    m_rows.remove(row);
    invalidateNumbers();
    endRemoveRows();
}

void PDataListModel::removeLines(QList<int> rows)
{
    // The list is a copy, so sorting it leaves the caller's order alone. Duplicates and rows out
    // of range are dropped, otherwise a row could be removed twice or a wrong index announced.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [this](int r) { return r < 0 || r >= m_rows.size(); }),
               rows.end());
    // Works from the end so that the indexes still to come stay valid, and joins neighbours into
    // one removal. Rows 7, 2, 3, 3 become 2, 3, 7: first row 7 goes, then rows 2 to 3 together,
    // with two removal signals in all.
    for (int end = rows.size() - 1; end >= 0;) {
        int start = end;
        while (start > 0 && rows.at(start - 1) == rows.at(start) - 1)
            --start;
        const int first = rows.at(start);
        const int last = rows.at(end);
        beginRemoveRows(QModelIndex(), first, last);
        for (int r = first; r <= last; ++r) {
            if (m_rows.at(r).hidden)
                --m_hiddenRows;
        }
        m_rows.remove(first, last - first + 1);
        invalidateNumbers();
        endRemoveRows();
        end = start - 1;
    }
}

void PDataListModel::removeAllLines()
{
    // A reset rather than a removal: views drop their selection and current index. Column
    // definitions stay, and keys start again at 0, so keys remembered from before can match new
    // rows.
    beginResetModel();
    m_rows.clear();
    m_rows.squeeze();
    m_hiddenRows = 0;
    m_nextKey = 0;
    invalidateNumbers();
    endResetModel();
}

void PDataListModel::setNumRows(int rows)
{
    // Negative counts act as 0. Going from 5 rows to 3 removes rows 3 and 4; going up appends
    // empty rows with fresh keys in a single insertion.
    rows = qMax(0, rows);
    if (rows == 0) {
        removeAllLines();
        return;
    }
    if (rows < m_rows.size()) {
        beginRemoveRows(QModelIndex(), rows, m_rows.size() - 1);
        for (int r = rows; r < m_rows.size(); ++r)
            m_hiddenRows -= m_rows.at(r).hidden ? 1 : 0;
        m_rows.resize(rows);
        invalidateNumbers();
        endRemoveRows();
    } else if (rows > m_rows.size()) {
        QList<QStringList> empty;
        for (int r = m_rows.size(); r < rows; ++r)
            empty.append(QStringList());
        appendRows(empty, false);
    }
}

// Cells ---------------------------------------------------------------------------------------

QString PDataListModel::text(int row, int tableCol) const
{
    if (row < 0 || row >= m_rows.size())
        return QString();
    const Row &r = m_rows.at(row);
    // Gives the stored number, not the counted one that data shows while line numbers are switched
    // on.
    if (tableCol == 0)
        return r.number;
    if (tableCol == 1)
        return r.key;
    const int dc = tableCol - 2;
    if (!isDataCol(dc))
        return QString();
    // An unticked cell reads "0" here but empty in cellText, so comparisons must not mix the two
    // methods.
    if (m_cols.at(dc).check)
        return isChecked(row, dc) ? QStringLiteral("1") : QStringLiteral("0");
    return r.cells.at(dc);
}

void PDataListModel::setText(int row, int tableCol, const QString &text)
{
    if (row < 0 || row >= m_rows.size())
        return;
    Row &r = m_rows[row];
    if (tableCol == 0) {
        r.number = text;
    } else if (tableCol == 1) {
        // Replaces the key that rowOfKey searches for; nothing here checks that it is unique.
        r.key = text;
    } else {
        const int dc = tableCol - 2;
        if (!isDataCol(dc))
            return;
        // Stored as given: unlike setLine, no date conversion takes place.
        r.cells[dc] = text;
    }
    const QModelIndex i = index(row, tableCol);
    emit dataChanged(i, i);
}

QString PDataListModel::cellText(int row, int dc) const
{
    if (row < 0 || row >= m_rows.size() || !isDataCol(dc))
        return QString();
    // Unticked reads as empty, so findLine finds ticked rows with "1" and unticked ones with an
    // empty text, and a number sort puts unticked rows first.
    if (m_cols.at(dc).check)
        return isChecked(row, dc) ? QStringLiteral("1") : QString();
    return m_rows.at(row).cells.at(dc);
}

QString PDataListModel::cellValue(int row, int dc) const
{
    const QString shown = cellText(row, dc);
    // Turns the shown date back into its stored form, undoing what normalised did when the row was
    // added.
    if (isDataCol(dc) && isDateType(m_cols.at(dc).sortType))
        return storedDate(shown);
    return shown;
}

void PDataListModel::setCellText(int row, int dc, const QString &text)
{
    setText(row, dc + 2, text);
}

QString PDataListModel::key(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).key : QString();
}

int PDataListModel::rowOfKey(const QString &key) const
{
    if (key.isEmpty())
        return -1;
    // Keys do not follow row order after a sort or an insertion, so the rows are searched one by
    // one; the first match wins.
    for (int r = 0; r < m_rows.size(); ++r) {
        if (m_rows.at(r).key == key)
            return r;
    }
    return -1;
}

QStringList PDataListModel::rowState(int row) const
{
    QStringList state;
    // Covers hidden columns too. A row out of range gives one empty text per column, not an empty
    // list.
    for (int dc = 0; dc < m_cols.size(); ++dc)
        state.append(cellText(row, dc));
    return state;
}

int PDataListModel::findLine(int dc, const QString &text, int fromRow) const
{
    if (!isDataCol(dc))
        return -1;
    // Compares whole texts, case included. A negative start means row 0, and a start past the end
    // finds nothing.
    for (int r = qMax(0, fromRow); r < m_rows.size(); ++r) {
        if (cellText(r, dc) == text)
            return r;
    }
    return -1;
}

int PDataListModel::findLine(int dc1, const QString &text1, int dc2, const QString &text2,
                             int fromRow) const
{
    if (!isDataCol(dc1) || !isDataCol(dc2))
        return -1;
    for (int r = qMax(0, fromRow); r < m_rows.size(); ++r) {
        if (cellText(r, dc1) == text1 && cellText(r, dc2) == text2)
            return r;
    }
    return -1;
}

// Sorting -------------------------------------------------------------------------------------

namespace {

// The sort value of one row, worked out once before sorting so that comparisons need not parse the
// cell again.
struct SortKey {
    int rank = 0; // number columns: 0 empty, 1 number, 2 other text
    double number = 0;
    QString text;
};

bool keyLess(const SortKey &a, const SortKey &b)
{
    // Rank decides before value, so empty cells, numbers and other texts form three blocks in a
    // number column. Equal keys give false both ways round, which std::stable_sort requires. Text
    // and date keys keep rank 0 and compare by text.
    if (a.rank != b.rank)
        return a.rank < b.rank;
    if (a.rank == 1)
        return a.number < b.number;
    return a.text < b.text;
}

} // namespace

void PDataListModel::sortColumn(int tableCol, bool ascending)
{
    // The filler column cannot be sorted. With fewer than two rows nothing is emitted, rowsSorted
    // included.
    if (tableCol < 0 || tableCol >= numCols() - 1 || m_rows.size() < 2)
        return;
    const int dc = tableCol - 2;
    // Line numbers and keys sort as numbers, so 9 comes before 10. For them dc is negative and
    // must not index m_cols.
    const int type = tableCol < 2 ? SortNumber : m_cols.at(dc).sortType;
    const int n = m_rows.size();

    QVector<SortKey> keys(n);
    for (int r = 0; r < n; ++r) {
        const QString cell = tableCol < 2 ? text(r, tableCol) : cellText(r, dc);
        SortKey &k = keys[r];
        switch (type) {
        case SortNumber: {
            bool ok = false;
            const double v = numberValue(cell, &ok);
            if (ok) {
                k.rank = 1;
                k.number = v;
            } else if (cell.trimmed().isEmpty()) {
                k.rank = 0;
            } else {
                // Not a number: placed after the numbers, ordered as the text right-aligned.
                k.rank = 2;
                // Padding to 30 characters puts "9a" before "10a", because a space sorts before
                // the digit 1.
                k.text = cell.rightJustified(30, QLatin1Char(' '));
            }
            break;
        }
        case SortDate:
        case SortBirthday:
            k.text = dateSortKey(cell);
            break;
        default:
            // "Apple" and "apple" get the same key and so keep their present order.
            k.text = cell.toCaseFolded();
            break;
        }
    }

    // order[i] is the old row that moves to position i. The rows themselves stay put until the
    // view has been warned.
    QVector<int> order(n);
    for (int r = 0; r < n; ++r)
        order[r] = r;
    // Descending swaps the arguments instead of reversing the result, so equal rows keep their
    // present order in both directions.
    if (ascending)
        std::stable_sort(order.begin(), order.end(),
                         [&keys](int a, int b) { return keyLess(keys.at(a), keys.at(b)); });
    else
        std::stable_sort(order.begin(), order.end(),
                         [&keys](int a, int b) { return keyLess(keys.at(b), keys.at(a)); });

    // Has to go out before a row moves, so that views can save what they hold by index.
    emit layoutAboutToBeChanged(QList<QPersistentModelIndex>(), QAbstractItemModel::VerticalSortHint);
    QVector<Row> sorted;
    sorted.reserve(n);
    // The inverse of order, needed to move indexes. Numbers 30, 10, 20 sorted ascending give order
    // 1, 2, 0 and newPosition 2, 0, 1: old row 0 ends at position 2.
    QVector<int> newPosition(n);
    for (int i = 0; i < n; ++i) {
        sorted.append(std::move(m_rows[order.at(i)]));
        newPosition[order.at(i)] = i;
    }
    m_rows = std::move(sorted);
    // The view's selection and current cell rest on persistent indexes; remapping them makes these
    // follow their rows instead of staying at the old positions.
    const QModelIndexList persistent = persistentIndexList();
    QModelIndexList moved;
    for (const QModelIndex &i : persistent)
        moved.append(index(newPosition.value(i.row()), i.column()));
    changePersistentIndexList(persistent, moved);
    invalidateNumbers();
    emit layoutChanged(QList<QPersistentModelIndex>(), QAbstractItemModel::VerticalSortHint);
    // Sent after layoutChanged, when the rows and indexes agree again.
    emit rowsSorted();
}

// Hidden rows, line numbers ---------------------------------------------------------------------

bool PDataListModel::isRowHidden(int row) const
{
    return row >= 0 && row < m_rows.size() && m_rows.at(row).hidden;
}

void PDataListModel::setRowHidden(int row, bool hidden)
{
    // Stopping when the flag already has this value keeps m_hiddenRows from counting a row twice.
    if (row < 0 || row >= m_rows.size() || m_rows.at(row).hidden == hidden)
        return;
    m_rows[row].hidden = hidden;
    m_hiddenRows += hidden ? 1 : -1;
    invalidateNumbers();
    // Hiding one row shifts the numbers of those below it, so the number column is announced as a
    // whole.
    if (m_showNumbers && !m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows.size() - 1, 0));
}

void PDataListModel::showAllRows()
{
    for (int r = 0; r < m_rows.size(); ++r)
        setRowHidden(r, false);
}

void PDataListModel::setShowLineNumbers(bool on)
{
    // Switches column 0 between counted and stored numbers; the stored ones are kept and return
    // when this is turned off.
    m_showNumbers = on;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows.size() - 1, 0));
}

int PDataListModel::visibleNumber(int row) const
{
    if (row < 0 || row >= m_rows.size() || m_rows.at(row).hidden)
        return 0;
    // Without hidden rows the number follows from the index and the cache is not needed.
    if (m_hiddenRows == 0)
        return row + 1;
    // One pass numbers the whole list, so painting many rows does not recount for each. With row 1
    // of four hidden the cache holds 1, 0, 2, 3, where 0 marks the hidden row.
    if (!m_numbersValid) {
        m_numberCache.resize(m_rows.size());
        int n = 0;
        for (int r = 0; r < m_rows.size(); ++r)
            m_numberCache[r] = m_rows.at(r).hidden ? 0 : ++n;
        m_numbersValid = true;
    }
    return m_numberCache.at(row);
}

void PDataListModel::invalidateNumbers()
{
    m_numbersValid = false;
}

// Ticks, colours, read-only -----------------------------------------------------------------------

bool PDataListModel::isChecked(int row, int dc) const
{
    if (row < 0 || row >= m_rows.size() || !isDataCol(dc) || !m_cols.at(dc).check)
        return false;
    // A row whose tick was never set takes the column's default.
    return m_rows.at(row).checks.value(dc, m_cols.at(dc).checkDefault);
}

void PDataListModel::setChecked(int row, int dc, bool checked)
{
    if (row < 0 || row >= m_rows.size() || !isDataCol(dc))
        return;
    Row &r = m_rows[row];
    // The tick map is what isChecked reads; the cell text is written along with it.
    r.checks.insert(dc, checked);
    r.cells[dc] = checked ? QStringLiteral("1") : QStringLiteral("0");
    const QModelIndex i = index(row, dc + 2);
    emit dataChanged(i, i);
}

void PDataListModel::setCellColor(int dc, int row, const QColor &colour)
{
    if (row < 0 || row >= m_rows.size() || !isDataCol(dc))
        return;
    // Held by data column within the row, so the colour stays with its row through sorting.
    m_rows[row].colours.insert(dc, colour);
    const QModelIndex i = index(row, dc + 2);
    emit dataChanged(i, i);
}

void PDataListModel::clearCellColors()
{
    for (Row &r : m_rows)
        r.colours.clear();
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows.size() - 1, numCols() - 1));
}

void PDataListModel::setCheckedColor(const QColor &colour)
{
    // Stored without a signal; cells pick the colour up when they are next painted.
    m_checkedColour = colour;
}

void PDataListModel::setRowReadOnly(int row, bool readOnly)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row].readOnly = readOnly;
    rowChanged(row);
}

void PDataListModel::setReadOnlyRowColour(const QColor &colour)
{
    m_readOnlyRowColour = colour;
}

bool PDataListModel::isCellReadOnly(int row, int dc) const
{
    // Positions outside the data count as read-only, so a caller asking about them is refused
    // editing.
    if (row < 0 || row >= m_rows.size() || !isDataCol(dc))
        return true;
    return m_rows.at(row).readOnly || m_cols.at(dc).readOnly;
}

void PDataListModel::rowChanged(int row)
{
    emit dataChanged(index(row, 0), index(row, numCols() - 1));
}

// Output --------------------------------------------------------------------------------------

QList<int> PDataListModel::visibleDataCols() const
{
    // The result holds data columns; add 2 before using one as a table column.
    QList<int> cols;
    for (int dc = 0; dc < m_cols.size(); ++dc) {
        if (!m_cols.at(dc).hidden)
            cols.append(dc);
    }
    return cols;
}

QList<int> PDataListModel::visibleRows() const
{
    QList<int> rows;
    for (int r = 0; r < m_rows.size(); ++r) {
        if (!m_rows.at(r).hidden)
            rows.append(r);
    }
    return rows;
}

QString PDataListModel::toText() const
{
    // Takes visible rows and columns only, with dates as shown. Each value is followed by a tab,
    // the last one too, so titles A and B give A, tab, B, tab and the line end.
    const QList<int> cols = visibleDataCols();
    const QString tab = QStringLiteral("\t");
    const QString crlf = QStringLiteral("\r\n");
    QString out;
    for (int dc : cols)
        out += m_cols.at(dc).title + tab;
    out += crlf;
    for (int r : visibleRows()) {
        for (int dc : cols)
            out += cellText(r, dc) + tab;
        out += crlf;
    }
    return out;
}

QString PDataListModel::rowsAsText(const QString &colSep, const QString &rowSep) const
{
    // Unlike toText this includes hidden rows and columns, omits the titles, gives dates in stored
    // form and puts separators only between values.
    QStringList lines;
    lines.reserve(m_rows.size());
    for (int r = 0; r < m_rows.size(); ++r) {
        QStringList values;
        for (int dc = 0; dc < m_cols.size(); ++dc)
            values.append(cellValue(r, dc));
        lines.append(values.join(colSep));
    }
    return lines.join(rowSep);
}

namespace {

QString htmlAlign(int qt3Flags)
{
    // The result starts with a space so it can follow the tag name directly; other alignments add
    // nothing.
    const Qt::Alignment a = alignFromQt3(qt3Flags);
    if (a & Qt::AlignRight)
        return QStringLiteral(" align=right");
    if (a & Qt::AlignHCenter)
        return QStringLiteral(" align=center");
    return QString();
}

} // namespace

QString PDataListModel::htmlTable(const QString &tableAttributes) const
{
    const QList<int> cols = visibleDataCols();
    QString html = QStringLiteral("<table ") + tableAttributes + QStringLiteral(">\n<tr>");
    for (int dc : cols)
        html += QStringLiteral("<th") + htmlAlign(m_cols.at(dc).headerAlign) + QLatin1Char('>')
                + m_cols.at(dc).title.toHtmlEscaped() + QStringLiteral("</th>");
    html += QStringLiteral("</tr>\n");
    for (int r : visibleRows()) {
        html += QStringLiteral("<tr>");
        for (int dc : cols) {
            // Escaping comes before the line breaks are replaced, otherwise the inserted break
            // tags would be escaped and shown as text.
            QString cell = cellText(r, dc).toHtmlEscaped();
            cell.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
            html += QStringLiteral("<td") + htmlAlign(m_cols.at(dc).cellAlign) + QLatin1Char('>')
                    + cell + QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>\n");
    }
    html += QStringLiteral("</table>\n");
    return html;
}

// QAbstractTableModel ---------------------------------------------------------------------------

int PDataListModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent has to answer 0.
    return parent.isValid() ? 0 : m_rows.size();
}

int PDataListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : numCols();
}

QVariant PDataListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const int row = index.row();
    const int tc = index.column();
    const int dc = tc - 2;
    const Row &r = m_rows.at(row);
    switch (role) {
    case Qt::DisplayRole:
        if (tc == 0)
            return m_showNumbers ? QString::number(visibleNumber(row)) : r.number;
        if (tc == 1)
            return r.key;
        // Tick columns give no text; their box comes from the check state role below.
        if (!isDataCol(dc) || m_cols.at(dc).check)
            return QVariant();
        return r.cells.at(dc);
    case Qt::EditRole:
        return text(row, tc);
    case Qt::CheckStateRole:
        if (isDataCol(dc) && m_cols.at(dc).check)
            return isChecked(row, dc) ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Qt::TextAlignmentRole: {
        if (!isDataCol(dc))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        Qt::Alignment a = alignFromQt3(m_cols.at(dc).cellAlign);
        // Flags without a vertical part are centred vertically.
        if (!(a & Qt::AlignVertical_Mask))
            a |= Qt::AlignVCenter;
        return int(a);
    }
    case Qt::BackgroundRole: {
        // The first match wins: the cell's own colour, the ticked colour, the read-only row, the
        // read-only column, and last the stripes.
        if (isDataCol(dc)) {
            const auto c = r.colours.constFind(dc);
            if (c != r.colours.constEnd())
                return c.value();
            if (m_checkedColour.isValid() && m_cols.at(dc).check && isChecked(row, dc))
                return m_checkedColour;
            if (r.readOnly && m_readOnlyRowColour.isValid())
                return m_readOnlyRowColour;
            if (m_cols.at(dc).readOnly && m_cols.at(dc).readOnlyColour.isValid())
                return m_cols.at(dc).readOnlyColour;
        }
        // Stripes count visible rows. With row 1 hidden, row 2 has number 2, so n is 1 and it
        // takes the second colour; by plain index rows 0 and 2 would look alike.
        const int n = m_hiddenRows ? visibleNumber(row) - 1 : row;
        return listColor(n % 2 == 0 ? ListColorFirstRowBackground : ListColorSecondRowBackground);
    }
    case Qt::ForegroundRole:
        return listColor(ListColorText);
    default:
        return QVariant();
    }
}

QVariant PDataListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    const int dc = section - 2;
    // The number, key and filler columns get an empty title; an invalid value would be the answer
    // for other roles.
    if (role == Qt::DisplayRole)
        return isDataCol(dc) ? m_cols.at(dc).title : QString();
    if (role == Qt::TextAlignmentRole && isDataCol(dc)) {
        Qt::Alignment a = alignFromQt3(m_cols.at(dc).headerAlign);
        if (!(a & Qt::AlignVertical_Mask))
            a |= Qt::AlignVCenter;
        return int(a);
    }
    return QVariant();
}

Qt::ItemFlags PDataListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    const int dc = index.column() - 2;
    // Tick columns are neither editable nor user-checkable here, so the standard delegate does not
    // toggle them on a click.
    if (isDataCol(dc) && m_cols.at(dc).editable && !m_cols.at(dc).check
        && !isCellReadOnly(index.row(), dc))
        f |= Qt::ItemIsEditable;
    return f;
}

bool PDataListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // setText sends dataChanged itself, so it is not repeated here.
    setText(index.row(), index.column(), value.toString());
    return true;
}

void PDataListModel::sort(int column, Qt::SortOrder order)
{
    // Qt's way in for sorting; column -1, which Qt uses for no sorting, is turned away by the
    // range check in sortColumn.
    sortColumn(column, order == Qt::AscendingOrder);
}

#include "moc_pdatalistmodel.cpp"
