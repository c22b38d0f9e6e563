// DATA::View: construction, look and metrics, current cell, hidden rows and columns, titles.
#include "view.h"

#include "formulaengine.h"

#include <QApplication>
#include <QFontMetrics>
#include <QWidget>

namespace DATA {

namespace {

// A default-constructed QColor is invalid, so a colour the caller never set is the one that falls
// back; black or a transparent colour is valid and is kept.
QColor viewLookOrDefault(const QColor &color, const QColor &fallback)
{
    return color.isValid() ? color : fallback;
}

} // namespace

// Built once, on the first call, and shared by reference from then on. The lambda fills in the
// colours only; the font stays default-constructed.
const Look &defaultLook()
{
    static const Look look = [] {
        Look l;
        l.evenRowColor = QColor(215, 210, 210);
        l.oddRowColor = QColor(255, 255, 225);
        l.textColor = QColor(0, 0, 0);
        l.titleTextColor = QColor(130, 0, 0);
        l.currentRowTextColor = QColor(255, 0, 0);
        l.gridColor = QColor(180, 180, 180);
        l.markedCellColor = QColor(230, 230, 255);
        l.bookmarkColor = QColor(255, 255, 0);
        l.markerStripColor = QColor(230, 230, 255);
        l.treeLineColor = QColor(160, 0, 0);
        l.expanderColor = QColor(160, 0, 0);
        return l;
    }();
    return look;
}

View::View(QObject *parent) : QObject(parent), m_font(QApplication::font())
{
    setObjectName(QStringLiteral("DATA::View"));
    // Works on a copy, because the shared default is const, and puts in the application font read
    // for this view just now. The font in the shared look dates from its first use.
    Look look = defaultLook();
    look.font = m_font;
    setLook(look);
    scriptEngine = new FormulaEngine();
}

View::~View()
{
    delete scriptEngine;
    delete m_ownColumnDefs;
}

// Gives every data row of the new sheet a visible flag, so rows hidden in the previous sheet do
// not carry over. A null sheet leaves the list empty.
void View::setSheet(Sheet *sheet)
{
    m_sheet = sheet;
    hiddenRows = QList<bool>();
    const int n = sheet ? sheet->rowCount() : 0;
    hiddenRows.reserve(n);
    for (int i = 0; i < n; ++i)
        hiddenRows.append(false);
}

void View::setColumnDefs(ColumnDefs *defs)
{
    // The old types must be read before the definitions are replaced or deleted below, since
    // columnTypeOf looks them up through m_columnDefs. Only columns with an entry in sortKinds are
    // recorded.
    QMap<int, int> oldTypes;
    for (auto it = sortKinds.cbegin(); it != sortKinds.cend(); ++it)
        oldTypes.insert(it.key(), columnTypeOf(it.key()));
    // Passing the view's own definitions back in keeps them alive; anything else ends their use,
    // so they are deleted here.
    if (m_ownColumnDefs && m_ownColumnDefs != defs) {
        delete m_ownColumnDefs;
        m_ownColumnDefs = nullptr;
    }
    m_columnDefs = defs;
    // A column a host defines after the sheet was loaded sorts as its type says.
    for (auto it = oldTypes.cbegin(); it != oldTypes.cend(); ++it)
        followColumnType(it.key(), it.value());
}

SheetData *View::store() const
{
    return m_sheet ? m_sheet->sheetData() : nullptr;
}

// Clears what belongs to the loaded data. The sheet pointer, the column definitions, the look, and
// the minimum and maximum widths stay. With hiddenRows empty, every row counts as visible and
// setRowHidden changes nothing until the list is filled again, as setSheet does.
void View::resetState()
{
    hiddenColumns.clear();
    bookmarks.clear();
    sortAscending.clear();
    editableColumns.clear();
    columnFlags.clear();
    sortOutdated.clear();
    sortKinds.clear();
    markedCells.clear();
    repaintRows.clear();
    calcColumns.clear();
    calcDecimals.clear();
    columnWidths.clear();
    m_titles.clear();
    hiddenRows.clear();
    bookmarkColumns.clear();
    titleAlignH.clear();
    titleAlignV.clear();
    cellAlignH.clear();
    cellAlignV.clear();
    m_currentRow = -1;
    m_currentColumn = -1;
    sortColumn = -1;
    levelIndent = 0;
}

int View::rowCount() const
{
    return m_sheet ? m_sheet->rowCount() : 0;
}

int View::columnCount() const
{
    return m_sheet ? m_sheet->columnCount() : 0;
}

void View::initStyleOptions(QWidget *widget)
{
    if (!widget)
        return;
    // initFrom copies the widget's state, palette and metrics as they are at this moment, so later
    // changes of the widget show up only after another call.
    headerOption.initFrom(widget);
    buttonOption.initFrom(widget);
    focusOption.initFrom(widget);
}

// Derives the row metrics from the font: lineHeight is the height of a laid-out sample text, at
// least 1, and titleHeight is one and a half times that, cut to an integer. A lineHeight of 15
// gives a titleHeight of 22.
void View::setFont(const QFont &font)
{
    const QFontMetrics metrics(font);
    int s = metrics.lineSpacing();
    if (s % 2)
        ++s;
    const QRect box = metrics.boundingRect(
        QRect(0, 0, 400, s), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, QStringLiteral("Tg"));
    lineHeight = qMax(1, box.height());
    m_font = font;
    titleHeight = int(lineHeight * 1.5);
    markerWidth = metrics.horizontalAdvance(QLatin1Char('M')) + 4;
}

// Stores the font without measuring it: lineHeight, titleHeight and markerWidth keep their values
// here and are computed in setFont.
void View::setLook(const Look &look)
{
    const Look &d = defaultLook();
    m_font = look.font;
    evenRowColor = viewLookOrDefault(look.evenRowColor, d.evenRowColor);
    oddRowColor = viewLookOrDefault(look.oddRowColor, d.oddRowColor);
    textColor = viewLookOrDefault(look.textColor, d.textColor);
    titleTextColor = viewLookOrDefault(look.titleTextColor, d.titleTextColor);
    currentRowTextColor = viewLookOrDefault(look.currentRowTextColor, d.currentRowTextColor);
    gridColor = viewLookOrDefault(look.gridColor, d.gridColor);
    markedCellColor = viewLookOrDefault(look.markedCellColor, d.markedCellColor);
    bookmarkColor = viewLookOrDefault(look.bookmarkColor, d.bookmarkColor);
    markerStripColor = viewLookOrDefault(look.markerStripColor, d.markerStripColor);
    treeLineColor = viewLookOrDefault(look.treeLineColor, d.treeLineColor);
    expanderColor = viewLookOrDefault(look.expanderColor, d.expanderColor);
}

Look View::look() const
{
    Look l;
    l.font = m_font;
    l.evenRowColor = evenRowColor;
    l.oddRowColor = oddRowColor;
    l.textColor = textColor;
    l.titleTextColor = titleTextColor;
    l.currentRowTextColor = currentRowTextColor;
    l.gridColor = gridColor;
    l.markedCellColor = markedCellColor;
    l.bookmarkColor = bookmarkColor;
    l.markerStripColor = markerStripColor;
    l.treeLineColor = treeLineColor;
    l.expanderColor = expanderColor;
    return l;
}

int View::visibleRowCount() const
{
    const int n = rowCount();
    int hidden = 0;
    // A row without an entry in hiddenRows counts as visible, the same rule dataRowHidden follows.
    for (int i = 0; i < n && i < hiddenRows.size(); ++i)
        hidden += hiddenRows.at(i) ? 1 : 0;
    return n - hidden;
}

int View::firstVisibleRow() const
{
    const int n = rowCount();
    for (int v = 0; v < n; ++v) {
        if (!isRowHidden(v))
            return v;
    }
    // No visible row gives the row count, one past the end, whereas lastVisibleRow gives -1; an
    // empty sheet gives 0.
    return n;
}

int View::lastVisibleRow() const
{
    for (int v = rowCount() - 1; v >= 0; --v) {
        if (!isRowHidden(v))
            return v;
    }
    return -1;
}

// The flags are kept by data row, so the view row is mapped first; a hidden row therefore stays
// hidden when the sort order changes.
bool View::isRowHidden(int row) const
{
    return dataRowHidden(dataRow(row));
}

int View::gotoPrevRow()
{
    if (m_currentRow <= 0)
        return -1;
    int n = m_currentRow - 1;
    // The loop stops at row 0 even if that row is hidden, hence the second check. The current row
    // moves only when a visible row was found.
    while (n > 0 && isRowHidden(n))
        --n;
    if (isRowHidden(n))
        return -1;
    m_currentRow = n;
    return n;
}

int View::gotoNextRow()
{
    const int last = rowCount() - 1;
    if (m_currentRow >= last)
        return -1;
    int n = m_currentRow + 1;
    while (n < last && isRowHidden(n))
        ++n;
    if (isRowHidden(n))
        return -1;
    m_currentRow = n;
    return n;
}

void View::setRowHidden(int row, bool hide)
{
    const int n = rowCount();
    if (row < 0 || row >= n)
        return;
    // Only hiding can leave no row visible; showing a row is always allowed.
    if (hide && visibleRowCount() < 2)
        return;
    const int d = dataRow(row);
    if (d < 0 || d >= hiddenRows.size())
        return;
    hiddenRows[d] = hide;

    int c = m_currentRow;
    if (c == -1)
        return;
    // Taken after the flag was set, so it already reflects the change. With rows 0 to 4 visible,
    // hiding current row 2 moves forward to 3; hiding current row 4 makes last 3, so the search
    // goes back to 3.
    const int last = lastVisibleRow();
    if (c < last && isRowHidden(c)) {
        while (c < n && isRowHidden(c))
            ++c;
    } else if (c >= last && isRowHidden(c)) {
        while (c >= 0 && isRowHidden(c))
            --c;
    }
    m_currentRow = (c < 0 || c >= n) ? -1 : c;
}

void View::hideCurrentRow()
{
    if (m_currentRow >= 0)
        setRowHidden(m_currentRow, true);
}

void View::setHiddenRows(const QList<int> &rows)
{
    setRowsHidden(rows, true);
}

void View::setRowsHidden(const QList<int> &rows, bool hide)
{
    // All flags are cleared first, so the list replaces earlier hiding instead of adding to it,
    // and with hide false every row ends up visible. Unlike setRowHidden, this neither keeps one
    // row visible nor moves the current row.
    for (int i = 0; i < hiddenRows.size(); ++i)
        hiddenRows[i] = false;
    const int n = rowCount();
    for (int v : rows) {
        if (v < 0 || v >= n)
            continue;
        const int d = dataRow(v);
        if (d >= 0 && d < hiddenRows.size())
            hiddenRows[d] = hide;
    }
}

void View::setColumnHidden(int column, bool hide)
{
    if (column < 0)
        return;
    if (hide)
        hiddenColumns[column] = true;
    else
        hiddenColumns.remove(column);
}

void View::hideCurrentColumn()
{
    if (m_currentColumn >= 0)
        setColumnHidden(m_currentColumn, true);
}

int View::visibleColumnCount() const
{
    if (rowCount() == 0)
        return 0;
    return columnCount() - hiddenColumns.size();
}

int View::gotoPrevColumn()
{
    if (m_currentColumn <= 0)
        return -1;
    for (int c = m_currentColumn - 1; c >= 0; --c) {
        if (!isColumnHidden(c)) {
            m_currentColumn = c;
            return c;
        }
    }
    return -1;
}

int View::gotoNextColumn()
{
    const int last = columnCount() - 1;
    if (rowCount() == 0 || m_currentColumn >= last)
        return -1;
    int n = m_currentColumn + 1;
    while (n < last && isColumnHidden(n))
        ++n;
    if (!isColumnHidden(n) && n != m_currentColumn) {
        m_currentColumn = n;
        return n;
    }
    return -1;
}

// A column's own setting wins; a column without one follows the view-wide m_columnsEditable.
bool View::isColumnEditable(int column) const
{
    return editableColumns.value(column, m_columnsEditable);
}

bool View::columnFlag(int column) const
{
    return columnFlags.value(column, m_columnsEditable);
}

void View::setTitles(const QStringList &titles)
{
    m_titles = titles;
    if (m_sheet) {
        const int n = m_sheet->columnCount();
        // Missing titles become column numbers counted from 1: two titles for four columns are
        // completed with "3" and "4".
        while (m_titles.size() < n)
            m_titles.append(QString::number(m_titles.size() + 1));
    }
    const QFontMetrics metrics(m_font);
    // Only columns without a width get one, from their title plus 40 pixels; existing widths stay
    // even when the titles change.
    while (columnWidths.size() < m_titles.size())
        columnWidths.append(metrics.horizontalAdvance(m_titles.at(columnWidths.size())) + 40);
    const int n = columnWidths.size();
    for (auto *codes : {&titleAlignH, &titleAlignV, &cellAlignH, &cellAlignV}) {
        // Shrinks only. Growing a QVarLengthArray of int with resize could leave the new codes
        // uninitialised, so missing ones are appended as 0 below.
        codes->resize(qMin(codes->size(), n));
        while (codes->size() < n)
            codes->append(0);
    }
    titleHeight = int(lineHeight * 1.5);
}

void View::setMinMeasuredWidth(int width)
{
    // Widths 1 to 12 are raised to 13; zero, negative values and anything from 13 up pass
    // unchanged.
    minMeasuredWidth = (width >= 1 && width <= 12) ? 13 : width;
}

// The width of a filled sheet comes first, then the number of titles, then the number of column
// widths, so a row can be sized while the sheet is still empty.
int View::newRowColumnCount() const
{
    if (m_sheet && m_sheet->rowCount() > 0 && m_sheet->columnCount() > 0)
        return m_sheet->columnCount();
    if (!m_titles.isEmpty())
        return m_titles.size();
    return columnWidths.size();
}

ColumnDef View::columnDefOf(int column) const
{
    return m_columnDefs ? m_columnDefs->definition(column) : ColumnDef();
}

int View::columnTypeOf(int column) const
{
    return m_columnDefs ? m_columnDefs->definition(column).type : int(TypeText);
}

} // namespace DATA

#include "moc_view.cpp"
