// PInputLines: groups, hidden lines, the row-configuration file, title navigation, focusing and
// the current-line marker.
#include "pinputlines.h"
#include "atomicwriter.h"

#include "inputcolors.h"
#include "labeltriangle.h"
#include "messagewindow.h"
#include "pfieldwidgets.h"
#include "pinputlines_parts.h"
#include "ptitlestrip.h"
#include "pupdown.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QFile>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>

// Hides and shows the rows of a line-based input form, jumps between its titled groups and places
// the focus. A row is hidden by flattening and hiding its box, while a mark on the label of the
// line above records the gap; showLine() reads that mark to find the hidden neighbour. hideLine()
// and showLine() change the box first, then rebuild m_visibleRows, then lay the rows out again.
// Which lines are hidden is kept by line position, in a string or in a file. Tabs, the up/down
// control and its menu all identify a group by its name.
QWidget *PInputLines::editWidget(QWidget *w)
{
    if (auto *lb = qobject_cast<PLineButtonIn *>(w))
        return lb->lineEdit();
    return w;
}

// Returns -1 when there is no current widget, or when the record found does not belong to exactly
// that widget.
int PInputLines::currentLine() const
{
    if (!m_currentWidget)
        return -1;
    const PInputLineRecord *r = m_data.record(m_data.lineOfWidget(m_currentWidget));
    return r && r->widget == m_currentWidget ? r->index : -1;
}

// A negative index counts as read-only, so a failed line lookup can never pass as an editable
// line.
bool PInputLines::isLineReadOnly(int index) const
{
    if (index < 0)
        return true;
    return m_data.isReadOnly(index);
}

// A line without a widget counts as not hidden. Callers that go on to use the widget have to check
// for it themselves.
bool PInputLines::isLineHidden(int index) const
{
    QWidget *w = m_data.widget(index);
    return w && !m_data.isShown(index);
}

QString PInputLines::lastRowGroup() const
{
    const QList<QWidget *> rows = layoutRows();
    return rows.isEmpty() ? QString() : m_data.groupOfWidget(rows.last());
}

// ---- visible rows and hiding ----------------------------------------------------------------------

void PInputLines::updateVisibleRows()
{
    // Rebuilds the list from the state of the row boxes. A title is kept only if a shown row other
    // than a spacer follows it before the next title.
    m_visibleRows.clear();
    const int n = m_allRows.size();
    auto boxHidden = [this](QWidget *row) {
        QWidget *box = rowBoxOf(row);
        // hideRowOfLine() sets a fixed height of 0, which also lowers the maximum height, so a
        // flattened box counts as hidden even without the hidden flag.
        return !box || box->isHidden() || box->maximumHeight() < 2;
    };
    for (int i = 0; i < n; ++i) {
        QWidget *row = m_allRows.at(i);
        if (boxHidden(row))
            continue;
        if (isTitleRow(row)) {
            bool anyShown = false;
            int j = i + 1;
            for (; j < n && !isTitleRow(m_allRows.at(j)); ++j) {
                if (!boxHidden(m_allRows.at(j)) && !isSpacerRow(m_allRows.at(j))) {
                    anyShown = true;
                    break;
                }
            }
            if (anyShown) {
                m_visibleRows.append(row);
                continue;
            }
            // A group without a shown line loses its title and the spacer that closes it.
            parkRowBox(rowBoxOf(row));
            while (j < n && !isTitleRow(m_allRows.at(j)))
                ++j;
            const int lastBefore = j - 1;
            if (lastBefore > i && isSpacerRow(m_allRows.at(lastBefore)))
                parkRowBox(rowBoxOf(m_allRows.at(lastBefore)));
            i = lastBefore;
            continue;
        }
        m_visibleRows.append(row);
    }
    // Nothing may follow the last shown line, so closing spacers and titles are parked and removed
    // from the end.
    while (!m_visibleRows.isEmpty()
           && (isSpacerRow(m_visibleRows.last()) || isTitleRow(m_visibleRows.last()))) {
        parkRowBox(rowBoxOf(m_visibleRows.last()));
        m_visibleRows.removeLast();
    }
}

// Changes only the box and the mark. The caller must run updateVisibleRows() afterwards, or
// m_visibleRows still lists the row.
void PInputLines::hideRowOfLine(int index)
{
    QWidget *w = m_data.widget(index);
    if (!w)
        return;
    QWidget *box = rowBoxOf(w);
    box->setFixedHeight(0);
    box->hide();
    if (index > 0) {
        if (LabelField *above = m_data.label(index - 1))
            above->setMarked(true);
    }
}

void PInputLines::relayoutAfterHiding()
{
    // The scroll position is read before arrangeLines() and set again afterwards, so the view
    // stays where the user had it.
    if (m_oneColumn && !m_oneGroup) {
        const QPoint pos(horizontalScrollBar()->value(), verticalScrollBar()->value());
        arrangeLines(true);
        horizontalScrollBar()->setValue(pos.x());
        verticalScrollBar()->setValue(pos.y());
    } else {
        adjustLines();
    }
}

// The search starts after the given line, so that line itself is never returned; -1 means that no
// line below qualifies.
int PInputLines::nextEditableShownLine(int line) const
{
    for (int i = line + 1; i < m_data.lineCount(); ++i) {
        if (!isLineHidden(i) && !isLineReadOnly(i))
            return i;
    }
    return -1;
}

void PInputLines::hideLine(int index)
{
    if (m_forbidHiding || m_oneGroup || !m_data.widget(index))
        return;
    hideRowOfLine(index);
    updateVisibleRows();
    // The focus must not stay on a line that has just been hidden. An editable shown line below is
    // preferred.
    const int current = currentLine();
    if (current >= 0 && isLineHidden(current)) {
        int target = nextEditableShownLine(current);
        for (int i = current - 1; i >= 0 && target < 0; --i) {
            if (!isLineHidden(i))
                target = i;
        }
        if (target >= 0)
            setFocusLine(target);
    }
    relayoutAfterHiding();
}

void PInputLines::showLine(int index)
{
    if (m_forbidHiding || index < 0 || index >= m_data.lineCount() || !m_data.widget(index)
        || !m_data.label(index))
        return;
    int target;
    if (m_data.label(index)->isMarked()) {
        if (index == m_data.lineCount() - 1)
            return;
        target = index + 1;
    } else {
        if (index == 0)
            return;
        target = index - 1;
    }
    if (!isLineHidden(target))
        return;
    QWidget *box = rowBoxOf(m_data.widget(target));
    box->setFixedHeight(m_rowHeight);
    box->show();
    if (target > 0) {
        if (LabelField *above = m_data.label(target - 1))
            above->setMarked(false);
    }
    updateVisibleRows();
    relayoutAfterHiding();
}

// Works on the group of m_contextLine, which setMouseLine() or setMouseWidget() must have set
// before.
void PInputLines::showLinesActiveGroup()
{
    if (m_forbidHiding || m_contextLine < 0 || m_contextLine >= m_data.lineCount())
        return;
    const QString g = m_data.groupOfLine(m_contextLine);
    bool anyShown = false;
    const int n = m_data.lineCount();
    for (int i = 0; i < n; ++i) {
        if (m_data.groupOfLine(i) != g)
            continue;
        if (isLineHidden(i)) {
            QWidget *box = rowBoxOf(m_data.widget(i));
            box->setFixedHeight(m_rowHeight);
            box->show();
            anyShown = true;
        }
        // A mark speaks for the line below, so the group's last label keeps its mark if another
        // group follows: it may stand for that group's hidden first line.
        if (i == n - 1 || m_data.groupOfLine(i + 1) == g)
            m_data.label(i)->setMarked(false);
        if (i > 0 && m_data.groupOfLine(i - 1) != g)
            m_data.label(i - 1)->setMarked(false);
    }
    if (anyShown) {
        updateVisibleRows();
        relayoutAfterHiding();
    }
}

void PInputLines::showAllLines()
{
    if (m_forbidHiding)
        return;
    for (QWidget *row : qAsConst(m_allRows)) {
        QWidget *box = rowBoxOf(row);
        if (box->isHidden() || box->maximumHeight() < 2) {
            // Spacer rows are one pixel higher than the other rows, and that height has to be
            // restored here as well.
            box->setFixedHeight(isSpacerRow(row) ? m_rowHeight + 1 : m_rowHeight);
            box->show();
        }
    }
    for (int i = 0; i < m_data.lineCount(); ++i)
        m_data.label(i)->setMarked(false);
    // No box is hidden any more, so the full list can be taken over without the filtering of
    // updateVisibleRows().
    m_visibleRows = m_allRows;
    relayoutAfterHiding();
}

// ---- row-configuration file ---------------------------------------------------------------------

void PInputLines::storeShownRows()
{
    QString t;
    for (int i = 0; i < m_data.lineCount(); ++i)
        t += (isLineHidden(i) ? QLatin1Char('0') : QLatin1Char('1')) + QString(QLatin1Char('\t'));
    m_shownRowsSnapshot = t;
}

// Only hides: a 1 leaves the row as it is and does not show it again. The layout and the focus are
// not touched here.
void PInputLines::restoreShownRows()
{
    const QStringList parts = m_shownRowsSnapshot.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size() && i < m_data.lineCount(); ++i) {
        if (parts.at(i) == QLatin1String("0"))
            hideRowOfLine(i);
    }
    updateVisibleRows();
}

// The format is that of storeShownRows(). Entries hold no key, only their position, so inserting
// or reordering lines makes an existing file apply to different lines.
void PInputLines::saveConfRows()
{
    if (m_confRowsFile.isEmpty())
        return;
    QString t;
    for (int i = 0; i < m_data.lineCount(); ++i)
        t += (isLineHidden(i) ? QLatin1Char('0') : QLatin1Char('1')) + QString(QLatin1Char('\t'));
    QString error;
    if (!Platform::writeFileAtomically(m_confRowsFile, t.toLatin1(), &error))
        MessageWindow::notice(QLatin1Char(' ') + error + QLatin1Char(' '), 5000,
                              QStringLiteral("Konfig. speichern"));
}

void PInputLines::loadConfRows()
{
    if (m_confRowsFile.isEmpty())
        return;
    QFile file(m_confRowsFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QStringList parts
        = QString::fromLatin1(file.readAll()).split(QLatin1Char('\t'), Qt::SkipEmptyParts);
    // Both bounds are needed because the file may hold more or fewer entries than the form has
    // lines. Lines without an entry stay unchanged.
    for (int i = 0; i < parts.size() && i < m_data.lineCount(); ++i) {
        if (parts.at(i) == QLatin1String("0"))
            hideRowOfLine(i);
    }
    updateVisibleRows();
    const int current = currentLine();
    // With no editable line left below, the search starts again from the top, unlike in
    // hideLine(), which walks upwards from the current line.
    if (current >= 0 && isLineHidden(current)) {
        const int target = nextEditableShownLine(current);
        if (target >= 0)
            setFocusLine(target);
        else
            setFocusFirstLine();
    }
    relayoutAfterHiding();
}

// ---- pointing ------------------------------------------------------------------------------------

void PInputLines::setMouseLine(int line)
{
    m_contextLine = line;
}

// A widget that is not itself the widget of a line leaves the previous context line in place.
void PInputLines::setMouseWidget(QWidget *w)
{
    const PInputLineRecord *r = m_data.record(m_data.lineOfWidget(w));
    if (r && r->widget == w)
        m_contextLine = r->index;
}

void PInputLines::setMouseMoveWidget(QWidget *w)
{
    const PInputLineRecord *r = m_data.record(m_data.lineOfWidget(w));
    if (r && r->widget == w)
        m_mouseMoveLine = r->index;
}

// ---- title navigation ----------------------------------------------------------------------------

void PInputLines::gotoTitel(const QString &group)
{
    if (!m_tabBar)
        return;
    const int first = m_data.groupFirstLine(group);
    if (first < 0)
        return;
    if (m_oneGroup) {
        // In one-group mode the rows are exchanged while painting is off. Pending events are
        // processed before it is switched on again, without user input, so no key or click arrives
        // in the half-built state.
        viewport()->setUpdatesEnabled(false);
        actualizeTab(first);
        collectShownGroup(group);
        arrangeLines(true);
        adjustLines();
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        viewport()->setUpdatesEnabled(true);
    }
    const int shown = m_data.firstShownEditableLineOfGroup(group);
    if (shown >= 0) {
        QWidget *w = m_data.widget(shown);
        w->setFocus(Qt::OtherFocusReason);
        w->show();
        ensureGroupVisible(w);
        updateGotoTitelButton();
        return;
    }
    const int editable = m_data.firstEditableLineOfGroup(group);
    if (editable < 0)
        return;
    // showLine() opens a neighbour, so it is called with the line before: its marked label makes
    // it open the line below, which is the editable one wanted.
    showLine(editable - 1);
    if (QWidget *w = m_data.focusFirstShownEditableFrom(group)) {
        ensureGroupVisible(w);
        updateGotoTitelButton();
    }
    viewport()->update();
}

void PInputLines::gotoTitel()
{
    if (!m_tabBar)
        return;
    const int tab = m_tabBar->currentIndex();
    if (tab >= 0)
        gotoTitel(m_tabBar->tabText(tab));
}

void PInputLines::gotoTitelDown()
{
    const int n = m_data.lineCount();
    if (n == 0)
        return;
    const int start = qMax(0, currentLine());
    const QString g = m_data.groupOfLine(start);
    int i = start;
    while (i < n && m_data.groupOfLine(i) == g)
        ++i;
    if (i >= n)
        return;
    const QString next = m_data.groupOfLine(i);
    if (m_oneGroup) {
        gotoTitel(next);
        return;
    }
    if (QWidget *w = m_data.focusFirstShownEditableFrom(next))
        ensureGroupVisible(w);
}

void PInputLines::gotoTitelUp()
{
    const int n = m_data.lineCount();
    if (n == 0)
        return;
    const int start = qMax(0, currentLine());
    const QString g = m_data.groupOfLine(start);
    int i = start;
    while (i >= 0 && m_data.groupOfLine(i) == g)
        --i;
    if (i < 0)
        return;
    const QString previous = m_data.groupOfLine(i);
    if (m_oneGroup) {
        gotoTitel(previous);
        return;
    }
    // From the previous group's last line back to the nearest shown, editable line; its group
    // is the one to go to (the previous group may be hidden entirely).
    for (int j = i; j >= 0; --j) {
        // With groups A, B, C and B hidden entirely, going up from C passes over B's lines and
        // reaches A.
        if (!isLineHidden(j) && m_data.isEditable(j)) {
            if (QWidget *w = m_data.focusFirstShownEditableFrom(m_data.groupOfLine(j)))
                ensureGroupVisible(w);
            return;
        }
    }
}

void PInputLines::gotoTitelPopup(const QPoint &pos)
{
    // popup() returns at once, so the menu must outlive this method; it lives on the heap and
    // deletes itself on closing.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QString last;
    int id = 0;
    for (int i = 0; i < m_data.lineCount(); ++i) {
        const QString g = m_data.groupOfLine(i);
        // Adjacent lines of the same group give one entry. Lines without a group give none, but
        // they still end the run.
        if (g == last)
            continue;
        last = g;
        if (g.isEmpty())
            continue;
        QAction *a = menu->addAction(g);
        const int itemId = id++;
        a->setData(itemId);
        connect(a, &QAction::triggered, this, [this, itemId]() { gotoTitelByMenu(itemId); });
    }
    m_gotoMenu = menu;
    QPoint at = pos;
    // This position is a signal to centre the menu on the primary screen instead of opening it at
    // a given point.
    if (pos == QPoint(-50000, -50000)) {
        const QRect screen = QApplication::primaryScreen()->geometry();
        at = screen.center() - QPoint(menu->sizeHint().width() / 2, menu->sizeHint().height() / 2);
    }
    menu->popup(at);
}

// The entry's text is used as the group name, so it must stay identical to the name in m_data.
void PInputLines::gotoTitelByMenu(int id)
{
    if (!m_gotoMenu)
        return;
    for (QAction *a : m_gotoMenu->actions()) {
        if (a->data().toInt() == id && !a->isSeparator()) {
            gotoTitel(a->text());
            return;
        }
    }
}

PUpDown *PInputLines::makeGotoTitelButton(QWidget *parent)
{
    auto *control = new PUpDown(parent);
    control->setToolTip(QStringLiteral("Zu Titel springen (auf/ab)"));
    connect(control, &PUpDown::nextLine, this, &PInputLines::gotoTitelDown);
    connect(control, &PUpDown::prevLine, this, &PInputLines::gotoTitelUp);
    connect(control, &PUpDown::contextMenuRequested, this, &PInputLines::gotoTitelPopup);
    m_gotoButton = control;
    return control;
}

void PInputLines::updateGotoTitelButton()
{
    if (!m_gotoButton)
        return;
    const int line = m_data.focusedLine();
    const QString g = m_data.groupOfLine(line);
    if (g.isEmpty())
        return;
    m_gotoButton->setDownEnabled(g != m_data.groupOfLastLine());
    if (g == m_data.groupOfFirstLine()) {
        m_gotoButton->setUpEnabled(false);
        // In the first group the view goes to the very top. gotoTitel() calls this after
        // ensureGroupVisible(), so this position wins.
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
    } else {
        m_gotoButton->setUpEnabled(true);
    }
}

PTitlesBar *PInputLines::makeTabBar(QWidget *parent)
{
    auto *bar = new PTitlesBar(parent);
    PInputLinesParts::setBackground(bar, PInputLinesParts::barColor());
    // Tabs follow the order of the title rows, hidden ones included. actualizeTab() uses the group
    // number as the tab index, so both orders must agree.
    for (QWidget *row : qAsConst(m_allRows)) {
        if (isTitleRow(row)) {
            if (auto *label = qobject_cast<LabelField *>(row))
                bar->addTab(label->text());
        }
    }
    m_tabBar = bar;
    bar->setInputLines(this);
    // The unique connection keeps a second call from connecting the signal twice.
    connect(this, &PInputLines::lineChanged, this, &PInputLines::actualizeTab,
            Qt::UniqueConnection);
    bar->show();
    return bar;
}

void PInputLines::actualizeTab(int line)
{
    if (!m_tabBar)
        return;
    const QString g = m_data.groupOfLine(line);
    // Moving within one group leaves the tab bar alone; m_lastTabGroup remembers the group last
    // set.
    if (g.isEmpty() || g == m_lastTabGroup)
        return;
    m_lastTabGroup = g;
    m_tabBar->setCurrentTab(m_data.groupNumber(g));
}

// ---- focusing ---------------------------------------------------------------------------------------

QWidget *PInputLines::setFocusLine(int index)
{
    QWidget *w = m_data.widget(index);
    if (!w || isLineHidden(index))
        return nullptr;
    w->setFocus(Qt::OtherFocusReason);
    w->show();
    ensureGroupVisible(w);
    // Text fields, including those inside a button field, take the focus without selected text;
    // the combo inputs named here keep their selection.
    if (!w->objectName().contains(QLatin1String("Input_PComboIn"))) {
        if (auto *edit = qobject_cast<QLineEdit *>(editWidget(w)))
            edit->deselect();
    }
    const QString g = m_data.groupOfLine(index);
    applyCurrentGroupColors(g);
    m_currentWidget = w;
    viewport()->update();
    return w;
}

QWidget *PInputLines::setFocusLineByKey(const QString &key)
{
    return setFocusLine(m_data.lineOfKey(key));
}

void PInputLines::setFocusFirstLine()
{
    for (int i = 0; i < m_data.lineCount(); ++i) {
        if (!isLineHidden(i) && !isLineReadOnly(i)) {
            setFocusLine(i);
            return;
        }
    }
}

void PInputLines::ensureGroupVisible(QWidget *w)
{
    if (!w)
        return;
    // Scrolls to the group's title so that it is seen together with the line; without a title row
    // the line's own row is used.
    QWidget *row = m_data.groupTitleRow(m_data.groupOfWidget(w));
    if (!row)
        row = rowBoxOf(w);
    if (!row)
        return;
    horizontalScrollBar()->setValue(row->x());
    verticalScrollBar()->setValue(row->y());
}

void PInputLines::moveTriangleTo(QWidget *w)
{
    QWidget *row = rowBoxOf(w);
    if (!row)
        return;
    // Places the marker directly left of the widget and centres it on the row's height: a row at y
    // 100 with height 24 and a marker of height 10 give y 107.
    m_triangle->move(row->x() + w->x() - m_triangle->width(),
                     row->y() + (row->height() - m_triangle->height()) / 2);
    m_triangle->raise();
    m_triangle->update();
}

void PInputLines::adjustTriangle()
{
    if (!m_currentWidget)
        return;
    moveTriangleTo(m_currentWidget);
}
