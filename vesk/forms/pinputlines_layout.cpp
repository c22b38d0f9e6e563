// PInputLines: the view - placing rows in one or several columns, the formats, the view states
// and the show, resize and wheel handling.
#include "pinputlines.h"

#include "inputcolors.h"
#include "labeltriangle.h"
#include "pfieldwidgets.h"
#include "piconfactory.h"
#include "pinifile.h"
#include "pinputlines_parts.h"
#include "pplusminus.h"
#include "ptitlestrip.h"

#include <QAbstractButton>
#include <QApplication>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

namespace {

using PInputLinesParts::setBackground;

// The window colour from the palette also serves as a test: the layout walks compare it with
// colorBoxBG_Sel to decide whether a full column needs a filler.
QColor backgroundOf(const QWidget *w)
{
    return w->palette().color(QPalette::Window);
}

// The filler below the last row: in that row's colour, fixed to the size of geometry.
void placeFiller(QWidget *filler, const QWidget *lastRowBox, const QRect &geometry)
{
    setBackground(filler, backgroundOf(lastRowBox));
    filler->setFixedHeight(geometry.height());
    filler->setFixedWidth(geometry.width());
    filler->move(geometry.topLeft());
}

// The placement rule both layout walks follow: rows stand one below the other in columns of the
// given height and step; a column never starts with a spacer, a title at a column top sits under
// the repeated-title strip, and a title too low in a column moves to the next one.
struct ColumnWalk {
    // With rowHeight 22 and columnHeight 110 a column holds five rows, at 0, 22, 44, 66 and 88.
    // After the row at 88, y is 110, which is above 88, so endRow() reports the column as full.
    int rowHeight;
    int columnHeight;
    int step;
    int x = 0;
    int y = 0;

    // Before a row: where it starts. True when a title broke to the next column.
    bool startRow(bool title, bool spacer)
    {
        // Negative starts push the row out of sight above the content, so that the first ordinary
        // row lands on 0. A spacer at -2 rows followed by a title at -1 row gives the same result.
        if (y == 0) {
            if (title)
                y = -rowHeight;
            else if (spacer)
                y = -2 * rowHeight;
        }
        // A title needs room for at least one row below it. With rows of 22 in a column of 110, a
        // title at 66 stays and one at 88 moves on, where it starts at -22 so that its first row
        // begins at 0.
        if (y > columnHeight - 2 * rowHeight && title) {
            x += step;
            y = -rowHeight;
            return true;
        }
        return false;
    }

    // After a row: true when the column is full; (x, y) is then just below its last row and
    // nextColumn() moves on.
    bool endRow()
    {
        y += rowHeight;
        return y > columnHeight - rowHeight;
    }

    void nextColumn()
    {
        x += step;
        y = 0;
    }
};

} // namespace

// ---- row helpers ------------------------------------------------------------------------------

bool PInputLines::isTitleRow(const QWidget *rowObject)
{
    // Row kinds are told apart by object name alone, so renaming these widgets changes how they
    // are laid out. Null counts as no kind at all.
    return rowObject && rowObject->objectName() == QLatin1String("TitelField");
}

bool PInputLines::isSpacerRow(const QWidget *rowObject)
{
    return rowObject && rowObject->objectName() == QLatin1String("EmptyField");
}

bool PInputLines::isInputRow(const QWidget *rowObject)
{
    return rowObject && rowObject->objectName().startsWith(QLatin1String("Input_"));
}

QWidget *PInputLines::rowBoxOf(QWidget *rowObject) const
{
    // The parent is the box that the layouts move and resize. The row object itself only gets a
    // new width.
    return rowObject ? rowObject->parentWidget() : nullptr;
}

LabelField *PInputLines::rowLabel(QWidget *rowObject) const
{
    QWidget *box = rowBoxOf(rowObject);
    if (!box)
        return nullptr;
    // Title rows carry their label under another name. The search stays among direct children so
    // that a label nested deeper is not taken by mistake; the result can be null, and callers test
    // for it.
    const QString name = isTitleRow(rowObject) ? QStringLiteral("TitelFieldLeft")
                                               : QStringLiteral("FieldName");
    return box->findChild<LabelField *>(name, Qt::FindDirectChildrenOnly);
}

QList<QWidget *> PInputLines::layoutRows() const
{
    // In the one-group view only the rows gathered by collectShownGroup() take part in the layout.
    return m_oneGroup ? m_shownGroup : m_visibleRows;
}

int PInputLines::visibleWidth() const
{
    return viewport()->width();
}

int PInputLines::visibleHeight() const
{
    return viewport()->height();
}

QPoint PInputLines::rowPosition(QWidget *rowObject) const
{
    // A row without a stored position reports the same far-off point that parkRowBox() uses.
    return m_rowPositions.value(rowObject, QPoint(-1000, -1000));
}

int PInputLines::columnStep(int totalWidth, int columns) const
{
    // The left offset of the first row's box is taken off the width before it is divided. A parked
    // box has a negative x, which counts as 0. For example, 900 pixels, offset 0 and 3 columns
    // give a step of 300, and the step never drops below 50.
    QWidget *first = m_visibleRows.isEmpty() ? nullptr : rowBoxOf(m_visibleRows.first());
    const int firstX = first ? qMax(0, first->x()) : 0;
    return qMax(50, (totalWidth - firstX) / qMax(1, columns));
}

// Shared by adjustLines() and setDecorWidgets() so that both work on the same grid. On false the
// three outputs are left untouched, and the caller must stop there.
bool PInputLines::columnGrid(int n, int *count, int *totalWidth, int *columnHeight) const
{
    const int rh = m_rowHeight;
    const int vw = visibleWidth();
    const int vh = visibleHeight();
    if (m_horizontal) {
        // Horizontal format: the height decides. A view of 220 with rows of 22 takes 10 rows per
        // column, so 35 rows give 35 / 10 + 1 = 4 columns of m_colWidthH each, and the form
        // scrolls sideways.
        const int perColumn = vh / rh;
        if (perColumn < 2)
            return false;
        *count = rowCount() / perColumn + 1;
        *totalWidth = m_colWidthH * *count;
        *columnHeight = vh;
    } else {
        *count = vw / qMax(1, m_colWidthV) + 1;
        *totalWidth = vw;
        *columnHeight = rh * int(std::ceil(double(n) / *count));
    }
    return true;
}

void PInputLines::setColumnWidth(bool horizontalFormat, int width)
{
    (horizontalFormat ? m_colWidthH : m_colWidthV) = width;
}

void PInputLines::updateMargins()
{
    // The bottom bar takes space only when it exists, is not attached elsewhere and its layout
    // holds at least one item.
    const bool bottomShown = m_bottomBox && !m_attached && m_bottomBox->layout()
        && m_bottomBox->layout()->count() > 0;
    m_bottomMargin = bottomShown ? 32 : 0;
    // The viewport margins keep the rows clear of the title strip above and the bottom bar below.
    // Both are placed by hand inside the frame, so this must run again whenever the form's size or
    // m_topMargin changes.
    setViewportMargins(0, m_topMargin, 0, m_bottomMargin);
    const int fw = frameWidth();
    m_strip->setGeometry(fw, fw, width() - 2 * fw, m_topMargin);
    m_strip->setVisible(m_topMargin > 0);
    if (bottomShown) {
        // The bottom bar takes the form's lowest 32 pixels; the scroll bars sit above it.
        m_bottomBox->setFixedHeight(32);
        m_bottomBox->setGeometry(fw, height() - fw - 32, width() - 2 * fw, 32);
        m_bottomBox->show();
        m_bottomBox->raise();
    }
    fitScrollBars();
}

void PInputLines::fitScrollBars()
{
    // Setting a bar's geometry can lead back here through resize handling, and the flag ends such
    // a nested call at once. Without a bottom margin the scroll area's own placement is left
    // alone.
    if (m_fittingScrollBars || m_bottomMargin <= 0)
        return;
    m_fittingScrollBars = true;
    // The widgets that carry the bars (the scroll area's bar containers).
    QWidget *h = horizontalScrollBar();
    QWidget *v = verticalScrollBar();
    // Qt normally puts each bar into a container widget. It is the container that must move,
    // unless the bar is a direct child of this form.
    if (h->parentWidget() != this)
        h = h->parentWidget();
    if (v->parentWidget() != this)
        v = v->parentWidget();
    // With height 400, frame 1 and margin 32 this is 367, the y at which updateMargins() puts the
    // bottom bar. The horizontal bar therefore ends on pixel row 366.
    const int bottom = height() - frameWidth() - m_bottomMargin; // first row of the bottom bar
    const bool hShown = !h->isHidden();
    if (hShown) {
        QRect g = h->geometry();
        g.moveBottom(bottom - 1);
        if (g != h->geometry())
            h->setGeometry(g);
    }
    if (!v->isHidden()) {
        QRect g = v->geometry();
        // The vertical bar is shortened rather than moved, and ends above the horizontal bar when
        // that is shown.
        g.setBottom(bottom - 1 - (hShown ? h->height() : 0));
        if (g != v->geometry())
            v->setGeometry(g);
    }
    m_fittingScrollBars = false;
}

void PInputLines::setRowHeight(int height)
{
    // The height must stay above zero because columnGrid() divides by it. The rows themselves only
    // take the new height at the next layout.
    m_rowHeight = height > 0 ? height : 22;
    if (m_repeatTitle) {
        m_topMargin = m_rowHeight;
        updateMargins();
    }
}

void PInputLines::setMaxColWidth(int width)
{
    m_maxColWidth = qMax(width, 200);
}

void PInputLines::setRepeatTitle(bool repeat)
{
    m_repeatTitle = repeat;
    // Repeating needs a title as the very first row, so the rows must exist before this is called.
    // With no rows the strip stays off.
    if (m_allRows.isEmpty() || !isTitleRow(m_allRows.first()))
        m_repeatTitle = false;
    m_topMargin = m_repeatTitle ? m_rowHeight : 0;
    updateMargins();
}

void PInputLines::setFormatButton(QAbstractButton *button)
{
    m_formatButton = button;
    if (button) {
        button->setIcon(QIcon(PIconFactory(m_horizontal ? QStringLiteral("horizontal")
                                                        : QStringLiteral("vertical"))));
        // The unique connection keeps a second call with the same button from making one click
        // toggle the format twice.
        connect(button, &QAbstractButton::clicked, this, &PInputLines::setFormatHV,
                Qt::UniqueConnection);
    }
}

void PInputLines::setViewsButton(QAbstractButton *button)
{
    m_viewsButton = button;
    if (button) {
        button->setFixedSize(32, 32);
        connect(button, &QAbstractButton::clicked, this, &PInputLines::setViews,
                Qt::UniqueConnection);
        applyViewsButton();
    }
}

QString PInputLines::viewsTooltip(ViewState state) const
{
    // With a tab bar present, the text names the view the next click brings, not the current one.
    // It follows the order in setViews(): several columns, one group, one column.
    switch (state) {
    case ViewOneGroup: return QStringLiteral("Nur eine Spalte anzeigen");
    case ViewOneColumn: return QStringLiteral("Alle Gruppen anzeigen");
    default: return QStringLiteral("Nur aktuelle Gruppe anzeigen");
    }
}

void PInputLines::applyViewsButton()
{
    if (!m_viewsButton)
        return;
    // The icons are picked by the numeric value of ViewState, so a reordered or extended enum
    // needs the same change here.
    static const char *const icons[] = {"views", "multiGroup", "onlyOneColumn"};
    m_viewsButton->setIcon(QIcon(PIconFactory(QLatin1String(icons[m_viewState]))));
    m_viewsButton->setToolTip(viewsTooltip(m_viewState));
}

void PInputLines::setControlsEnabled(bool enabled)
{
    if (m_columnControl)
        m_columnControl->setEnabled(enabled);
    if (m_formatButton)
        m_formatButton->setEnabled(enabled);
}

void PInputLines::parkDecor()
{
    for (QWidget *f : qAsConst(m_fillers)) {
        // The colour is reset here as well as the place, because setDecorWidgets() puts fillers
        // back without colouring them itself.
        setBackground(f, inputColors().colorBoxBG_Sel);
        f->setGeometry(-1000, -1000, 1, 1);
    }
}

void PInputLines::parkRowBox(QWidget *rowBox)
{
    // The box is moved out of view instead of hidden, so its visibility flag does not change.
    if (rowBox)
        rowBox->move(-1000, -1000);
}

// ---- show, resize, wheel ------------------------------------------------------------------------

void PInputLines::showEvent(QShowEvent *event)
{
    const bool dialog = objectName().contains(QLatin1String("Dialog"));
    if (m_firstShow) {
        m_firstShow = false;
        // This comes before the history block because the first history entry is built from
        // m_snapshot.
        if (!m_snapshotTaken)
            setUnmodified();
        // Dialogs switch the history off before the next check, so they get no first entry.
        if (dialog) {
            m_forbidPopup = true;
            m_forbidCopyPaste = true;
            m_forbidHiding = true;
            m_historyOn = false;
        }
        if (m_historyOn && m_history.isEmpty()) {
            // A history entry is the snapshot followed by a line break and the number of a line,
            // here the first shown editable one.
            m_history.append(m_snapshot + QLatin1Char('\n')
                             + QString::number(m_data.firstShownEditableLine()));
            m_historyPos = 0;
            updateHistoryActions();
        }
        updateVisibleRows();
        adjustLines();
    }
    QScrollArea::showEvent(event);
    updateMargins();
    // These timers start on every show, not just the first. The delays put them in order: single
    // column for dialogs at 5 ms, stored rows at 50, triangle at 100, column widths at 300.
    // calculateColParams() returns early once it has done its work.
    if (dialog)
        QTimer::singleShot(5, this, &PInputLines::setOneColumn);
    updateGotoTitelButton();
    if (!m_confRowsFile.isEmpty())
        QTimer::singleShot(50, this, &PInputLines::loadConfRows);
    QTimer::singleShot(100, this, &PInputLines::adjustTriangle);
    QTimer::singleShot(300, this, &PInputLines::calculateColParams);
}

void PInputLines::resizeEvent(QResizeEvent *event)
{
    // The base class handles its own resize first; the strip, the bottom bar and the scroll bars
    // are then fitted to the new size.
    QScrollArea::resizeEvent(event);
    updateMargins();
}

bool PInputLines::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        auto *re = static_cast<QResizeEvent *>(event);
        const bool result = QScrollArea::viewportEvent(event);
        for (QWidget *sep : qAsConst(m_separators))
            sep->resize(3, viewport()->height());
        // In a single column the height affects neither row widths nor positions, so a pure height
        // change needs no new layout. With several columns the height can decide how many rows fit
        // into each.
        const bool onlyHeight = re->oldSize().width() == re->size().width();
        if (!((m_oneColumn || m_oneGroup) && onlyHeight)) {
            update();
            // The layout is put off by a timer so that it runs after this resize event is
            // finished, not inside it.
            QTimer::singleShot(1, this, &PInputLines::adjustLines);
        }
        return result;
    }
    return QScrollArea::viewportEvent(event);
}

void PInputLines::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    // The strip shows the group at the top of each column, which changes with every scroll.
    m_strip->update();
}

void PInputLines::wheelEvent(QWheelEvent *event)
{
    // With columns side by side the wheel drives the horizontal bar. Only the sign of the delta
    // counts, so each event moves one single step whether it reports 15 or 120.
    if (m_horizontal && !m_oneColumn && !m_oneGroup) {
        QScrollBar *bar = horizontalScrollBar();
        const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y()
                                                       : event->angleDelta().x();
        if (delta < 0)
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        else if (delta > 0)
            bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        // An ignored wheel event is also offered to the parent widget.
        event->ignore();
        return;
    }
    QScrollArea::wheelEvent(event);
}

// ---- column parameters ----------------------------------------------------------------------------

void PInputLines::calculateColParams()
{
    // The computation runs once and needs the first show behind it and at least one visible row.
    // Dialogs skip it because showEvent() puts them in a single column.
    if (objectName().contains(QLatin1String("Dialog")) || m_firstShow || m_visibleRows.isEmpty()
        || m_colParamsComputed)
        return;
    const QFontMetrics fm(m_visibleRows.first()->font());
    int widest = 0;
    for (QWidget *row : qAsConst(m_visibleRows)) {
        if (LabelField *l = rowLabel(row))
            widest = qMax(widest, fm.horizontalAdvance(l->text()));
    }
    const int t = m_triangle->width();
    // Both widths cover the triangle, the widest label and a text as long as a date. The default
    // adds 90 pixels to that and the minimum only 10.
    m_minColWidth = t + widest + fm.horizontalAdvance(QStringLiteral("22.22.2222")) + 10;
    m_defaultColWidth = t + widest + fm.horizontalAdvance(QStringLiteral("XX.XX.XXXX")) + 90;
    m_colParamsComputed = true;

    const int vh = qMax(1, visibleHeight());
    const int vw = visibleWidth();
    const int n = m_visibleRows.size();
    int w = vw;
    // g is the number of full view heights the rows take up. At 0 everything fits one below the
    // other, and w stays the full width.
    const int g = m_rowHeight * n / vh;
    if (g > 0) {
        // The default width grows until g columns would fill the view, then goes back one step so
        // that they still fit. With g = 3, a view of 1000 and a start of 250 it stops at 340 and
        // returns to 330, so c = 3 and w = 333.
        while (g * m_defaultColWidth < vw)
            m_defaultColWidth += 10;
        m_defaultColWidth -= 10;
        const int c = qMax(1, vw / qMax(1, m_defaultColWidth));
        w = vw / c;
    }

    QString view;
    if (m_geometryFile.isEmpty()) {
        m_colWidthV = m_colWidthH = w;
    } else {
        PIniFile ini(m_geometryFile);
        ini.setGroup(QStringLiteral("geometry"));
        m_colWidthV = ini.readEntry(QStringLiteral("colWidth_0"), QStringLiteral("200")).toInt();
        m_colWidthH = ini.readEntry(QStringLiteral("colWidth_1"), QStringLiteral("200")).toInt();
        view = ini.readEntry(QStringLiteral("view"), QStringLiteral("horizontal")).trimmed();
        // A missing entry reads as 200. Text that is not a number becomes 0 and falls back to the
        // computed width, as does a negative value.
        if (m_colWidthV <= 0)
            m_colWidthV = w;
        if (m_colWidthH <= 0)
            m_colWidthH = w;
        if (view == QLatin1String("oneColumn") || view == QLatin1String("oneGroup")) {
            arrangeLines(true);
            m_viewState = ViewOneColumn;
            // A stored one-group view needs the tab bar. Without it the form stays in the
            // one-column view set just above.
            if (view == QLatin1String("oneGroup") && m_tabBar) {
                m_viewState = ViewOneGroup;
                m_oneGroup = true;
                m_oneColumn = true;
                collectShownGroup(m_data.groupOfFirstLine());
                storeShownRows();
                showAllLines();
            }
            applyViewsButton();
        } else {
            // setFormatHV() toggles, so the flag is first set to the opposite of the wanted
            // format. For "horizontal" it is set to false here, and the call turns it to true
            // along with the icon and the scroll bar policies.
            m_horizontal = view != QLatin1String("horizontal");
            setFormatHV();
        }
        setControlsEnabled(!m_oneColumn);
    }
    adjustLines();
    if (view == QLatin1String("oneColumn") || view == QLatin1String("oneGroup")) {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_horizontal = false;
    }
}

// ---- arrangements -----------------------------------------------------------------------------

void PInputLines::setOneColumn()
{
    arrangeLines(true);
}

void PInputLines::arrangeLines(bool oneColumn)
{
    // With oneColumn false, the single-column path below is still taken while m_oneGroup is set.
    // Callers returning to several columns must clear m_oneGroup first.
    m_oneColumn = oneColumn;
    QList<QWidget *> rows = layoutRows();
    if (!m_oneColumn && !m_oneGroup) {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        adjustLines();
        return;
    }
    setControlsEnabled(false);
    if (rows.isEmpty())
        rows = m_allRows;
    if (rows.isEmpty())
        return;
    parkDecor();
    setBackground(m_endFiller, inputColors().colorBoxBG);
    for (QWidget *sep : qAsConst(m_separators))
        sep->move(-1000, 0);

    // Labels are measured in the font of the first input row's label, or in the first row's font
    // if there is no input row.
    QFont font = rows.first()->font();
    for (QWidget *row : qAsConst(rows)) {
        if (row->objectName().contains(QLatin1String("Input_"))) {
            if (LabelField *l = rowLabel(row))
                font = l->font();
            break;
        }
    }
    const QFontMetrics fm(font);
    int widest = 0;
    for (QWidget *row : qAsConst(rows)) {
        if (LabelField *l = rowLabel(row); l && isInputRow(row))
            widest = qMax(widest, fm.horizontalAdvance(l->text().trimmed()));
    }
    // Kept for adjustLines(), which subtracts it when it sizes the fields. It must be set before
    // the setFormatHV() call below, since that runs adjustLines().
    m_singleLabelWidth = widest;
    for (QWidget *row : qAsConst(rows)) {
        if (LabelField *l = rowLabel(row))
            l->setFixedWidth(widest);
    }

    // With the strip on, a title in first place starts one row above the content, so the row after
    // it begins at 0.
    int y = m_repeatTitle ? -m_rowHeight : 0;
    // Only a title at the very top hides under the strip; everything else follows it.
    if (!isTitleRow(rows.first()))
        y = 0;
    const int vw = visibleWidth();
    m_rowPositions.clear();
    for (QWidget *row : qAsConst(rows)) {
        QWidget *box = rowBoxOf(row);
        box->resize(vw, m_rowHeight);
        box->move(0, y);
        m_rowPositions.insert(row, QPoint(0, y));
        y += m_rowHeight;
    }
    if (!isSpacerRow(rows.last())) {
        placeFiller(m_endFiller, rowBoxOf(rows.last()), QRect(0, y, vw, m_rowHeight));
    }
    // The data of the multi-column layout is dropped. What remains is one column whose top is row
    // 0.
    m_columnLabelWidths.clear();
    m_columnBreaks.clear();
    m_columnTops.clear();
    m_columnTops.append(0);
    m_horizontal = false;
    setFormatHV();
    widget()->resize(vw, qMax(1, y));
    // The toggle above has just switched to the horizontal format, with the vertical bar off. The
    // policies and the flag are set back here, or a long single column could not be scrolled down.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_horizontal = false;
}

void PInputLines::adjustLines()
{
    const int rh = m_rowHeight;
    const int t = m_triangle->width();
    // In a single column only sizes are updated; the boxes keep the positions they already have.
    if (m_oneColumn || m_oneGroup) {
        QList<QWidget *> rows = layoutRows();
        if (rows.isEmpty())
            rows = m_allRows;
        if (rows.isEmpty())
            return;
        const int vw = visibleWidth();
        // The field gets what the label, the triangle and the distances leave. A view of 600 with
        // triangle 16, distances 4 and 4 and label 150 gives 600 - 15 - 4 - 4 - 150 - 1 = 426.
        const int widgetWidth = qMax(50, vw - (t - 1) - m_rightDistance - m_leftDistance
                                             - m_singleLabelWidth - 1);
        int total = 0;
        int y = rows.isEmpty() ? 0 : rowBoxOf(rows.first())->y();
        for (QWidget *row : qAsConst(rows)) {
            QWidget *box = rowBoxOf(row);
            box->resize(vw, rh);
            row->setFixedWidth(isSpacerRow(row) ? vw : widgetWidth);
            total += rh;
            y = box->y() + rh;
        }
        if (!isSpacerRow(rows.last())) {
            placeFiller(m_endFiller, rowBoxOf(rows.last()), QRect(0, y, vw, rh));
        }
        widget()->resize(widget()->width(), qMax(1, total));
        m_strip->update();
        return;
    }

    const QList<QWidget *> rows = m_visibleRows;
    if (rows.isEmpty())
        return;
    const int vw = visibleWidth();
    const int vh = visibleHeight();
    const int n = rows.size();
    int k = 1;
    int totalWidth = vw;
    int columnHeight = vh;
    // Too low for two rows in the horizontal format: the last layout stays as it is.
    if (!columnGrid(n, &k, &totalWidth, &columnHeight))
        return;
    // The old tables are cleared only after columnGrid() has succeeded, so that a layout left
    // standing keeps its matching data.
    m_rowPositions.clear();
    m_columnLabelWidths.clear();
    m_columnBreaks.clear();
    m_columnTops.clear();
    parkDecor();
    const int s = columnStep(totalWidth, k);
    m_lastColumnStep = s;

    // First walk: positions, column breaks and the widest label per column.
    QList<int> columnOfRow;
    ColumnWalk walk{rh, columnHeight, s};
    // m is the widest label of the current column. It is stored each time column goes up, so the
    // index into m_columnLabelWidths equals the column number.
    int m = 0;
    int column = 0;
    int fillersUsed = 0;
    for (int i = 0; i < n; ++i) {
        QWidget *row = rows.at(i);
        if (walk.startRow(isTitleRow(row), isSpacerRow(row))) {
            m_columnLabelWidths.append(m);
            // After a title break the stored index is the first row of the new column. When a
            // column fills up, further below, it is the last row of the old one.
            m_columnBreaks.append(i);
            m = 0;
            ++column;
        }
        m_rowPositions.insert(row, QPoint(walk.x, walk.y));
        columnOfRow.append(column);
        // Titles and spacers pushed above the content have a negative y and do not count as column
        // tops; the row that lands on 0 does.
        if (walk.y == 0)
            m_columnTops.append(i);
        if (!isTitleRow(row) && !isSpacerRow(row)) {
            if (LabelField *l = rowLabel(row))
                m = qMax(m, QFontMetrics(l->font()).horizontalAdvance(l->text()));
        }
        if (walk.endRow()) {
            QWidget *box = rowBoxOf(row);
            // A full column whose last row has the selected colour gets that colour carried on
            // below it, as long as unused fillers remain. The width s - 3 leaves the three pixels
            // of the separator free.
            if (fillersUsed < m_fillers.size() && box
                && backgroundOf(box) == inputColors().colorBoxBG_Sel && !isSpacerRow(row)) {
                QWidget *filler = m_fillers.at(fillersUsed++);
                setBackground(filler, inputColors().colorBoxBG_Sel);
                filler->setGeometry(walk.x, walk.y, s - 3, vh);
            }
            walk.nextColumn();
            m_columnLabelWidths.append(m);
            m_columnBreaks.append(i);
            m = 0;
            ++column;
        }
    }
    m_columnLabelWidths.append(m);
    // A column that ends exactly with the last row leaves an empty label width behind.
    while (m_columnLabelWidths.size() > column + 1)
        m_columnLabelWidths.removeLast();

    // Second walk: widths and moves.
    int largestY = 0;
    int lastX = 0;
    QWidget *lastBox = nullptr;
    // A separate walk is needed because a column's label width is known only after all its rows
    // have been measured.
    for (int i = 0; i < n; ++i) {
        QWidget *row = rows.at(i);
        const int col = qMin(columnOfRow.at(i), m_columnLabelWidths.size() - 1);
        const int labelWidth = m_columnLabelWidths.value(col);
        if (LabelField *l = rowLabel(row))
            l->setFixedWidth(m_leftDistance + labelWidth);
        QWidget *box = rowBoxOf(row);
        if (isSpacerRow(row)) {
            row->setFixedWidth(s - 4);
        } else {
            // With step 300, triangle 16, distances 4 and 4 and label 120 the field is 300 - 8 -
            // 15 - 4 - 120 - 5 = 148 wide. It never goes below 10, however narrow the column.
            row->setFixedWidth(qMax(10, s - 2 * m_rightDistance - (t - 1) - m_leftDistance
                                            - labelWidth - 5));
        }
        const QPoint pos = m_rowPositions.value(row);
        box->move(pos);
        box->resize(s - 4, rh);
        largestY = qMax(largestY, pos.y());
        lastX = pos.x();
        lastBox = box;
    }
    if (lastBox) {
        placeFiller(m_endFiller, lastBox, QRect(lastX, lastBox->y() + rh, s - 3, rh + 1));
    }
    for (int i = 0; i < m_separators.size(); ++i) {
        QWidget *sep = m_separators.at(i);
        sep->resize(3, qMax(viewport()->height(), rh + largestY + rh));
        // Separators stand in the gap at the right edge of each step, for s = 300 at x = 297, 597
        // and so on. The vertical format has none after the last column, the horizontal one does.
        // Spare ones are parked.
        if (i < k - 1 || (i < k && m_horizontal))
            sep->move(s - 3 + i * s, 0);
        else
            sep->move(-1000, 0);
        sep->raise();
    }
    widget()->resize(lastX + s, rh + largestY + (m_horizontal ? 0 : rh));
    // No event processing here: adjustLines runs from show events and timers, and a nested
    // event loop could delete this form or a widget Qt is walking (deferred deletes, finished
    // layout animations) under its caller.
    if (m_repeatTitle)
        m_strip->update();
    adjustTriangle();
}

// Places the fillers again without touching the rows. It repeats the walk of adjustLines() on the
// same grid, so a change to the placement rule must reach both or the fillers miss the column
// ends.
void PInputLines::setDecorWidgets()
{
    if (m_oneColumn || m_oneGroup)
        return;
    const QList<QWidget *> rows = m_visibleRows;
    if (rows.isEmpty())
        return;
    const int rh = m_rowHeight;
    const int vw = visibleWidth();
    const int vh = visibleHeight();
    int k = 1;
    int totalWidth = vw;
    int columnHeight = vh;
    if (!columnGrid(rows.size(), &k, &totalWidth, &columnHeight))
        return;
    parkDecor();
    m_endFiller->move(-1000, -1000);
    const int s = columnStep(totalWidth, k);
    ColumnWalk walk{rh, columnHeight, s};
    int fillersUsed = 0;
    for (QWidget *row : rows) {
        walk.startRow(isTitleRow(row), isSpacerRow(row));
        if (walk.endRow()) {
            QWidget *box = rowBoxOf(row);
            if (fillersUsed < m_fillers.size() && backgroundOf(box) == inputColors().colorBoxBG_Sel
                && !isSpacerRow(row)) {
                QWidget *filler = m_fillers.at(fillersUsed++);
                filler->setGeometry(walk.x, walk.y, s - 3, vh);
            }
            walk.nextColumn();
        }
    }
    // y is 0 here only when the last row has just filled its column, and then there is no open
    // column end to cover.
    if (walk.y != 0) {
        placeFiller(m_endFiller, rowBoxOf(rows.last()), QRect(walk.x, walk.y, s - 3, rh));
    }
}

void PInputLines::makeCurrentVisible()
{
    const int line = currentLine();
    if (line < 0)
        return;
    const QString group = m_data.groupOfLine(line);
    // The order matters: the last call wins. If the group is taller than the view, the current
    // line is still the one left visible.
    ensureLineVisible(qMax(0, m_data.groupFirstLine(group)));
    ensureLineVisible(m_data.groupLastLine(group));
    ensureLineVisible(line);
}

void PInputLines::setFormatHV()
{
    // This is a toggle, not a setter: callers that need a certain format set m_horizontal to the
    // opposite beforehand.
    if (m_horizontal) {
        m_horizontal = false;
        if (m_formatButton)
            m_formatButton->setIcon(QIcon(PIconFactory(QStringLiteral("vertical"))));
        if (m_columnControl)
            m_columnControl->selectFirstRange();
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    } else {
        m_horizontal = true;
        if (m_formatButton)
            m_formatButton->setIcon(QIcon(PIconFactory(QStringLiteral("horizontal"))));
        if (m_columnControl)
            m_columnControl->selectSecondRange();
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    adjustLines();
    // Pending events are handled before scrolling to the current line. User input is held back, so
    // a second click cannot start another toggle in the middle, but timers can still fire here.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    makeCurrentVisible();
}

void PInputLines::changeColumns(int, bool more)
{
    QScrollBar *bar = m_horizontal ? horizontalScrollBar() : verticalScrollBar();
    const int w0 = m_horizontal ? m_colWidthH : m_colWidthV;
    const int vw = visibleWidth();
    int candidate = -1;
    if (more) {
        // Everything fits already: one more column would change nothing.
        if (!bar->isVisible() || bar->maximum() <= 0)
            return;
        // Finds the smallest column count whose width is below the current one. With a view of
        // 1000 and width 333, c = 3 gives 333 and does not qualify, so c = 4 gives 250.
        for (int c = 1; c <= 11; ++c) {
            if (vw / c < w0) {
                candidate = vw / c;
                break;
            }
        }
    } else {
        // The reverse search takes the largest count whose width is above the current one: from
        // 333 in a view of 1000 that is c = 2 with 500. At full width nothing qualifies and the
        // call ends without a change.
        for (int c = 10; c >= 1; --c) {
            if (vw / c > w0) {
                candidate = vw / c;
                break;
            }
        }
    }
    if (candidate < 0)
        return;
    // Below the minimum, the horizontal format takes the minimum itself, since it can scroll
    // sideways. The vertical one divides the view: for 1000 and a minimum of 300 it uses 1000 / 3
    // = 333, or the full width if not even two columns fit.
    if (candidate < m_minColWidth) {
        if (m_horizontal)
            candidate = m_minColWidth;
        else
            candidate = vw / 2 < m_minColWidth ? vw : vw / qMax(1, vw / m_minColWidth);
    }
    (m_horizontal ? m_colWidthH : m_colWidthV) = candidate;
    // Painting is held back until the new layout is scrolled into place, so the steps in between
    // do not show.
    viewport()->setUpdatesEnabled(false);
    adjustLines();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    makeCurrentVisible();
    viewport()->setUpdatesEnabled(true);
}

void PInputLines::collectShownGroup(const QString &group)
{
    m_shownGroup.clear();
    for (int i = 0; i < m_allRows.size(); ++i) {
        QWidget *row = m_allRows.at(i);
        QString g = m_data.groupOfWidget(row);
        // A title belongs to the group of the row after it.
        if (isTitleRow(row) && i + 1 < m_allRows.size())
            g = m_data.groupOfWidget(m_allRows.at(i + 1));
        // Spacers and rows of other groups are parked, because the single-column layout moves only
        // the gathered rows and the rest would stay at their old places.
        if (g == group && !isSpacerRow(row))
            m_shownGroup.append(row);
        else
            parkRowBox(rowBoxOf(row));
    }
}

void PInputLines::setViews()
{
    const bool hasTabs = !m_tabBar.isNull();
    // With a tab bar the views go round from several columns to one group to one column. Without
    // one the group step is left out.
    if (m_viewState == ViewOneGroup || (m_viewState == ViewSeveralColumns && !hasTabs)) {
        setViewOneColumn();
    } else if (m_viewState == ViewSeveralColumns && hasTabs) {
        setViewOneGroup();
    } else {
        m_viewState = ViewSeveralColumns;
        applyViewsButton();
        setControlsEnabled(true);
        // Must be cleared before arrangeLines(false), which would otherwise lay out a single
        // column again.
        m_oneGroup = false;
        arrangeLines(false);
        if (m_horizontal) {
            setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        } else {
            setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        }
        restoreShownRows();
        // The layout runs a second time because restoreShownRows() comes after the one inside
        // arrangeLines().
        adjustLines();
    }
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    makeCurrentVisible();
    viewport()->setUpdatesEnabled(true);
    adjustTriangle();
    m_strip->update();
    viewport()->update();
}

void PInputLines::setViewOneColumn()
{
    m_viewState = ViewOneColumn;
    applyViewsButton();
    setControlsEnabled(false);
    // Clearing the flag and restoring the rows come first, so that arrangeLines() works on the
    // visible rows and not on the gathered group.
    m_oneGroup = false;
    viewport()->setUpdatesEnabled(false);
    restoreShownRows();
    arrangeLines(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_horizontal = false;
    viewport()->setUpdatesEnabled(true);
}

void PInputLines::setViewOneGroup()
{
    if (!m_tabBar)
        return;
    m_viewState = ViewOneGroup;
    applyViewsButton();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_horizontal = false;
    setControlsEnabled(false);
    viewport()->setUpdatesEnabled(false);
    m_oneGroup = true;
    m_oneColumn = true;
    const int tab = m_tabBar->currentIndex();
    // The tab's text is used as the group name. With no current tab the group of the first line is
    // taken.
    collectShownGroup(tab >= 0 ? m_tabBar->tabText(tab) : m_data.groupOfFirstLine());
    // The shown rows are stored before showAllLines(), and leaving this view through setViews() or
    // setViewOneColumn() calls restoreShownRows().
    storeShownRows();
    showAllLines();
    viewport()->setUpdatesEnabled(true);
}
