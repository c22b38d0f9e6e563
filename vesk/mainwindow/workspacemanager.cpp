// WorkspaceManager: the arrangements, close-all with its veto, and the list zoom.
#include "workspacemanager.h"

#include "atomicwriter.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegion>
#include <QRegularExpression>
#include <QSplitter>
#include <QTableView>
#include <QTreeView>

namespace {

// Arranges, enlarges and closes the sub-windows of an MDI area, reading their list afresh for each
// pass and placing frames in viewport coordinates. Both strip arrangements pick their own windows
// and share placeInStrips(), while m_horizontal tells handlers which way they run. Where a result
// depends on pending layout work, settle() lets events run first. This index is shared by the
// whole process and makes repeated in-place enlarging alternate. The list zoom and the
// start-screen helpers use no instance state.
int s_lastExtendChoice = -1;

// Searches anywhere in the object name, and the patterns are regular expressions, not wildcards:
// "PDataTree*" already matches a name containing "PDataTre".
bool matches(const QWidget *w, const QRegularExpression &re)
{
    return re.match(w->objectName()).hasMatch();
}

} // namespace

WorkspaceManager::WorkspaceManager(QMdiArea *area, QObject *parent)
    : QObject(parent)
    , m_area(area)
{
}

QList<QMdiSubWindow *> WorkspaceManager::windows() const
{
    // Creation order keeps each window's strip the same between runs; activating a window does not
    // reorder it.
    return m_area->subWindowList(QMdiArea::CreationOrder);
}

bool WorkspaceManager::isShown(QMdiSubWindow *sub) const
{
    // Asks only whether the window itself is hidden inside the area, so the answer holds even
    // while the main window is not on screen.
    return sub->isVisibleTo(m_area);
}

void WorkspaceManager::settle()
{
    // Bounded to 50 ms. Handlers run in here, so callers must expect windows to change meanwhile.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void WorkspaceManager::cascade()
{
    for (QMdiSubWindow *sub : windows()) {
        if (sub->isMinimized())
            sub->showNormal();
    }
    m_area->cascadeSubWindows();
}

void WorkspaceManager::tile()
{
    for (QMdiSubWindow *sub : windows()) {
        if (sub->isMinimized())
            sub->showNormal();
    }
    m_area->tileSubWindows();
}

void WorkspaceManager::minimizeAll()
{
    // Tiled first, so that a window restored later comes back at its tiled place.
    m_area->tileSubWindows();
    for (QMdiSubWindow *sub : windows()) {
        if (isShown(sub))
            sub->showMinimized();
    }
}

void WorkspaceManager::placeInStrips(const QList<QMdiSubWindow *> &subs, bool horizontal)
{
    const int n = subs.size();
    const int width = m_area->viewport()->width();
    const int height = m_area->viewport()->height();
    const int total = horizontal ? height : width;
    int offset = 0;
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow *sub = subs.at(i);
        // setGeometry() respects an explicit minimum size, and a larger one would push the window
        // over the next strip. The minimum is not put back.
        sub->setMinimumSize(0, 0);
        if (sub->widget())
            sub->widget()->setMinimumSize(0, 0);
        // The last strip takes what the integer division left over.
        const int size = i == n - 1 ? total - offset : total / n;
        if (horizontal)
            sub->setGeometry(0, offset, width, size);
        else
            sub->setGeometry(offset, 0, size, height);
        // Three windows in a height of 1000 start at 0, 333 and 666 and get 333, 333 and 334.
        offset += size;
        sub->show();
        // Focus moves from strip to strip and can change the active window, so both callers
        // activate theirs again afterwards.
        sub->setFocus();
    }
}

void WorkspaceManager::arrangeAll(bool horizontal)
{
    // Set before the first showNormal(), because resize handlers may already ask for the
    // direction.
    m_horizontal = horizontal;
    for (QMdiSubWindow *sub : windows()) {
        if (sub->isMinimized() || sub->isMaximized())
            sub->showNormal();
    }
    QMdiSubWindow *active = m_area->currentSubWindow();
    QList<QMdiSubWindow *> shown;
    if (active) {
        for (QMdiSubWindow *sub : windows()) {
            if (isShown(sub))
                shown << sub;
            else
                sub->close();
        }
    }
    if (!shown.isEmpty()) {
        QPointer<QMdiSubWindow> keep(active);
        placeInStrips(shown, horizontal);
        // The current window may itself have been hidden and closed above; then nothing is
        // activated.
        if (keep && isShown(keep) && !keep->isMinimized())
            m_area->setActiveSubWindow(keep);
    }
    m_horizontal = false;
}

void WorkspaceManager::arrangeVisible(bool horizontal)
{
    m_horizontal = horizontal;
    QMdiSubWindow *active = m_area->currentSubWindow();
    if (!active) {
        m_horizontal = false;
        return;
    }
    QList<QMdiSubWindow *> placed;
    for (QMdiSubWindow *sub : windows()) {
        // A maximised window must be normal before it can take a strip. Minimised ones are left
        // out here, whereas arrangeAll() restores them.
        if ((isShown(sub) || sub->isMaximized()) && !sub->isMinimized()) {
            sub->showNormal();
            placed << sub;
        }
    }
    if (!placed.isEmpty()) {
        placeInStrips(placed, horizontal);
        if (isShown(active) && !active->isMinimized())
            m_area->setActiveSubWindow(active);
    }
    m_horizontal = false;
}

void WorkspaceManager::centerCurrent()
{
    QMdiSubWindow *sub = m_area->currentSubWindow();
    if (!sub || sub->isMaximized())
        return;
    const int areaW = m_area->viewport()->width();
    const int areaH = m_area->viewport()->height();
    // In an area of 1000 x 700, a window of 1200 x 400 becomes 980 x 400 and lands at 10, 150.
    const int w = qMin(sub->width(), areaW - 20);
    const int h = qMin(sub->height(), areaH - 20);
    sub->setGeometry((areaW - w) / 2, (areaH - h) / 2, w, h);
    settle();
}

void WorkspaceManager::extendCurrentVertically()
{
    QMdiSubWindow *sub = m_area->currentSubWindow();
    if (!sub || sub->isMaximized())
        return;
    sub->setGeometry(sub->x(), 0, sub->width(), m_area->viewport()->height());
    settle();
}

int WorkspaceManager::lastExtendChoice()
{
    return s_lastExtendChoice;
}

void WorkspaceManager::resetExtendChoice()
{
    s_lastExtendChoice = -1;
}

void WorkspaceManager::extendCurrentInPlace(bool windowListChanged)
{
    QMdiSubWindow *current = m_area->currentSubWindow();
    if (!current || current->isMaximized())
        return;

    // Shrink the window for a moment so that the scroll bars reflect the other windows only.
    const QRect remembered = current->geometry();
    current->setGeometry(1, 1, 20, 20);
    // Scroll bars appear or vanish only when pending layout events run; measured earlier, the
    // viewport would still have the old size.
    settle();
    const int width = m_area->viewport()->width();
    const int height = m_area->viewport()->height();
    current->setGeometry(remembered);

    // What remains is split into rectangles that don't overlap, in horizontal bands. With 1000 x
    // 800 and another window of 400 x 300 at the top left, they are 600 x 300 at index 0 and 1000
    // x 500 at index 1. The first call takes 1, the next skips it and takes 0, the one after takes
    // 1 again.
    QRegion free(0, 0, width, height);
    for (QMdiSubWindow *sub : windows()) {
        if (sub != current && !sub->isMinimized() && isShown(sub))
            free -= sub->geometry();
    }
    QVector<QRect> rects;
    for (const QRect &r : free)
        rects << r;

    // The remembered choice is an index into rects, so it loses its meaning once the other windows
    // differ.
    if (windowListChanged)
        s_lastExtendChoice = -1;
    int chosen = -1;
    qint64 best = -1;
    for (int i = 0; i < rects.size(); ++i) {
        if (s_lastExtendChoice != -1 && i == s_lastExtendChoice)
            continue;
        const qint64 area = qint64(rects.at(i).width()) * rects.at(i).height();
        if (area > best) {
            best = area;
            chosen = i;
        }
    }
    // Reached when the only free rectangle is the one chosen last time, which is then used again,
    // or when none is free; then the window keeps its geometry.
    if (chosen < 0)
        chosen = 0;
    s_lastExtendChoice = chosen;
    if (!rects.isEmpty()) {
        current->setGeometry(rects.at(chosen));
        settle();
    }
}

bool WorkspaceManager::closeAll(const std::function<bool()> &vetoed)
{
    // Workspace windows carry object names beginning with "child" ("child*" matches anywhere,
    // as the windows of the other modules expect).
    const QRegularExpression re(QStringLiteral("child*"));
    // Guarded pointers, since closing one window can delete others still waiting in these lists.
    QList<QPointer<QWidget>> boxes;
    QList<QPointer<QWidget>> splitters;
    for (QMdiSubWindow *sub : windows()) {
        QWidget *w = sub->widget();
        if (!w || !matches(w, re))
            continue;
        if (qobject_cast<QSplitter *>(w))
            splitters << w;
        else
            boxes << w;
    }

    const auto closeEach = [&](const QList<QPointer<QWidget>> &list) {
        for (const QPointer<QWidget> &box : list) {
            if (!box)
                continue;
            // Read before close(), after which box may no longer exist.
            QPointer<QWidget> frame = box->parentWidget();
            const bool closed = box->close();
            // Asked before the result of close() is looked at: a veto ends the run even if this
            // window did close.
            if (vetoed())
                return false;
            if (!closed || !box || box->isVisibleTo(m_area->viewport()))
                continue; // refused without a veto: leave the window alone
            // A box placed directly in the area has the workspace itself as parent, which must not
            // be closed.
            if (frame && frame != m_area && frame != m_area->viewport())
                frame->close();
            // Closing the frame may have deleted the box already; the pointer is then null and
            // delete does nothing.
            delete box.data();
        }
        return true;
    };
    if (!closeEach(boxes) || !closeEach(splitters))
        return false;

    // Last pass: windows without a matching name, and frames still shown after the passes above.
    for (QMdiSubWindow *sub : windows()) {
        QPointer<QMdiSubWindow> frame(sub);
        if (!isShown(sub))
            continue;
        frame->close();
        if (vetoed())
            return false;
    }
    // Also reached when a window refused without a veto, so true does not mean that the workspace
    // is empty.
    return true;
}

QWidget *WorkspaceManager::findWindow(const QString &caption) const
{
    for (QMdiSubWindow *sub : windows()) {
        QWidget *w = sub->widget();
        if (w && w->windowTitle() == caption)
            return w;
    }
    return nullptr;
}

int WorkspaceManager::zoomLists(QWidget *root, int step)
{
    const int limitHigh = 17;
    const int limitLow = 4;
    const auto outside = [&](int size) { return step > 0 ? size > limitHigh : size < limitLow; };

    // Changes one view's font; false when the limit stops the whole zoom.
    int lastSize = 0;
    const auto zoomOne = [&](QAbstractItemView *view, QHeaderView *header) {
        QFont f = view->font();
        int size = f.pointSize() + (step > 0 ? 1 : -1);
        if (outside(size))
            return false;
        const int oldHeight = QFontMetrics(f).height();
        f.setPointSize(size);
        int newHeight = QFontMetrics(f).height();
        // At least two pixels of line height difference, so every step can be seen.
        while (step > 0 ? newHeight < oldHeight + 2 : oldHeight < newHeight + 2) {
            // If 9 points give a line height of 15 and 10 points give 16, the step goes on to 11,
            // provided that gives at least 17.
            size += step > 0 ? 1 : -1;
            if (outside(size))
                return false;
            f.setPointSize(size);
            newHeight = QFontMetrics(f).height();
        }
        view->setFont(f);
        if (header)
            header->setFixedHeight(newHeight + 6);
        view->viewport()->update();
        lastSize = size;
        return true;
    };

    const QRegularExpression tables(QStringLiteral("PDataList*|PInputLines*"));
    for (QTableView *t : root->findChildren<QTableView *>()) {
        if (!t->isVisible() || !matches(t, tables))
            continue;
        // Lists resized before the limit was met keep their new font, although the result is 0.
        if (!zoomOne(t, step > 0 ? t->horizontalHeader() : nullptr))
            return 0;
    }
    const QRegularExpression trees(QStringLiteral("PDataTree*"));
    for (QTreeView *t : root->findChildren<QTreeView *>()) {
        if (!t->isVisible() || !matches(t, trees))
            continue;
        if (!zoomOne(t, nullptr))
            return 0;
    }
    return lastSize;
}

int WorkspaceManager::statusBoxX(int newWidth, int oldWidth, int currentX)
{
    // Keeps the box at the same proportion of the width. From 1000 to 800, a box at 700 would go
    // to 560 and is held at 520. The lower bound is applied last and wins in narrow windows: at
    // width 300 the result is 50.
    int x = oldWidth > 0 ? newWidth * currentX / oldWidth : 50;
    x = qMin(x, newWidth - 280);
    return qMax(x, 50);
}

bool WorkspaceManager::statusBoxVisible(int newWidth, int boxWidth)
{
    // A box 200 wide needs a window of at least 500.
    return newWidth >= boxWidth + 300;
}

WorkspaceManager::StartAction WorkspaceManager::startButtonAction(int n, bool dayClinicOn)
{
    // Button 7 alone depends on dayClinicOn, and it alone sets withFalse.
    switch (n) {
    case 0: return {QStringLiteral("veskStartHelp"), false};
    case 1: return {QStringLiteral("veskUpdateProof"), false};
    case 2: return {QStringLiteral("tarmedHelp"), false};
    case 3: return {QStringLiteral("ZElist"), false};
    case 4: return {QStringLiteral("billSearchPrint"), false};
    case 5: return {QStringLiteral("recreateBill"), false};
    case 6: return {QStringLiteral("generateBills"), false};
    case 7: return {dayClinicOn ? QStringLiteral("TK_LEnew") : QStringLiteral("LEnew"), true};
    case 8: return {QStringLiteral("kundenListTreatShow"), false};
    case 9: return {QStringLiteral("kundeNewQuick"), false};
    default: return {};
    }
}

#include "moc_workspacemanager.cpp"
