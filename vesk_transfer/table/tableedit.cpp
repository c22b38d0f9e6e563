/*
 * Lets the cells of a table view be edited in place with one text editor that is moved from cell
 * to cell. The edit method places and fills the editor, each change of its text is written to the
 * cell at once by updateDataSizeEditor, and paintEvent keeps it on its cell while the view scrolls
 * or resizes. Key releases in the editor reach eventFilter, which moves on, takes back or closes.
 * The connection to textChanged is off while a cell is loaded, so loading is not taken for typing.
 */
#include "tableedit.h"

#include "celleditor.h"
#include "datastruct.h"
#include "tablemodel.h"

#include <QKeyEvent>
#include <QScrollBar>

namespace P5 {

TableEdit::TableEdit(QWidget *parent)
    : TableView(parent)
{
    setObjectName(QStringLiteral("P5TableEdit"));
    // Rows may be added, cut and inserted here; only the plain lists are read-only.
    setReadOnly(false);
    m_editor = new CellEditor(this);
    m_editor->hide();
    m_editor->installEventFilter(this);
    connect(this, &TableView::touchedWithMouse, this, &TableEdit::hideEditor);
    connect(this, &TableView::doubleClicked, this,
            [this](int row, int col, TableView *) { edit(row, col); });
    connectEditor(true);
}

TableEdit::~TableEdit() = default;

// Turns editing off for this view: edit and paintEvent test for the null pointer and then leave.
void TableEdit::deleteCellEditor()
{
    delete m_editor;
    m_editor = nullptr;
}

TableView *TableEdit::createPane()
{
    return new TableEdit(this);
}

void TableEdit::connectEditor(bool on)
{
    if (on)
        connect(m_editor, &QPlainTextEdit::textChanged, this, &TableEdit::updateDataSizeEditor,
                Qt::UniqueConnection);
    else
        disconnect(m_editor, &QPlainTextEdit::textChanged, this, &TableEdit::updateDataSizeEditor);
}

int TableEdit::fieldType(int col) const
{
    const DataStruct *ds = dataStruct();
    if (!ds || !ds->fields().contains(col))
        return FieldDef::Text;
    return ds->field(col).type;
}

// Left edge in view coordinates: margin and row numbers, less the horizontal scroll, plus the
// widths of the visible columns before it. With margin 5, numbers 30, scroll 10 and two columns of
// 100 before it, that is 225.
int TableEdit::columnLeft(int col) const
{
    int x = outerMarginLeft() + leftNumberWidth() - horizontalOffset();
    for (int c = 0; c < col; ++c)
        if (!isColumnHidden(c))
            x += columnWidth(c);
    return x;
}

void TableEdit::edit(int row, int col)
{
    TableModel *model = tableModel();
    if (!m_editor || !model || row < 0 || col < 0 || isRowHidden(row) || !isColumnEditable(col)
        || isColumnHidden(col))
        return;
    setCurrentRow(row);
    setCurrentColumn(col);
    repaint();

    const QVector<int> tops = rowTops();
    const int k = row - firstRow();
    if (k >= 0 && k < tops.size()) {
        m_editor->move(columnLeft(col), tops.at(k));
        // The height is the distance to the next row's top, so the last entry of the list can
        // place the editor but not size it.
        if (k < tops.size() - 1)
            m_editor->resize(columnWidth(col) + 1, tops.at(k + 1) - tops.at(k) + 1);
    }
    m_editor->setRow(row);
    m_editor->setColumn(col);
    emit edited(row, col);

    m_editor->setFont(font());
    // setPlainText emits textChanged; still connected, it would write the trimmed text back and
    // change a cell that was only opened.
    connectEditor(false);
    // What Escape puts back: the cell as it was before this edit, blanks included.
    m_editOriginal = cellText(row, col);
    m_editor->setPlainText(m_editOriginal.trimmed());
    m_editor->moveCursor(QTextCursor::End);
    // A check field has no text to type, so the editor stays hidden and its connection off until
    // the next edit of another kind of field.
    if (fieldType(col) == FieldDef::Check) {
        m_editor->hide();
        return;
    }
    m_editor->show();
    m_editor->setFocus(Qt::OtherFocusReason);
    connectEditor(true);
}

// Stores the text with each change, so no later step has to commit it and hideEditor can simply
// hide. The new text may need a different row height, hence the new size.
void TableEdit::updateDataSizeEditor()
{
    setValue(m_editor->row(), m_editor->column(), m_editor->toPlainText());
    repaint();
    const QVector<int> tops = rowTops();
    const int k = currentRow() - firstRow();
    if (k >= 0 && k < tops.size() - 1)
        m_editor->resize(columnWidth(currentColumn()) + 1, tops.at(k + 1) - tops.at(k) + 1);
}

void TableEdit::hideEditor()
{
    m_editor->hide();
    setFocus(Qt::OtherFocusReason);
}

void TableEdit::scrollDownTo(int row)
{
    const int f = firstRowShown(row);
    if (f > firstRow())
        setFirstRow(f);
}

void TableEdit::scrollUpTo(int row)
{
    if (row < firstRow() && firstRow() > 0)
        setFirstRow(row);
}

void TableEdit::editNextCell()
{
    TableModel *model = tableModel();
    const int er = m_editor->row(), ec = m_editor->column();
    if (!model || er < 0 || ec < 0)
        return;
    const int cols = model->visibleColumnCount();
    int r = er, c = ec + 1;
    // From row 4 and the last of three columns, this goes on at row 5, column 0.
    if (c >= cols) {
        r += 1;
        c = 0;
    }
    while (!isColumnEditable(c) || isColumnHidden(c)) {
        c += 1;
        // Stepping onto the start column means no other one was found, so the editor stays put.
        if (c == ec)
            return;
        if (c >= cols) {
            c = 0;
            if (r > er + 1)
                return;
            while (isRowHidden(r))
                r += 1;
        }
    }
    if (r < model->visibleRowCount()) {
        edit(r, c);
        scrollDownTo(r);
    }
}

void TableEdit::editPrevCell()
{
    TableModel *model = tableModel();
    const int er = m_editor->row(), ec = m_editor->column();
    if (!model || er < 0 || ec < 0)
        return;
    const int cols = model->visibleColumnCount();
    int r = er, c = ec - 1;
    // The mirror of editNextCell: with three columns, the search goes on from row 4, column 0 at
    // row 3, column 2.
    if (c == -1) {
        r -= 1;
        c = cols - 1;
    }
    while (!isColumnEditable(c) || isColumnHidden(c)) {
        c -= 1;
        if (c == ec)
            return;
        if (c < 0) {
            c = cols - 1;
            if (r < er - 1)
                return;
            while (r >= 0 && isRowHidden(r))
                r -= 1;
        }
    }
    if (r < 0)
        return;
    edit(r, c);
    scrollUpTo(r);
}

void TableEdit::editDownCell()
{
    TableModel *model = tableModel();
    if (!model || m_editor->row() < 0 || m_editor->column() < 0)
        return;
    const int r = m_editor->row() + 1;
    if (r < model->visibleRowCount()) {
        edit(r, m_editor->column());
        scrollDownTo(r);
    }
}

void TableEdit::editUpCell()
{
    if (!tableModel() || m_editor->row() < 0 || m_editor->column() < 0)
        return;
    const int r = m_editor->row() - 1;
    if (r == -1)
        return;
    edit(r, m_editor->column());
    scrollUpTo(r);
}

void TableEdit::toggleCheck()
{
    const int col = currentColumn();
    const DataStruct *ds = dataStruct();
    if (!ds)
        return;
    const FieldDef f = ds->field(col);
    if (f.combolist.isEmpty() || !isColumnEditable(col))
        return;
    const QString v = cellText(currentRow(), col);
    // A value from the choice list goes back to the default, anything else becomes the first
    // choice: with default no and choice yes, yes turns to no and no to yes.
    setValue(currentRow(), col, f.combolist.contains(v) ? f.defaultvalue : f.combolist.first());
    repaint();
}

bool TableEdit::eventFilter(QObject *watched, QEvent *e)
{
    if (watched && watched->objectName().toLower().contains(QLatin1String("celleditor")))
        clearKeyLatches();
    const int type = fieldType(currentColumn());
    // Only key releases are handled, so presses still reach the editor and type text.
    if (!m_editor || e->type() != QEvent::KeyRelease || !m_editor->hasFocus())
        return false;

    auto *k = static_cast<QKeyEvent *>(e);
    // Arrow keys can carry the keypad flag on macOS; with it left in, the comparison with Alt
    // alone would fail.
    const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
    const bool alt = mods == Qt::AltModifier;
    switch (k->key()) {
    case Qt::Key_Escape:
        // Escape takes back what was typed since the edit began, as everywhere in the suite.
        if (m_editor->row() >= 0 && m_editor->column() >= 0
            && cellText(m_editor->row(), m_editor->column()) != m_editOriginal) {
            setValue(m_editor->row(), m_editor->column(), m_editOriginal);
            repaint();
        }
        emit pressedEscape();
        hideEditor();
        break;
    case Qt::Key_Return:
        editDownCell();
        break;
    case Qt::Key_Down:
        if (alt)
            editDownCell();
        break;
    case Qt::Key_Up:
        if (alt)
            editUpCell();
        break;
    case Qt::Key_Backtab:
        editPrevCell();
        break;
    case Qt::Key_Left:
        if (alt)
            editPrevCell();
        break;
    case Qt::Key_Tab:
        editNextCell();
        break;
    case Qt::Key_Right:
        if (alt)
            editNextCell();
        break;
    case Qt::Key_Space: {
        const DataStruct *ds = dataStruct();
        const FieldDef f = ds ? ds->field(currentColumn()) : FieldDef();
        if (type == FieldDef::Combo)
            m_editor->showList(f.combolist, {});
        else if (type == FieldDef::IconList)
            m_editor->showList(f.combolist, f.icons);
        else if (type == FieldDef::Check)
            toggleCheck();
        break;
    }
    default:
        break;
    }
    // Each release in the focused editor ends here, also of keys without a case, so the editor
    // itself doesn't see it.
    return true;
}

void TableEdit::keyReleaseEvent(QKeyEvent *e)
{
    TableModel *model = tableModel();
    if (e->key() == Qt::Key_F2 && model && currentRow() >= 0
        && currentRow() < model->visibleRowCount() && currentColumn() >= 0
        && currentColumn() < model->visibleColumnCount()) {
        edit(currentRow(), currentColumn());
        return;
    }
    TableView::keyReleaseEvent(e);
}

void TableEdit::paintEvent(QPaintEvent *e)
{
    TableView::paintEvent(e);
    if (!m_editor)
        return;
    if (m_editor->isHidden() || m_editor->row() < firstRow()) {
        // Parks the editor out of sight; the test keeps it from being moved again on each paint.
        if (m_editor->x() >= -99)
            m_editor->move(-1000, -1000);
        return;
    }
    // Scrolling and column changes move the cell, so place and size are worked out anew on each
    // paint; a row without a following top is treated as out of view.
    const QVector<int> tops = rowTops();
    const int k = currentRow() - firstRow();
    if (k >= 0 && k < tops.size() - 1) {
        m_editor->move(columnLeft(currentColumn()), tops.at(k));
        m_editor->resize(columnWidth(currentColumn()) + 1, tops.at(k + 1) + 1 - tops.at(k));
    } else if (m_editor->x() >= -99) {
        m_editor->move(-1000, -1000);
    }
}

} // namespace P5

#include "moc_tableedit.cpp"
