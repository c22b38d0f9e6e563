// DATA::Widget: the keys of the sheet itself (moves, pages, F2 to F5, type-ahead) and the row
// commands behind them: inserting, copying, cutting, deleting and pasting rows.
#include "widget.h"

#include "celleditor.h"
#include "sheet.h"
#include "sheetscrollbar.h"
#include "toolbar.h"
#include "view.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

namespace DATA {

namespace {

// Scrolls each pane so that `target` is shown; true when a pane's first row changed.
bool keysScrollPanesToRow(View *view, const QList<SplitView *> &paneList, int target,
                          int maximumLines)
{
    bool scrolled = false;
    for (SplitView *pane : paneList) {
        // A row above the pane becomes its first row. A row at or beyond lastRow also scrolls,
        // because the last row may be only partly shown.
        if (target < pane->firstRow) {
            pane->firstRow = target;
            scrolled = true;
        } else if (target >= pane->lastRow) {
            int top = view->pageTopRow(target, pane, maximumLines, 1);
            // In these two cases the pane may only move forward: with firstRow 10 and a computed
            // top of 8, top becomes 10 and the pane stays where it is.
            if (target == view->lastVisibleRow() || target == pane->lastRow)
                top = qMax(top, pane->firstRow);
            // A top outside the table is ignored, and an unchanged one does not count as
            // scrolling, which spares the caller a full repaint.
            if (top >= 0 && top < view->rowCount() && top != pane->firstRow) {
                pane->firstRow = top;
                scrolled = true;
            }
        }
    }
    return scrolled;
}

} // namespace

// --- Row operations ----------------------------------------------------------------------------

// Rows shift under an open editor when one is inserted or removed, the rows are sorted or put
// back in their first order, or another view is shown: the editor leaves first, so that what it
// holds is reported for its own row and nothing typed later lands in another record. The report
// is made here, not left to the focus change, which a window without focus does not get.
void Widget::closeEditorBeforeRowChange()
{
    if (!m_editor->isVisible())
        return;
    // The report has to come first, while the editor still carries its row and column. Only then
    // are they set to -1 and the remembered record dropped, so that the editor is no longer tied
    // to any cell when it is hidden.
    reportEdit(m_editor, editorStartText);
    m_editor->setRow(-1);
    m_editor->setColumn(-1);
    m_editorRecord.reset();
    hideEditor();
}

bool Widget::insertRowBeside(int row, bool above)
{
    if (!m_view || !m_view->sheet())
        return false;
    // The editor is closed even if the insertion then fails, because its report must be made while
    // the row numbers are still the old ones.
    closeEditorBeforeRowChange();
    int newRow = -1;
    if (!m_view->insertRowAt(row, above, &newRow))
        return false;
    const int current = m_view->currentRow();
    // The view normally tells the new row. If it does not, the position is derived from the
    // current row: with row 4 current, an insertion above leaves 4, now the new row, and one below
    // gives 5. Without a current row (-1), an insertion below leads to row 0.
    if (current >= -1)
        m_view->setCurrentRow(newRow >= 0 ? newRow : (above ? current : current + 1));
    // The scroll bar gets its larger range before gotoRowInPane moves to the new row, which may be
    // the last one.
    shiftBarMaximum(1);
    ToolBar::updateBookmarkBox(this);
    repaint();
    gotoRowInPane(m_view->currentRow(), nullptr, true);
    return true;
}

void Widget::insertRowWithCells(int row, const QStringList &cells, bool above)
{
    if (!m_view || !m_view->sheet())
        return;
    closeEditorBeforeRowChange();
    int newRow = -1;
    if (!m_view->insertRow(row, cells, above, &newRow))
        return;
    const int current = m_view->currentRow();
    // Unlike insertRowBeside, this leaves the current row unset if there was none. Without a row
    // number from the view, the old position plus one is taken for either side.
    if (current >= 0)
        m_view->setCurrentRow(newRow >= 0 ? newRow : current + 1);
    shiftBarMaximum(1);
    ToolBar::updateBookmarkBox(this);
    repaint();
    gotoRowInPane(m_view->currentRow(), nullptr, true);
}

void Widget::newRowBelow()
{
    if (m_view)
        insertRowWithCells(m_view->currentRow(), QStringList(), false);
}

void Widget::newRowAbove()
{
    if (m_view)
        insertRowWithCells(m_view->currentRow(), QStringList(), true);
}

bool Widget::insertChildRow(int row, int offset)
{
    if (!m_view || !m_view->sheet())
        return false;
    // A negative offset counts as 0.
    offset = qMax(0, offset);
    closeEditorBeforeRowChange();
    if (!m_view->insertEmptyRow(row, offset))
        return false;
    // The new current row is counted from the current row, not from the `row` argument: with row 4
    // current and offset 2 it becomes 7, with no current row and offset 0 it becomes 0. Callers
    // therefore pass the current row, as insertChildRowByKey does.
    int current = m_view->currentRow() + offset;
    if (current >= -1)
        ++current;
    m_view->setCurrentRow(current);
    shiftBarMaximum(1);
    ToolBar::updateBookmarkBox(this);
    repaint();
    gotoRowInPane(current, nullptr, true);
    return true;
}

bool Widget::removeRowAt(int row)
{
    // The last remaining row is never removed; callers get false and the table keeps at least one
    // row.
    if (!m_view || !m_view->sheet() || row < 0 || m_view->rowCount() < 2)
        return false;
    // The editor reports into its own row before the rows below it move up.
    closeEditorBeforeRowChange();
    if (!m_view->deleteRow(row))
        return false;
    shiftBarMaximum(-1);
    ToolBar::updateBookmarkBox(this);
    int current = m_view->currentRow();
    const int count = m_view->rowCount();
    // If the current row was the last, it has dropped off the end: after five rows become four,
    // row 4 turns into 3.
    if (current >= count)
        --current;
    // Hidden rows are skipped upwards so that the cursor does not stand on an invisible row. If no
    // visible row is found the loop ends at -1, which means no current row, and the jump below is
    // left out.
    while (current >= 0 && m_view->isRowHidden(current))
        --current;
    m_view->setCurrentRow(current);
    if (current >= 0)
        gotoRowInPane(current, nullptr, true);
    repaint();
    return true;
}

bool Widget::removeRow(int row, bool cut)
{
    if (!m_view || !m_view->sheet() || row < 0 || row >= m_view->rowCount())
        return false;
    // A row that cannot go is not cut either (its copy pasted would be a second one): the cut
    // is refused by name before anything is copied.
    const bool onlyRow = m_view->rowCount() < 2;
    // In a tree the children follow their parent directly with a higher level, so looking at the
    // next row is enough. Removing such a row would leave its children without their parent.
    const bool hasChildren = m_view->isTreeView() && row + 1 < m_view->rowCount()
                             && m_view->rowLevel(row + 1) > m_view->rowLevel(row);
    if (onlyRow || hasChildren) {
        // Only a refused cut is explained; a refused deletion just returns false.
        if (cut)
            QMessageBox::warning(this, QStringLiteral("Ausschneiden"),
                                 onlyRow ? QStringLiteral("Die einzige Zeile der Tabelle kann "
                                                          "nicht ausgeschnitten werden. Es wurde "
                                                          "nichts verändert.")
                                         : QStringLiteral("Eine Zeile mit Unterzeilen kann nicht "
                                                          "ausgeschnitten werden. Es wurde nichts "
                                                          "verändert."));
        return false;
    }
    if (confirmRowDeletion) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Achtung"),
                        QStringLiteral("Soll die Zeile entfernt werden?"));
        QPushButton *yes = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
        QPushButton *no = box.addButton(QStringLiteral("Nein, abbrechen"), QMessageBox::NoRole);
        // Enter, Escape and closing the box all count as "Nein", so a row goes only after a
        // deliberate "Ja". The box has no parent because it lives on the stack: as a child of this
        // widget it would be destroyed a second time if the widget were deleted during exec().
        box.setDefaultButton(no);
        box.setEscapeButton(no);
        // The question lets other events run: they may change the sheet or delete this widget.
        const QPointer<Widget> self(this);
        box.exec();
        // `self` is tested first, since no member may be read once the widget is gone.
        if (!self || box.clickedButton() != yes)
            return false;
        // The view, the sheet and the row count are checked again because they may have changed
        // while the question was open.
        if (!m_view || !m_view->sheet() || row >= m_view->rowCount())
            return false;
    }
    // The copy comes before the removal, and a failed copy stops the cut; otherwise the row would
    // be gone with nothing to paste.
    if (cut && !copyRowToClipboard(row))
        return false;
    return removeRowAt(row);
}

bool Widget::copyRowToClipboard(int row)
{
    // The range is checked here, so removeRow and the Ctrl+C key can rely on the result to tell
    // whether a copy was made.
    if (!m_view || row < 0 || row >= m_view->rowCount())
        return false;
    return copyRow(row);
}

void Widget::pasteRows(int row)
{
    if (!m_view || !m_view->sheet())
        return;
    // A row copied or cut a moment ago is what the user pastes, not the clipboard's older text.
    if (clipboardTimer && clipboardTimer->isActive())
        setTextToClipboard();
    closeEditorBeforeRowChange();
    // The return value is the number of rows inserted. With none the function ends before the
    // cursor and the scroll bar are touched, and a message appears only if the view left an error
    // text.
    const int n = m_view->insertRowsFromClipboard(row);
    if (n <= 0) {
        if (!m_view->pasteError.isEmpty())
            QMessageBox::warning(this, QStringLiteral("Einfügen"), m_view->pasteError);
        return;
    }
    // The pasted rows are new to the existing sort indexes, so each sorted column that has one is
    // marked as outdated here rather than sorted again at once.
    for (auto it = m_view->sortKinds.constBegin(); it != m_view->sortKinds.constEnd(); ++it) {
        if (m_view->sheet()->hasSortIndex(it.key()))
            m_view->sortOutdated[it.key()] = true;
    }
    const int current = m_view->currentRow();
    // The cursor moves by one whatever the number of rows, while the scroll bar grows by all of
    // them: three rows pasted at row 4 make row 5 current and add 3 to the range.
    if (current >= -1)
        m_view->setCurrentRow(current + 1);
    shiftBarMaximum(n);
    ToolBar::updateBookmarkBox(this);
    repaint();
    gotoRowInPane(m_view->currentRow(), nullptr, true);
}

void Widget::expandCollapseRow(int row, bool openOnly)
{
    if (!m_view || !m_view->isTreeView() || row < 0 || row >= m_view->rowCount())
        return;
    const int count = m_view->rowCount();
    const bool hasNext = row + 1 < count;
    // A row counts as closed when the next row is hidden or there is none. A visible next row
    // makes it open, even if that is a sibling and not a child; with openOnly such a row is left
    // alone.
    const bool closed = !hasNext || m_view->isRowHidden(row + 1);
    if (openOnly && !closed)
        return;
    const int level = m_view->rowLevel(row);
    // Loading is tried only for a closed row that has a next row and a query for its level. If
    // loadChildRows succeeds it has already replaced and repainted the rows; if not, the children
    // present are shown or hidden as usual.
    if (closed && hasNext && level >= 0 && level < m_childRowQueries.size()
        && loadChildRows(row, level))
        return;
    showHideChildsOfRow(row);
}

// The query of the row's level with every placeholder "<index" N ">" made a "?", and the values
// of the placeholders from the row and the rows above in the order they stand in the query.
QString Widget::childRowQueryText(int row, int level, QVariantList *values)
{
    const ChildRowQuery &entry = m_childRowQueries.at(level);
    QMap<int, QString> valueOf;
    QString value;
    for (int i = 0; i < entry.levels.size(); ++i) {
        // A level without a column of its own uses column 0.
        const int c = entry.columns.value(i, 0);
        const int wanted = entry.levels.at(i);
        if (wanted == level) {
            value = m_view->cellValue(row, c, false);
        } else {
            // Going upwards, the first row with the wanted level is the ancestor of this row, as a
            // tree lists parents before their children.
            for (int r = row - 1; r >= 0; --r) {
                if (m_view->rowLevel(r) == wanted) {
                    value = m_view->cellValue(r, c, false);
                    break;
                }
            }
        }
        // Only the part before the first comma is the value: a cell "12, Nord" supplies "12".
        const int comma = value.indexOf(QLatin1Char(','));
        if (comma >= 0)
            value.truncate(comma);
        valueOf.insert(i, value.trimmed());
    }
    static const QRegularExpression placeholder(QStringLiteral("<index(\\d+)>"));
    QString query;
    int from = 0;
    // With the values "9" for index 0 and "7" for index 1, "a = <index1> and b = <index0>" becomes
    // "a = ? and b = ?" with the list 7, 9. The order follows the text, not the index, and a
    // placeholder that occurs twice adds its value twice, since positional binding needs one value
    // for each "?".
    QRegularExpressionMatchIterator it = placeholder.globalMatch(entry.query);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const int i = match.captured(1).toInt();
        query += entry.query.midRef(from, match.capturedStart() - from);
        if (!valueOf.contains(i)) {
            // A placeholder without a level of its own stays text, as before.
            query += match.captured(0);
        } else {
            query += QLatin1Char('?');
            values->append(valueOf.value(i));
        }
        from = match.capturedEnd();
    }
    // Adds the text after the last placeholder, or the whole query if there was none.
    query += entry.query.midRef(from);
    return query;
}

// A placeholder child (blank first cell) is replaced by the rows the level's query gives, the
// row's values bound (see setChildRowQueries); false when nothing was loaded, so that the
// existing child rows are shown instead.
bool Widget::loadChildRows(int row, int level)
{
    // The caller guarantees that row + 1 exists. Only tabs and blanks are removed, so any other
    // content marks real child rows. This also keeps rows with a filled first cell from being
    // fetched again when the parent is closed and reopened.
    QString first = m_view->cellValue(row + 1, 0, false);
    first.remove(QLatin1Char('\t'));
    first.remove(QLatin1Char(' '));
    if (!first.isEmpty() || !childRowDatabase)
        return false;
    QVariantList values;
    const QString query = childRowQueryText(row, level, &values);
    bool opened = false;
    // The database is a plain QObject whose methods are called by name. invokeMethod tells only
    // whether the call was possible, the returned value whether the opening worked, so both have
    // to be true.
    if (!QMetaObject::invokeMethod(childRowDatabase, "open", Q_RETURN_ARG(bool, opened)) || !opened)
        return false;
    bool ran = false;
    QList<QStringList> rows;
    if (QMetaObject::invokeMethod(childRowDatabase, "exec", Q_RETURN_ARG(bool, ran),
                                  Q_ARG(QString, query), Q_ARG(QVariantList, values))
        && ran)
        QMetaObject::invokeMethod(childRowDatabase, "rows", Q_RETURN_ARG(QList<QStringList>, rows));
    // Once opened, the connection is closed whether or not the query ran, and before the sheet is
    // changed.
    QMetaObject::invokeMethod(childRowDatabase, "close");
    // A failed query and an empty result end alike: the placeholder stays in the sheet and the
    // caller falls back to showing it.
    if (rows.isEmpty())
        return false;
    // The editor is closed only now that rows are certain to be replaced, so an unsuccessful
    // attempt does not interrupt typing.
    closeEditorBeforeRowChange();
    replaceChildRows(rows, row, level + 1 != m_childRowQueries.size() - 1, 2);
    repaint();
    return true;
}

// --- Keys --------------------------------------------------------------------------------------

void Widget::keyPressEvent(QKeyEvent *event)
{
    // The mask drops flags such as KeypadModifier; otherwise a key of the number pad would match
    // none of the combinations below.
    const Qt::KeyboardModifiers mods
        = event->modifiers()
          & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // One of the four flags is set and the others are cleared. Combinations with Alt or Meta leave
    // the flags as they were. keyReleaseEvent reads them, because the commands run on release and
    // are to follow the modifiers seen at the press.
    if (mods == Qt::NoModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier)
        || mods == Qt::ControlModifier || mods == Qt::ShiftModifier) {
        noModifierHeld = mods == Qt::NoModifier;
        ctrlShiftHeld = mods == (Qt::ControlModifier | Qt::ShiftModifier);
        ctrlHeld = mods == Qt::ControlModifier;
        shiftHeld = mods == Qt::ShiftModifier;
    }
    QWidget::keyPressEvent(event);
}

void Widget::focusOutEvent(QFocusEvent *event)
{
    // When the focus leaves, the release of a held key goes to another widget. Without this reset,
    // a later release that arrives here without its press would still be taken for a Ctrl or Shift
    // command.
    noModifierHeld = true;
    ctrlHeld = shiftHeld = ctrlShiftHeld = false;
    QWidget::focusOutEvent(event);
}

int Widget::levelOrNone(int row) const
{
    // Gives -1 for a flat table, a missing sheet or a row outside the list of levels, so the
    // signals below can pass a level in every case.
    if (!m_view || !m_view->isTreeView() || !m_view->sheet() || row < 0
        || row >= m_view->sheet()->rowLevels().size())
        return -1;
    return m_view->rowLevel(row);
}

bool Widget::typeAhead(const QString &text, bool shifted)
{
    // With Shift the text counts as expired after 4 ms, so in practice each shifted letter starts
    // a new search. Without it, letters typed within typeAheadInterval are joined.
    const int interval = shifted ? 4 : typeAheadInterval;
    if (!typeAheadClock.isValid() || typeAheadClock.elapsed() >= interval) {
        typeAheadClock.invalidate();
        typeAheadText.clear();
    }
    // Keys without a printable text, such as the arrows, leave this empty. The false tells
    // keyReleaseEvent to treat the key as a movement or function key.
    QString c = text.trimmed().left(1);
    c.remove(QLatin1Char(' '));
    if (c.isEmpty())
        return false;
    QTimer *timer = ensureTimer(typeAheadTimer, typeAheadInterval, SLOT(findTextLeft()));
    timer->setSingleShot(true);
    if (typeAheadClock.isValid()) {
        // The elapsed time is read before the clock restarts. With an interval of 1000 ms, "a" at
        // 0 and "b" at 300 give "ab", and the timer is set to the remaining 700 ms. qMax keeps the
        // delay at 1 ms or more if the time has just run out.
        const int elapsed = int(typeAheadClock.elapsed());
        typeAheadText += c;
        typeAheadClock.restart();
        timer->start(shifted ? 5 : qMax(1, typeAheadInterval - elapsed));
    } else {
        typeAheadText = c;
        typeAheadClock.start();
        timer->start(shifted ? 5 : typeAheadInterval);
    }
    return true;
}

void Widget::cutOrDeleteCurrentRow(bool cut)
{
    const int row = m_view->currentRow();
    Sheet *sheet = m_view->sheet();
    // Cells, parent cells and level are collected before anything is removed, because rowDeleted
    // has to report them when the row is no longer in the sheet. dataRow translates the row of the
    // view into the one of the sheet. The caller has checked that the row exists.
    const QStringList cells = sheet->row(m_view->dataRow(row));
    QStringList parentCells;
    int level = -1;
    if (m_view->isTreeView()) {
        level = m_view->rowLevel(row);
        // A row with children is left alone without any signal.
        if (row + 1 < m_view->rowCount() && m_view->rowLevel(row + 1) > level)
            return;
        for (int r = row - 1; r >= 0; --r) {
            // The nearest row above with a lower level is the parent; a top-level row finds none
            // and reports an empty list.
            if (m_view->rowLevel(r) < level) {
                parentCells = sheet->row(m_view->dataRow(r));
                break;
            }
        }
    }
    // deleteRow announces the request and is sent even when the widget itself may not delete, so
    // the host can act on it. rowDeleted follows only if the row was really removed, thus not
    // after a "Nein" in the confirmation.
    emit deleteRow(this, m_view, cells, parentCells, level);
    if (deleteRowsAllowed && removeRow(row, cut))
        emit rowDeleted(this, m_view, cells, parentCells, level);
}

void Widget::insertRowByKey(bool above)
{
    const int row = m_view->currentRow();
    const int col = m_view->currentColumn();
    // The request is announced only for an existing current row, but the insertion below also runs
    // without one, so a first row can be added to an empty table.
    if (row >= 0)
        emit insertRow(this, m_view, row, col, levelOrNone(row), above);
    if (!insertRowsAllowed || (row >= 0 && m_view->isRowHidden(row)))
        return;
    if (insertRowBeside(row, above)) {
        // Read again because insertRowBeside has moved the current row to the new one; the level
        // belongs to that row too.
        const int now = m_view->currentRow();
        emit rowInserted(this, m_view, now, m_view->currentColumn(), levelOrNone(now), above);
    }
}

void Widget::insertChildRowByKey()
{
    if (!m_view->isTreeView())
        return;
    const int row = m_view->currentRow();
    const int level = levelOrNone(row);
    // The request is announced before the permissions are checked, so the host learns of it even
    // where the widget inserts nothing.
    if (row >= 0)
        emit insertRowChild(this, m_view, row, m_view->currentColumn(), level, false);
    if (!insertChildRowsAllowed || row < 0)
        return;
    // A negative maximum means no limit. With a maximum of 1, rows of level 0 can get a child and
    // rows of level 1 cannot. The list tested next is a further filter, and an empty one admits
    // all levels.
    if (maximumChildLevel >= 0 && level >= maximumChildLevel)
        return;
    if (!childRowLevels.isEmpty() && !childRowLevels.contains(level))
        return;
    if (m_view->isRowHidden(row) || !insertChildRow(row, 0))
        return;
    // The parent keeps its row number because the child was inserted below it. It is opened before
    // the report, so that the new row is not left in a closed branch.
    showAllChilds(row);
    const int now = m_view->currentRow();
    if (now >= 0)
        emit rowInserted(this, m_view, now, m_view->currentColumn(), levelOrNone(now), false);
}

void Widget::moveRowByKey(bool down)
{
    const int old = m_view->currentRow();
    // Without a current row the move starts from the anchor of the last row selection.
    if (old < 0 && selectionAnchor >= 0)
        m_view->setCurrentRow(selectionAnchor);
    const int from = m_view->currentRow();
    // Moving the cursor by key ends a selection of rows, anchor included.
    if (m_view->isRowSelectionEnabled() && m_view->queryRowSelection(true) > 0) {
        m_view->setAllRowsSelected(false);
        selectionAnchor = -1;
        repaint();
    }
    const int n = down ? m_view->gotoNextRow() : m_view->gotoPrevRow();
    // A negative n means there is no further row. The target is then the last or first visible
    // row, so a pane scrolled away from the cursor is still brought back to it.
    const int t = n < 0 ? (down ? m_view->lastVisibleRow() : m_view->firstVisibleRow()) : n;
    const QList<SplitView *> paneList = panesInPaneRowAt(lastCellClick.y());
    const bool scrolled = keysScrollPanesToRow(m_view, paneList, t, maximumLinesPerRow);
    // Already at the end and in sight: nothing has changed, so neither repaint nor scroll bar is
    // needed.
    if (!scrolled && n < 0)
        return;
    if (scrolled || panes.size() > 1) {
        repaint();
    } else {
        // In a single pane that did not scroll, only the row left and the row entered are drawn
        // again, in ascending order: moving up from 5 to 4 adds 4 and 5.
        m_view->repaintRows << qMin(from, t) << qMax(from, t);
        repaintRows(paneList);
    }
    if (!paneList.isEmpty())
        syncVerticalBar(paneList.last());
    scheduleSecondEditorSync();
}

void Widget::moveColumnByKey(bool right)
{
    const int c = m_view->currentColumn();
    const int n = right ? m_view->gotoNextColumn() : m_view->gotoPrevColumn();
    int t = n;
    // At the edge the target is the outermost column, so a pane scrolled elsewhere still returns
    // to it. Without any visible column t is -1, which the tests in the loop catch.
    if (n < 0)
        t = right ? m_view->visibleColumnCount() - 1 : 0;
    const QList<SplitView *> paneList = panesInPaneColumnAt(lastCellClick.x());
    bool scrolled = false;
    for (SplitView *pane : paneList) {
        if (t >= 0 && t < pane->firstColumn) {
            pane->firstColumn = t;
            // As with rows, the column at lastColumn may be cut off, so reaching it scrolls as
            // well, but only if that changes the first column.
            scrolled = true;
        } else if (t >= 0 && t >= pane->lastColumn) {
            const int first = m_view->firstColumnToShow(t, pane);
            if (first >= 0 && first != pane->firstColumn) {
                pane->firstColumn = first;
                scrolled = true;
            }
        }
    }
    if (scrolled || (n >= 0 && n != c)) {
        repaint();
        if (!paneList.isEmpty())
            syncHorizontalBar(paneList.last());
    }
    scheduleSecondEditorSync();
}

void Widget::firstOrLastRowByKey(bool last)
{
    if (m_view->isRowSelectionEnabled() && m_view->queryRowSelection(true) > 0) {
        m_view->setAllRowsSelected(false);
        selectionAnchor = -1;
    }
    const QList<SplitView *> paneList = panesInPaneRowAt(lastCellClick.y());
    const int r = last ? m_view->lastVisibleRow() : m_view->firstVisibleRow();
    // For the last row each pane gets its own top row, since panes can differ in height; qMax
    // keeps a table shorter than the page at row 0.
    for (SplitView *pane : paneList)
        pane->firstRow = last ? qMax(0, m_view->pageTopRow(r, pane, maximumLinesPerRow, 1)) : r;
    // Without a pane in the row last clicked, the cursor does not move.
    if (!paneList.isEmpty()) {
        m_view->setCurrentRow(r);
        repaint();
        syncVerticalBar(paneList.last());
    }
    scheduleSecondEditorSync();
}

void Widget::pageByKey(bool down)
{
    const QList<SplitView *> paneList = panesInPaneRowAt(lastCellClick.y());
    if (paneList.isEmpty()) {
        scheduleSecondEditorSync();
        return;
    }
    int row = -1;
    if (down) {
        SplitView *first = paneList.first();
        // If the page that ends with the last row starts above the present first row, the end is
        // already in sight and paging further would only show empty space. The first pane decides
        // for all.
        if (m_view->pageTopRow(m_view->lastVisibleRow(), first, maximumLinesPerRow, 1)
            < first->firstRow)
            return;
        for (SplitView *pane : paneList) {
            // The last row of the page, possibly cut off, becomes the first of the next: a pane
            // showing rows 10 to 25 continues at 25. The limit keeps firstRow inside the table
            // when lastRow points past its end.
            pane->firstRow = qMin(pane->lastRow, m_view->rowCount() - 1);
            row = pane->firstRow;
        }
    } else {
        for (SplitView *pane : paneList) {
            if (pane->firstRow <= 0)
                return;
            // Paging back looks for the page that ends just above the present first row, and stops
            // at row 0.
            pane->firstRow
                = qMax(0, m_view->pageTopRow(pane->firstRow - 1, pane, maximumLinesPerRow, 1));
            row = pane->firstRow;
        }
    }
    // The cursor goes to the first row of the last pane handled, so it stays visible after paging.
    m_view->setCurrentRow(row);
    repaint();
    syncVerticalBar(paneList.last());
    scheduleSecondEditorSync();
}

void Widget::editByF2()
{
    const int row = m_view->currentRow();
    const int col = m_view->currentColumn();
    if (row < 0 || row >= m_view->rowCount() || col < 0 || col >= m_view->columnCount()
        || !m_view->isColumnEditable(col) || !isCellEditableByLevel(row, col))
        return;
    // The editor opens in the pane last clicked; if the click position lies in no pane, F2 does
    // nothing.
    SplitView *pane = paneAt(lastCellClick.x(), lastCellClick.y());
    if (!pane)
        return;
    editShownInPane(row, col, pane);
}

void Widget::keyReleaseEvent(QKeyEvent *event)
{
    // Commands run on release; keyPressEvent has only stored the modifiers. They are copied and
    // cleared before the first return, so that no path leaves a modifier set for the next key.
    const bool ctrl = ctrlHeld;
    const bool shift = shiftHeld;
    const bool ctrlShift = ctrlShiftHeld;
    noModifierHeld = true;
    ctrlHeld = shiftHeld = ctrlShiftHeld = false;
    if (!m_view) {
        if (panes.isEmpty())
            QWidget::keyReleaseEvent(event);
        return;
    }
    Sheet *sheet = m_view->sheet();
    if (!sheet)
        return;
    const int key = event->key();
    const int rows = sheet->rowCount();
    const int current = m_view->currentRow();
    // No current row (-1) does not count as hidden, which lets paste work in an empty table.
    const bool currentHidden = current >= 0 && m_view->isRowHidden(current);

    if (ctrlShift) {
        // Ctrl+Shift+C copies through the view, while Ctrl+C below copies the current row. Other
        // keys with Ctrl+Shift end here.
        if (key == Qt::Key_C && rows > 0)
            m_view->copyToClipboard();
        return;
    }
    if (ctrl) {
        switch (key) {
        case Qt::Key_V:
            if (pasteAllowed && !currentHidden) {
                // Override cursors are stacked by Qt, so each one set needs exactly one restore.
                QApplication::setOverrideCursor(Qt::WaitCursor);
                pasteRows(current);
                QApplication::restoreOverrideCursor();
            }
            return;
        case Qt::Key_N:
        case Qt::Key_B:
            // Ctrl+B inserts above, Ctrl+N below. These commands stand before the test for an
            // empty sheet because they are the way to fill one.
            insertRowByKey(key == Qt::Key_B);
            return;
        case Qt::Key_K:
            insertChildRowByKey();
            return;
        default:
            break;
        }
        if (rows > 0 && current >= 0) {
            if (key == Qt::Key_C) {
                copyRowToClipboard(current);
                return;
            }
            if (key == Qt::Key_X || key == Qt::Key_Delete) {
                // A hidden row, or one beyond the end, is not cut or deleted, but the key still
                // counts as handled.
                if (current < rows && !currentHidden)
                    cutOrDeleteCurrentRow(key == Qt::Key_X);
                return;
            }
        }
    }
    // Everything from here on searches or moves within rows and needs at least one.
    if (rows == 0)
        return;
    const bool none = !ctrl && !shift;
    if (key == Qt::Key_Escape) {
        m_editor->hide();
        m_editor->resize(0, 0);
        m_editor->move(-20000, -20000);
    }
    // Tested before the modifiers are sorted out, so F2 also edits while Ctrl or Shift is held.
    if (key == Qt::Key_F2) {
        editByF2();
        return;
    }
    // Shift with a letter searches. Shift with an arrow has no text and ends at the return of the
    // block below, without moving.
    if (shift && typeAhead(event->text(), true))
        return;
    if (!none) {
        if (ctrl) {
            switch (key) {
            case Qt::Key_M:
                if (current >= 0)
                    setUnsetBookmark(-1, true);
                break;
            case Qt::Key_End:
            // With Ctrl, Home and End go to the first and last column; without it they go to the
            // first and last row.
            case Qt::Key_Home: {
                const int old = m_view->currentColumn();
                const int col = key == Qt::Key_End ? m_view->visibleColumnCount() - 1 : 0;
                m_view->setCurrentColumn(col);
                const QList<SplitView *> paneList = panesInPaneColumnAt(lastCellClick.x());
                for (SplitView *pane : paneList) {
                    // For End, qMax keeps a pane from moving back to the left when the last column
                    // is already in sight.
                    if (key == Qt::Key_End)
                        pane->firstColumn
                            = qMax(pane->firstColumn, m_view->firstColumnToShow(col, pane));
                    else
                        pane->firstColumn = 0;
                }
                if (old != col) {
                    repaint();
                    if (!paneList.isEmpty())
                        syncHorizontalBar(paneList.last());
                }
                break;
            }
            default:
                break;
            }
        }
        return;
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit pressedReturn();
        // The signal goes out in every case; only in the first column of a tree does Enter also
        // open or close the row.
        if (m_view->isTreeView() && m_view->currentColumn() == 0 && current >= 0)
            expandCollapseRow(current, false);
        return;
    case Qt::Key_Space:
        emit pressedSpace();
        return;
    default:
        break;
    }
    // Printable keys end here as search text. Only keys without such text, like arrows, paging and
    // function keys, reach the switch below.
    if (typeAhead(event->text(), false))
        return;
    switch (key) {
    case Qt::Key_Right:
    case Qt::Key_Left:
        moveColumnByKey(key == Qt::Key_Right);
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
        firstOrLastRowByKey(key == Qt::Key_End);
        break;
    case Qt::Key_Down:
    case Qt::Key_Up:
        moveRowByKey(key == Qt::Key_Down);
        break;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
        pageByKey(key == Qt::Key_PageDown);
        break;
    case Qt::Key_F3:
        findText(-1, -1);
        break;
    case Qt::Key_F4:
        findText(-1, false, -1);
        break;
    case Qt::Key_F5:
        findTextExact();
        break;
    default:
        break;
    }
}

} // namespace DATA
