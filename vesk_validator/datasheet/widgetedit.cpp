// DATA::Widget: in-place editing of a cell, the editor's keys, moving the editor and the
// optional second editor.
#include "widget.h"

#include "celleditor.h"
#include "sheet.h"
#include "sheetdata.h"
#include "view.h"

#include <QKeyEvent>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace DATA {

// Without a view or column definitions a column counts as plain text, so callers can pick an
// editor mode without checking for either first.
int Widget::columnTypeOf(int col) const
{
    if (!m_view || !m_view->columnDefs())
        return TypeText;
    return m_view->columnDefs()->definition(col).type;
}

// The three level lists apply to tree views alone, and an empty list sets no limit. With
// firstColumnEditableLevels holding just 1, column 0 of a level 2 row is refused while its column
// 1 passes this test.
bool Widget::isCellEditableByLevel(int row, int col) const
{
    if (!m_view || !m_view->isTreeView())
        return true;
    const int level = m_view->rowLevel(row);
    if (!editableLevels.isEmpty() && !editableLevels.contains(level))
        return false;
    if (!firstColumnEditableLevels.isEmpty() && col == 0
        && !firstColumnEditableLevels.contains(level))
        return false;
    // A level without an entry in this map has no column limit; a level whose entry is an empty
    // set of columns has no editable cell at all.
    if (editableColumnsByLevel.contains(level) && !editableColumnsByLevel[level].contains(col))
        return false;
    return true;
}

// The delay lets the sheet settle before the text is loaded; setCurrentTextToSecondEditor() stops
// the timer itself, so one request loads the second editor once.
void Widget::scheduleSecondEditorSync()
{
    ensureTimer(secondEditorTimer, 75, SLOT(setCurrentTextToSecondEditor()));
}

QList<SplitView *> Widget::panesInPaneColumnAt(int x) const
{
    QList<SplitView *> found;
    for (SplitView *pane : panes) {
        // The probe point takes its y from the pane itself, one pixel below its top, so x alone
        // decides and panes stacked above each other are all found.
        if (pane->rect.contains(QPoint(x, pane->rect.top() + 1)))
            found.append(pane);
    }
    // A position outside the panes, such as one from before any click, falls back to the first
    // pane so that a move by key still has something to scroll.
    if (found.isEmpty() && panes.contains(QStringLiteral("0_0")))
        found.append(panes.value(QStringLiteral("0_0")));
    return found;
}

QList<SplitView *> Widget::panesInPaneRowAt(int y) const
{
    QList<SplitView *> found;
    for (SplitView *pane : panes) {
        // The mirror of the column search: x comes from the pane itself, so y alone decides and
        // panes lying side by side are all found.
        if (pane->rect.contains(QPoint(pane->rect.left() + 1, y)))
            found.append(pane);
    }
    if (found.isEmpty() && panes.contains(QStringLiteral("0_0")))
        found.append(panes.value(QStringLiteral("0_0")));
    return found;
}

// Opens the editor on a cell: checks that it may be edited, ties the editor to the cell's record,
// loads the text with the change signals cut off, then places and shows it. A null splitView means
// the pane under the last click. The row and column are view indexes and must lie within the
// sheet, as only negative ones are turned away here.
void Widget::edit(int row, int col, SplitView *splitView)
{
    if (!m_view || row < 0 || col < 0)
        return;
    SplitView *pane = splitView ? splitView : paneAt(lastCellClick.x(), lastCellClick.y());
    if (!pane)
        return;
    if (m_view->isRowHidden(row) || !m_view->isColumnEditable(col)
        || !isCellEditableByLevel(row, col)) {
        // A refused cell gives the focus back to the sheet, and the current cell and the editor's
        // own row stay as they were.
        setFocus(Qt::OtherFocusReason);
        return;
    }
    m_editor->resize(0, 0);
    editPane = pane;
    m_view->setCurrentRow(row);
    m_view->setCurrentColumn(col);
    // The text from before the edit is what reportEdit() compares with to see whether anything
    // changed, and what Escape puts back.
    editorStartText = m_view->cellValue(row, col, false);

    const int type = columnTypeOf(col);
    const QRect cell = m_view->cellRect(row, col, pane);
    int left = cell.left();
    int top = cell.top();
    int right = cell.right();
    int bottom = cell.bottom();
    const bool firstShown = row == pane->firstRow;
    // Combo, check and icon list cells use the full cell rectangle; the others are inset by the
    // padding. With a horizontal padding of 4 the left edge moves in by 3 and the right edge by 1.
    if (type != TypeCombo && type != TypeCheck && type != TypeIconList) {
        const int px = cellPaddingX();
        const int py = cellPaddingY();
        left += px - 1;
        top += firstShown ? py - 1 : py - 2;
        right -= px / 4;
        bottom -= py / 4;
    }

    m_editor->setRow(row);
    m_editor->setColumn(col);
    // The store is remembered to notice later that the sheet behind the editor was replaced, and
    // the mark to know which row moves its references have already taken in.
    m_editorStore = m_view->sheet() ? m_view->sheet()->sheetData() : nullptr;
    m_editorMoveMark = m_editorStore ? m_editorStore->referenceMoveMark() : 0;
    // The followed record, unlike the view row, stays with the data when rows are sorted, inserted
    // or removed; a negative number in it is treated as a removed record. aimEditorAtItsRecord()
    // works from it.
    m_editorRecord
        = m_editorStore ? m_view->sheet()->sheetData()->followRow(m_view->dataRow(row)) : nullptr;
    m_editorMoveRow = m_editorRecord ? *m_editorRecord : -1;
    m_editor->setLevel(m_view->isTreeView() ? m_view->rowLevel(m_view->currentRow()) : 0);
    m_editor->setFont(m_view->font());
    m_editor->moveCursor(QTextCursor::End);
    // The editor already points at the new cell, so this must come before clear(): otherwise the
    // emptied text would be written straight into that cell. The connection is made again once the
    // text is loaded and the editor shown.
    disconnect(m_editor, &QTextEdit::textChanged, this, &Widget::updateDataSizeEditor);
    m_editor->clear();
    m_editor->setColumnType(type);
    m_editor->setHtml(QString());
    m_editor->setAcceptRichText(type == TypeRichText);
    if (type != TypeRichText)
        m_editor->setPlainText(QString());
    m_editor->document()->setDocumentMargin(1);

    const bool dateColumn
        = m_view->dateColumns.contains(col) && (type == TypeDate || type == TypeBirth);
    // The editor starts from the cell's text as it is (" 007 " keeps its blanks, else the first
    // key typed would store the cell without them); only a date is read without blanks.
    const QString raw = m_view->cellValue(row, col, false);
    const QString value = dateColumn ? raw.trimmed() : raw;
    if (dateColumn) {
        // Eight characters without a dot are turned round for editing: "20240131" gives "31", "01"
        // and "2024", shown as "31.01.2024".
        if (value.size() == 8 && !value.contains(QLatin1Char('.'))) {
            m_editor->setPlainText(value.right(2) + QLatin1Char('.') + value.mid(4, 2)
                                   + QLatin1Char('.') + value.left(4));
        }
    } else {
        if (type == TypeRichText)
            m_editor->setHtml(value);
        else
            m_editor->setPlainText(value);
        if (m_secondEditor) {
            // Loading text must not look like typing in the second editor, so its sending slot is
            // cut off until the new text is in place.
            disconnect(m_secondEditor, &QTextEdit::textChanged, m_secondEditor,
                       &CellEditor::sendDocText);
            m_secondEditor->setHtml(QString());
            // In source mode rich text is loaded as plain characters, so that the markup itself
            // can be read and edited.
            if (type == TypeRichText && !m_secondEditor->sourceMode()) {
                m_secondEditor->setAcceptRichText(true);
                m_secondEditor->setHtml(value);
            } else {
                m_secondEditor->setAcceptRichText(false);
                m_secondEditor->setPlainText(value);
            }
            connect(m_secondEditor, &QTextEdit::textChanged, m_secondEditor,
                    &CellEditor::sendDocText);
            m_secondEditor->setLevel(m_view->isTreeView() && m_view->currentColumn() == 0
                                         ? m_view->rowLevel(m_view->currentRow())
                                         : 0);
            // From here on the second editor writes to this cell's record, even when the current
            // cell moves elsewhere.
            followCellInSecondEditor(row, col);
        }
    }

    // A check cell has no text to type, so the editor stays hidden although it already knows the
    // row, column and record.
    if (type == TypeCheck) {
        m_editor->hide();
        return;
    }

    const double z = zoomFactor;
    const int leftZ = int(z * left);
    const int topZ = int(z * top);
    // The cell's edges are inclusive, hence the + 1 before scaling. At zoom 1.5 a cell from 10 to
    // 29 is 20 wide and gives a left edge of 15 and a width of 30.
    const int widthZ = qRound(z * (right - left + 1));
    const int heightZ = qRound(z * (bottom - top + 1));
    // The area repainted under the editor reaches a little further than the editor itself: three
    // zoomed pixels to the left and, in the first row of the pane, two pixels upwards.
    m_editorCellRect = QRect(QPoint(int(leftZ - 3 * z), firstShown ? topZ - 2 : topZ),
                             QPoint(leftZ + widthZ - 1, topZ + heightZ - 1));

    m_editor->show();
    if (type != TypeCombo && type != TypeIconList)
        repaint(m_editorCellRect);
    m_editor->raise();
    m_editor->setFocus(Qt::OtherFocusReason);
    m_editor->moveCursor(QTextCursor::Start);
    m_editor->moveCursor(QTextCursor::End);
    // The unique connection keeps a single link to the slot, so one change of the text is written
    // to the cell once.
    connect(m_editor, &QTextEdit::textChanged, this, &Widget::updateDataSizeEditor,
            Qt::UniqueConnection);
    m_editor->move(leftZ, topZ);
    m_editor->resize(widthZ, heightZ);
}

// The slot behind editTimer: it opens the editor at whatever cell is current when the timer fires,
// in the pane used last, then stops the timer so that the editor is not opened again.
void Widget::edit()
{
    if (m_view)
        edit(m_view->currentRow(), m_view->currentColumn(), editPane);
    if (editTimer)
        editTimer->stop();
}

void Widget::hideEditor()
{
    // Hiding the focused editor takes its focus away, and that focus loss reaches eventFilter(),
    // which reports the edit. Whatever must not be reported has to be cleared before this call.
    m_editor->hide();
    setFocus(Qt::OtherFocusReason);
}

// An open editor whose row went out of sight (a closed branch, hidden rows) or out of the sheet
// is closed: its row index would otherwise take what is typed next. The edit so far is reported
// as on leaving the editor.
void Widget::closeEditorOffItsRow()
{
    if (!m_view || !m_editor->isVisible())
        return;
    const int row = m_editor->row();
    if (row < 0 || row >= m_view->rowCount() || m_view->isRowHidden(row))
        hideEditor();
}

// The sheet behind an open editor is replaced: the editor leaves without writing or reporting
// into the new sheet.
void Widget::dropEditorOfOldSheet()
{
    if (!m_editor->isVisible())
        return;
    // The row, column and record go first because hideEditor() causes a focus loss: with row -1
    // reportEdit() gives up before it reads a cell of the new sheet.
    m_editor->setRow(-1);
    m_editor->setColumn(-1);
    m_editorRecord.reset();
    hideEditor();
}

// Brings the editor's row back in line with its record before anything is read or written through
// it. False means that the record is gone or hidden from the view's rows, and the caller must
// stop. True is also returned for an editor without a row or record, so callers still check for a
// negative row where it matters.
bool Widget::aimEditorAtItsRecord()
{
    if (!m_view || m_editor->row() < 0 || !m_editorRecord)
        return true;
    const int record = *m_editorRecord;
    const Sheet *data = m_view->sheet();
    if (!data || data->sheetData() != m_editorStore || record < 0) {
        dropEditorOfOldSheet();
        return false;
    }
    // References are moved before the row is looked up, so the formula is up to date even when the
    // record still stands in its old view row.
    moveEditorReferences();
    const int old = m_editor->row();
    if (old < m_view->rowCount() && m_view->dataRow(old) == record)
        return true;
    const int row = m_view->viewRowOfDataRow(record, m_view->sortColumn);
    // The row found is checked against the record again, as a lookup that lands on another record
    // would send the typed text into a foreign cell.
    if (row < 0 || row >= m_view->rowCount() || m_view->dataRow(row) != record) {
        dropEditorOfOldSheet();
        return false;
    }
    m_editor->setRow(row);
    // The current row follows the editor if both stood on the same row. With the editor on row 5
    // and two rows inserted above, both go to row 7 and the editor is placed anew; a current row
    // elsewhere is left alone.
    if (m_view->currentRow() == old) {
        m_view->setCurrentRow(row);
        placeEditor(false);
    }
    return true;
}

void Widget::moveEditorReferences()
{
    moveReferencesIn(m_editor, m_editorStore, m_editorRecord, m_editorMoveMark, m_editorMoveRow,
                     editorStartText);
}

void Widget::moveSecondEditorReferences()
{
    // The marks of two stores cannot be compared, so a second editor whose cell belongs to a
    // replaced sheet keeps its text untouched.
    if (!m_secondEditor || !m_view || !m_view->sheet()
        || m_view->sheet()->sheetData() != m_secondEditorStore)
        return;
    moveReferencesIn(m_secondEditor, m_secondEditorStore, m_secondEditorRecord,
                     m_secondEditorMoveMark, m_secondEditorMoveRow, secondEditorStartText);
}

// Rewrites the references in an editor's unsaved text after rows were inserted or removed. The
// mark, row and start text are passed by reference, so both editors share this code while each
// keeps its own state.
void Widget::moveReferencesIn(CellEditor *editor, const SheetData *store,
                              const std::shared_ptr<int> &record, quint64 &mark, int &row,
                              QString &startText)
{
    if (!store || !editor)
        return;
    const quint64 since = mark;
    const int sinceRow = row;
    // Mark and row are brought up to date before the early return, so each move of rows is applied
    // to the text once and the next call starts from here.
    mark = store->referenceMoveMark();
    row = record ? *record : -1;
    if (mark == since)
        return;
    // The start text is moved as well; otherwise a formula changed by the row move alone would
    // differ from it and be reported as an edit by the user.
    startText = store->referencesMovedSince(startText, since, sinceRow);
    const bool rich = columnTypeOf(editor->column()) == TypeRichText;
    const QString text = rich ? editor->toHtml() : editor->toPlainText();
    const QString moved = store->referencesMovedSince(text, since, sinceRow);
    if (moved == text)
        return;
    // The cursor keeps its distance from the end, where the typing usually goes on.
    const int fromEnd = editor->document()->characterCount() - editor->textCursor().position();
    {
        // Without the blocker the new text would raise textChanged and be written to the cell, or
        // sent on by the second editor, as if it had been typed.
        const QSignalBlocker quiet(editor);
        if (rich)
            editor->setHtml(moved);
        else
            editor->setPlainText(moved);
    }
    QTextCursor cursor = editor->textCursor();
    const int count = editor->document()->characterCount();
    // The character count includes the closing paragraph mark. For "=A5+1" it is 6, and a cursor
    // at the end, position 5, is 1 from the end; after the change to "=A10+1" the count is 7 and
    // the cursor goes to 6, the end again. The bounds catch a text that became shorter.
    cursor.setPosition(qBound(0, count - fromEnd, qMax(0, count - 1)));
    editor->setTextCursor(cursor);
}

// Measures the height the displayed text needs when wrapped to the column's width. The result is
// at least one line and, with a line limit, at most that many: with lines of 20 and a limit of 3,
// a text 95 high gives 60 and one 12 high gives 20.
int Widget::rowHeightForText(int row, int col) const
{
    const int w = m_view->columnWidth(col);
    const QFontMetrics metrics(m_view->font());
    const int lineSpacing = m_view->lineHeight;
    int h = metrics
                .boundingRect(QRect(0, 0, w - 2 - 2 * m_view->cellPaddingX(), 9999),
                              Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                              m_view->cellValue(row, col, true))
                .height()
            + 1;
    h = qMax(h, lineSpacing);
    if (maximumLinesPerRow > 0)
        h = qMin(h, maximumLinesPerRow * lineSpacing);
    return h;
}

// The height of the row as pane "0_0" drew it last, or -1 when that pane did not draw it.
int Widget::rowHeightInFirstPane(int row) const
{
    const SplitView *pane = panes.value(QStringLiteral("0_0"));
    if (!pane || row < pane->firstRow || row > pane->lastRow)
        return -1;
    int shown = 0;
    // The list of row bottoms has no entry for hidden rows, so the visible rows before this one
    // are counted. With first row 10, row 13 wanted and row 11 hidden, shown is 2 and the height
    // comes from entries 3 and 2, less the padding above and below.
    for (int v = pane->firstRow; v < row; ++v) {
        if (!m_view->isRowHidden(v))
            ++shown;
    }
    if (shown + 1 >= pane->rowBottoms.size())
        return -1;
    return pane->rowBottoms[shown + 1] - pane->rowBottoms[shown] - 2 * m_view->cellPaddingY();
}

// Runs on each change of the editor's text: stores it in the cell, mirrors it to the second editor
// and, when the row now needs another height, redraws the sheet and fits the editor to it.
void Widget::updateDataSizeEditor()
{
    // An editor taken off its row (the sheet was replaced, its record removed) writes nowhere.
    if (!m_view || m_editor->row() < 0 || m_editor->column() < 0 || !aimEditorAtItsRecord())
        return;
    const int type = columnTypeOf(m_editor->column());
    QString prefix;
    // The first column of a tree carries its level as leading tabs, which the editor does not
    // show. "Pump" on level 2 is stored with two tabs before it; without them the row's level
    // would be lost from the text.
    if (m_view->isTreeView() && m_editor->column() == 0)
        prefix = QString(m_view->rowLevel(m_editor->row()), QLatin1Char('\t'));
    QString text = prefix
                   + (type == TypeRichText ? m_editor->document()->toHtml()
                                           : m_editor->document()->toPlainText());
    m_view->setCellTextChecked(m_editor->row(), m_editor->column(), text);

    const int row = m_view->currentRow();
    const int col = m_view->currentColumn();
    if (m_secondEditor && m_view->isColumnEditable(col)) {
        // The mirror must not answer: with its slot still connected, the second editor would send
        // the text it has just received back to the cell.
        disconnect(m_secondEditor, &QTextEdit::textChanged, m_secondEditor,
                   &CellEditor::sendDocText);
        if (type == TypeRichText) {
            if (m_secondEditor->sourceMode())
                m_secondEditor->setPlainText(m_editor->toHtml());
            else
                m_secondEditor->setHtml(m_editor->toHtml());
        } else {
            m_secondEditor->setHtml(m_editor->toPlainText());
        }
        m_secondEditor->setLevel(m_view->isTreeView() && col == 0 ? m_view->rowLevel(row) : 0);
        followCellInSecondEditor(m_editor->row(), m_editor->column());
        connect(m_secondEditor, &QTextEdit::textChanged, m_secondEditor, &CellEditor::sendDocText);
    }

    // Height matters only where it can change: not in a collapsed column, not with a fixed single
    // line and not with equal column widths. A row that the first pane did not draw gives -1 and
    // is skipped.
    if (m_view->columnWidth(col) > 1 && maximumLinesPerRow != 1 && !m_view->equalColumnWidths) {
        const int shownHeight = rowHeightInFirstPane(row);
        if (shownHeight >= 0 && shownHeight != rowHeightForText(row, col)) {
            repaint();
            placeEditor(false);
        }
    }
}

void Widget::setTextToCurrentCell(const QString &s)
{
    if (!m_view || m_view->currentRow() < 0 || m_view->currentColumn() < 0
        || m_view->rowCount() < 1)
        return;
    storeCellText(m_view->currentRow(), m_view->currentColumn(), s);
}

// Writes an editor's text into a cell and repaints what it changed: the whole sheet when the
// row's height changes with it, else only that row.
void Widget::storeCellText(int row, int col, const QString &s)
{
    QString text = s;
    m_view->setCellTextChecked(row, col, text);
    const int shownHeight = rowHeightInFirstPane(row);
    if (shownHeight >= 0 && shownHeight != rowHeightForText(row, col)) {
        repaint();
    } else {
        m_view->repaintRows.append(row);
        repaintRows(panes.values());
    }
}

// Ties the second editor to a cell by record and column, together with the store and move mark as
// they are now. It has to be called whenever the cell's text is loaded, or later typing would go
// to the cell loaded before. A row outside the view leaves no record.
void Widget::followCellInSecondEditor(int row, int col)
{
    Sheet *data = m_view ? m_view->sheet() : nullptr;
    m_secondEditorStore = data ? data->sheetData() : nullptr;
    m_secondEditorRecord = m_secondEditorStore && row >= 0 && row < m_view->rowCount()
                               ? data->sheetData()->followRow(m_view->dataRow(row))
                               : nullptr;
    m_secondEditorColumn = col;
    m_secondEditorMoveMark = m_secondEditorStore ? m_secondEditorStore->referenceMoveMark() : 0;
    m_secondEditorMoveRow = m_secondEditorRecord ? *m_secondEditorRecord : -1;
}

// Finds the view row where the second editor's record stands now, or -1 when there is no such
// record, the sheet was replaced, the record was removed or the view does not show it. Asking each
// time keeps the answer right after sorting or inserting rows.
int Widget::secondEditorRow() const
{
    if (!m_view || !m_secondEditorRecord || m_secondEditorColumn < 0)
        return -1;
    const Sheet *data = m_view->sheet();
    const int record = *m_secondEditorRecord;
    if (!data || data->sheetData() != m_secondEditorStore || record < 0)
        return -1;
    const int row = m_view->viewRowOfDataRow(record, m_view->sortColumn);
    if (row < 0 || row >= m_view->rowCount() || m_view->dataRow(row) != record)
        return -1;
    return row;
}

void Widget::setTextToSecondEditorCell(const QString &s)
{
    // An editor the sheet never loaded edits the current cell, from now on.
    if (m_view && !m_secondEditorRecord)
        followCellInSecondEditor(m_view->currentRow(), m_view->currentColumn());
    const int row = secondEditorRow();
    // Text for a record that can no longer be found is dropped rather than written into the row
    // that took its place.
    if (row < 0)
        return;
    storeCellText(row, m_secondEditorColumn, s);
}

// Reports a finished edit to the host and records it with the text from before. It compares the
// stored cell with that text, so opening and leaving an editor without a change gives no signal.
void Widget::reportEdit(CellEditor *which, const QString &startText)
{
    if (!m_view || (which == m_editor && !aimEditorAtItsRecord()))
        return;
    // The host's editor reports the cell it wrote into, where that record now stands.
    if (which == m_secondEditor) {
        const int at = secondEditorRow();
        // The column set when the second editor got the focus must still be the one it follows; if
        // the editor was loaded from another column meanwhile, the start text belongs to a
        // different cell.
        if (at < 0 || m_secondEditorColumn != which->column())
            return;
        which->setRow(at);
    }
    const int row = which->row();
    const int col = which->column();
    if (row < 0 || col < 0 || m_view->cellValue(row, col, false) == startText)
        return;
    // Level -1 tells the receiver that the row has no tree level: the view is flat, or the row
    // lies beyond the stored levels.
    const int level
        = m_view->isTreeView() && m_view->sheet() && row < m_view->sheet()->rowLevels().size()
              ? m_view->rowLevel(row)
              : -1;
    emit cellContentChanged(this, m_view, row, col, level);
    m_view->recordCellEdit(row, col, startText);
}

// Space on a check cell: toggled as a click on its box toggles it.
void Widget::toggleCheckCell()
{
    const int row = m_view->currentRow();
    const int col = m_view->currentColumn();
    if (row < 0 || col < 0 || !m_view->isColumnEditable(col))
        return;
    const ColumnDef def = m_view->columnDefs()->definition(col);
    const QString oldText = m_view->cellValue(row, col, false);
    QString newText;
    if (!def.items.contains(m_view->cellValue(row, col, true)))
        newText = def.items.isEmpty() ? QStringLiteral("1") : def.items.first();
    m_view->setCellTextChecked(row, col, newText);
    m_view->repaintRows.append(row);
    repaintRows(panes.values());
    const int level = m_view->isTreeView() ? m_view->rowLevel(row) : -1;
    emit cellContentChanged(this, m_view, row, col, level);
    m_view->recordCellEdit(row, col, oldText);
    repaint();
}

// Handles the focus and keys of both editors. Focus changes take the start text and report the
// edit, then pass on to QFrame; key releases are consumed here and drive the editor's commands.
bool Widget::eventFilter(QObject *object, QEvent *event)
{
    const QString name = object->objectName();
    // Before a key, a click or the focus reaches the editor, it shows its formula with the
    // references moved by rows another window inserted or removed meanwhile.
    if (object == m_editor && m_view && m_view->sheet()
        && m_view->sheet()->sheetData() == m_editorStore
        && (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress
            || event->type() == QEvent::FocusIn || event->type() == QEvent::InputMethod))
        moveEditorReferences();
    if (object == m_secondEditor
        && (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress
            || event->type() == QEvent::FocusIn || event->type() == QEvent::InputMethod))
        moveSecondEditorReferences();
    if (event->type() == QEvent::FocusOut && name == QLatin1String("CellEditor")
        && object == m_editor) {
        reportEdit(m_editor, editorStartText);
    } else if (event->type() == QEvent::FocusIn && name == QLatin1String("CellSecondEditor")
               && m_secondEditor && m_view) {
        // The start text is taken anew at each focus gain, so the report on leaving covers what
        // changed since then.
        secondEditorStartText.clear();
        // The cell the editor's text came from (the current cell when it has none).
        const bool followed = secondEditorRow() >= 0;
        const int row = followed ? secondEditorRow() : m_view->currentRow();
        const int col = followed ? m_secondEditorColumn : m_view->currentColumn();
        m_secondEditor->setRow(row);
        m_secondEditor->setColumn(col);
        m_secondEditor->setColumnType(columnTypeOf(col));
        if (row >= 0 && col >= 0)
            secondEditorStartText = m_view->cellValue(row, col, false);
    } else if (event->type() == QEvent::FocusOut && name == QLatin1String("CellSecondEditor")
               && m_secondEditor) {
        reportEdit(m_secondEditor, secondEditorStartText);
    }
    if (event->type() != QEvent::KeyRelease)
        return QFrame::eventFilter(object, event);

    // A key release does nothing unless the main editor has the focus and its record still exists;
    // it is consumed all the same.
    if (!m_view || !m_editor->hasFocus() || !aimEditorAtItsRecord())
        return true;
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    const int k = keyEvent->key();
    // Arrow keys on the number pad carry an extra modifier, and without removing it the exact
    // comparisons with Alt below would fail for them.
    const Qt::KeyboardModifiers m = keyEvent->modifiers() & ~Qt::KeypadModifier;
    const int row = m_editor->row();
    const int col = m_editor->column();
    const bool arrow
        = k == Qt::Key_Left || k == Qt::Key_Up || k == Qt::Key_Right || k == Qt::Key_Down;
    // Keys that leave the cell report the change first, so a receiver hears of the new content
    // before it gets pressedTab or the request for a new row.
    if (m_view->cellValue(row, col, false) != editorStartText
        && (k == Qt::Key_Tab || k == Qt::Key_Backtab || k == Qt::Key_Return
            || (m == Qt::AltModifier && arrow)))
        reportEdit(m_editor, editorStartText);
    if (k == Qt::Key_Escape) {
        // What was typed is taken back: the cell holds its text from before the editor opened,
        // and leaving the editor then has nothing to report. The first cell of a tree row gets
        // its level's tabs back with it, as the editor writes them.
        if (m_view->cellValue(row, col, false) != editorStartText && m_view->sheet()) {
            QString old = editorStartText;
            if (m_view->isTreeView() && col == 0)
                old.prepend(QString(m_view->rowLevel(row), QLatin1Char('\t')));
            // The old text goes to the sheet's data row directly, not through the editor, and has
            // to be in place before hideEditor() sets off the report on focus loss.
            m_view->sheet()->setCellText(m_view->dataRow(row), col, old, true);
        }
        update();
        emit pressedEscape();
        hideEditor();
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    // Up and Down without Alt, Ctrl or Shift are merely announced with the cell they were pressed
    // in; the editor is not moved here.
    if (m != Qt::AltModifier && m != Qt::ControlModifier && m != Qt::ShiftModifier) {
        if (k == Qt::Key_Up)
            emit pressedKeyUpDownEditor(true, this, m_view, row, col);
        else if (k == Qt::Key_Down)
            emit pressedKeyUpDownEditor(false, this, m_view, row, col);
    }
    // With newRowColumn at -1 Return goes one row down. Otherwise it asks for a new row when
    // pressed in that column, and in other columns it does nothing more.
    if (k == Qt::Key_Return) {
        if (newRowColumn == -1)
            editDownCell();
        else if (newRowColumn == m_view->currentColumn())
            emit pressedReturnForCreatingNewRow(this, m_view, row, col);
    } else if (m == Qt::AltModifier && k == Qt::Key_Down) {
        editDownCell();
    } else if (m == Qt::AltModifier && k == Qt::Key_Up) {
        editUpCell();
    } else if (k == Qt::Key_Backtab || (m == Qt::AltModifier && k == Qt::Key_Left)) {
        editPrevCell();
    } else if (m == Qt::AltModifier && k == Qt::Key_Right) {
        editNextCell();
    } else if (k == Qt::Key_Tab) {
        const int level
            = m_view->isTreeView() && m_view->sheet() && row < m_view->sheet()->rowLevels().size()
                  ? m_view->rowLevel(row)
                  : -1;
        // Tab is left to the receiver of the signal, whereas Backtab moves to the previous column
        // right here.
        emit pressedTab(this, m_view, row, col, level);
    } else if (k == Qt::Key_Space && m_view->columnDefs()) {
        const ColumnDef def = m_view->columnDefs()->definition(m_view->currentColumn());
        if (def.type == TypeCombo)
            m_editor->showValueList(def.items, {});
        else if (def.type == TypeIconList)
            m_editor->showValueList(def.items, def.icons);
        else if (def.type == TypeCheck)
            toggleCheckCell();
    }
    return true;
}

// --- Moving the editor -----------------------------------------------------------------------

// An editor on a cell may move; a move the last key already made is skipped once.
bool Widget::editorMayMove()
{
    if (!m_view || m_editor->row() < 0 || m_editor->column() < 0)
        return false;
    // The flag is used up by the first move it stops, so the next key moves the editor as usual.
    if (skipNextCellMove) {
        skipNextCellMove = false;
        return false;
    }
    return true;
}

// Opens the editor on the cell, first scrolling the pane when the column lies at or beyond its
// right edge.
void Widget::editShownInPane(int row, int col, SplitView *pane)
{
    // The pane is scrolled and painted before edit() runs, because edit() takes the cell's
    // rectangle from that same pane.
    if (col >= pane->lastColumn) {
        pane->firstColumn = m_view->firstColumnToShow(col, pane);
        repaint();
    }
    edit(row, col, pane);
    syncHorizontalBar(pane);
}

void Widget::editNextCell()
{
    editNeighbourColumn(true);
}

void Widget::editPrevCell()
{
    editNeighbourColumn(false);
}

// The editor moves to the next or previous visible column of its row; at the last (first)
// column it stays, scrolling that column into view.
void Widget::editNeighbourColumn(bool next)
{
    if (!editorMayMove())
        return;
    const int c = m_view->currentColumn();
    const int n = next ? m_view->gotoNextColumn() : m_view->gotoPrevColumn();
    const int edge = next ? m_view->visibleColumnCount() - 1 : 0;
    // At the edge the current column itself becomes the target, so a partly visible last column
    // can still scroll into view: with 5 visible columns, column 4 current and no next one, t is
    // 4. A failed move elsewhere leaves t at -1, and no pane is scrolled.
    const int t = n < 0 && c == edge ? c : n;
    bool scrolled = false;
    const QList<SplitView *> paneList = panesInPaneColumnAt(lastCellClick.x());
    for (SplitView *pane : paneList) {
        if (t < 0)
            break;
        if (t < pane->firstColumn) {
            pane->firstColumn = t;
            scrolled = true;
        } else if (t >= pane->lastColumn) {
            const int first = m_view->firstColumnToShow(t, pane);
            scrolled = scrolled || first != pane->firstColumn;
            pane->firstColumn = first;
        }
    }
    // With nowhere to go and nothing scrolled the editor stays open as it is, and the typing goes
    // on.
    if (!scrolled && n < 0)
        return;
    // Hiding reports the edit of the cell being left: the report uses the editor's own row and
    // column, not the view's current cell. The timer then opens the editor again at the current
    // cell, after the painting below.
    m_editor->hide();
    ensureTimer(editTimer, 50, SLOT(edit()));
    // Moving right onto a column the pane shows only in part paints it whole.
    const SplitView *lastPane = paneList.isEmpty() ? nullptr : paneList.last();
    const bool partlyShown = next && lastPane && m_view->currentColumn() >= lastPane->lastColumn;
    if (scrolled || panes.size() > 1 || partlyShown) {
        repaint();
    } else {
        m_view->repaintRows.append(m_view->currentRow());
        repaintRows(paneList);
    }
    if (!paneList.isEmpty())
        syncHorizontalBar(paneList.last());
}

namespace {

// Scrolls the panes so that `target` is shown; true when one of them moved.
bool scrollPanesToRow(View *view, const QList<SplitView *> &paneList, int target, int maximumLines)
{
    bool scrolled = false;
    for (SplitView *pane : paneList) {
        if (target < pane->firstRow) {
            pane->firstRow = target;
            scrolled = true;
        } else if (target >= pane->lastRow) {
            const int top = view->pageTopRow(target, pane, maximumLines, 1);
            // A last row that needs no scrolling forward is left alone. With first row 5, last row
            // 20, target 20 and a computed top of 4, the pane would otherwise jump back by one
            // row.
            if (target == pane->lastRow && top <= pane->firstRow)
                continue;
            scrolled = scrolled || top != pane->firstRow;
            pane->firstRow = top;
        }
    }
    return scrolled;
}

} // namespace

void Widget::editDownCell()
{
    editNeighbourCell(true);
}

void Widget::editUpCell()
{
    editNeighbourCell(false);
}

// The editor moves to the next (down) or previous visible row of its column.
void Widget::editNeighbourCell(bool down)
{
    if (!editorMayMove())
        return;
    const int old = m_view->currentRow();
    const int n = down ? m_view->gotoNextRow() : m_view->gotoPrevRow();
    // With no further row the current one is the target, so a row cut off at the pane's edge can
    // still be scrolled into view.
    const int t = n < 0 ? old : n;
    const QList<SplitView *> paneList = panesInPaneRowAt(lastCellClick.y());
    const bool scrolled = scrollPanesToRow(m_view, paneList, t, maximumLinesPerRow);
    if (!scrolled && n < 0)
        return;
    m_editor->hide();
    ensureTimer(editTimer, 50, SLOT(edit()));
    if (scrolled || panes.size() > 1) {
        repaint();
    } else {
        // Without scrolling, just the row left and the row entered need painting, listed from top
        // to bottom.
        m_view->repaintRows << qMin(old, t) << qMax(old, t);
        repaintRows(paneList);
    }
    if (!paneList.isEmpty())
        syncVerticalBar(paneList.last());
}

// --- Second editor ---------------------------------------------------------------------------

void Widget::showHideSecondEditor()
{
    if (!m_view || !m_secondEditor)
        return;
    QWidget *parent = m_secondEditor->parentWidget();
    // A parent widget takes part by its object name: if that contains "hide_parent" in upper or
    // lower case, it is hidden and shown together with the second editor.
    const bool parentFollows
        = parent && parent->objectName().toLower().contains(QLatin1String("hide_parent"));
    if (m_secondEditor->isVisible()) {
        m_secondEditor->hide();
        if (parentFollows)
            parent->hide();
        return;
    }
    // The parent has to be shown first, as a child of a hidden widget does not become visible.
    if (parentFollows)
        parent->show();
    disconnect(m_secondEditor, &QTextEdit::textChanged, m_secondEditor, &CellEditor::sendDocText);
    const int type = m_secondEditor->setColumnType(m_editor->columnType());
    const int col = m_view->currentColumn();
    const bool editable = m_view->isColumnEditable(col);
    const QString value = m_view->cellValue(m_view->currentRow(), col, false);
    m_secondEditor->setAcceptRichText(type == TypeRichText);
    if (editable) {
        if (type == TypeRichText) {
            m_secondEditor->document()->setHtml(value);
            m_secondEditor->document()->setHtml(m_secondEditor->document()->toHtml());
        } else {
            m_secondEditor->document()->setPlainText(value);
        }
    }
    connect(m_secondEditor, &QTextEdit::textChanged, m_secondEditor, &CellEditor::sendDocText);
    m_secondEditor->show();
    m_secondEditor->setFocus(Qt::OtherFocusReason);
    repaint();
}

// Switches the visible second editor between formatted text, for "Html", and the markup itself,
// for any other value. Columns that are not rich text have no such choice, and the editor just
// gets the focus.
void Widget::showSourceInSecondEditor(const QString &textType)
{
    if (!m_view || !m_secondEditor || !m_secondEditor->isVisible())
        return;
    const int type = m_secondEditor->setColumnType(m_editor->columnType());
    if (type == TypeRichText) {
        disconnect(m_secondEditor, &QTextEdit::textChanged, m_secondEditor,
                   &CellEditor::sendDocText);
        const int col = m_view->currentColumn();
        const QString value = m_view->cellValue(m_view->currentRow(), col, false);
        followCellInSecondEditor(m_view->currentRow(), col);
        const bool html = textType == QLatin1String("Html");
        // The mode is kept in the editor, and edit(), updateDataSizeEditor() and
        // setCurrentTextToSecondEditor() follow it, so the chosen form stays when other cells are
        // loaded.
        m_secondEditor->setSourceMode(!html);
        m_secondEditor->setHtml(QString());
        m_secondEditor->setAcceptRichText(html);
        if (m_view->isColumnEditable(col)) {
            if (html)
                m_secondEditor->document()->setHtml(value);
            else
                m_secondEditor->document()->setPlainText(value);
        }
        connect(m_secondEditor, &QTextEdit::textChanged, m_secondEditor, &CellEditor::sendDocText);
    }
    m_secondEditor->show();
    m_secondEditor->setFocus(Qt::OtherFocusReason);
    repaint();
}

// Loads the current cell into the second editor, usually from the timer. Stopping the timer comes
// before the checks, so it does not keep firing while there is no view or current cell.
void Widget::setCurrentTextToSecondEditor()
{
    if (secondEditorTimer)
        secondEditorTimer->stop();
    if (!m_view || !m_secondEditor)
        return;
    const int row = m_view->currentRow();
    const int col = m_view->currentColumn();
    if (row < 0 || col < 0)
        return;
    m_secondEditor->setReadOnly(false);
    m_secondEditor->resetFormatToolBar(this);
    disconnect(m_secondEditor, &QTextEdit::textChanged, m_secondEditor, &CellEditor::sendDocText);
    const QString value = cellValue(row, col, false);
    const int type = columnTypeOf(col);
    m_secondEditor->setHtml(QString());
    m_secondEditor->setColumnType(type);
    if (type == TypeRichText && !m_secondEditor->sourceMode()) {
        m_secondEditor->setAcceptRichText(true);
        m_secondEditor->setHtml(value);
    } else {
        m_secondEditor->setAcceptRichText(false);
        m_secondEditor->setPlainText(value);
    }
    m_secondEditor->setLevel(m_view->isTreeView() && col == 0 ? m_view->rowLevel(row) : 0);
    // The cell is tied to the editor before the sending slot is connected again, so the first key
    // typed already goes to the right record.
    followCellInSecondEditor(row, col);
    connect(m_secondEditor, &QTextEdit::textChanged, m_secondEditor, &CellEditor::sendDocText);
    // Whether typing is allowed is settled last, after the text is in: not in a column that cannot
    // be edited, nor in the first column while secondEditorReadOnly is set.
    m_secondEditor->setReadOnly(!m_view->isColumnEditable(col)
                                || (col == 0 && secondEditorReadOnly));
}

} // namespace DATA
