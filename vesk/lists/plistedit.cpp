// PListEdit: the editable list.
#include "plistedit.h"

#include "listboxes.h"
#include "pdatalistdelegate.h"
#include "pdatalistmodel.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

PListEdit::PListEdit(QWidget *parent, bool flag, const char *name)
    : PDataList(parent, flag, name)
{
    // The default is set beside the loop because the loop reaches only the columns that exist at
    // construction.
    m_model->setDefaultEditable(true);
    for (int dc = 0; dc < m_model->numDataCols(); ++dc)
        m_model->columnRef(dc).editable = true;
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Text from a cell editor reaches the list through this callback, so it takes the same record,
    // write and signal path as setText.
    if (auto *delegate = qobject_cast<PDataListDelegate *>(itemDelegate()))
        delegate->setCommit([this](int row, int dc, const QString &text) { commitCell(row, dc, text); });
}

// Column set-up ---------------------------------------------------------------------------------

void PListEdit::setColNotEditable(int dc, bool editable)
{
    if (!m_model->isDataCol(dc))
        return;
    m_model->columnRef(dc).editable = editable;
    m_model->columnChanged(dc);
}

void PListEdit::setColDecimals(int dc, int decimals)
{
    if (!m_model->isDataCol(dc))
        return;
    // A negative count is stored as 0, so -3 gives a column without decimals.
    m_model->columnRef(dc).decimals = qMax(0, decimals);
    m_model->columnRef(dc).cellAlign = 2;
    m_model->columnChanged(dc);
}

void PListEdit::setColMaxLength(int dc, int length)
{
    if (m_model->isDataCol(dc))
        m_model->columnRef(dc).maxLength = qMax(0, length);
}

void PListEdit::setColComboItems(int dc, const QStringList &items)
{
    if (m_model->isDataCol(dc))
        m_model->columnRef(dc).comboItems = items;
}

void PListEdit::setCheckCol(int dc, bool checked)
{
    if (!m_model->isDataCol(dc))
        return;
    m_model->columnRef(dc).check = true;
    m_model->columnRef(dc).checkDefault = checked;
    m_model->columnChanged(dc);
}

void PListEdit::setReadOnlyRows(const QList<int> &rows, const QColor &colour)
{
    // One colour is handed over for the read-only rows together, while setReadOnlyCols stores a
    // colour per column. Rows are only ever switched to read-only here; leaving a row out of a
    // later call does not release it.
    m_model->setReadOnlyRowColour(colour);
    for (int row : rows)
        m_model->setRowReadOnly(row, true);
}

void PListEdit::setReadOnlyCols(const QList<int> &dcs, const QColor &colour)
{
    for (int dc : dcs) {
        if (!m_model->isDataCol(dc))
            continue;
        m_model->columnRef(dc).readOnly = true;
        m_model->columnRef(dc).readOnlyColour = colour;
        m_model->columnChanged(dc);
    }
}

// Ticks and cells -------------------------------------------------------------------------------

void PListEdit::setChecked(int row, int dc, bool checked)
{
    // Unlike a click on the tick, this path emits no changed().
    if (m_model->isCellReadOnly(row, dc))
        return;
    m_model->setChecked(row, dc, checked);
}

bool PListEdit::isChecked(int row, int dc) const
{
    return m_model->isChecked(row, dc);
}

void PListEdit::recordRow(int row)
{
    // The first snapshot wins: a cell going from "a" to "b" to "c" keeps "a" as its baseline.
    // Callers must therefore record before they write. A row with an empty key is not recorded.
    const QString key = m_model->key(row);
    if (!key.isEmpty() && !m_changed.contains(key))
        m_changed.insert(key, Before{m_model->rowState(row), false});
}

void PListEdit::commitCell(int row, int dc, const QString &text)
{
    if (row < 0 || row >= numRows() || !m_model->isDataCol(dc))
        return;
    // Recording has to come first; after the write the snapshot would already hold the new text
    // and changedLines() would see no difference.
    recordRow(row);
    m_model->setCellText(row, dc, text);
    emit changed(row, dc);
}

void PListEdit::setText(const QString &text)
{
    const int row = currentRow();
    // Table columns run two ahead of data columns: table column 5 is data column 3, and the first
    // two give a negative number.
    const int dc = currentColumn() - 2;
    if (row < 0 || !m_model->isDataCol(dc))
        return;
    commitCell(row, dc, text);
}

// Rows ------------------------------------------------------------------------------------------

bool PListEdit::insertLine(int row, const QStringList &values)
{
    // The row must already exist, so numRows() is refused and this cannot append; editNew() does
    // that through addLine.
    if (row < 0 || row >= numRows())
        return false;
    return m_model->insertLine(row, values);
}

void PListEdit::editNew()
{
    if (!m_newLinesAllowed)
        return;
    m_model->addLine(QStringList(), false);
    const int row = numRows() - 1;
    // A new row counts as changed as soon as it holds anything.
    recordRow(row);
    setCurrentLine(row);
    // Tries the columns from the left until an editor opens, passing over hidden and non-editable
    // ones.
    for (int dc = 0; dc < numDataCols(); ++dc) {
        if (editCell(row, dc))
            break;
    }
}

bool PListEdit::editCell(int row, int dc)
{
    const QModelIndex index = m_model->index(row, dc + 2);
    if (!index.isValid() || isColumnHidden(dc + 2) || !(m_model->flags(index) & Qt::ItemIsEditable))
        return false;
    // NoUpdate moves the current cell but leaves the selection as it is.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    // AllEditTriggers makes Qt open the editor whatever edit triggers the view is set to.
    return edit(index, QAbstractItemView::AllEditTriggers, nullptr);
}

void PListEdit::commitOpenEditor()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    // The delegate's editors are children of the viewport; only the open one is visible.
    const QList<QWidget *> children
        = viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *editor : children) {
        if (!editor->isVisible())
            continue;
        // The commit must precede the close, since closing alone would drop the typed text. NoHint
        // keeps the view from moving on to another cell.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void PListEdit::removeSelectedRows(bool warn)
{
    QList<int> rows;
    // Qt returns a row here only when all its columns are selected, so a few marked cells do not
    // count.
    const QModelIndexList selected = selectionModel()->selectedRows();
    for (const QModelIndex &i : selected)
        rows.append(i.row());
    // Descending order keeps the remaining numbers valid. With rows 2 and 5, removing 5 first
    // leaves 2 in place; the other way round, 5 would have become 4.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows) {
        if (warn) {
            const int answer = ListBoxes::ask(
                {this, ListBoxes::Question, QStringLiteral("Achtung!"),
                 QStringLiteral("Wollen Sie die ") + QString::number(row + 1)
                     + QStringLiteral(". Zeile (markiert) entfernen?"),
                 {QStringLiteral("Ja"), QStringLiteral("Nein"), QStringLiteral("Abbrechen")}});
            // Answers follow the button order: 0 removes, 1 skips this row, 2 or a negative value
            // stops. Rows removed before the stop stay removed.
            if (answer == 2 || answer < 0)
                return;
            if (answer == 1)
                continue;
        }
        // The key is looked up by row number, so the record must go before the row does.
        m_changed.remove(m_model->key(row));
        removeLine(row);
    }
}

QList<int> PListEdit::changedLines() const
{
    // Walking the rows rather than the hash gives current row numbers in order, even after
    // sorting. A cell changed from "a" to "b" and back to "a" drops out again, unless its record
    // is marked always.
    QList<int> rows;
    for (int r = 0; r < numRows(); ++r) {
        const auto it = m_changed.constFind(m_model->key(r));
        if (it == m_changed.constEnd())
            continue;
        if (it->always || it->values != m_model->rowState(r))
            rows.append(r);
    }
    return rows;
}

void PListEdit::clearChangedLines()
{
    // With the baselines gone, the next change to a row takes a fresh snapshot of its values at
    // that moment.
    m_changed.clear();
}

void PListEdit::setAllLinesChanged()
{
    // insert() replaces earlier snapshots, and recordRow() later leaves these entries alone, so
    // the mark lasts until the row is removed or the records are cleared.
    for (int r = 0; r < numRows(); ++r)
        m_changed.insert(m_model->key(r), Before{m_model->rowState(r), true});
}

void PListEdit::sortColumn(int tableCol, bool ascending, bool wholeRows)
{
    if (m_noSorting)
        return;
    PDataList::sortColumn(tableCol, ascending, wholeRows);
}

// Events ----------------------------------------------------------------------------------------

void PListEdit::keyPressEvent(QKeyEvent *event)
{
    const int row = currentRow();
    const int dc = currentColumn() - 2;
    if (event->key() == Qt::Key_F2 || ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
                                       && !m_signalReturn)) {
        // The signal goes out even when the cell cannot be edited. F2 then ends here, whereas
        // Return on such a cell goes on to the base class.
        if (event->key() == Qt::Key_F2)
            emit pressedF2Key();
        if (editCell(row, dc))
            return;
        if (event->key() == Qt::Key_F2)
            return;
    }
    PDataList::keyPressEvent(event);
}

void PListEdit::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    const int dc = index.column() - 2;
    if (event->button() == Qt::LeftButton && index.isValid() && m_model->isDataCol(dc)
        && m_model->column(dc).check && !m_model->isCellReadOnly(index.row(), dc)) {
        // Recorded before the toggle, as in commitCell; changed() follows only after the base
        // class has finished with the release.
        recordRow(index.row());
        m_model->setChecked(index.row(), dc, !m_model->isChecked(index.row(), dc));
        PDataList::mouseReleaseEvent(event);
        emit changed(index.row(), dc);
        return;
    }
    PDataList::mouseReleaseEvent(event);
}

void PListEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    PDataList::mouseDoubleClickEvent(event);
    if (!index.isValid()) {
        // The rowAt test limits new rows to clicks below the last row; empty space beside an
        // existing row adds nothing.
        if (m_addLineOnDoubleClick && rowAt(event->pos().y()) < 0)
            editNew();
        return;
    }
    editCell(index.row(), index.column() - 2);
}

#include "moc_plistedit.cpp"
