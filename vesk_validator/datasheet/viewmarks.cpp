// DATA::View: row selection and cell colours kept per view in the store, the row copy and the
// change history through the view.
#include "view.h"

#include <QMetaType>

namespace DATA {

// Stores row selection and cell colours as named properties in the sheet's store, each name ending
// in this view's address, so two views on one store keep separate marks. A mark must first be
// switched on, which adds its property, before selections or colours are kept under it. Methods
// that take a view row check it against rowCount() and map it with dataRow() before the store sees
// it. History calls carry no view name and go straight to the store, and without a store the
// methods do nothing or return an empty result.
QString View::identity() const
{
    return QString::number(quintptr(this), 16);
}

QString View::selectionName() const
{
    return QStringLiteral("RowsSelection_") + identity();
}

// One property for each column and view: column 3 of a view at 0x1a2b gives "BgColor_3_1a2b". The
// column number is filled in before the address is appended.
QString View::colorName(int column) const
{
    return QStringLiteral("BgColor_%1_").arg(column) + identity();
}

// Adding or removing the property is the whole switch; no flag is kept in the view, so
// isRowSelectionEnabled() asks the store for the name.
void View::setRowSelectionEnabled(bool on)
{
    if (SheetData *s = store()) {
        if (on)
            s->addProperty(selectionName(), QMetaType::Bool);
        else
            s->removeProperty(selectionName());
    }
}

bool View::isRowSelectionEnabled() const
{
    const SheetData *s = store();
    return s && s->hasProperty(selectionName());
}

int View::queryRowSelection(bool selected) const
{
    const SheetData *s = store();
    return s ? s->propertyCount(selectionName(), selected) : 0;
}

void View::setAllRowsSelected(bool selected)
{
    if (SheetData *s = store())
        s->setPropertyForAllRows(selectionName(), QVariant(selected));
}

void View::setRowSelected(int viewRow, bool selected)
{
    SheetData *s = store();
    if (!s || viewRow < 0 || viewRow >= rowCount())
        return;
    s->setProperty(selectionName(), dataRow(viewRow), QVariant(selected));
}

// Accepts the ends in either order and clamps them to the existing rows: with 4 rows, (5, -2)
// covers rows 0 to 3. With no rows, last is -1 and the loop does not run.
void View::setRowRangeSelected(int a, int b, bool selected)
{
    const int last = qMin(qMax(a, b), rowCount() - 1);
    for (int r = qMax(0, qMin(a, b)); r <= last; ++r)
        setRowSelected(r, selected);
}

bool View::isRowSelected(int viewRow) const
{
    const SheetData *s = store();
    if (!s || viewRow < 0 || viewRow >= rowCount())
        return false;
    return s->isPropertySet(selectionName(), dataRow(viewRow));
}

// The rows come back as the store numbers them; they are not mapped to view rows, so they must not
// be passed to isRowSelected() as they are.
QList<int> View::selectedRows() const
{
    const SheetData *s = store();
    if (!s || !s->hasProperty(selectionName()))
        return {};
    return s->rowsWithProperty(selectionName(), QVariant(true));
}

void View::setColumnBgColorEnabled(int column, bool on)
{
    if (SheetData *s = store()) {
        if (on)
            s->addProperty(colorName(column), QMetaType::QColor);
        else
            s->removeProperty(colorName(column));
    }
}

void View::setCellBgColor(int viewRow, int column, const QColor &color)
{
    SheetData *s = store();
    if (!s || viewRow < 0 || viewRow >= rowCount() || column < 0 || column >= columnCount())
        return;
    const QString name = colorName(column);
    // A colour for a column whose colours are not switched on is dropped, so
    // setColumnBgColorEnabled() has to come first.
    if (!s->hasProperty(name))
        return;
    // An invalid colour is written as an empty QVariant, which cellBgColor() reads as no colour;
    // this is how a single cell is cleared.
    s->setProperty(name, dataRow(viewRow), color.isValid() ? QVariant(color) : QVariant());
}

QColor View::cellBgColor(int viewRow, int column) const
{
    const SheetData *s = store();
    if (!s || viewRow < 0 || viewRow >= rowCount() || column < 0 || column >= columnCount())
        return QColor();
    const QVariant value = s->property(colorName(column), dataRow(viewRow));
    // A missing value, a bool or anything that cannot become a colour counts as no colour, and
    // paint() then leaves the row's own background.
    if (!value.isValid() || value.userType() == QMetaType::Bool || !value.canConvert<QColor>())
        return QColor();
    return value.value<QColor>();
}

bool View::copyRowText(int row)
{
    if (!m_sheet || row < 0 || row >= rowCount())
        return false;
    const QStringList cells = m_sheet->row(row);
    // Every cell the row holds, as the file is saved: cells beyond the title row's width up to
    // the last one that is not blank are the row's too (the view does not show them).
    int n = columnCount();
    for (int last = cells.size() - 1; last >= n; --last) {
        if (!cells.at(last).trimmed().isEmpty()) {
            n = last + 1;
            break;
        }
    }
    QStringList parts;
    parts.reserve(n);
    // A cell goes as it is (" 007" stays " 007"); only the leading tabs of the first cell, its
    // tree level, are not part of its text.
    for (int i = 0; i < n; ++i) {
        QString cell = cells.value(i);
        if (i == 0) {
            int level = 0;
            while (level < cell.size() && cell.at(level) == QLatin1Char('\t'))
                ++level;
            cell.remove(0, level);
        }
        parts.append(cell);
    }
    clipboardText = parts.join(QLatin1Char('\t'));
    // The copy is remembered beside the clipboard text, with its width and tree level; the level
    // is -1 outside a tree view, and it keeps what the removed tabs expressed.
    copiedText = clipboardText;
    copiedWidth = n;
    copiedLevel = isTreeView() ? m_sheet->rowLevels().value(row, -1) : -1;
    return true;
}

void View::setHistoryEnabled(bool on)
{
    if (SheetData *s = store()) {
        s->setHistoryEnabled(on);
        // The view's flag follows only when there is a store, and it is what recordCellEdit()
        // tests before passing an edit on.
        m_historyEnabled = on;
    }
}

int View::historyCount() const
{
    const SheetData *s = store();
    return s ? s->historyCount() : 0;
}

QList<HistoryEntry> View::history() const
{
    const SheetData *s = store();
    return s ? s->history() : QList<HistoryEntry>();
}

int View::historyRow() const
{
    const SheetData *s = store();
    return s ? s->historyRow() : -1;
}

int View::historyColumn() const
{
    const SheetData *s = store();
    return s ? s->historyColumn() : -1;
}

bool View::historyBack()
{
    SheetData *s = store();
    return s && s->historyBack();
}

bool View::historyForward()
{
    SheetData *s = store();
    return s && s->historyForward();
}

void View::setAllDataToOriginValues()
{
    if (SheetData *s = store())
        s->setAllDataToOriginValues();
}

void View::setAllDataToLastValues()
{
    if (SheetData *s = store())
        s->setAllDataToLastValues();
}

void View::historyRowBack(int viewRow)
{
    SheetData *s = store();
    if (s && viewRow >= 0 && viewRow < rowCount())
        s->historyRowBack(dataRow(viewRow));
}

void View::historyRowForward(int viewRow)
{
    SheetData *s = store();
    if (s && viewRow >= 0 && viewRow < rowCount())
        s->historyRowForward(dataRow(viewRow));
}

void View::addHistoryEntry(int viewRow, int column, const QString &text)
{
    SheetData *s = store();
    if (s && viewRow >= 0 && viewRow < rowCount())
        s->addHistoryEntry(dataRow(viewRow), column, text);
}

// Needs the text from before the edit. It does nothing while this view's history is off, whereas
// addHistoryEntry() has no such test.
void View::recordCellEdit(int viewRow, int column, const QString &oldText)
{
    SheetData *s = store();
    if (s && m_historyEnabled && viewRow >= 0 && viewRow < rowCount())
        s->recordEdit(dataRow(viewRow), column, oldText);
}

bool View::isCellChanged(int viewRow, int column) const
{
    const SheetData *s = store();
    if (!s || viewRow < 0 || viewRow >= rowCount())
        return false;
    return s->isCellChanged(dataRow(viewRow), column);
}

// Builds a snapshot: the entries are turned into text once, so later edits do not appear in it.
// The new view is handed to the caller, who has to dispose of it; without a store the result is
// null.
View *View::historyView() const
{
    const SheetData *s = store();
    if (!s)
        return nullptr;
    QList<QStringList> rows;
    const QList<HistoryEntry> entries = s->history();
    rows.reserve(entries.size());
    for (const HistoryEntry &entry : entries)
        rows.append({QString::number(entry.row), QString::number(entry.column), entry.text});
    auto *sheet = new Sheet;
    sheet->setRows(rows, 3, false);
    auto *view = new View(nullptr);
    view->setSheet(sheet);
    view->setTitles({QStringLiteral("Zeile"), QStringLiteral("Spalte"), QStringLiteral("Text")});
    return view;
}

} // namespace DATA
