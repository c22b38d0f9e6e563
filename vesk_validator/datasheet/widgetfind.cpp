// DATA::Widget: finding text in a column, bookmarks and the moves between them. Every move to a
// found or bookmarked row goes through gotoRowInPane; an open cell editor on another row is
// closed first, since the editor follows the current cell while it writes into its own row.
#include "widget.h"

#include "celleditor.h"
#include "columndefs.h"
#include "sheet.h"
#include "toolbar.h"
#include "view.h"

#include <QComboBox>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>

namespace DATA {

// Search texts already announced through textFound, shared by all widgets of the program. The
// comparison is case-sensitive, so "Abc" and "abc" are two entries.
QStringList searchHistory;

namespace {

// Digits only once every blank is gone: such a text is searched in the numeric column.
bool findIsDigitsOnly(const QString &text)
{
    // simplified() first turns tabs and line breaks into plain blanks, so the one remove() below
    // gets rid of every kind of gap: " 12\t34 " becomes "1234".
    QString s = text.simplified();
    s.remove(QLatin1Char(' '));
    if (s.isEmpty())
        return false;
    for (const QChar c : s) {
        // A plain range check, because QChar::isDigit would also accept the digits of other
        // scripts. A sign or decimal point makes the text non-numeric too.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// The value after its first nWord blanks; false when it has fewer.
bool findWordTail(QString &value, int nWord)
{
    // Each round cuts through the first blank: "a b c" with nWord 2 leaves "c". Two blanks in a
    // row count as two, so "a  b" with nWord 1 leaves " b". The value is already shortened when
    // false is returned, so callers pass a copy.
    for (int i = 0; i < nWord; ++i) {
        const int blank = value.indexOf(QLatin1Char(' '));
        if (blank < 0)
            return false;
        value = value.mid(blank + 1);
    }
    return true;
}

} // namespace

void Widget::setTextToFind(const QString &text)
{
    lastSearchText = text;
}

void Widget::setSearchBox(QComboBox *box)
{
    m_searchBox = box;
}

int Widget::searchColumnByKind(const QString &text, int col) const
{
    if (numericSearchColumn < 0 && textSearchColumn < 0)
        return col;
    // A kind without a column of its own falls back to col: with numericSearchColumn 3 and
    // textSearchColumn -1, "12 34" is searched in column 3 and "abc" in col.
    const int byKind = findIsDigitsOnly(text) ? numericSearchColumn : textSearchColumn;
    return byKind >= 0 ? byKind : col;
}

// An empty search text is taken from the search box; false when there is still none.
bool Widget::takeSearchTextFromBox()
{
    // Trimming serves the test alone; the text itself keeps its outer blanks, which then count in
    // the comparison.
    if (lastSearchText.trimmed().isEmpty() && m_searchBox)
        lastSearchText = m_searchBox->currentText();
    return !lastSearchText.trimmed().isEmpty();
}

bool Widget::moveToFoundRow(int row)
{
    if (!m_view || row < 0 || row >= m_view->rowCount())
        return false;
    // An editor already on the target row stays open, since the move does not take it away from
    // its own row.
    if (m_editor->isVisible() && m_editor->row() != row) {
        if (m_editor->hasFocus())
            hideEditor(); // reports the edit as leaving the editor does
        else
            m_editor->hide(); // its edit was reported when it lost the focus
    }
    return gotoRowInPane(row, nullptr, true);
}

// Moves to the nearest matching row beyond rowStart, leaving out rowStart itself. With bLeft the
// cell must begin with the text, counted after its first nWord blanks; otherwise the text may
// stand anywhere in it. Case is ignored both ways. The level counts in a tree view only, and a
// negative one admits every row.
bool Widget::findText(const QString &searchText, int rowStart, int col, bool ascending, int level,
                      bool bLeft, int nWord)
{
    // Stored before any check, so a search that fails or is blank still replaces the remembered
    // text.
    lastSearchText = searchText;
    if (searchText.trimmed().isEmpty())
        return false;
    // The row selection is dropped before the search, so it is gone even when nothing is found.
    // The anchor goes with it, as it would otherwise point into a selection that no longer exists.
    if (m_view && m_view->isRowSelectionEnabled() && m_view->queryRowSelection(true) > 0) {
        m_view->setAllRowsSelected(false);
        selectionAnchor = -1;
        repaint();
    }
    if (!m_view || !m_view->sheet() || m_view->rowCount() == 0
        || m_view->sheet()->columnCount() == 0)
        return false;
    if (col < 0)
        col = qMax(0, m_view->currentColumn());
    // The column set for the kind of text wins even over a col the caller passed explicitly.
    col = searchColumnByKind(searchText, col);

    const int count = m_view->rowCount();
    const bool byLevel = m_view->isTreeView() && level >= 0;
    const QString lowered = searchText.toLower();
    int row = ascending ? rowStart + 1 : rowStart - 1;
    // A start outside the view goes to the end where the direction begins. With 10 rows, ascending
    // from row 9 gives 10 and so restarts at 0; descending from row 0 restarts at 9. Once the loop
    // runs it does not wrap.
    if (row < 0 || row >= count)
        row = ascending ? 0 : count - 1;
    for (; row >= 0 && row < count; row += ascending ? 1 : -1) {
        if (byLevel && m_view->rowLevel(row) != level)
            continue;
        const QString value = m_view->cellValue(row, col, true);
        bool match = false;
        if (!bLeft) {
            match = value.contains(searchText, Qt::CaseInsensitive);
        } else {
            // findWordTail shortens its argument, so it works on a copy. A cell with fewer than
            // nWord blanks is no match.
            QString tail = value;
            match = (nWord < 1 || findWordTail(tail, nWord))
                    && tail.left(searchText.length()).toLower() == lowered;
        }
        // The first match ends the search, and the result is that of the move: false can also mean
        // a match that could not be gone to.
        if (match)
            return moveToFoundRow(row);
    }
    return false;
}

// Searches from the current row for the text anywhere in the cell, and records the text in
// searchHistory on success.
bool Widget::findText(int col, bool ascending, int level)
{
    if (!m_view)
        return false;
    takeSearchTextFromBox();
    const int current = m_view->currentRow();
    const bool found = findText(lastSearchText, current, col, ascending, level, false);
    if (current < 0 || lastSearchText.trimmed().isEmpty())
        return found;
    // The search leaves out the row it starts from. When it fails but the current row holds the
    // text, the text is still recorded below, while the result stays false.
    if (!found
        && !m_view->cellValue(m_view->currentRow(), col, true)
                .contains(lastSearchText, Qt::CaseInsensitive))
        return false;
    // Without a search box nothing is recorded. textFound goes out only the first time a text is
    // met, as later searches find it in the list.
    if (m_searchBox && !searchHistory.contains(lastSearchText)) {
        searchHistory.append(lastSearchText);
        emit textFound(this, m_view, m_view->currentRow(), col, lastSearchText);
    }
    return found;
}

// Repeated calls walk through the matches and turn round at the end. With matches in rows 2, 5 and
// 8 of 10 rows, the calls go from 2 to 5 and 8, then back to 5 and 2, then forward again.
bool Widget::findTextByReturn()
{
    if (!m_view)
        return false;
    // The current row has left the last hit by some other way, so the walk starts afresh
    // downwards. -1 means there was no hit yet.
    if (returnSearchRow != -1 && returnSearchRow != m_view->currentRow()) {
        returnSearchRow = -1;
        returnSearchForward = true;
    }
    const int col = m_view->currentColumn();
    if (!findText(col, returnSearchForward, -1)) {
        returnSearchForward = !returnSearchForward;
        if (!findText(col, returnSearchForward, -1))
            return false;
    }
    returnSearchRow = m_view->currentRow();
    return true;
}

// Unlike findText this tests rowStart itself, compares the whole cell with case, and only returns
// the row without moving there; -1 means none.
int Widget::rowTextFoundExact(const QString &searchText, int rowStart, int col, bool ascending,
                              int level)
{
    if (!m_view || !m_view->sheet() || m_view->rowCount() == 0 || searchText.isEmpty())
        return -1;
    const int cells = m_view->sheet()->columnCount();
    if (cells == 0 || col < 0 || col >= cells)
        return -1;
    const int count = m_view->rowCount();
    const bool byLevel = m_view->isTreeView() && level >= 0;
    int row = rowStart;
    if (row < 0 || row >= count)
        row = ascending ? 0 : count - 1;
    for (; row >= 0 && row < count; row += ascending ? 1 : -1) {
        if (byLevel && m_view->rowLevel(row) != level)
            continue;
        if (m_view->cellValue(row, col, true) == searchText)
            return row;
    }
    return -1;
}

void Widget::findTextExact()
{
    if (!m_view || !takeSearchTextFromBox())
        return;
    const int col = searchColumnByKind(lastSearchText,
                                       searchColumn >= 0 ? searchColumn : m_view->currentColumn());
    if (col < 0)
        return;
    // Starts at the top of the view, not at the current row. Only if the first hit is the current
    // row is the next one below it looked up.
    int r = rowTextFoundExact(lastSearchText, 0, col, true, -1);
    if (r >= 0 && r == m_view->currentRow()) {
        // The last row needs its own case: r + 1 would lie outside the view, and rowTextFoundExact
        // would then start over at row 0 and return the same row.
        r = r < m_view->rowCount() - 1 ? rowTextFoundExact(lastSearchText, r + 1, col, true, -1)
                                       : -1;
    }
    if (r >= 0)
        moveToFoundRow(r);
}

void Widget::findTextOnlyLeft()
{
    if (!m_view || !takeSearchTextFromBox())
        return;
    const int col = searchColumnByKind(lastSearchText,
                                       searchColumn >= 0 ? searchColumn : m_view->currentColumn());
    if (col < 0)
        return;
    const QString text = lastSearchText;
    // The second pass makes the search wrap: -1 as the start row lets findText begin at row 0. It
    // may come back to the current row if that is the only match.
    if (!findText(text, m_view->currentRow(), col, true, -1, true, 0))
        findText(text, -1, col, true, -1, true, 0);
}

// Searches typeAheadText at the start of the cells, from the current row down and then from the
// top. Since findText stores its text, a type-ahead search also becomes lastSearchText. Unlike
// findTextOnlyLeft it passes searchColumn or the current column on unchanged, and findText chooses
// by kind.
void Widget::findTextLeft()
{
    if (typeAheadText.isEmpty()) {
        if (typeAheadTimer)
            typeAheadTimer->stop();
        return;
    }
    if (m_view) {
        const int col = searchColumn >= 0 ? searchColumn : m_view->currentColumn();
        const QString text = typeAheadText;
        if (!findText(text, m_view->currentRow(), col, true, -1, true, 0))
            findText(text, -1, col, true, -1, true, 0);
    }
    if (typeAheadTimer)
        typeAheadTimer->stop();
    // This does not depend on a hit: without one the unchanged current row is brought to the top.
    if (typeAheadRowToTop)
        showCurrentRowOnTop();
}

void Widget::showCurrentRowOnTop()
{
    if (!m_view)
        return;
    const int row = m_view->currentRow();
    if (row < 0 || row >= m_view->rowCount())
        return;
    // The last click selects the row of panes, with y raised to at least 1. All panes in it get
    // the same first row, so that they stay level with each other.
    const QList<SplitView *> list = panesInPaneRowAt(qMax(1, lastCellClick.y()));
    for (SplitView *pane : list) {
        pane->firstRow = row;
        panesToPaint.append(pane);
    }
    repaint();
    if (!list.isEmpty())
        syncVerticalBar(list.last());
}

// Joins the cells of the bookmark columns with " | ", or takes the current column if none are set.
// Columns outside the sheet are skipped.
QString Widget::bookmarkText(int row)
{
    if (!m_view || !m_view->sheet() || row < 0 || row >= m_view->rowCount())
        return QString();
    QList<int> columns = m_view->bookmarkTextColumns;
    if (columns.isEmpty())
        columns.append(qMax(0, m_view->currentColumn()));
    const int cells = m_view->sheet()->columnCount();
    QStringList values;
    for (const int col : qAsConst(columns)) {
        if (col < 0 || col >= cells)
            continue;
        QString value = m_view->cellValue(row, col, true);
        const int type = columnTypeOf(col);
        // Eight characters are taken as year, month, day and turned round: "20240315" becomes
        // "15.03.2024". Values of another length stay as they are.
        if ((type == TypeDate || type == TypeBirth) && value.length() == 8) {
            value = value.right(2) + QLatin1Char('.') + value.mid(4, 2) + QLatin1Char('.')
                    + value.left(4);
        } else if (type == TypeRichText) {
            const int open = value.indexOf(QLatin1Char('<'));
            const int close = value.indexOf(QLatin1Char('>'));
            // Only a "<" with no ">" before it counts as markup, which spares plain text such as
            // "a > b" the conversion.
            if (open >= 0 && (close < 0 || open < close)) {
                QTextDocument document;
                document.setHtml(value);
                value = document.toPlainText();
            }
        }
        // Line breaks become blanks, which keeps the bookmark on one line.
        values.append(value.simplified());
    }
    QString text = values.join(QStringLiteral(" | "));
    // Empty cells at the end leave bare separators: "A", "" and "" join to "A |  | ", which is cut
    // to "A". An empty cell in the middle keeps its place.
    while (text.endsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char('|')))
        text.chop(1);
    return text;
}

// Toggles the bookmark of a view row; a negative row means the current one.
void Widget::setUnsetBookmark(int row, bool bEmit)
{
    if (!m_view || !m_view->sheet() || m_view->rowCount() == 0)
        return;
    if (row < 0)
        row = m_view->currentRow();
    if (row < 0 || row >= m_view->rowCount())
        return;
    // Bookmarks are keyed by data row, so they stay with their record when the view is sorted
    // anew. The text is a snapshot taken when the bookmark is set.
    const int d = m_view->dataRow(row);
    if (m_view->bookmarks.contains(d)) {
        m_view->bookmarks.remove(d);
        if (bEmit)
            emit bookMarked(false, this, m_view, d);
    } else {
        m_view->bookmarks.insert(d, bookmarkText(row));
        if (bEmit)
            emit bookMarked(true, this, m_view, d);
    }
    ToolBar::updateBookmarkBox(this);
    repaint();
}

void Widget::setBookmarks(const QList<int> &rows)
{
    if (!m_view || !m_view->sheet() || m_view->rowCount() == 0)
        return;
    for (const int row : rows) {
        // The list holds view rows. A row already bookmarked gets a fresh text here instead of
        // losing its bookmark as in setUnsetBookmark.
        if (row >= 0 && row < m_view->rowCount())
            m_view->bookmarks.insert(m_view->dataRow(row), bookmarkText(row));
    }
}

void Widget::deleteAllBookmarks()
{
    if (!m_view)
        return;
    m_view->bookmarks.clear();
    ToolBar::updateBookmarkBox(this);
    repaint();
}

// The bookmarked rows in the current order, ascending; rows hidden outside a tree left out.
QList<int> Widget::bookmarkedViewRows() const
{
    QList<int> rows;
    if (!m_view || !m_view->sheet())
        return rows;
    const int count = m_view->rowCount();
    for (auto it = m_view->bookmarks.cbegin(); it != m_view->bookmarks.cend(); ++it) {
        // Without a sort column the view row equals the data row; otherwise the key has to be
        // translated.
        const int row = m_view->sortColumn < 0
                            ? it.key()
                            : m_view->viewRowOfDataRow(it.key(), m_view->sortColumn);
        if (row < 0 || row >= count)
            continue;
        if (m_view->isTreeView() || !m_view->isRowHidden(row))
            rows.append(row);
    }
    // The keys come in no useful view order: data rows 2 and 7 may stand in view rows 9 and 1. The
    // moves below rely on ascending rows.
    std::sort(rows.begin(), rows.end());
    return rows;
}

namespace {

// After a bookmark move the sheet takes the keys.
void findFocusSheet(Widget *widget)
{
    widget->setFocus(Qt::OtherFocusReason);
}

} // namespace

void Widget::gotoNextBookmark()
{
    const QList<int> rows = bookmarkedViewRows();
    const int current = m_view ? m_view->currentRow() : -1;
    // The rows ascend, so the first one past the current row is the nearest. With no current row,
    // -1, this is the first bookmark; past the last one nothing happens.
    for (const int row : rows) {
        if (row > current) {
            moveToFoundRow(row);
            findFocusSheet(this);
            return;
        }
    }
}

void Widget::gotoPrevBookmark()
{
    const QList<int> rows = bookmarkedViewRows();
    const int current = m_view ? m_view->currentRow() : -1;
    // Read from the end, the first row below the current number is the nearest one above it in the
    // view.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        if (*it < current) {
            moveToFoundRow(*it);
            findFocusSheet(this);
            return;
        }
    }
}

void Widget::continueToBookmark()
{
    const QList<int> rows = bookmarkedViewRows();
    if (rows.isEmpty())
        return;
    // m_view needs no test here, since rows is empty without a view. With bookmarks in rows 3 and
    // 8 the move goes from 3 to 8, and from 8 or any later row round to 3.
    if (m_view->currentRow() < rows.last()) {
        gotoNextBookmark();
        return;
    }
    moveToFoundRow(rows.first());
    findFocusSheet(this);
}

void Widget::gotoBookmark(int row)
{
    // A row without a bookmark, or one hidden outside a tree, is ignored.
    if (!bookmarkedViewRows().contains(row))
        return;
    moveToFoundRow(row);
    findFocusSheet(this);
}

// "Zeile <data row + 1>: <text>", as the tool bar lists the bookmarks.
void Widget::gotoBookmark(const QString &value)
{
    if (!m_view || !value.startsWith(QLatin1String("Zeile ")))
        return;
    // 6 is the length of "Zeile ". In "Zeile 12: Meier" the colon is at 8, so "12" is read and
    // gives data row 11. The first ": " ends the number, so colons in the text do no harm.
    const int colon = value.indexOf(QLatin1String(": "), 6);
    if (colon < 0)
        return;
    bool ok = false;
    const int dataRow = value.mid(6, colon - 6).toInt(&ok) - 1;
    if (!ok || dataRow < 0)
        return;
    gotoBookmark(m_view->sortColumn < 0 ? dataRow
                                        : m_view->viewRowOfDataRow(dataRow, m_view->sortColumn));
}

void Widget::gotoRowBack() {}
void Widget::gotoRowForward() {}

// --- History -------------------------------------------------------------------------------

namespace {

// Undo (back) or redo in an editor with the focus; false when it has none.
bool findStepInFocusedEditor(CellEditor *editor, bool back)
{
    if (!editor || !editor->hasFocus())
        return false;
    QTextDocument *document = editor->document();
    if (back && document->isUndoAvailable())
        editor->undo();
    else if (!back && document->isRedoAvailable())
        editor->redo();
    // True even with nothing to undo or redo: a focused editor keeps the step to itself, and the
    // sheet's history is not touched.
    return true;
}

} // namespace

// A step of the sheet's history may change the cell under an editor left open without the
// focus; its text would go back into the cell with the next key. Its edit was reported when it
// lost the focus, so it simply closes.
void Widget::leaveEditorBeforeHistoryStep()
{
    if (m_editor->isVisible() && !m_editor->hasFocus())
        m_editor->hide();
}

void Widget::historyBack()
{
    historyStep(true);
}

void Widget::historyForward()
{
    historyStep(false);
}

// One step of the sheet's history, back or forward; a focused editor takes the step as its own
// undo or redo first.
void Widget::historyStep(bool back)
{
    if (!m_view || findStepInFocusedEditor(m_editor, back)
        || findStepInFocusedEditor(m_secondEditor, back))
        return;
    leaveEditorBeforeHistoryStep();
    if (!(back ? m_view->historyBack() : m_view->historyForward()))
        return;
    repaint();
    scheduleSecondEditorSync();
    // The step names its store row; the signal, as every report of a cell, its view row.
    const int record = m_view->historyRow();
    const int col = m_view->historyColumn();
    const int row = m_view->viewRowOfDataRow(record, m_view->sortColumn);
    // Translating back confirms that the view row really shows this record; otherwise no cell is
    // reported.
    if (record >= 0 && col >= 0 && m_view->dataRow(row) == record)
        emit cellContentChanged(this, m_view, row, col, m_view->rowLevel(row));
}

void Widget::historyCurrentRowBack()
{
    if (!m_view || m_view->currentRow() < 0)
        return;
    leaveEditorBeforeHistoryStep();
    // Steps back in the history of the current row only, and unlike historyStep reports no changed
    // cell from here.
    m_view->historyRowBack(m_view->currentRow());
    repaint();
}

void Widget::historyCurrentRowForward()
{
    if (!m_view || m_view->currentRow() < 0)
        return;
    leaveEditorBeforeHistoryStep();
    m_view->historyRowForward(m_view->currentRow());
    repaint();
}

void Widget::setAllDataToOriginValuesFromHistory()
{
    if (!m_view)
        return;
    leaveEditorBeforeHistoryStep();
    m_view->setAllDataToOriginValues();
    repaint();
    scheduleSecondEditorSync();
}

void Widget::setAllDataToLastValuesFromHistory()
{
    if (!m_view)
        return;
    leaveEditorBeforeHistoryStep();
    m_view->setAllDataToLastValues();
    repaint();
    scheduleSecondEditorSync();
}

// The history window is made once and shows the newest history each time. It owns the history
// views it shows (each with its sheet) and goes with this widget.
Widget *Widget::showHistory()
{
    if (!m_view || !m_view->sheet())
        return nullptr;
    View *list = m_view->historyView();
    if (!list)
        return nullptr;
    Sheet *listSheet = list->sheet();
    // The sheet pointer is captured beforehand because destroyed is emitted from the QObject
    // destructor, when the View part is already gone and can no longer be asked for its sheet.
    connect(list, &QObject::destroyed, [listSheet] { delete listSheet; });
    if (!historyWidget) {
        historyWidget = new Widget;
        // Closing only hides the window, so the next call can use it again. It has no parent,
        // hence the connection that deletes it with this widget.
        historyWidget->setAttribute(Qt::WA_DeleteOnClose, false);
        connect(this, &QObject::destroyed, historyWidget.data(), &QObject::deleteLater);
    }
    View *previous = historyWidget->view();
    // The window becomes the owner of the new view, which is what the test on the previous view
    // relies on next time.
    list->setParent(historyWidget);
    historyWidget->setView(list, m_font);
    // Deleted only after setView has put the new view in its place, and only if the window owns
    // it. Its sheet goes with it through the destroyed connection.
    if (previous && previous->parent() == historyWidget)
        delete previous;
    historyWidget->setColumnWidth(2, 500);
    historyWidget->setGeometry(100, 100, 400, 800);
    historyWidget->show();
    return historyWidget;
}

} // namespace DATA
