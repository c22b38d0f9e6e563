/*
 * Shows a PDF as one tall column of pages and scrolls, zooms, searches and follows links in it.
 * Opening, rendering and text reading run as tasks on a render thread. For an opening or the text
 * the view waits in an event loop of its own, while page images are requested during painting and
 * bring about another paint when they arrive. The layout computed from zoom and rotation gives
 * each readable page a slot, on which scrolling, painting, link hits and search positions rely, so
 * a changed zoom takes effect only with a new layout. Since events run during a wait, callers must
 * check afterwards whether the view and its document are still the same.
 */
#include "pdfview.h"

#include <QDebug>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QUrl>

#include <climits>
#include <cmath>

namespace P5 {

namespace {

// Thickness of both scroll bars in pixels. The layout code takes it off the visible area wherever
// a bar is shown.
const int kBar = 16;
// A page of more pixels than this (64 MB as an image), or of more than kWholePageViews times the
// view's own, is rendered only as far as it is in sight: a page a few points wide fitted to the
// width is thousands of pixels tall, and each layout or scroll that brings it into sight again
// would render all of it.
const qint64 kWholePagePixels = 16LL * 1024 * 1024;
const qint64 kWholePageViews = 8;

// Builds the item with its children recursively. Column 1 holds the target page as text and stays
// empty for an entry without a target. The caller owns the returned item; children belong to their
// parent item.
QTreeWidgetItem *outlineItem(const PdfOutlineEntry &e)
{
    auto *item = new QTreeWidgetItem(0);
    item->setText(0, e.title);
    if (e.goTo)
        item->setText(1, QString::number(e.page));
    for (const PdfOutlineEntry &child : e.children)
        item->addChild(outlineItem(child));
    return item;
}

// The debug line of a page that could not be loaded ("load") or run ("draw").
void logPageFailure(int page, const QString &error)
{
    // The text "load" is the one PdfPageTask::run sets when the document cannot be opened. The two
    // must stay equal, or such a failure is logged as one of drawing.
    qDebug().noquote() << (error == QLatin1String("load") ? QStringLiteral("PdfView::paintEvent: Cannot load page: ")
                                                         : QStringLiteral("Cannot draw page: "))
                              + QString::number(page);
}

} // namespace

PdfView::PdfView(QWidget *parent, Qt::WindowFlags flags)
    : QFrame(parent, flags)
    , m_repaintTimer(new QTimer(this))
    , m_doc(new PdfDocState)
    , m_vScrollBar(new QScrollBar(Qt::Vertical, this))
    , m_hScrollBar(new QScrollBar(Qt::Horizontal, this))
{
    // One shot per start: several scroll changes shortly after one another end in a single update.
    m_repaintTimer->setSingleShot(true);
    connect(m_repaintTimer, &QTimer::timeout, this, QOverload<>::of(&QWidget::update));
    for (QScrollBar *bar : {m_vScrollBar, m_hScrollBar}) {
        bar->setTracking(true);
        bar->setSingleStep(10);
        bar->hide();
        // Scrolling by code, keys, wheel or mouse goes through the bars' values, so this
        // connection is what brings the repaint.
        connect(bar, &QScrollBar::valueChanged, this, &PdfView::delayRepaint);
    }
    m_vScrollBar->setFixedWidth(kBar);
    m_hScrollBar->setFixedHeight(kBar);
    // Without tracking, moves arrive only while a button is held, and the cursor could not change
    // over a link.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

PdfView::~PdfView()
{
    // An opening may still be running if the view is deleted from within its wait. It is told to
    // stop before the rest is taken down.
    if (m_opening)
        m_opening->cancel.store(true);
    closeDocument();
    // Deleted here, while the members still exist. Left to QObject as a child, it would go only
    // after they are destroyed, and its signal is connected to a method that uses them.
    delete m_renderThread;
}

// Creates the thread with its first use, so a view that never opens a document has none. Finished
// tasks come back through pageRendered, those the view waits for by semaphore included.
Platform::RenderThread *PdfView::renderThread()
{
    if (!m_renderThread) {
        m_renderThread = new Platform::RenderThread(QStringLiteral("PDF-Seiten"), this);
        connect(m_renderThread, &Platform::RenderThread::done, this, &PdfView::pageRendered);
    }
    return m_renderThread;
}

// Runs on the render thread and leaves its results in the task. The view reads them only after the
// semaphore is released, so they must be complete by then.
void PdfOpenTask::run()
{
    if (!path.isEmpty()) {
        opened = doc->openFile(path, password, &error, &cancel);
        // The pages are drawn from the bytes as they were opened: a file mapped or read there
        // while it is written over would bring the thread down or draw another document.
        QFile file(path);
        if (opened && file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    } else {
        opened = doc->openData(data, password, &error, &cancel);
        // Where the document offers checked data, the page rendering later opens that instead of
        // the plain bytes.
        checked = doc->checkedData();
        bytes = checked.isNull() ? data : checked.data();
    }
    // Every page's size, kept by the document for the window's layout.
    for (int i = 1; opened && i <= doc->pageCount() && !cancel.load(); ++i) {
        doc->pageSize(i);
        done.store(i);
    }
    // Reached on success, failure and cancelling alike; a path that left it out would keep the
    // view waiting until the user cancels.
    finished.release();
}

// Waits for a task without freezing the window. The first 200 ms block, so a quick task ends
// without a dialog and without events being run. After that a local event loop polls the semaphore
// every 20 ms. The caller must check for Gone before it touches a member. Cancelled does not mean
// that the task has already stopped, only that its result is not to be used.
PdfView::Wait PdfView::awaitTask(Platform::RenderTask &task, QSemaphore &finished, const QString &text,
                                 const std::atomic<int> *done, int total)
{
    constexpr int kMomentMs = 200;
    bool ended = finished.tryAcquire(1, kMomentMs);
    if (!ended) {
        // The window's events run while the task is waited for: the view may be closed or
        // deleted meanwhile. Nothing of it is touched then, and the progress window, its child,
        // may have gone with it.
        const QPointer<PdfView> self(this);
        QPointer<QProgressDialog> dialog
            = new QProgressDialog(text, QStringLiteral("Abbrechen"), 0, 0, this);
        dialog->setWindowTitle(QStringLiteral("PDF"));
        dialog->setWindowModality(Qt::ApplicationModal);
        // The dialog must neither close nor reset by itself; the code below deletes it when the
        // wait is over.
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        dialog->setMinimumDuration(500);
        dialog->setValue(0);
        QEventLoop loop;
        // Ends the loop at once if the view is deleted, rather than at the next poll.
        connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
        QTimer poll;
        poll.setInterval(20);
        int shown = 0;
        // The loop is the context object, not the view, so the check still runs after the view is
        // gone. The captured references stay valid because this function does not return before
        // the loop ends.
        connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!self) {
                task.stopNow();
                loop.quit();
                return;
            }
            if (finished.tryAcquire()) {
                ended = true;
                loop.quit();
                return;
            }
            if (!dialog || dialog->wasCanceled())
                task.stopNow();
            // Cancelled here, or by whoever handed the task over.
            if (task.cancel.load()) {
                loop.quit();
                return;
            }
            // The steps in the label: a modal window's value would run the events within.
            if (done && done->load() != shown) {
                // The label is set only when the count has moved on, not with each poll.
                shown = done->load();
                dialog->setLabelText(text + QStringLiteral("\nSeite %1 von %2").arg(shown).arg(total));
            }
        });
        poll.start();
        loop.exec();
        // The program ending quits every loop: a task nobody waits for stops.
        if (!ended)
            task.stopNow();
        // From here on members may be used again only because the view still exists. The dialog
        // was its child, so it needs no deleting in this case.
        if (!self)
            return Wait::Gone;
        delete dialog.data();
    }
    // A task that ended after it was cancelled still counts as cancelled, since its results may be
    // incomplete.
    return ended && !task.cancel.load() ? Wait::Finished : Wait::Cancelled;
}

// Opens a document while allowing a newer request to take over. If B is dropped while A is waited
// for, the call for B cancels A and puts itself into m_opening. When the outer call for A resumes,
// m_opening is no longer A, and it returns Replaced without touching what B has set up.
PdfView::Opening PdfView::openOnRenderThread(const std::shared_ptr<PdfOpenTask> &task)
{
    if (m_opening)
        m_opening->cancel.store(true);
    m_opening = task;
    renderThread()->post(task);
    const Wait wait = awaitTask(*task, task->finished, QStringLiteral("Das Dokument wird geöffnet …"));
    // Must come before the next check, which already reads a member.
    if (wait == Wait::Gone)
        return Opening::Gone;
    if (m_opening != task)
        return Opening::Replaced; // another document was asked for meanwhile
    m_opening.reset();
    if (wait == Wait::Cancelled)
        return Opening::Cancelled;
    if (!task->opened)
        return Opening::Failed;
    // The document that was opened on the render thread becomes the view's own. The render thread
    // gets a separate one made from m_source, so the two threads do not share a document. A failed
    // opening returns earlier and leaves m_doc as it was.
    m_doc = std::move(task->doc);
    m_source = std::make_shared<const PdfPageSource>(PdfPageSource{task->bytes, task->password, task->checked});
    return Opening::Opened;
}

void PdfView::setDropEnabled(bool enabled)
{
    setAcceptDrops(enabled);
    m_dropEnabled = enabled;
}

void PdfView::delayRepaint()
{
    // Starting a running timer again restarts it, so changes of both bars lead to one repaint.
    m_repaintTimer->start(1);
}

// Empties only what each paint collects anew. The page images are not among it, as they are to
// last from one paint to the next.
void PdfView::clearPageCaches()
{
    m_visiblePages.clear();
    m_linkAreas.clear();
}

void PdfView::closeDocument()
{
    // Comes first: once a task is out of m_pending, pageRendered ignores its image, even if it was
    // finished already.
    cancelPending();
    m_source.reset();
    clearPageCaches();
    m_pageImages.clear();
    m_pageParts.clear();
    m_pageSlots.clear();
    // A print in hand keeps its document; the view takes a new one.
    if (m_doc.use_count() > 1)
        m_doc = std::make_shared<PdfDocState>();
    else
        m_doc->close();
}

// Sets back what belongs to one document. Zoom factor, rotation and file name are not touched, so
// the next layout uses the zoom in force. The failure text is cleared too, so a new one must be
// set after this call.
void PdfView::resetState()
{
    m_resolution = 72;
    m_currentPage = 0;
    m_fitWidth = true;
    m_panning = false;
    m_panAnchor = QPoint(-1000, -1000);
    m_overLink = false;
    m_contentHeight = 0;
    m_contentWidth = 0;
    m_vScrollBar->setValue(0);
    m_hScrollBar->setValue(0);
    m_text.reset();
    m_failure.clear();
    m_fromFile = false;
    m_fileSize = -1;
    m_fileModified = QDateTime();
    m_brokenPages.clear();
}

// Remembers size and time of change for fileChangedSinceLoad. Bytes handed over directly get no
// stamp, so they never count as changed.
void PdfView::takeFileStamp()
{
    const QFileInfo info(m_fileName);
    m_fromFile = true;
    m_fileSize = info.size();
    m_fileModified = info.lastModified();
}

bool PdfView::fileChangedSinceLoad() const
{
    if (!m_fromFile)
        return false;
    QFileInfo info(m_fileName);
    // Without this, QFileInfo may answer from values it has cached instead of asking the file
    // system.
    info.setCaching(false);
    // A file removed after opening still reads from the open handle: not changed for the view.
    if (!info.exists())
        return false;
    return info.size() != m_fileSize || info.lastModified() != m_fileModified;
}

// Returns true when the file has changed, which the caller must report for the whole document.
// Otherwise the page is noted as broken and logged once. Painting then leaves it out, so it is not
// requested again with each paint; a new layout gives it another try.
bool PdfView::noteRenderFailure(int page, const QString &error)
{
    if (fileChangedSinceLoad())
        return true;
    if (!m_brokenPages.contains(page)) {
        m_brokenPages.insert(page);
        logPageFailure(page, error);
    }
    return false;
}

void PdfView::fail(const QString &text)
{
    // Nothing of an earlier document stays in sight.
    closeDocument();
    // Also clears m_failure, hence before the new text is set. With the content size at 0 the
    // scroll bars then disappear.
    resetState();
    m_failure = text;
    adjustScrollBars(width(), height());
    emit pageChanged(0);
    update();
}

// Turns the result of an opening into either a layout or a message. The name is empty or ends with
// a blank, because the texts have no blank of their own behind %1.
bool PdfView::finishLoad(bool opened, const QString &error, const QString &name)
{
    if (!opened) {
        qDebug().noquote() << error;
        // The error text itself is compared, so a wording changed in the document class would turn
        // a password message into one of damage.
        if (error == QLatin1String("Invalid password."))
            fail(QStringLiteral("Das Dokument %1ist mit einem Passwort geschützt und kann nicht "
                                "angezeigt werden.")
                     .arg(name));
        else
            fail(QStringLiteral("Das Dokument %1kann nicht angezeigt werden: Die Datei ist "
                                "beschädigt, unvollständig "
                                "oder keine PDF-Datei.")
                     .arg(name));
        return false;
    }
    // The slots exist only after the layout, so whether any page is readable can be checked only
    // now.
    init();
    if (m_pageSlots.isEmpty()) {
        // Opened, but not one page can be read: nothing to show.
        fail(QStringLiteral("Das Dokument %1kann nicht angezeigt werden: Keine seiner Seiten kann "
                            "gelesen werden "
                            "(die Datei ist beschädigt oder unvollständig).")
                 .arg(name));
        return false;
    }
    update();
    return true;
}

bool PdfView::load(const QString &file, const QString &password)
{
    m_fileName = file;
    closeDocument();
    resetState();
    const QString name = QStringLiteral("„") + QFileInfo(file).fileName() + QStringLiteral("“ ");
    // A missing path, a folder or an unreadable file gets its own message here, without a task
    // being started.
    if (!QFileInfo(file).isFile() || !QFileInfo(file).isReadable()) {
        qDebug().noquote() << "Cannot open file: " + file;
        fail(QStringLiteral("Die Datei %1kann nicht angezeigt werden: Sie fehlt oder kann nicht "
                            "gelesen werden.")
                 .arg(name));
        return false;
    }
    auto task = std::make_shared<PdfOpenTask>();
    task->path = file;
    task->password = password;
    const Opening opening = openOnRenderThread(task);
    // No message and no member access: either a newer request rules the view, or the view does not
    // exist any more.
    if (opening == Opening::Replaced || opening == Opening::Gone)
        return false;
    if (opening == Opening::Cancelled) {
        fail(QStringLiteral("Das Öffnen des Dokuments %1wurde abgebrochen.").arg(name));
        return false;
    }
    // The stamp follows the opening because resetState has removed the former one. Without it, an
    // overwritten file would go unnoticed.
    if (opening == Opening::Opened)
        takeFileStamp();
    return finishLoad(opening == Opening::Opened, task->error, name);
}

bool PdfView::loadFromBytes(const QByteArray *bytes, const QString &password)
{
    closeDocument();
    resetState();
    if (!bytes) {
        qDebug() << "Cannot open data for document.";
        fail(QStringLiteral("Das Dokument kann nicht angezeigt werden: Es ist leer."));
        return false;
    }
    // The document state keeps a copy of its own, so the caller's array may go at once.
    auto task = std::make_shared<PdfOpenTask>();
    task->data = *bytes;
    task->password = password;
    const Opening opening = openOnRenderThread(task);
    if (opening == Opening::Replaced || opening == Opening::Gone)
        return false;
    if (opening == Opening::Cancelled) {
        fail(QStringLiteral("Das Öffnen des Dokuments wurde abgebrochen."));
        return false;
    }
    return finishLoad(opening == Opening::Opened, task->error, QString());
}

bool PdfView::init(const QString &)
{
    // The zoom factor is relative to 72 dpi and applied once, however often the pages are laid
    // out again.
    m_resolution = qMax(54, int(72.0f * m_zoomFactor));
    // Images and tasks belong to the old resolution or rotation. requestPage compares only the
    // part, so an old task left here would be taken for the right one.
    cancelPending();
    m_pageSlots.clear();
    m_pageImages.clear();
    m_pageParts.clear();
    m_brokenPages.clear();
    // Slots are stacked with a gap before, between and after them. With a gap of 10 and two pages
    // 800 tall, the tops are 10 and 820 and the content height is 1630.
    int y = m_pageGap;
    int maxWidth = 0;
    m_maxPageWidthPts = 0;
    for (int i = 1; i <= m_doc->pageCount(); ++i) {
        const QSize size = m_doc->pixelSize(i, m_resolution, m_rotation);
        if (!size.isValid()) {
            qDebug().noquote() << "PdfView::init: Cannot load page: " + QString::number(i);
            // A page without a valid size gets no slot and takes up no room. Page numbers in
            // m_pageSlots can therefore have holes, and a lookup must expect to find nothing.
            continue;
        }
        m_pageSlots.insert(i, PageSlot{y, size.width(), size.height()});
        y += size.height() + m_pageGap;
        maxWidth = qMax(maxWidth, size.width());
        // At 72 dpi a pixel is a point. This width does not depend on the zoom, so fitting can
        // compute a factor from it directly.
        m_maxPageWidthPts = qMax(m_maxPageWidthPts, double(m_doc->pixelSize(i, 72, m_rotation).width()));
    }
    m_contentHeight = y;
    m_contentWidth = maxWidth + 2 * m_sideMargin;
    adjustScrollBars(width(), height());
    emit bookmarksChanged();
    if (m_emitTitle)
        emit titleChanged(m_fileName + QStringLiteral("  - PDF Viewer"));
    return true;
}

// Each bar takes room from the other. The vertical one is decided with the horizontal bar's former
// state, then the horizontal one with the vertical bar's new state. isVisibleTo is asked because
// isVisible would be false for both as long as the view itself is hidden.
void PdfView::adjustScrollBars(int w, int h)
{
    if (m_contentHeight > h - (m_hScrollBar->isVisibleTo(this) ? kBar : 0)) {
        m_vScrollBar->setFixedHeight(h);
        m_vScrollBar->move(w - kBar, 0);
        m_vScrollBar->show();
    } else {
        m_vScrollBar->hide();
    }
    const int vBar = m_vScrollBar->isVisibleTo(this) ? kBar : 0;
    if (m_contentWidth > w - vBar) {
        m_hScrollBar->setFixedWidth(w);
        m_hScrollBar->move(0, h - kBar);
        m_hScrollBar->show();
    } else {
        m_hScrollBar->hide();
    }
    const int hBar = m_hScrollBar->isVisibleTo(this) ? kBar : 0;
    // The height of the horizontal bar is added so the content's last rows can be scrolled out
    // from under it: content 1630, view 600 and bar 16 give a maximum of 1046.
    m_vScrollBar->setRange(0, qMax(0, m_contentHeight - h + hBar));
    m_vScrollBar->setPageStep(qMax(1, (h - hBar) / 2));
    m_hScrollBar->setRange(0, qMax(0, m_contentWidth - w + vBar));
    m_hScrollBar->setPageStep(qMax(1, (w - vBar) / 2));
}

// Scrolls so that the gap above the page is in sight as well. A page without a slot is ignored,
// and the bar limits the value to its range.
void PdfView::gotoPage(int page)
{
    const auto it = m_pageSlots.constFind(page);
    if (it != m_pageSlots.constEnd())
        m_vScrollBar->setValue(it->top - m_pageGap);
}

// Starts from the first page in sight whose lower edge is below the middle of the view. At scroll
// value 0 and a height of 600, a page ending at 810 counts (810 > 300), and the view goes to the
// page after it. The pages in sight are those of the last paint.
void PdfView::gotoNextPage()
{
    const int v = m_vScrollBar->value();
    for (int p : qAsConst(m_visiblePages)) {
        const PageSlot s = m_pageSlots.value(p);
        if (s.top + s.height > v + height() / 2 && p < pageCount()) {
            gotoPage(p + 1);
            return;
        }
    }
}

void PdfView::gotoPrevPage()
{
    const int v = m_vScrollBar->value();
    for (int p : qAsConst(m_visiblePages)) {
        // The first page that begins below the view's top edge leads to the one before it. With
        // tops 10 and 820 and a scroll value of 400, page 2 is found and the view returns to the
        // start of page 1.
        if (p > 1 && m_pageSlots.value(p).top > v) {
            gotoPage(p - 1);
            return;
        }
    }
}

// Finds the page whose height a whole-page fit uses, by the same middle rule as gotoNextPage. It
// returns 0 when no page in sight reaches below the middle, and callers must handle that.
int PdfView::fitPage(int viewHeight) const
{
    const int v = m_vScrollBar->value();
    for (int p : m_visiblePages) {
        const PageSlot s = m_pageSlots.value(p);
        if (s.top + s.height > v + viewHeight / 2 && p <= pageCount())
            return p;
    }
    return 0;
}

// Pixels available per point of the widest page, which is the zoom factor. A view 1000 wide with
// margins of 20 and a bar of 16 leaves 944; for 595 points that is about 1.587, or 114 dpi. It is
// 0 while no page width is known.
float PdfView::widthFactor(int viewWidth) const
{
    const int available = viewWidth - 2 * m_sideMargin - (m_vScrollBar->isVisibleTo(this) ? kBar : 0);
    return m_maxPageWidthPts > 0 ? float(available / m_maxPageWidthPts) : 0.0f;
}

void PdfView::setSizeFitH()
{
    // Before the first paint no page is in sight; only the mode is remembered, and the next resize
    // applies it.
    if (m_visiblePages.isEmpty()) {
        m_fitWidth = true;
        return;
    }
    if (m_contentWidth - 2 * m_sideMargin <= 0 || m_maxPageWidthPts <= 0)
        return;
    m_zoomFactor = widthFactor(width());
    init();
    repaint();
    m_fitWidth = true;
}

void PdfView::setSizeFitHV()
{
    if (m_visiblePages.isEmpty()) {
        m_fitWidth = false;
        return;
    }
    const int page = fitPage(height());
    const double pageHeightPts = page ? m_doc->pixelSize(page, 72, m_rotation).height() : 0;
    if (pageHeightPts <= 0 || m_contentWidth - 2 * m_sideMargin <= 0 || m_maxPageWidthPts <= 0)
        return;
    const int availableHeight = height() - 2 * m_pageGap - (m_hScrollBar->isVisibleTo(this) ? kBar : 0);
    // The smaller factor makes the page fit both ways: 1000 pixels for 842 points give about
    // 1.188, which wins over a width factor of 1.587.
    m_zoomFactor = qMin(widthFactor(width()), float(availableHeight / pageHeightPts));
    init();
    repaint();
    m_fitWidth = false;
}

// Each resize computes the zoom anew, by width or by whole page as last chosen, and lays the pages
// out again. While no page is in sight, the width alone decides.
void PdfView::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    const QSize size = event->size();
    if (m_contentWidth - 2 * m_sideMargin <= 0 || m_maxPageWidthPts <= 0)
        return;
    float factor = widthFactor(size.width());
    if (!m_fitWidth && !m_visiblePages.isEmpty()) {
        // Scrolled beyond the middle of the last page, the page fitted is the current one.
        int page = fitPage(size.height());
        if (!page)
            page = m_currentPage;
        const double pageHeightPts = page ? m_doc->pixelSize(page, 72, m_rotation).height() : 0;
        // Without a page height there is no factor to compute; the zoom stays and only the bars
        // follow the new size.
        if (pageHeightPts <= 0) {
            adjustScrollBars(size.width(), size.height());
            return;
        }
        const int availableHeight = size.height() - 2 * m_pageGap - (m_hScrollBar->isVisibleTo(this) ? kBar : 0);
        factor = qMin(factor, float(availableHeight / pageHeightPts));
    }
    m_zoomFactor = factor;
    init();
    adjustScrollBars(size.width(), size.height());
}

void PdfView::showLinks()
{
    // Each call switches the link frames on or off. Links react to the mouse in either state.
    m_linksVisible = !m_linksVisible;
    repaint();
}

// The left edge before horizontal scrolling: centred, but not closer than the margin. A page 600
// wide in a view of 1000 with a bar starts at 192. paintEvent uses the same formula, and the two
// must agree, or link areas would lie beside the links as drawn.
int PdfView::pageLeft(int page) const
{
    const int w = m_pageSlots.value(page).width;
    return qMax(m_sideMargin, (width() - w - (m_vScrollBar->isVisibleTo(this) ? kBar : 0)) / 2);
}

bool PdfPageDocument::open()
{
    // Opening is tried once and its result kept, so a document that cannot be opened is not parsed
    // again for every page task.
    if (!tried) {
        tried = true;
        opened = source->checked.isNull() ? doc.openData(source->data, source->password)
                                          : doc.openData(source->checked);
    }
    return opened;
}

void PdfPageTask::run()
{
    if (!document->open()) {
        error = QStringLiteral("load");
        return;
    }
    // A null part stands for the whole page and is passed on as a rectangle larger than any page.
    image = part.isNull()
                ? document->doc.renderPagePart(page, resolution, rotation,
                                               QRect(0, 0, INT_MAX, INT_MAX), &error, &stop)
                : document->doc.renderPagePart(page, resolution, rotation, part, &error, &stop);
}

// The text of the document's pages for the search, run by the render thread.
static void collectText(PdfDocState &doc, PdfDocumentTask &t, int pages)
{
    // Stops at the last page, on cancelling or once the character limit is reached. Each page is
    // given only the room that is left.
    for (int i = 1; i <= pages && !t.cancel.load() && t.chars.size() < PdfDocumentTask::kMostChars; ++i) {
        bool ok = false;
        QString error;
        const QVector<PdfTextChar> text
            = doc.pageText(i, &ok, &error, &t.stop, PdfDocumentTask::kMostChars - t.chars.size());
        // Failures are only collected here; the view logs them after the task. One unreadable page
        // does not end the reading.
        if (!ok && !error.isEmpty())
            t.failures.insert(i, error);
        t.chars += text;
        t.done.store(i);
    }
    t.cut = t.chars.size() >= PdfDocumentTask::kMostChars;
}

void PdfDocumentTask::run()
{
    opened = document->open();
    if (opened && work)
        work(document->doc, *this);
    // Released even if the document could not be opened, since the view waits for it; opened tells
    // the two cases apart.
    finished.release();
}

// Runs work on the render thread's document and waits for it. False also covers the case that the
// view was deleted meanwhile, so a caller must return on false without using a member.
bool PdfView::runDocumentTask(const std::shared_ptr<PdfDocumentTask> &task, const QString &label, int total)
{
    if (!m_source)
        return false;
    task->document = renderDocument();
    renderThread()->post(task);
    return awaitTask(*task, task->finished, label, total > 0 ? &task->done : nullptr, total) == Wait::Finished
           && task->opened;
}

std::shared_ptr<PdfPageDocument> PdfView::renderDocument()
{
    // Makes sure the thread exists: requestPage posts to m_renderThread directly after this call.
    renderThread();
    // A new document of the thread's own for new data; the old one goes with its last task.
    if (!m_renderDocument || m_renderDocument->source != m_source)
        m_renderDocument = std::make_shared<PdfPageDocument>(m_source);
    return m_renderDocument;
}

void PdfView::cancelPending()
{
    // Stopping spares the thread needless work; clearing the map is what makes results that still
    // arrive count for nothing.
    for (const std::shared_ptr<PdfPageTask> &task : qAsConst(m_pending))
        task->stopNow();
    m_pending.clear();
}

// Keeps at most one awaited task per page. The same part already on its way is not requested
// twice, while a different one stops the old task and takes its place. Scrolling through a large
// page thus does not pile up results to be shown.
void PdfView::requestPage(int page, const QRect &part)
{
    const auto pending = m_pending.constFind(page);
    if (pending != m_pending.constEnd()) {
        if ((*pending)->part == part)
            return;
        (*pending)->stopNow();
    }
    if (!m_source)
        return;
    auto task = std::make_shared<PdfPageTask>();
    task->document = renderDocument();
    task->page = page;
    task->resolution = m_resolution;
    task->rotation = m_rotation;
    task->part = part;
    m_pending.insert(page, task);
    m_renderThread->post(task);
}

void PdfView::pageRendered(const Platform::RenderTaskPtr &done)
{
    const auto task = std::dynamic_pointer_cast<PdfPageTask>(done);
    if (!task)
        return; // an opening, which the view waits for itself
    // Only the page the view still waits for: one of another layout or part was cancelled.
    if (m_pending.value(task->page) != task)
        return;
    m_pending.remove(task->page);
    // The page came from the file as it was opened: one written over since is shown no more.
    if (fileChangedSinceLoad()) {
        failChanged();
        return;
    }
    // A null image without an error is dropped silently; the page is not counted as broken for it.
    if (task->image.isNull()) {
        if (!task->error.isEmpty() && noteRenderFailure(task->page, task->error))
            failChanged();
        return;
    }
    m_pageImages.insert(task->page, task->image);
    // An entry in m_pageParts means that the image covers only that part. One left from before
    // would make a whole page look like a part and be drawn in the wrong place.
    if (task->part.isNull())
        m_pageParts.remove(task->page);
    else
        m_pageParts.insert(task->page, task->part);
    update();
}

QImage PdfView::shownImage(int page, const QRect &part, QRect *shownPart)
{
    // A large page (a poster, or a page box a file made huge) only as far as it is in sight, at
    // the resolution of the view; its image is kept while the same part stays in sight. A part
    // in hand is shown where it belongs until the part now in sight arrives; a part is no image
    // of the whole page.
    const auto it = m_pageImages.constFind(page);
    const auto kept = m_pageParts.constFind(page);
    const QRect keptPart = kept == m_pageParts.constEnd() ? QRect() : *kept;
    // Two null rectangles are equal, so a whole-page image satisfies a request for the whole page.
    // The resolution needs no check because a new layout drops the images.
    if (it == m_pageImages.constEnd() || keptPart != part) {
        if (!m_brokenPages.contains(page))
            requestPage(page, part);
        if (it == m_pageImages.constEnd() || keptPart.isNull() || part.isNull())
            return QImage();
    }
    *shownPart = keptPart;
    return *it;
}

void PdfView::failChanged()
{
    // The file was overwritten while shown: its pages no longer match what was opened.
    const QString name = QFileInfo(m_fileName).fileName();
    qDebug().noquote() << "PdfView: file changed while shown: " + m_fileName;
    // Closes the document first, so listeners to the signal below find an outline without its
    // entries.
    fail(QStringLiteral("Die Datei „%1“ wurde verändert, während sie angezeigt wurde, und kann "
                        "nicht mehr angezeigt werden. Öffnen Sie sie erneut, um den neuen Inhalt "
                        "zu sehen.")
             .arg(name));
    emit bookmarksChanged();
}

void PdfView::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    // A failure replaces the whole display; the text stays until resetState clears it.
    if (!m_failure.isEmpty()) {
        QPainter p(this);
        p.setPen(QColor(140, 0, 0));
        QFont font = p.font();
        font.setBold(true);
        p.setFont(font);
        p.drawText(
            rect().adjusted(2 * m_sideMargin, 2 * m_pageGap, -2 * m_sideMargin, -2 * m_pageGap),
            Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_failure);
        return;
    }
    if (m_doc->pageCount() <= 0)
        return;
    // Pages in sight and link areas are collected anew below. Mouse and paging methods work with
    // them until the next paint.
    clearPageCaches();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(0, 1);
    const QPen savedPen = p.pen();
    const QBrush savedBrush = p.brush();
    const int v = m_vScrollBar->value();
    const int hv = m_hScrollBar->value();
    const int W = width();
    const int H = height();
    const bool vBar = m_vScrollBar->isVisibleTo(this);
    const bool hBar = m_hScrollBar->isVisibleTo(this);
    // The limit follows the view: 1000 by 800 pixels give 6.4 million. A page of 2000 by 2828
    // (about 5.7 million) is rendered whole, one of 4000 by 5656 only in part.
    const qint64 wholePagePixels
        = qMin(kWholePagePixels, kWholePageViews * qMax(1, W) * qMax(1, H));
    // Pages are drawn by the render thread: what it has not brought yet is white, and a page
    // out of sight is no longer waited for.
    QSet<int> inSight;
    for (auto it = m_pageSlots.constBegin(); it != m_pageSlots.constEnd(); ++it) {
        const int i = it.key();
        const int y = it->top;
        const int h = it->height;
        // The gap below a page still counts as in sight, because its lower label is drawn there.
        if (v >= y + m_pageGap + h || v + H <= y || m_brokenPages.contains(i))
            continue;
        const int w = it->width;
        const int left = qMax(m_sideMargin, (W - w - (vBar ? kBar : 0)) / 2);
        const int x0 = left - hv;
        const int y0 = y - v;
        QPoint at(x0, y0);
        // The painter is moved down a pixel: the view's top row shows the page's row above.
        const QRect visible = qint64(w) * h > wholePagePixels
                                  ? QRect(0, 0, w, h) & QRect(-x0, -y0 - 1, W, H)
                                  : QRect();
        inSight.insert(i);
        QRect shownPart;
        const QImage image = shownImage(i, visible, &shownPart);
        // For a whole page the part is null and its corner (0, 0), so the image starts at the
        // page's own corner.
        at += shownPart.topLeft();
        // Clipped to the view, so a huge page does not fill a huge rectangle. The extra row at -1
        // makes up for the shifted painter.
        p.fillRect(QRect(x0, y0, w, h) & QRect(0, -1, W, H + 1), Qt::white);

        if (v - y < h) {
            p.setPen(QColor(100, 100, 100));
            p.setBrush(QColor(100, 100, 100));
            p.drawRect(QRect(QPoint(x0 + w - 1, y0 + 2), QPoint(x0 + w + 1, y0 + h)));
            p.drawRect(QRect(QPoint(x0 + 2, y0 + h - 1), QPoint(x0 + w + 1, y0 + h + 1)));
        }
        // A page owns its height and the gap below it, and the next slot starts right there, so
        // the middle of the view falls to one slot at most. The signal is sent with each paint,
        // not only when the page changes.
        const int mid = (H - (hBar ? kBar : 0)) / 2;
        if (y0 < mid && mid <= y0 + h + m_pageGap) {
            m_currentPage = i;
            emit pageChanged(i);
        }
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Until it is drawn the page keeps its place, white.
        if (!image.isNull())
            p.drawImage(at, m_grayscale ? image.convertToFormat(QImage::Format_Grayscale8) : image);
        m_visiblePages << i;

        // Drawn after the image, or the image would cover the marks.
        drawMarks(p, i, x0, y0, left, hv, w);

        const QTransform t = m_doc->pageTransform(i, m_resolution, m_rotation);
        const QList<PdfLink> links = m_doc->links(i);
        for (const PdfLink &link : links) {
            // Stored in pixels of the page, without the scroll position, which linkAt takes into
            // account itself.
            const LinkArea area{t.mapRect(link.rect).toRect(), link.targetPage};
            m_linkAreas.insert(i, area);
            if (m_linksVisible) {
                p.setBrush(Qt::NoBrush);
                p.setPen(QColor(180, 255, 180));
                p.drawRect(area.rect.translated(x0, y0));
                p.setPen(QColor(190, 255, 190));
                p.drawRect(area.rect.translated(x0, y0).adjusted(1, 1, -1, -1));
            }
        }
        drawLabels(p, i, x0, y0, w, h);
        // The next page must not start with the colours of this one's labels.
        p.setPen(savedPen);
        p.setBrush(savedBrush);
    }
    p.end();
    // Only the images of the pages in sight are kept for the next paint.
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (inSight.contains(it.key())) {
            ++it;
        } else {
            it.value()->stopNow();
            it = m_pending.erase(it);
        }
    }
    for (auto it = m_pageImages.begin(); it != m_pageImages.end();) {
        if (inSight.contains(it.key())) {
            ++it;
        } else {
            m_pageParts.remove(it.key());
            it = m_pageImages.erase(it);
        }
    }
}

// Frames each line of a hit and points at its first line with two triangles in the side margins,
// so a small hit is easy to spot. The parameter left is the page's edge before horizontal
// scrolling, so hv is taken off here; x has it taken off already.
void PdfView::drawMarks(QPainter &p, int page, int x, int y, int left, int hv, int w)
{
    const QColor markColor(255, 140, 140);
    const QTransform t = m_doc->pageTransform(page, m_resolution, m_rotation);
    const QList<SearchMark> marks = m_text.marks().values(page);
    for (const SearchMark &mark : marks) {
        const QPen saved = p.pen();
        int firstTop = 0;
        int firstBottom = 0;
        bool first = true;
        p.setPen(QPen(markColor, 2, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        for (const QRectF &r : mark.rects) {
            // The aligned rectangle is the smallest whole-pixel one that encloses the mapped box,
            // so rounding does not cut into the text.
            const QRect box = t.mapRect(r).toAlignedRect().translated(x, y);
            p.drawRect(box);
            if (first) {
                firstTop = box.top();
                firstBottom = box.bottom();
                first = false;
            }
        }
        p.setPen(saved);
        p.setPen(markColor);
        p.setBrush(markColor);
        // QRect::bottom() is the last row inside, hence the 1: rows 100 to 119 are 20 high with
        // their middle at 110.
        const int mid = firstTop + (firstBottom - firstTop + 1) / 2;
        const QPoint right[3] = {QPoint(left - m_sideMargin + 2 - hv, mid - 9), QPoint(left - hv - 2, mid),
                                 QPoint(left - m_sideMargin + 2 - hv, mid + 9)};
        p.drawPolygon(right, 3, Qt::OddEvenFill);
        const QPoint leftPointing[3] = {QPoint(left + m_sideMargin + w - hv + 2, mid - 10),
                                        QPoint(left + m_sideMargin + w - hv + 2, mid + 10),
                                        QPoint(left + w - hv + 6, mid)};
        p.drawPolygon(leftPointing, 3, Qt::OddEvenFill);
    }
}

void PdfView::drawLabels(QPainter &p, int page, int x, int y, int w, int h)
{
    QFont font(QStringLiteral("Arial"), 8);
    font.setWeight(75);
    font.setItalic(false);
    p.setFont(font);
    const QString text = QStringLiteral("Seite ") + QString::number(page);
    const QFontMetrics fm(font);
    const int lw = fm.horizontalAdvance(text);
    const int ls = fm.lineSpacing();
    // Narrow pages get no labels. For a text 40 pixels wide, that is any page up to 140.
    if (2 * lw + 60 >= w)
        return;
    const QColor color = page == m_currentPage ? QColor(200, 80, 80) : QColor(140, 140, 140);
    p.setPen(color);
    p.setBrush(color);
    p.drawText(x, y - 4, text);
    const QPoint down[3] = {QPoint(x + lw + 5, y - 5 - ls / 2), QPoint(x + lw + 13, y - 5 - ls / 2),
                            QPoint(x + lw + 9, y - 4)};
    p.drawPolygon(down, 3, Qt::OddEvenFill);
    const int X = x + w - lw - 5;
    // The lower label stands in the gap below the page, at the right; the upper one stands above
    // the page at the left.
    const int baseline = y + h + m_pageGap - 5;
    p.drawText(X, baseline, text);
    const QPoint up[3] = {QPoint(X - 13, baseline), QPoint(X - 5, baseline), QPoint(X - 9, baseline - 1 - ls / 2)};
    p.drawPolygon(up, 3, Qt::OddEvenFill);
}

// Takes a position in the view and returns the link's target page, or 0 for none. It relies on the
// areas from the last paint.
int PdfView::linkAt(int x, int y) const
{
    const int v = m_vScrollBar->value();
    const int hv = m_hScrollBar->value();
    for (int page : m_visiblePages) {
        const auto slot = m_pageSlots.constFind(page);
        if (slot == m_pageSlots.constEnd() || !m_linkAreas.contains(page))
            continue;
        // From the view to the page's own pixels: with a slot top of 820 and a scroll value of
        // 700, y 150 is row 30 of the page.
        const QPoint local(x - (pageLeft(page) - hv), y - (slot->top - v));
        const QList<LinkArea> areas = m_linkAreas.values(page);
        for (const LinkArea &a : areas)
            if (a.rect.contains(local))
                return a.targetPage;
    }
    return 0;
}

void PdfView::mousePressEvent(QMouseEvent *event)
{
    // A press on a link starts no panning, so that its release can follow the link. m_overLink
    // comes from the last mouse move.
    if (!m_overLink) {
        m_panning = true;
        m_panAnchor = event->pos();
        setCursor(Qt::OpenHandCursor);
    }
    QFrame::mousePressEvent(event);
}

void PdfView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->pos();
    emit mouse_coord(pos.x(), pos.y());
    if (m_panning && m_vScrollBar->isVisibleTo(this)) {
        setCursor(Qt::ClosedHandCursor);
        // The content follows the mouse: moving from 300 up to 280 scrolls down by 20. The anchor
        // moves along, so each event adds only its own distance.
        m_vScrollBar->setValue(m_vScrollBar->value() + m_panAnchor.y() - pos.y());
        m_panAnchor = pos;
        return;
    }
    if (linkAt(pos.x(), pos.y()) > 0) {
        setCursor(Qt::PointingHandCursor);
        m_overLink = true;
    } else {
        unsetCursor();
        m_overLink = false;
    }
    QFrame::mouseMoveEvent(event);
}

void PdfView::mouseReleaseEvent(QMouseEvent *event)
{
    // The end of a drag is not a click, even if the mouse now rests on a link.
    if (m_panning) {
        m_panning = false;
        unsetCursor();
        return;
    }
    const int target = linkAt(event->pos().x(), event->pos().y());
    if (target > 0)
        gotoPage(target);
    unsetCursor();
    QFrame::mouseReleaseEvent(event);
}

void PdfView::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    // A mouse wheel's usual step of 120 scrolls 120 pixels. Mainly sideways movement is ignored,
    // yet the event is accepted so that no parent widget scrolls instead.
    if (delta.y() != 0 && qAbs(delta.y()) >= qAbs(delta.x()))
        m_vScrollBar->setValue(m_vScrollBar->value() - delta.y());
    event->accept();
}

void PdfView::keyReleaseEvent(QKeyEvent *event)
{
    // These shortcuts end here and are not passed on to QFrame.
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut)
        || event->matches(QKeySequence::Paste))
        return;
    switch (event->key()) {
    case Qt::Key_Down:
        m_vScrollBar->setValue(m_vScrollBar->value() + m_vScrollBar->singleStep());
        return;
    case Qt::Key_Up:
        m_vScrollBar->setValue(m_vScrollBar->value() - m_vScrollBar->singleStep());
        return;
    case Qt::Key_PageDown:
        gotoNextPage();
        return;
    case Qt::Key_PageUp:
        gotoPrevPage();
        return;
    case Qt::Key_Home:
        m_vScrollBar->setValue(m_vScrollBar->minimum());
        return;
    case Qt::Key_End:
        m_vScrollBar->setValue(m_vScrollBar->maximum());
        break;
    default:
        break;
    }
    QFrame::keyReleaseEvent(event);
}

void PdfView::dragEnterEvent(QDragEnterEvent *event)
{
    if (m_dropEnabled)
        event->acceptProposedAction();
}

void PdfView::dragMoveEvent(QDragMoveEvent *event)
{
    if (m_dropEnabled)
        event->acceptProposedAction();
}

void PdfView::dropEvent(QDropEvent *event)
{
    if (!m_dropEnabled) {
        event->ignore();
        return;
    }
    const QMimeData *data = event->mimeData();
    // Only the first of several dropped files is opened. A URL that is not local gives an empty
    // path, which load reports as a missing file.
    if (data && data->hasUrls() && !data->urls().isEmpty()) {
        // The local path as this platform writes it, all of it.
        const QString path = data->urls().first().toLocalFile();
        if (load(path)) {
            // Paints before fitting: setSizeFitH needs the pages in sight, which only a paint
            // collects, and would otherwise merely remember the mode. When load returns false, no
            // member is touched, since the view may be gone.
            repaint();
            setSizeFitH();
            setFocus(Qt::OtherFocusReason);
            activateWindow();
        }
    }
    event->acceptProposedAction();
}

// Creates new items with each call; the caller takes ownership of them.
QList<QTreeWidgetItem *> PdfView::bookmarkItems()
{
    QList<QTreeWidgetItem *> items;
    const QList<PdfOutlineEntry> entries = m_doc->outline();
    for (const PdfOutlineEntry &e : entries)
        items << outlineItem(e);
    return items;
}

bool PdfView::hasBookmarks()
{
    return !m_doc->outline().isEmpty();
}

// --- search -----------------------------------------------------------------------------------

bool PdfView::buildTextIndex()
{
    // Nothing to read counts as success; the search then runs over an empty or already built text.
    if (m_text.isBuilt() || m_doc->pageCount() < 1 || !m_source)
        return true;
    // Holding the source keeps its address from being reused, so the comparison after the wait
    // reliably shows whether the document was replaced.
    const std::shared_ptr<const PdfPageSource> source = m_source;
    auto task = std::make_shared<PdfDocumentTask>();
    task->page = kTextPages;
    const int pages = m_doc->pageCount();
    // Captures the page count by value and not the view, because the work runs on another thread
    // and may outlast the view.
    task->work = [pages](PdfDocState &doc, PdfDocumentTask &t) { collectText(doc, t, pages); };
    if (!runDocumentTask(task, QStringLiteral("Der Text des Dokuments wird gelesen …"), pages))
        return false;
    // The document shown is another one by now.
    if (m_source != source)
        return false;
    for (auto it = task->failures.constBegin(); it != task->failures.constEnd(); ++it)
        logPageFailure(it.key(), it.value());
    if (task->cut)
        qDebug().noquote() << QStringLiteral("PdfView: only the first %1 characters of the text are searched")
                                  .arg(PdfDocumentTask::kMostChars);
    m_text.build(task->chars);
    return true;
}

// Converts a height on a page to one in the whole column. With a slot top of 820 and a transform
// that scales by 1.5, 100 becomes 970. A page without a slot gives 0, the top of the document.
int PdfView::anchorY(int page, double pageY)
{
    const auto slot = m_pageSlots.constFind(page);
    if (slot == m_pageSlots.constEnd())
        return 0;
    const QTransform t = m_doc->pageTransform(page, m_resolution, m_rotation);
    return int(slot->top + t.map(QPointF(0, pageY)).y());
}

bool PdfView::findText(const QString &term, bool forward)
{
    // Checked before the index, so a blank term does not set off the reading of the whole
    // document.
    if (term.trimmed().isEmpty())
        return true;
    if (!buildTextIndex())
        return false;
    const bool found = m_text.findText(term, forward);
    // Needed without a hit as well, since the search has removed the earlier marks.
    repaint();
    if (!found)
        return false;
    // Puts the middle of the hit in the middle of the view: 970 at a height of 600 gives 670. The
    // bar limits the value near both ends.
    m_vScrollBar->setValue(anchorY(m_text.hitPage(), m_text.hitMiddle()) - height() / 2);
    return true;
}

bool PdfView::findAnyText(const QStringList &terms, bool forward)
{
    if (!buildTextIndex())
        return false;
    if (terms.isEmpty())
        return true;
    m_text.findAnyText(terms, forward);
    return updateMarkRange();
}

bool PdfView::markAllText(const QString &term)
{
    if (term.trimmed().isEmpty())
        return true;
    if (!buildTextIndex())
        return false;
    m_text.markAllText(term);
    return updateMarkRange();
}

// Brings the marked range into sight and tells whether there is one. Both multi-hit searches take
// their result from here.
bool PdfView::updateMarkRange()
{
    int topPage = 0;
    int bottomPage = 0;
    double top = 0;
    double bottom = 0;
    if (!m_text.markRange(&topPage, &top, &bottomPage, &bottom)) {
        repaint();
        return false;
    }
    repaint();
    const int topY = anchorY(topPage, top);
    const int bottomY = anchorY(bottomPage, bottom);
    const int h = height() - 1;
    // A range taller than the view starts at its upper edge; a smaller one is centred. For 970 to
    // 1070 in a view of 600, 500 pixels remain and half of them go above it, so the value is 720.
    if (bottomY - topY > h)
        m_vScrollBar->setValue(topY);
    else
        m_vScrollBar->setValue(topY - (h + 1 + topY - bottomY) / 2);
    return true;
}

void PdfView::clearSelection()
{
    // The collected text is kept, so the next search need not read the document again.
    m_text.clearSelection();
    repaint();
}

} // namespace P5

#include "moc_pdfview.cpp"
