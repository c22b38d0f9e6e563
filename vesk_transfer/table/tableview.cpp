/*
 * Lays out a table model as columns and rows, with its own scroll bars and up to two child panes
 * on the same model. Titles and alignments come from setDataStruct or adjustColumnWidths, the rows
 * from setModel or setTableData. The scroll bars lead: setFirstRow moves the vertical bar, whose
 * signal sets m_firstRow and asks for a repaint. Widths in m_colWidths start as -1, meaning not
 * laid out yet, until distributeWidths gives them a share. A class-wide list with one entry per
 * showing view decides when a model is deleted.
 */
#include "tableview.h"

#include "cellformat.h"
#include "datastruct.h"
#include "tabledata.h"
#include "tablemodel.h"
#include "tip.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTimer>

namespace P5 {

namespace {

QList<TableView *> &views()
{
    static QList<TableView *> list;
    return list;
}

// Works as a reference count: a model shown by three views stands here three times, removeOne
// takes back one use, and a model no longer found has no view left.
QList<TableModel *> &modelsInUse()
{
    static QList<TableModel *> list;
    return list;
}

// The font is made at the first call and not at program start, when there is no application object
// yet.
QFont &sharedFont()
{
    static QFont font;
    return font;
}

// Returns a reference to the pointer itself, so that setTipEnabled can assign through it.
Tip *&sharedTip()
{
    static Tip *tip = nullptr;
    return tip;
}

} // namespace

TableView::TableView(QWidget *parent)
    : QFrame(parent)
{
    // isPane() of a child view recognises its parent by this name.
    setObjectName(QStringLiteral("P5TableView"));
    // close() deletes the view, so it must have been created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_MouseTracking);
    views().append(this);
    m_headerOption.initFrom(this);
    m_checkOption.initFrom(this);
    m_focusOption.initFrom(this);
    m_focusOption.type = QStyleOption::SO_FocusRect;

    m_vBar = new QScrollBar(Qt::Vertical, this);
    m_vBar->setFixedWidth(m_vBarWidth);
    m_hBar = new QScrollBar(Qt::Horizontal, this);
    m_hBar->setFixedHeight(m_hBarHeight);
    for (QScrollBar *bar : {m_vBar, m_hBar}) {
        // Keeps the keyboard focus in the table when a bar is clicked.
        bar->setFocusPolicy(Qt::NoFocus);
        bar->setCursor(Qt::PointingHandCursor);
        bar->setTracking(true);
        bar->hide();
    }
}

TableView::~TableView()
{
    views().removeAll(this);
    // Child panes are still alive here, as Qt deletes children after this destructor, and they
    // hold their own entries. A model shared with panes is therefore deleted by the last pane, not
    // here.
    if (m_model && modelsInUse().contains(m_model)) {
        modelsInUse().removeOne(m_model);
        if (!modelsInUse().contains(m_model)) {
            delete m_model;
            m_model = nullptr;
            m_titleWidths.clear();
            m_colWidths.clear();
            m_hiddenCols.clear();
            m_hiddenRows.clear();
            m_headerH.clear();
            m_headerV.clear();
            m_cellH.clear();
            m_cellV.clear();
            m_rowTops.clear();
        }
    }
}

// ---- Class-wide state ------------------------------------------------------------------------

QList<TableView *> TableView::allViews()
{
    return views();
}

void TableView::setTableFont(const QFont &font)
{
    sharedFont() = font;
    for (TableView *v : views()) {
        v->setFont(font);
        v->repaint();
    }
}

QFont TableView::tableFont()
{
    return sharedFont();
}

void TableView::setTipEnabled(bool on)
{
    // Asking twice for the same state changes nothing, so there is one tip at most for all views.
    if (on && !sharedTip()) {
        sharedTip() = new Tip(nullptr, QString());
    } else if (!on && sharedTip()) {
        delete sharedTip();
        sharedTip() = nullptr;
    }
}

Tip *TableView::tip()
{
    return sharedTip();
}

// ---- Model and column definitions ------------------------------------------------------------

void TableView::setModel(TableModel *model, bool firstRowIsHeader)
{
    if (!model)
        return;
    if (m_model) {
        modelsInUse().removeOne(m_model);
        // The model handed in again is taken back below, not deleted under our feet.
        if (m_model != model && !modelsInUse().contains(m_model))
            delete m_model;
        m_model = nullptr;
    }
    // m_hadModel stays set when models are exchanged, so the bars are connected with the first
    // model only; a second connection would run the slots twice for one move.
    const bool firstModel = !m_hadModel;
    m_hadModel = true;

    QStringList titles;
    if (firstRowIsHeader) {
        // The titles are read before the row goes, because headerTexts may fall back on that very
        // row. The row is removed from the table data itself, so passing true again for the same
        // data would take away its next row.
        titles = model->headerTexts();
        model->removeRow(0);
        m_headerShown = true;
    }
    m_model = model;
    modelsInUse().append(model);

    const int columns = model->visibleColumnCount();
    const QFontMetrics fm(font());
    if (columns >= 1) {
        // Set by adjustColumnWidths with keepSetup, as addPane does for a new pane: titles set
        // before the model came are then left alone.
        if (!m_keepColumnSetup) {
            if (m_headerTitles.size() > columns)
                m_headerTitles.clear();
            if (m_headerShown) {
                // Needs m_model, set above, to know how many titles to fill in. If the titles are
                // shown but none were read, the columns are titled "1", "2", "3" and so on.
                adjustColumnWidths(titles, false);
            } else {
                while (m_headerTitles.size() < columns)
                    m_headerTitles.append(QString::number(m_headerTitles.size() + 1));
            }
            if (m_titleWidths.size() < 2 && columns >= 2)
                m_titleWidths.clear();
        }
        if (m_titleWidths.size() < columns) {
            m_titleWidths.resize(columns);
            growAlignments(columns);
            // A width of 0 means not set: such a column gets the width of its title, while widths
            // given through initColumnWidth stay.
            for (int i = 0; i < m_titleWidths.size(); ++i)
                if (m_titleWidths.at(i) == 0 && i < m_headerTitles.size())
                    m_titleWidths[i] = fm.horizontalAdvance(m_headerTitles.at(i));
        }
    }

    // Any row may become the top one, the last included: 10 rows give the range 0 to 9.
    m_vBar->setRange(0, qMax(0, model->visibleRowCount() - 1));
    m_vBar->setSingleStep(1);
    m_vBar->setPageStep(1);
    if (firstModel)
        connect(m_vBar, &QScrollBar::valueChanged, this, &TableView::vBarValueMoved);

    if (!m_titleWidths.isEmpty()) {
        int sum = 0;
        for (int w : qAsConst(m_titleWidths))
            sum += w;
        if (sum > width())
            m_hBar->setRange(0, sum - width());
        if (firstModel)
            connect(m_hBar, &QScrollBar::valueChanged, this, &TableView::hBarValueMoved);
    }
}

void TableView::setTableData(TableData *data, bool firstRowIsHeader)
{
    // With a model present only its data is exchanged; titles and widths stay, and
    // firstRowIsHeader is not looked at.
    if (m_model) {
        m_model->setData(data);
        return;
    }
    // No caller holds this model; it is deleted when the last view showing it lets go.
    auto *model = new TableModel;
    model->setData(data);
    setModel(model, firstRowIsHeader);
}

void TableView::adjustColumnWidths(QStringList titles, bool keepSetup)
{
    // Remembered for the next setModel, which rebuilds the titles unless this is true.
    m_keepColumnSetup = keepSetup;
    if (m_model && m_model->visibleColumnCount() >= 1)
        while (titles.size() < m_model->visibleColumnCount())
            titles.append(QString::number(titles.size() + 1));
    m_headerTitles = titles;
    m_headerShown = true;
    if (m_titleWidths.size() < 2 && titles.size() >= 2)
        m_titleWidths.clear();
    if (m_titleWidths.size() < titles.size())
        m_titleWidths.resize(titles.size());
    const QFontMetrics fm(font());
    for (int i = 0; i < m_titleWidths.size() && i < titles.size(); ++i)
        m_titleWidths[i] = fm.horizontalAdvance(titles.at(i));
    m_headerH.resize(m_titleWidths.size());
    m_headerV.resize(m_titleWidths.size());
    m_cellH.resize(m_titleWidths.size());
    m_cellV.resize(m_titleWidths.size());
}

void TableView::setDataStruct(DataStruct *ds)
{
    // The same pointer again is ignored, so fields changed inside a structure already set are not
    // taken over. The pointer is kept and handed to new panes, so the structure has to outlive
    // that use.
    if (!ds || ds == m_dataStruct)
        return;
    m_dataStruct = ds;
    QStringList titles;
    for (int i = 0; i < ds->fieldCount(); ++i)
        titles.append(ds->field(i).fieldname);
    adjustColumnWidths(titles, false);
    for (int i = 0; i < ds->fieldCount(); ++i) {
        const FieldDef f = ds->field(i);
        setColumnAlignment(i, PFlag::HorizontalAlignment(f.cellHAlign),
                           PFlag::VerticalAlignment(f.cellVAlign));
        setHeaderAlignment(i, PFlag::HorizontalAlignment(f.headerHAlign),
                           PFlag::VerticalAlignment(f.headerVAlign));
    }
}

void TableView::growAlignments(int size)
{
    // Grows only, so alignments already set for further columns are not lost.
    for (QVector<int> *a : {&m_headerH, &m_headerV, &m_cellH, &m_cellV})
        if (a->size() < size)
            a->resize(size);
}

TableData *TableView::tableData() const
{
    return m_model ? m_model->data() : nullptr;
}

void TableView::clearRows()
{
    if (m_model && m_model->data())
        m_model->data()->clearRows();
}

int TableView::rowCount() const
{
    return m_model && m_model->data() ? m_model->data()->rowCount() : 0;
}

int TableView::columnCount() const
{
    return m_model && m_model->data() ? m_model->data()->columnCount() : 0;
}

QString TableView::cellText(int row, int col) const
{
    return m_model ? m_model->value(row, col) : QString();
}

bool TableView::rowInModel(int row) const
{
    // A range test only: a row hidden by setRowHidden still passes, because that mark belongs to
    // this view and does not lower the model's count.
    return m_model && row >= 0 && row < m_model->visibleRowCount();
}

bool TableView::colInModel(int col) const
{
    return m_model && col >= 0 && col < m_model->visibleColumnCount();
}

// ---- Simple state ----------------------------------------------------------------------------

void TableView::clearSelection()
{
    m_markedRows.clear();
    m_showCurrentCell = false;
    m_showCurrentColumn = false;
    // -1 stands for no row or column here and below.
    m_pointerRow = m_pointerCol = m_pressRow = -1;
    m_borderHover = m_leftPressed = m_doubleClickPending = false;
    m_currentRow = m_currentCol = -1;
    repaint();
}

void TableView::setHeadersVisible(bool left, bool right)
{
    m_leftNumbersShown = left;
    m_rightNumbersShown = right;
}

void TableView::setCellMargins(int left, int right, int top, int bottom)
{
    m_cell[0] = left;
    m_cell[1] = right;
    m_cell[2] = top;
    m_cell[3] = bottom;
}

void TableView::setOuterMargins(int left, int right, int top, int bottom)
{
    m_outer[0] = left;
    m_outer[1] = right;
    m_outer[2] = top;
    m_outer[3] = bottom;
}

void TableView::setValue(int row, int col, const QString &text)
{
    if (m_model)
        m_model->setValue(row, col, text);
}

void TableView::vBarValueMoved(int value)
{
    if (!m_model)
        return;
    // Set at once, so code that runs before the delayed repaint already works with the new top
    // row. With this as the timer's context, a view deleted meanwhile gets no call.
    m_firstRow = value;
    QTimer::singleShot(1, this, [this]() { repaint(); });
}

void TableView::hBarValueMoved(int)
{
    // The value needs no copy, since horizontalOffset() reads it from the bar.
    if (m_model)
        QTimer::singleShot(1, this, [this]() { repaint(); });
}

void TableView::setHeaderAlignment(int col, PFlag::HorizontalAlignment hAlign,
                                   PFlag::VerticalAlignment vAlign)
{
    if (col < 0)
        return;
    if (m_headerH.size() < col + 1)
        m_headerH.resize(col + 1);
    if (m_headerV.size() < col + 1)
        m_headerV.resize(col + 1);
    m_headerH[col] = hAlign;
    m_headerV[col] = vAlign;
}

void TableView::setHeaderAlignment(int col, PFlag::HorizontalAlignment hAlign)
{
    setHeaderAlignment(col, hAlign, PFlag::AlignVCenter);
}

void TableView::setColumnAlignment(int col, PFlag::HorizontalAlignment hAlign,
                                   PFlag::VerticalAlignment vAlign)
{
    if (col < 0)
        return;
    if (m_cellH.size() < col + 1)
        m_cellH.resize(col + 1);
    if (m_cellV.size() < col + 1)
        m_cellV.resize(col + 1);
    m_cellH[col] = hAlign;
    m_cellV[col] = vAlign;
}

void TableView::setColumnAlignment(int col, PFlag::HorizontalAlignment hAlign)
{
    setColumnAlignment(col, hAlign, PFlag::AlignVCenter);
}

Qt::Alignment TableView::cellAlignment(int col) const
{
    // value() gives 0 for a column without an alignment entry, so a column outside the vectors is
    // no error.
    return CellFormat::alignment(m_cellH.value(col), m_cellV.value(col));
}

void TableView::setEqualAllColWidths(bool on)
{
    m_equalWidths = on;
    repaint();
}

void TableView::setEqualAllColWidths()
{
    setEqualAllColWidths(true);
}

void TableView::repaintMe()
{
    setFocus(Qt::OtherFocusReason);
    repaint();
}

void TableView::initColumnWidth(int col, int width)
{
    // Takes effect only for a column that has no entry yet. With 2 entries, column 4 and width 80
    // make 5 entries; columns 2 and 3 are 0 and get their title widths in setModel.
    if (col < 0 || col < m_titleWidths.size())
        return;
    m_titleWidths.resize(col + 1);
    m_titleWidths[col] = width;
}

int TableView::shownColumnsWidth() const
{
    int sum = 0;
    for (int c = 0; c < m_colWidths.size(); ++c)
        if (!isColumnHidden(c))
            sum += m_colWidths.at(c);
    return sum;
}

int TableView::optimalWidth() const
{
    // The last term is the width of the window frame, which is 0 for a view inside another widget.
    return shownColumnsWidth() + m_outer[0] + m_outer[1] + leftNumberWidth() + rightNumberWidth()
           + visibleVBarWidth() + (frameGeometry().width() - width());
}

int TableView::visibleVBarWidth() const
{
    // isVisibleTo also counts the bar while the view itself is not on screen yet, where isVisible
    // would say no.
    return m_vBar->isVisibleTo(const_cast<TableView *>(this)) ? m_vBarWidth : 0;
}

int TableView::horizontalOffset() const
{
    return m_hBar->value();
}

// ---- Column widths ---------------------------------------------------------------------------

bool TableView::isPane() const
{
    const QWidget *p = parentWidget();
    return p
           && (p->objectName() == QLatin1String("P5TableView")
               || p->objectName() == QLatin1String("P5TableEdit"));
}

int TableView::availableWidth() const
{
    int avail;
    if (isPane()) {
        auto *parentView = qobject_cast<const TableView *>(parentWidget());
        // A stacked pane lies below its parent's rows and takes the parent's width; a side pane
        // gets the parent's pane width.
        const int base = m_stackedPane ? parentWidget()->width()
                                       : (parentView ? parentView->paneWidth() : 0);
        avail = base - m_outer[0] - m_outer[1];
    } else {
        avail = width() - m_outer[0] - m_outer[1] - m_paneWidth;
    }
    avail -= leftNumberWidth() + rightNumberWidth();
    // Room for the vertical bar is taken off when the laid-out rows do not cover the model: with
    // top row 0, end row 20 and 50 rows, 20 < 50 holds. updateVBarRange shows the bar by the same
    // comparison.
    if (m_model && m_headerShown && m_endRow - m_firstRow < m_model->visibleRowCount())
        avail -= m_vBarWidth;
    return avail;
}

void TableView::ensureDrawnWidths()
{
    const int n = columnCountLaidOut();
    if (m_colWidths.size() == n)
        return;
    const int old = m_colWidths.size();
    m_colWidths.resize(n);
    // Marks new columns as not laid out; widths the columns already had stay.
    for (int i = old; i < n; ++i)
        m_colWidths[i] = -1;
}

void TableView::distributeWidths(int col, int width, bool countCol)
{
    const int n = columnCountLaidOut();
    const int avail = availableWidth();
    int total = 0;
    for (int i = 0; i < n; ++i) {
        // countCol makes a width of 0 count for col; without it, 0 leaves col to be treated like
        // the others.
        if (i == col && (countCol || width > 0)) {
            m_colWidths[i] = width;
            total += width;
        } else if (isColumnHidden(i)) {
            m_colWidths[i] = 0;
        } else {
            // Only columns still at -1 get an even share. With 600 available, 4 columns at -1 and
            // column 1 set to 200, the others get 150 if the minimum allows it; the total of 650
            // gives the horizontal bar the range 0 to 50.
            if (m_colWidths.at(i) == -1)
                m_colWidths[i] = qMax(avail / qMax(1, n), m_minColWidth);
            total += m_colWidths.at(i);
        }
    }
    updateHBar(total, avail);
}

void TableView::updateHBar(int total, int available)
{
    if (total <= available) {
        m_hBar->hide();
        return;
    }
    m_hBar->setFixedWidth(qMax(0, width() - m_outer[0] - m_outer[1] - m_paneWidth - visibleVBarWidth()));
    // Placed above a stacked pane, because the lower m_paneHeight pixels belong to that pane.
    m_hBar->move(m_outer[0], height() - m_hBarHeight - m_paneHeight - m_outer[3]);
    m_hBar->setRange(0, total - available);
    m_hBar->show();
}

void TableView::setColumnWidth(int col, int width)
{
    if (col < 0 || col >= columnCountLaidOut())
        return;
    ensureDrawnWidths();
    // The first width set by hand ends the equal widths; the other columns are then laid out with
    // it. Later calls change one column and leave its neighbours alone.
    if (m_equalWidths) {
        m_equalWidths = false;
        distributeWidths(col, width, false);
        return;
    }
    m_colWidths[col] = width;
    updateHBar(shownColumnsWidth(), availableWidth());
}

int TableView::optimizeColumnWidth(int col, int extra)
{
    if (col < 0 || col >= columnCountLaidOut())
        return -1;
    ensureDrawnWidths();
    m_equalWidths = false;
    const QFontMetrics fm(font());
    // Texts are measured wrapped at the present width, so the result is the widest wrapped line:
    // short texts narrow the column, and a text that would fit only unwrapped does not widen it.
    // The height of 9999 just leaves room for many lines.
    const QRect room(0, 0, m_colWidths.at(col) - m_cell[0] - m_cell[1] - 1, 9999);
    int best = 0;
    const int rows = m_model ? m_model->visibleRowCount() : 0;
    for (int r = 0; r < rows - 1; ++r) {
        const QRect b = fm.boundingRect(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                        cellText(r, col));
        best = qMax(best, extra + b.width());
    }
    distributeWidths(col, best, true);
    return best;
}

void TableView::setColumnHidden(int col, bool hide)
{
    const int count = m_model ? m_model->visibleColumnCount() : 0;
    int f = 0;
    while (f < count && isColumnHidden(f))
        ++f;
    if (f + 1 >= count)
        return;
    m_hiddenCols.insert(col, hide);
    // Looks for the column that becomes current: col itself if it is shown, otherwise the next
    // shown one to the right, then to the left. With 5 shown columns, hiding 1 leads to 2 and
    // hiding 4 leads to 3.
    int c = col;
    while (isColumnHidden(c) && c < count)
        ++c;
    if (c == count) {
        c = col;
        while (isColumnHidden(c) && c >= 1)
            --c;
    }
    // A view without a current column does not get one by hiding.
    if (m_currentCol >= 0 && c >= 0 && c < count) {
        m_currentCol = c;
        repaint();
    }
}

void TableView::setRowHidden(int row, bool hide)
{
    const int count = m_model ? m_model->visibleRowCount() : 0;
    int f = 0;
    while (f < count && isRowHidden(f))
        ++f;
    if (f + 1 >= count)
        return;
    m_hiddenRows.insert(row, hide);
    // The same search as for columns, first downwards and then upwards.
    int r = row;
    while (isRowHidden(r) && r < count)
        ++r;
    if (r == count) {
        r = row;
        while (isRowHidden(r) && r >= 1)
            --r;
    }
    if (m_currentRow >= 0 && r >= 0 && r < count) {
        m_currentRow = r;
        repaint();
    }
}

void TableView::showAllCols()
{
    const int count = m_model ? m_model->visibleColumnCount() : 0;
    for (int c = 0; c < count; ++c) {
        if (!isColumnHidden(c))
            continue;
        m_hiddenCols.insert(c, false);
        // distributeWidths sets hidden columns to 0, so a column shown again would stay invisible
        // without a new width. Gaps before it are filled with -1 for a later layout.
        if (m_colWidths.size() <= c) {
            const int old = m_colWidths.size();
            m_colWidths.resize(c + 1);
            for (int i = old; i < c; ++i)
                m_colWidths[i] = -1;
            m_colWidths[c] = 20;
        } else if (m_colWidths.at(c) < 20) {
            m_colWidths[c] = 20;
        }
    }
    repaint();
}

void TableView::hideSelectedCol()
{
    if (colInModel(m_currentCol)) {
        setColumnHidden(m_currentCol, true);
        repaint();
    }
}

int TableView::visibleCols() const
{
    const int count = m_model ? m_model->visibleColumnCount() : 0;
    int n = 0;
    for (int c = 0; c < count; ++c)
        if (!isColumnHidden(c))
            ++n;
    return n;
}

// ---- Panes and layout ------------------------------------------------------------------------

TableView *TableView::createPane()
{
    // Virtual, so a subclass can supply its own kind of pane. The pane must be a child of this
    // view, or isPane() does not recognise it.
    return new TableView(this);
}

void TableView::addPane(bool stacked)
{
    if (m_panes.size() >= 2)
        return;
    TableView *pane = createPane();
    if (m_dataStruct)
        pane->setDataStruct(m_dataStruct);
    // After the definitions, which would reset the column setup: the pane keeps this view's
    // titles when the model comes.
    if (m_headerShown)
        pane->adjustColumnWidths(m_headerTitles, true);
    // Always false: a header row was already taken off the shared data for this view, and true
    // would remove a further row. The pane's own entry in the list of used models is made here.
    if (m_model)
        pane->setModel(m_model, false);
    pane->setStackedPane(stacked);
    m_panes.append(pane);
    if (stacked)
        m_paneHeight = (height() - m_outer[2] - m_outer[3]) / 2;
    else
        m_paneWidth = (width() - m_outer[0] - m_outer[1]) / 2;
    pane->setCellMargins(m_cell[0], m_cell[1], m_cell[2], m_cell[3]);
    pane->setMinimumAllColsWidth(m_minColWidth);
    pane->m_equalWidths = true;
    pane->show();
    layoutPanes();
    repaint();
}

void TableView::setHorizontalMultiView()
{
    addPane(true);
    layoutPanes();
    repaint();
}

void TableView::setVerticalMultiView()
{
    addPane(false);
    layoutPanes();
    repaint();
}

void TableView::resetMultiView()
{
    // The list is emptied before the panes are deleted, so a layoutPanes running meanwhile meets
    // no deleted pane. This view's own entry keeps the shared model alive.
    const QList<TableView *> panes = m_panes;
    m_panes.clear();
    for (TableView *pane : panes) {
        if (pane->isStackedPane())
            m_paneHeight = 0;
        else
            m_paneWidth = 0;
        delete pane;
    }
    layoutPanes();
    repaint();
}

void TableView::updateView()
{
    layoutPanes();
}

void TableView::layoutPanes()
{
    bool anySide = false, anyStacked = false;
    for (TableView *p : qAsConst(m_panes))
        (p->isStackedPane() ? anyStacked : anySide) = true;
    const int W = width(), H = height();
    m_paneWidth = anySide ? (W - m_outer[0] - m_outer[1]) / 2 : 0;
    m_paneHeight = anyStacked ? (H - m_outer[2] - m_outer[3]) / 2 : 0;
    // With both kinds of pane, the one added first takes the full length. At 800 x 600 without
    // margins and the side pane first, it is 400 x 600 at x 400, and the stacked pane is 400 x 300
    // at y 300; with the stacked pane first, that one is 800 x 300 and the side pane 400 x 300.
    const bool stackedFirst = !m_panes.isEmpty() && m_panes.first()->isStackedPane();
    for (TableView *p : qAsConst(m_panes)) {
        if (p->isStackedPane()) {
            p->setFixedHeight(qMax(0, m_paneHeight));
            p->setFixedWidth(qMax(0, W - m_outer[0] - m_outer[1] - (stackedFirst ? 0 : m_paneWidth)));
            p->move(m_outer[0], H - m_paneHeight - m_outer[3]);
        } else {
            p->setFixedWidth(qMax(0, m_paneWidth));
            p->setFixedHeight(qMax(0, H - m_outer[2] - m_outer[3] - (stackedFirst ? m_paneHeight : 0)));
            p->move(W - m_paneWidth - m_outer[1], m_outer[2]);
        }
    }
    updateVBarRange();
}

void TableView::updateVBarRange()
{
    if (m_model && m_endRow - m_firstRow < m_model->visibleRowCount()) {
        m_vBar->setFixedHeight(qMax(0, height() - m_outer[2] - m_outer[3] - m_paneHeight));
        m_vBar->move(width() - m_vBarWidth - m_outer[1] - m_paneWidth, m_outer[2]);
        // When the rows have become fewer, setRange pulls the bar's value back into the range, and
        // its signal corrects m_firstRow.
        m_vBar->setRange(0, m_model->visibleRowCount() - 1);
        m_vBar->show();
    } else {
        m_vBar->hide();
    }
}

// ---- Rows on screen --------------------------------------------------------------------------

int TableView::rowHeight(int row) const
{
    const QFontMetrics fm(font());
    // The least height; the tallest wrapped text of the shown columns raises it. Texts are
    // measured anew on each call with the widths in m_colWidths, so the widths have to be laid out
    // first.
    int h = m_baseRowHeight;
    for (int c = 0; c < m_colWidths.size(); ++c) {
        if (isColumnHidden(c))
            continue;
        const QRect b = fm.boundingRect(QRect(0, 0, m_colWidths.at(c) - m_cell[0] - m_cell[1] - 1, 9999),
                                        Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                        cellText(row, c));
        h = qMax(h, b.height() + m_cell[2] + m_cell[3]);
    }
    return h;
}

int TableView::lastRowShown(int topRow) const
{
    if (!m_model)
        return 0;
    const int rows = m_model->visibleRowCount();
    if (topRow >= rows)
        return rows - 1;
    int y = (m_headerShown ? m_baseRowHeight : 0) + m_outer[2];
    const int limit = height() - m_paneHeight - m_outer[3];
    // n counts on from topRow to the first row that does not fit whole. With rows and titles 20
    // high, no margins and a limit of 110, y is 120 after row 4 and n is 5; the next pass steps
    // back to 4, the row cut by the edge.
    int n = topRow;
    for (int r = qMax(topRow, 0); r < rows; ++r) {
        if (isRowHidden(r))
            continue;
        if (y == limit)
            break;
        if (y > limit) {
            --n;
            break;
        }
        ++n;
        y += rowHeight(r);
    }
    return qMin(qMax(n, topRow), rows - 1);
}

int TableView::firstRowShown(int lastRow) const
{
    if (!m_model)
        return 0;
    const int rows = m_model->visibleRowCount();
    lastRow = qMin(lastRow, rows - 1);
    int space = height() - (m_headerShown ? m_baseRowHeight : 0) - m_paneHeight - m_outer[2]
                - m_outer[3];
    int result = 0;
    for (int r = lastRow; r >= 0; --r) {
        if (isRowHidden(r))
            continue;
        // Goes upwards from lastRow as long as whole rows fit, with one pixel to spare. With rows
        // of 20 and a space of 90, lastRow 10 leaves 70, 50, 30 and 10, and row 6 brings it to
        // -10, so row 7 is the top row. If the space is never used up, the result stays 0.
        space -= rowHeight(r);
        if (space == 1) {
            result = r;
            break;
        }
        if (space < 1) {
            result = r + 1;
            break;
        }
    }
    result = qMin(result, rows - 1);
    // The top row is kept above lastRow even when that row alone fills the height; row 0 is the
    // lower bound.
    if (result >= lastRow)
        result = lastRow - 1;
    return qMax(result, 0);
}

void TableView::setFirstRow(int row)
{
    // The bar limits the row to its range and passes it to m_firstRow through vBarValueMoved.
    m_vBar->setValue(row);
}

int TableView::columnAt(int x) const
{
    // With titles shown, the strip of the vertical bar belongs to no column, whether the bar is
    // visible or not.
    if (x > width() - m_outer[1] - m_paneWidth - rightNumberWidth() - (m_headerShown ? m_vBarWidth : 0))
        return -1;
    const int left = m_outer[0] + leftNumberWidth();
    if (x < left)
        return -1;
    int edge = left - horizontalOffset();
    const int n = m_colWidths.size();
    if (n == 0)
        return 0;
    for (int i = 0; i < n; ++i) {
        if (isColumnHidden(i))
            continue;
        edge += m_colWidths.at(i);
        // The tolerance reaches past the right edge, so a column border counts for the column on
        // its left. With a tolerance of 3 and an edge at 100, x 104 is still that column and 105
        // the next.
        if (x <= edge + m_hitTolerance + 1)
            return i;
    }
    // Right of the last column the result is the column count, which columnAtX turns into -1.
    return n;
}

int TableView::columnAtX(int x) const
{
    const int c = columnAt(x);
    return c >= m_colWidths.size() && m_colWidths.size() > 0 ? -1 : c;
}

int TableView::rowAtY(int y) const
{
    const int limit = height() - m_paneHeight - m_outer[3];
    // Results are relative to m_firstRow: two below it means outside the rows' area, one below it
    // means above the first row top. With top row 5 these are 3 and 4, so a test for negative
    // values is not enough.
    if (y < m_outer[2] || y > limit)
        return m_firstRow - 2;
    int k = 0;
    // Counts the row tops at or above y. With top row 5 and tops 20, 40 and 60, y 45 gives k 2 and
    // so row 6.
    while (k < m_rowTops.size() && m_rowTops.at(k) <= y)
        ++k;
    return m_firstRow + k - 1;
}

// ---- Events not about mouse, keys or painting ------------------------------------------------

bool TableView::event(QEvent *e)
{
    return QFrame::event(e);
}

bool TableView::eventFilter(QObject *watched, QEvent *e)
{
    return QObject::eventFilter(watched, e);
}

void TableView::focusOutEvent(QFocusEvent *e)
{
    QFrame::focusOutEvent(e);
}

void TableView::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    layoutPanes();
    // About two thirds of the rows on screen, so a page keeps some rows in sight: 20 rows give 6 *
    // 2 + 1 = 13.
    m_vBar->setPageStep(((m_endRow - m_firstRow) / 3) * 2 + 1);
    if (m_model)
        QTimer::singleShot(1, this, [this]() { repaint(); });
}

void TableView::showEvent(QShowEvent *e)
{
    QFrame::showEvent(e);
    // repaintMe also takes the keyboard focus, so showing a view with a model moves the focus to
    // it 150 ms later.
    if (m_model)
        QTimer::singleShot(150, this, &TableView::repaintMe);
}

void TableView::contextMenuEvent(QContextMenuEvent *e)
{
    // While the left button is down the current column is left alone.
    if (m_model && !m_leftPressed) {
        m_pointerCol = m_currentCol = columnAt(e->x());
        repaint();
    }
    // The row is the one m_pointerRow already holds; only the column was worked out above, and -1
    // for either stops the signal. The event lives only during this call, so a receiver must not
    // keep the pointer.
    if (m_model && m_model->visibleRowCount() >= 1 && m_pointerRow >= 0 && m_pointerCol >= 0)
        emit contextMenu(e, m_pointerRow, m_pointerCol, this);
    QFrame::contextMenuEvent(e);
}

} // namespace P5

#include "moc_tableview.cpp"
