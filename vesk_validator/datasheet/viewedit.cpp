// DATA::View: writing edited cells, inserting, pasting and deleting rows, child rows and column
// definitions, keeping hidden flags, bookmarks and the sort list in step.
#include "view.h"

#include <QClipboard>
#include <QDate>
#include <QGuiApplication>

namespace DATA {

namespace {

// Pasted text is read as spreadsheets write it to the clipboard: cells separated by tabs, rows by
// line feeds, and a cell that holds a tab, a line feed or starts with a quote written in quotes
// with its own quotes doubled ("Zeile 1\nZeile 2"). A quote that opens a cell but is never
// closed is an ordinary character.

// Where the quoted cell starting at `open` (a quote) ends: the index after its closing quote,
// -1 when it is never closed.
int pastedQuoteEnd(const QString &text, int open)
{
    for (int i = open + 1; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('"'))
            continue;
        if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return -1;
}

// Splits at `separator` outside quoted cells; with `unquote`, quoted cells lose their quotes.
QStringList pastedSplit(const QString &text, QChar separator, bool unquote)
{
    QStringList out;
    QString current;
    bool cellStart = true;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (cellStart && c == QLatin1Char('"')) {
            const int end = pastedQuoteEnd(text, i);
            // Only a quote that closes right before a separator (or the end) makes a quoted cell.
            const bool closes = end > 0
                                && (end == text.size() || text.at(end) == QLatin1Char('\t')
                                    || text.at(end) == QLatin1Char('\n')
                                    || text.at(end) == QLatin1Char('\r'));
            if (closes) {
                const QString quoted = text.mid(i, end - i);
                if (unquote) {
                    // A line break or tab inside the cell is a blank, as a typed cell keeps it.
                    QString cell = quoted.mid(1, quoted.size() - 2);
                    cell.replace(QStringLiteral("\"\""), QStringLiteral("\""));
                    cell.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
                    for (const QChar blank : {QLatin1Char('\n'), QLatin1Char('\r'), QLatin1Char('\t')})
                        cell.replace(blank, QLatin1Char(' '));
                    current += cell;
                } else
                    current += quoted;
                i = end - 1;
                cellStart = false;
                continue;
            }
        }
        if (c == separator) {
            out << current;
            current.clear();
            cellStart = true;
            continue;
        }
        current += c;
        cellStart = c == QLatin1Char('\t') || c == QLatin1Char('\n');
    }
    out << current;
    return out;
}

// The rows of a pasted text, quoted cells still quoted.
QStringList pastedRows(const QString &text)
{
    return pastedSplit(text, QLatin1Char('\n'), false);
}

// The cells of one pasted row, quoted cells unquoted.
QStringList pastedCells(const QString &row)
{
    return pastedSplit(row, QLatin1Char('\t'), true);
}

// dd.MM.yyyy with the dots where they belong.
bool editIsFullDate(const QString &text)
{
    return text.count(QLatin1Char('.')) == 2 && text.indexOf(QLatin1Char('.')) == 2
           && text.lastIndexOf(QLatin1Char('.')) == 5 && text.trimmed().size() == 10;
}

QString editDateToStored(const QString &text)
{
    const QString s = text.trimmed();
    return s.mid(6, 4) + s.mid(3, 2) + s.mid(0, 2);
}

QStringList editPadded(QStringList cells, int n)
{
    while (cells.size() < n)
        cells.append(QString());
    return cells;
}

} // namespace

QString completeDateText(const QString &text, int)
{
    QString s = text.trimmed();
    s.remove(QLatin1Char(' '));
    if (s.count(QLatin1Char('.')) != 2)
        return s;
    const int i = s.indexOf(QLatin1Char('.'));
    const int j = s.lastIndexOf(QLatin1Char('.'));
    const QString pattern = QString(i, QLatin1Char('d')) + QLatin1Char('.')
                            + QString(j - i - 1, QLatin1Char('M')) + QStringLiteral(".yyyy");
    QString year = s.mid(j + 1);
    if (year.size() > 4)
        year = year.right(4);
    const QString current
        = QString::number(QDate::currentDate().year()).rightJustified(4, QLatin1Char('0'));
    const int k = year.size();
    if (k == 1)
        year = current.left(2) + QLatin1Char('0') + year;
    else if (k != 4)
        year = current.left(4 - k) + year;
    const QDate date = QDate::fromString(s.left(j + 1) + year, pattern);
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

void View::setCellTextChecked(int viewRow, int column, QString &text)
{
    if (!m_sheet || rowCount() == 0)
        return;
    const int d = dataRow(viewRow);
    if (dateColumns.contains(column)) {
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        if (editIsFullDate(text)) {
            text = editDateToStored(text);
        } else {
            const QString completed = completeDateText(text.trimmed());
            text = editIsFullDate(completed) ? editDateToStored(completed) : completed;
        }
    }
    const int type = columnTypeOf(column);
    if (type == TypePrice || type == TypeDate || type == TypeBirth) {
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        text.replace(QLatin1Char('o'), QLatin1Char('0'));
    }
    const bool keepLeadingTabs = column == 0 && rowLevel(viewRow) >= 1;
    m_sheet->setCellText(d, column, text, keepLeadingTabs);
    if (column == sortColumn)
        sortOutdated[column] = true;
}

void View::dropSortLists()
{
    if (!m_sheet)
        return;
    for (QList<int> *list : qAsConst(m_sheet->sortIndexes)) {
        if (list)
            list->clear();
    }
    for (auto it = m_sheet->sortedColumns.begin(); it != m_sheet->sortedColumns.end(); ++it)
        it.value() = false;
}

// After a row was inserted at data row `row` (already counted in the sheet): the sort column's
// list takes it so that it shows at view row `viewPosition`; the other lists are outdated.
void View::placeSortEntry(int row, int viewPosition)
{
    if (m_sheet->rowCount() < 2) {
        dropSortLists();
        return;
    }
    if (sortColumn < 0 || !m_sheet->hasSortIndex(sortColumn)) {
        dropSortLists();
        return;
    }
    QList<int> *list = m_sheet->sortIndexList(sortColumn);
    if (!list)
        return;
    shiftRowNumbersForInsert(*list, row);
    const int oldSize = list->size();
    int at = sortAscending.value(sortColumn, false) ? viewPosition : oldSize - viewPosition;
    list->insert(qBound(0, at, oldSize), row);
    for (auto it = m_sheet->sortedColumns.begin(); it != m_sheet->sortedColumns.end(); ++it) {
        if (it.key() != sortColumn)
            it.value() = false;
    }
    sortOutdated[sortColumn] = true;
}

bool View::insertRow(int viewRow, QStringList cells, bool before, int *newRow)
{
    int v = viewRow;
    if (v < 0) {
        before = true;
        v = 0;
    }
    v = qMin(v, rowCount());
    const int d = dataRow(v);
    if (d < 0 || !m_sheet)
        return false;
    const int n = newRowColumnCount();
    if (n < 1)
        return false;
    cells = editPadded(cells, n);
    const bool tree = isTreeView();
    int position = -1;
    m_sheet->insertRow(d, cells, tree, before, &position);
    if (position < 0 || position >= m_sheet->rowCount())
        position = qBound(0, before ? d : d + 1, m_sheet->rowCount() - 1);
    if (tree && newRow)
        *newRow = position;
    // Everything kept by data row follows the row's real position: in a tree a row inserted
    // after a parent lands behind its subtree, not at d + 1.
    hiddenRows.insert(qBound(0, position, hiddenRows.size()), false);
    placeSortEntry(position, before ? v : v + 1);
    shiftRowKeysForInsert(bookmarks, position);
    // Marked cells are kept by view row; a tree shows its rows in data order.
    shiftRowKeysForInsert(markedCells, tree ? position : (before ? v : v + 1));
    return true;
}

bool View::insertRowAt(int viewRow, bool before, int *newRow)
{
    return insertRow(viewRow, QStringList(), before, newRow);
}

bool View::insertEmptyRow(int row, int offset)
{
    if (!isTreeView() || !m_sheet)
        return false;
    const int a = qMax(0, row);
    const int p = a + offset;
    const int count = rowCount();
    if (p < 0 || p >= count || a >= count)
        return false;
    const int n = newRowColumnCount();
    if (n < 1)
        return false;
    m_sheet->insertChildRow(p, rowLevel(a), editPadded(QStringList(), n));
    hiddenRows.insert(qBound(0, p + 1, hiddenRows.size()), false);
    shiftRowKeysForInsert(bookmarks, p + 1);
    shiftRowKeysForInsert(markedCells, p + 1);
    return true;
}

int View::insertRowsFromClipboard(int viewRow)
{
    QString text;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        text = QGuiApplication::clipboard()->text();
    return insertRowsFromText(viewRow, text);
}

int View::insertRowsFromText(int viewRow, const QString &text)
{
    if (!m_sheet)
        return 0;
    const int count = rowCount();
    const int e = count == 0 ? -1 : viewRow;
    if (e >= count)
        return 0;
    int n = 0;
    if (count > 0)
        n = m_sheet->columnCount();
    else if (!m_titles.isEmpty())
        n = m_titles.size();
    else
        n = columnWidths.size();
    if (n < 1 || text.isEmpty())
        return 0;
    QStringList lines = pastedRows(text);
    // A copied text ends with its last line's line feed, which starts no further row.
    if (lines.size() > 1 && (lines.last().isEmpty() || lines.last() == QLatin1String("\r")))
        lines.removeLast();
    const bool tree = isTreeView();
    // A line with more cells than the sheet has columns would lose its last cells: the paste
    // is refused as a whole and nothing changes. The row this view copied last may be as wide
    // as it was: the sheet holds rows wider than its titles, and a cut row pasted back keeps
    // every cell.
    QString pasted = text;
    while (pasted.endsWith(QLatin1Char('\n')) || pasted.endsWith(QLatin1Char('\r')))
        pasted.chop(1);
    const int keep = !copiedText.isEmpty() && pasted == copiedText ? qMax(n, copiedWidth) : n;
    pasteError.clear();
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        int from = 0;
        if (tree) {
            while (from < line.size() && line.at(from) == QLatin1Char('\t'))
                ++from;
        }
        const int cells = pastedCells(line.mid(from)).size();
        if (cells > keep) {
            pasteError = QStringLiteral("Nicht eingefügt: Zeile %1 des eingefügten Textes hat %2 "
                                        "Zellen, die Tabelle aber nur %3 Spalten. Es wurde "
                                        "nichts verändert.")
                             .arg(i + 1)
                             .arg(cells)
                             .arg(n);
            return 0;
        }
    }
    if (!tree && count > 0 && m_sheet->rowLevels().isEmpty()) {
        pasteFlatRows(e, lines, n, keep);
        return lines.size();
    }
    const int childLevel
        = tree && lines.size() == 1 && keep > 0 && !copiedText.isEmpty() && pasted == copiedText
              ? copiedLevel
              : -1;
    if (tree && pasteTreeRows(e, lines, n, keep, childLevel))
        return lines.size();
    // Each line goes where a new row (Ctrl+N) on the row before it goes, sorted view or not:
    // behind that row's stored row, shown right below it.
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const int at = e + i;
        if (tree) {
            int tabs = 0;
            while (tabs < line.size() && line.at(tabs) == QLatin1Char('\t'))
                ++tabs;
            line.remove(0, tabs);
        }
        const QStringList row = editPadded(pastedCells(line).mid(0, keep), n);
        int newRow = -1;
        insertRow(at, row, false, &newRow);
    }
    return lines.size();
}

// The lines pasted into a tree behind view row e (see insertRowsFromText) with the rows and
// levels moved once for all of them. Line i goes in as insertRow(e + i) puts it, behind the
// subtree of the row then at e + i and at its level: while that row has children it is the next
// row of the first-child chain down from e (the lines put in so far lie behind its subtree),
// and from the first row without children on, the lines follow that row one after the other.
bool View::pasteTreeRows(int e, const QStringList &lines, int n, int keep, int childLevel)
{
    const int count = rowCount();
    const QList<int> levels = m_sheet->rowLevels();
    if (e < 0 || e >= count || levels.size() != count
        || (sortColumn >= 0 && m_sheet->hasSortIndex(sortColumn)))
        return false;
    const int k = lines.size();
    const auto hasChildren
        = [&](int r) { return r + 1 < count && levels.at(r + 1) > levels.at(r); };
    QList<int> chain; // rows whose line goes behind their subtree
    int r = e;
    while (chain.size() < k && hasChildren(r))
        chain.append(r++);
    // Where each subtree of the chain ends: the chain rows are nested, the deepest ends first.
    QList<int> ends;
    ends.reserve(chain.size());
    int at = chain.isEmpty() ? 0 : chain.last() + 1;
    for (int c = chain.size() - 1; c >= 0; --c) {
        while (at < count && levels.at(at) > levels.at(chain.at(c)))
            ++at;
        ends.prepend(at);
    }
    QList<QStringList> rows;
    rows.reserve(k);
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        int tabs = 0;
        while (tabs < line.size() && line.at(tabs) == QLatin1Char('\t'))
            ++tabs;
        line.remove(0, tabs);
        rows.append(editPadded(pastedCells(line).mid(0, keep), n));
    }
    // In the order they end up: the lines after the first row without children, then those of
    // the chain from the deepest row up (each behind its subtree, a deeper one first).
    QList<int> places;
    QList<int> newLevels;
    QList<QStringList> ordered;
    places.reserve(k);
    newLevels.reserve(k);
    ordered.reserve(k);
    if (k == 1 && childLevel >= 1 && childLevel == levels.at(e) + 1) {
        // The row this view copied, pasted on a row one level up: its first child.
        places.append(e + 1);
        newLevels.append(childLevel);
        ordered.append(rows.first());
        chain.clear();
    }
    for (int i = ordered.isEmpty() ? chain.size() : k; i < k; ++i) {
        places.append(r + 1);
        newLevels.append(levels.at(r));
        ordered.append(rows.at(i));
    }
    for (int c = chain.size() - 1; c >= 0; --c) {
        places.append(ends.at(c));
        newLevels.append(levels.at(chain.at(c)));
        ordered.append(rows.at(c));
    }
    if (!m_sheet->insertTreeRows(places, newLevels, ordered))
        return false;
    // Hidden flags, bookmarks and marked cells (a tree shows its rows in data order) move run
    // by run, the last run first.
    int end = places.size();
    while (end > 0) {
        int begin = end - 1;
        while (begin > 0 && places.at(begin - 1) == places.at(end - 1))
            --begin;
        const int place = places.at(end - 1);
        const int run = end - begin;
        QList<bool> grown = hiddenRows.mid(0, place);
        grown.reserve(hiddenRows.size() + run);
        for (int i = 0; i < run; ++i)
            grown.append(false);
        grown.append(hiddenRows.mid(place));
        hiddenRows.swap(grown);
        shiftRowKeysForInsert(bookmarks, place, run);
        shiftRowKeysForInsert(markedCells, place, run);
        end = begin;
    }
    dropSortLists();
    return true;
}

// The lines pasted into a flat sheet behind view row e (see insertRowsFromText) as one block of
// rows, so that the time grows with the number of lines, not with lines x rows.
void View::pasteFlatRows(int e, const QStringList &lines, int n, int keep)
{
    QList<QStringList> rows;
    rows.reserve(lines.size());
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        rows.append(editPadded(pastedCells(line).mid(0, keep), n));
    }
    const int k = rows.size();
    const bool sorted = sortColumn >= 0 && m_sheet->hasSortIndex(sortColumn)
                        && m_sheet->sortIndexList(sortColumn);
    if (!sorted) {
        // Unsorted, view rows are data rows: the lines follow row e in their order.
        const int d = e < 0 ? 0 : qBound(0, dataRow(e) + 1, m_sheet->rowCount());
        m_sheet->insertRows(d, rows);
        QList<bool> grown = hiddenRows.mid(0, d);
        grown.reserve(hiddenRows.size() + k);
        for (int i = 0; i < k; ++i)
            grown.append(false);
        grown.append(hiddenRows.mid(d));
        hiddenRows.swap(grown);
        dropSortLists();
        shiftRowKeysForInsert(bookmarks, d, k);
        shiftRowKeysForInsert(markedCells, e + 1, k);
        return;
    }
    // Sorted: a row cut a moment ago and pasted back goes to its old place in the sheet, so
    // that the formulas its removal changed (a total whose range held it) get their references
    // back; it shows at view row e.
    const int back = k == 1 ? m_sheet->sheetData()->removedRowPlace(rows.first()) : -1;
    if (back >= 0 && back <= m_sheet->rowCount()) {
        m_sheet->insertRows(back, rows);
        hiddenRows.insert(qBound(0, back, hiddenRows.size()), false);
        shiftRowKeysForInsert(bookmarks, back);
        shiftRowKeysForInsert(markedCells, e, 1);
        placeSortEntry(back, e);
        return;
    }
    // Other rows go where a new row (Ctrl+N) on row e goes: into the sheet right behind that
    // row's stored row, shown right below it, in their order. A range that holds the row holds
    // them (and a range ending with it, with its total right below), as in an unsorted view;
    // pasted on the first row of a range they never land before the range.
    const int first = e < 0 ? 0 : qBound(0, dataRow(e) + 1, m_sheet->rowCount());
    const int at = e + 1;
    m_sheet->insertRows(first, rows);
    QList<bool> grown = hiddenRows.mid(0, first);
    grown.reserve(hiddenRows.size() + k);
    for (int i = 0; i < k; ++i)
        grown.append(false);
    grown.append(hiddenRows.mid(first));
    hiddenRows.swap(grown);
    shiftRowKeysForInsert(bookmarks, first, k);
    shiftRowKeysForInsert(markedCells, at, k);
    QList<int> *list = m_sheet->sortIndexList(sortColumn);
    for (int &entry : *list) {
        if (entry >= first)
            entry += k;
    }
    QList<int> added;
    added.reserve(k);
    const bool ascending = sortAscending.value(sortColumn, false);
    for (int i = 0; i < k; ++i)
        added.append(ascending ? first + i : first + k - 1 - i);
    const int index = qBound(0, ascending ? at : int(list->size()) - at, int(list->size()));
    QList<int> merged = list->mid(0, index);
    merged.reserve(list->size() + k);
    merged.append(added);
    merged.append(list->mid(index));
    list->swap(merged);
    for (auto it = m_sheet->sortedColumns.begin(); it != m_sheet->sortedColumns.end(); ++it) {
        if (it.key() != sortColumn)
            it.value() = false;
    }
    sortOutdated[sortColumn] = true;
}

bool View::deleteRow(int viewRow)
{
    if (!m_sheet || viewRow < 0 || viewRow >= rowCount())
        return false;
    const int d = dataRow(viewRow);
    if (d < 0 || d >= rowCount())
        return false;
    // A tree row with children is not removed: they would be left under another parent.
    const QList<int> &levels = m_sheet->levelOfRow;
    if (d + 1 < levels.size() && levels.at(d + 1) > levels.at(d))
        return false;
    m_sheet->removeRow(d);
    if (m_sheet->rowCount() < 2) {
        dropSortLists();
    } else if (sortColumn >= 0 && m_sheet->hasSortIndex(sortColumn)
               && !sortOutdated.value(sortColumn, false)) {
        // The rows left keep their order: the removed row's entry goes and the rows behind it
        // move up one, without sorting again. The other columns' lists are outdated.
        QList<int> kept;
        const QList<int> *list = m_sheet->sortIndexList(sortColumn);
        kept.reserve(list->size());
        for (int entry : *list) {
            if (entry != d)
                kept.append(entry > d ? entry - 1 : entry);
        }
        dropSortLists();
        m_sheet->sortIndexList(sortColumn)->swap(kept);
        m_sheet->sortedColumns[sortColumn] = true;
    } else if (sortColumn >= 0 && m_sheet->hasSortIndex(sortColumn)) {
        dropSortLists();
        m_sheet->sortColumn(sortColumn, sortKinds.value(sortColumn, SortText));
        sortOutdated.remove(sortColumn);
    }
    if (d < hiddenRows.size())
        hiddenRows.removeAt(d);
    shiftRowKeysForRemove(bookmarks, d);
    shiftRowKeysForRemove(markedCells, viewRow);
    return true;
}

void View::setChildRows(const QList<QStringList> &rows, int row, bool withPlaceholders,
                        int mergeCount)
{
    if (!m_sheet || row < 0 || row + 1 >= rowCount() || row >= m_sheet->levelOfRow.size())
        return;
    SheetData *data = m_sheet->sheetData();
    QList<int> &levels = m_sheet->levelOfRow;
    const int level = levels.at(row);
    while (row + 1 < data->rowCount() && row + 1 < levels.size() && levels.at(row + 1) > level) {
        data->removeRow(row + 1);
        levels.removeAt(row + 1);
        if (row + 1 < hiddenRows.size())
            hiddenRows.removeAt(row + 1);
        shiftRowKeysForRemove(bookmarks, row + 1);
        shiftRowKeysForRemove(markedCells, row + 1);
    }
    const QString prefix(level + 1, QLatin1Char('\t'));
    const int n = m_sheet->columnCount();
    const int merge = qMax(1, mergeCount);
    int j = 0;
    for (int i = 0; i < rows.size(); ++i) {
        QStringList cells = rows.at(i);
        QString first = cells.value(0);
        for (int k = 1; k < merge && k < cells.size(); ++k) {
            if (!cells.at(k).trimmed().isEmpty())
                first += QStringLiteral(", ") + cells.at(k);
        }
        cells = cells.mid(merge);
        cells.prepend(prefix + first);
        cells = editPadded(cells, n);
        int at = row + 1 + i + j;
        data->insertRow(at, cells);
        levels.insert(at, level + 1);
        hiddenRows.insert(qBound(0, at, hiddenRows.size()), false);
        shiftRowKeysForInsert(bookmarks, at);
        shiftRowKeysForInsert(markedCells, at);
        if (withPlaceholders) {
            QStringList placeholder = editPadded(QStringList(), n);
            placeholder[0] = prefix + QStringLiteral("\t ");
            ++at;
            data->insertRow(at, placeholder);
            levels.insert(at, level + 2);
            hiddenRows.insert(qBound(0, at, hiddenRows.size()), true);
            shiftRowKeysForInsert(bookmarks, at);
            shiftRowKeysForInsert(markedCells, at);
            ++j;
        }
    }
    if (level >= m_sheet->deepestLevel)
        m_sheet->deepestLevel = level + 1;
    if (withPlaceholders && level + 1 >= m_sheet->deepestLevel)
        m_sheet->deepestLevel = level + 2;
    // Child counts and tree lines follow the new rows; the rows moved, so no sort list holds.
    m_sheet->updateTreeLines();
    dropSortLists();
}

void View::setColumnDef(int column, const ColumnDef &def)
{
    if (!m_sheet || column < 0 || column >= columnCount())
        return;
    const int oldType = columnTypeOf(column);
    if (m_columnDefs) {
        if (column >= m_columnDefs->definitions().size())
            return;
        m_columnDefs->setDefinition(column, def);
        followColumnType(column, oldType);
        return;
    }
    QList<ColumnDef> list;
    for (int c = 0; c < columnCount(); ++c)
        list.append(c == column ? def : ColumnDef());
    m_ownColumnDefs = new ColumnDefs;
    m_ownColumnDefs->appendGroup(list, QString());
    m_columnDefs = m_ownColumnDefs;
    followColumnType(column, oldType);
}

void View::defineColumn(int column, int type, bool readOnly, int length, const QStringList &items)
{
    if (!m_sheet || column < 0 || column >= columnCount())
        return;
    if (m_columnDefs && column >= m_columnDefs->definitions().size())
        return;
    ColumnDef def = columnDefOf(column);
    def.type = type;
    def.readOnly = readOnly;
    if (length >= 0)
        def.length = length;
    if (type == TypeCheck || type == TypeCombo)
        def.items = items;
    setColumnDef(column, def);
}

} // namespace DATA
