// PPdfView: rendering through the PDF reader library, page layout, fitting, search, text extraction and printing.
#include "ppdfview.h"
#include "atomicwriter.h"
#include "fileprint.h"

#include "messagesink.h"
#include "pdfreader.h"
#include "progressbar.h"

#include <QApplication>
#include <cmath>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <QPrintDialog>
#include <QPrinter>
#include <QStyle>
#include <QScrollBar>
#include <QTextStream>
#include <QSet>

namespace {

constexpr int kGap = 10;         // room around and between pages, in pixels
constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 8.0;
constexpr double kZoomStep = 1.25;
// The view renders the parts of pages in sight, in tiles of this many pixels a side, and keeps
// rendered tiles up to kCachedBytes: a tall page (a legal 100 x 14,400 pt) at the view's zoom
// would otherwise be hundreds of megabytes per page.
constexpr int kTile = 512;
constexpr qint64 kCachedBytes = 64 * 1024 * 1024;
// A whole page as one image (the saved picture of a page) has at most so many pixels; a larger
// page is rendered at a smaller resolution.
constexpr qint64 kMaxPagePixels = 16 * 1024 * 1024;
// Printers report up to 1200 dpi; page images of that size would need hundreds of megabytes.
constexpr int kMaxPrintDpi = 300;

PPdfView::PrintDialogHook &printDialogHook()
{
    static PPdfView::PrintDialogHook hook;
    return hook;
}

QImage toGrey(const QImage &image)
{
    return image.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB32);
}

// The render thread's document of the source, opened there at its first task: the check of the
// file's claims and the reader's opening take their time with a large or crafted file. An
// opening cancelled is tried again by the next task.
PdfReaderDocument *renderDocument(PdfTileDocument &document,
                                  const std::shared_ptr<const PdfTileSource> &source,
                                  const std::atomic<bool> &cancel)
{
    if (document.source != source) {
        document.doc.reset();
        document.source = source;
        if (source)
            document.doc = openPdfDocument(source->data, source->ownerPassword,
                                           source->userPassword, &cancel);
        if (cancel.load())
            document.source.reset();
    }
    return document.doc.get();
}

// The progress window of one wait. It is a child of its parent window, which may be deleted while
// the wait runs the window's events and take the progress window with it: it is held by a guarded
// pointer and deleted here only when it is still there.
class ProgressWindow
{
public:
    ProgressWindow() = default;
    explicit ProgressWindow(QProgressDialog *dialog)
        : m_dialog(dialog)
    {
    }
    ProgressWindow(ProgressWindow &&other) noexcept
        : m_dialog(other.m_dialog)
    {
        other.m_dialog.clear();
    }
    ProgressWindow &operator=(ProgressWindow &&other) noexcept
    {
        if (this != &other) {
            delete m_dialog.data();
            m_dialog = other.m_dialog;
            other.m_dialog.clear();
        }
        return *this;
    }
    ProgressWindow(const ProgressWindow &) = delete;
    ProgressWindow &operator=(const ProgressWindow &) = delete;
    ~ProgressWindow() { delete m_dialog.data(); }
    QProgressDialog *get() const { return m_dialog.data(); }
    QProgressDialog *operator->() const { return m_dialog.data(); }

private:
    QPointer<QProgressDialog> m_dialog;
};

// A progress window over the parent for work of so many steps (0: not known yet), shown after
// half a second.
ProgressWindow progressWindow(QWidget *parent, const QString &label, int steps)
{
    auto *dialog = new QProgressDialog(label, QStringLiteral("Abbrechen"), 0, qMax(0, steps), parent);
    dialog->setWindowTitle(QStringLiteral("PDF"));
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumDuration(500);
    dialog->setValue(0);
    return ProgressWindow(dialog);
}

// How a wait for the render thread ended. Gone: the owner (the view, or the window the wait
// belongs to) was deleted while the wait ran the window's events; the caller returns at once
// and touches nothing of it.
enum class Wait { Finished, Cancelled, Gone };

// Hands the task to the thread and waits for it. Work of a moment is waited for as a call
// returns; longer work is waited for while the window's events go on: the progress window (or bar)
// shows the steps done from `base` on, and its cancel sets the task's. The owner, the progress
// window and the bar may each be deleted meanwhile: the task is then cancelled and the wait ends.
// This is the one nested wait of the views' work on the render thread.
[[nodiscard]] Wait awaitWork(Platform::RenderThread &thread, const std::shared_ptr<PdfWorkTask> &task,
                             QProgressDialog *dialog, progressBar *bar, int base, const QObject *owner)
{
    constexpr int kMomentMs = 200;
    const QPointer<const QObject> ownerAlive(owner);
    const QPointer<QProgressDialog> dialogAlive(dialog);
    const QPointer<progressBar> barAlive(bar);
    const auto gone = [&] { return owner && !ownerAlive; };
    const auto cancelled = [&] {
        return (dialog && (!dialogAlive || dialogAlive->wasCanceled()))
               || (bar && (!barAlive || barAlive->isCancelled()));
    };
    if (cancelled())
        return Wait::Cancelled;
    thread.post(task);
    if (task->finished.tryAcquire(1, kMomentMs))
        return task->cancel.load() ? Wait::Cancelled : Wait::Finished;
    if (dialog)
        dialog->setValue(qBound(0, base, qMax(0, dialog->maximum())));
    QEventLoop loop;
    if (owner)
        QObject::connect(owner, &QObject::destroyed, &loop, &QEventLoop::quit);
    bool finished = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (gone()) {
            task->cancel.store(true);
            loop.quit();
            return;
        }
        if (task->finished.tryAcquire()) {
            finished = true;
            loop.quit();
            return;
        }
        if (dialogAlive)
            dialogAlive->setValue(qBound(0, base + task->done.load(), qMax(0, dialogAlive->maximum())));
        if (cancelled())
            task->cancel.store(true);
        // Cancelled here or by the window going.
        if (task->cancel.load())
            loop.quit();
    });
    poll.start();
    loop.exec();
    // The program ending quits every loop: work nobody waits for any more stops.
    if (!finished)
        task->cancel.store(true);
    if (gone())
        return Wait::Gone;
    return finished && !task->cancel.load() ? Wait::Finished : Wait::Cancelled;
}

} // namespace

PPdfView::PPdfView(QWidget *parent, const char *name, Qt::WindowFlags flags)
    : QAbstractScrollArea(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    if (flags)
        setWindowFlags(flags);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
    resize(580, 700);
}

PPdfView::~PPdfView()
{
    stopRenderer();
}

void PdfTileTask::run()
{
    PdfReaderDocument *doc = renderDocument(*document, source, cancel);
    if (doc && !cancel.load()) {
        QImage drawn = doc->renderPart(page - 1, dpi, part, &cancel);
        image = (colour || drawn.isNull()) ? drawn : toGrey(drawn);
    }
}

void PdfWorkTask::run()
{
    PdfReaderDocument *doc = renderDocument(*document, source, cancel);
    if (doc && work && !cancel.load())
        work(*doc, *this);
    finished.release();
}

void PPdfView::stopRenderer()
{
    setRenderThreadAside();
    qDeleteAll(m_threadsSetAside);
    m_threadsSetAside.clear();
}

void PPdfView::setRenderThreadAside()
{
    cancelPending();
    if (const std::shared_ptr<PdfWorkTask> work = m_work.lock())
        work->cancel.store(true);
    if (m_renderThread) {
        disconnect(m_renderThread, nullptr, this, nullptr);
        m_threadsSetAside << m_renderThread;
        m_renderThread = nullptr;
    }
    m_tileDocument.reset();
}

void PPdfView::cancelPending()
{
    for (const std::shared_ptr<PdfTileTask> &job : qAsConst(m_pending))
        job->cancel.store(true);
    m_pending.clear();
}

void PPdfView::requestTile(int page, int column, int row, const QRect &part)
{
    const TileKey key{page, column, row};
    if (m_pending.contains(key) || !m_source)
        return;
    renderThread();
    auto task = std::make_shared<PdfTileTask>();
    task->source = m_source;
    task->document = m_tileDocument;
    task->page = page;
    task->column = column;
    task->row = row;
    task->dpi = 72.0 * pixelsPerPoint();
    task->part = part;
    task->colour = m_colour;
    m_pending.insert(key, task);
    m_renderThread->post(task);
}

Platform::RenderThread *PPdfView::renderThread()
{
    if (!m_renderThread) {
        m_renderThread = new Platform::RenderThread(QStringLiteral("PDF-Seiten"));
        m_tileDocument = std::make_shared<PdfTileDocument>();
        connect(m_renderThread, &Platform::RenderThread::done, this, &PPdfView::tileRendered);
    }
    return m_renderThread;
}

bool PPdfView::runOnRenderThread(const QString &label, int steps,
                                 std::function<void(PdfReaderDocument &, PdfWorkTask &)> work) const
{
    if (!m_open || !m_source)
        return false;
    // The render thread is the view's, made at the first piece of work or tile.
    Platform::RenderThread *thread = const_cast<PPdfView *>(this)->renderThread();
    auto task = std::make_shared<PdfWorkTask>();
    task->source = m_source;
    task->document = m_tileDocument;
    task->work = std::move(work);
    m_work = task;
    const ProgressWindow dialog = progressWindow(const_cast<PPdfView *>(this), label, steps);
    // False as well when the view went meanwhile: the callers then return at once.
    return awaitWork(*thread, task, dialog.get(), nullptr, 0, this) == Wait::Finished;
}

void PPdfView::tileRendered(const Platform::RenderTaskPtr &done)
{
    const auto job = std::dynamic_pointer_cast<PdfTileTask>(done);
    if (!job)
        return; // work the view waits for itself
    const TileKey key{job->page, job->column, job->row};
    // Only the tile the view still waits for: an older one of the same place was cancelled.
    if (m_pending.value(key) != job)
        return;
    m_pending.remove(key);
    const qint64 bytes = job->image.sizeInBytes();
    if (m_cacheBytes + bytes > kCachedBytes) {
        m_cache.clear();
        m_cacheBytes = 0;
    }
    m_cacheBytes += bytes;
    m_cache.insert(key, job->image);
    viewport()->update();
}

void PPdfView::clearCache()
{
    cancelPending();
    m_cache.clear();
    m_cacheBytes = 0;
}

void PPdfView::clearDocument()
{
    m_source.reset();
    m_open = false;
    m_pageSizes.clear();
    m_pageRects.clear();
    clearCache();
    m_contentsSize = QSize();
    m_current = 0;
    m_markPage = 0;
}

bool PPdfView::load(const QString &path)
{
    QFile file(path);
    // A file beyond the reader's limit is not read into memory at all, and what is no file (a
    // pipe would wait for a writer) not opened.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly) || file.size() > kMaxPdfBytes) {
        m_data.clear();
        clearDocument();
        updateView();
        emit documentLoaded(false);
        return false;
    }
    const QByteArray bytes = file.readAll();
    setPdfData(bytes.constData(), uint(bytes.size()), m_fit, QString(), QString());
    // The view may be closed while the opening is waited for.
    return loadData() && hasDocument();
}

void PPdfView::setPdfData(const char *data, uint len, int fit, const QString &ownerPassword,
                          const QString &userPassword)
{
    // A deep copy: callers hand over buffers they free right after the call.
    m_data = (data && len > 0) ? QByteArray(data, int(len)) : QByteArray();
    m_fit = fit;
    m_ownerPassword = ownerPassword;
    m_userPassword = userPassword;
    m_dataChanged = true;
}

bool PPdfView::loadData()
{
    const int keepPage = m_dataChanged ? 1 : qMax(1, m_current);
    if (!m_dataChanged && m_open && m_source) {
        // The same data again (a setting of the view changed): the open document stays and is
        // laid out anew, on the page shown.
        clearCache();
        showLoaded(keepPage);
        return true;
    }
    clearDocument();
    m_dataChanged = false;
    // A page of the document before that the reader cannot stop drawing (a hostile one) would
    // keep this one waiting behind it: it opens on a thread of its own.
    if (m_renderThread && m_renderThread->busy())
        setRenderThreadAside();
    // The check of the file, the reader's opening and the pages' sizes run on the render thread,
    // which keeps the document for the tiles; a moment is waited for, longer behind a progress
    // window that can cancel the opening.
    QList<QSizeF> sizes;
    if (!m_data.isEmpty()) {
        // Passwords of PDF 1.x are byte strings; Latin-1 keeps every typed character one byte.
        const auto source = std::make_shared<const PdfTileSource>(
            PdfTileSource{m_data, m_ownerPassword.toLatin1(), m_userPassword.toLatin1()});
        Platform::RenderThread *thread = renderThread();
        auto task = std::make_shared<PdfWorkTask>();
        task->page = kOpeningPage;
        task->source = source;
        task->document = m_tileDocument;
        const auto read = std::make_shared<QList<QSizeF>>();
        task->work = [read](PdfReaderDocument &doc, PdfWorkTask &work) {
            for (int i = 0; i < doc.pageCount() && !work.cancel.load(); ++i) {
                read->append(doc.pageSize(i));
                work.done.store(i + 1);
            }
        };
        // An opening still waited for gives way to this one.
        if (m_opening)
            m_opening->cancel.store(true);
        m_opening = task;
        m_work = task;
        const ProgressWindow dialog = progressWindow(this, QStringLiteral("Das Dokument wird geöffnet …"), 0);
        const Wait waited = awaitWork(*thread, task, dialog.get(), nullptr, 0, this);
        if (waited == Wait::Gone)
            return false; // the view was closed meanwhile
        const bool opened = waited == Wait::Finished;
        if (m_opening != task)
            return true; // other data was loaded meanwhile
        m_opening.reset();
        if (opened && !read->isEmpty()) {
            m_source = source;
            sizes = *read;
        }
    }
    m_open = !sizes.isEmpty();
    for (const QSizeF &size : qAsConst(sizes))
        m_pageSizes.append(size.isValid() ? size : QSizeF(595, 842));
    showLoaded(keepPage);
    return true;
}

void PPdfView::showLoaded(int keepPage)
{
    if (m_open) {
        applyFit();
        layoutPages();
        if (keepPage > 1)
            gotoPage(qMin(keepPage, pageCount()));
        else
            setContentsPos(0, 0);
    } else {
        layoutPages();
    }
    updateView();
    emit documentLoaded(hasDocument());
}

int PPdfView::pageCount() const
{
    return m_pageSizes.size();
}

QString PPdfView::pageText() const
{
    return QStringLiteral(" Seite: ") + QString::number(m_current);
}

double PPdfView::pixelsPerPoint() const
{
    return m_zoom * logicalDpiX() / 72.0;
}

void PPdfView::applyFit()
{
    if (m_pageSizes.isEmpty() || m_fit == FitNone)
        return;
    const QSizeF page = m_pageSizes.value(qMax(0, m_current - 1), m_pageSizes.first());
    const double dpiScale = logicalDpiX() / 72.0;
    // Leave room for the vertical scroll bar that several pages will need.
    int free = viewport()->width();
    if (!verticalScrollBar()->isVisible() && isVisible())
        free -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int vw = qMax(50, free - 2 * kGap);
    const int vh = qMax(50, viewport()->height() - 2 * kGap);
    double zoom = vw / (page.width() * dpiScale);
    if (m_fit == FitWidthHeight)
        zoom = qMin(zoom, vh / (page.height() * dpiScale));
    m_zoom = qBound(kMinZoom, zoom, kMaxZoom);
}

void PPdfView::layoutPages()
{
    m_pageRects.clear();
    clearCache();
    const double ppp = pixelsPerPoint();
    int y = kGap;
    int maxWidth = 0;
    for (const QSizeF &size : qAsConst(m_pageSizes)) {
        const QSize px(qRound(size.width() * ppp), qRound(size.height() * ppp));
        m_pageRects.append(QRect(QPoint(kGap, y), px));
        y += px.height() + kGap;
        maxWidth = qMax(maxWidth, px.width());
    }
    m_contentsSize = m_pageSizes.isEmpty() ? QSize() : QSize(maxWidth + 2 * kGap, y);
    // Centre narrower pages.
    for (QRect &r : m_pageRects)
        r.moveLeft((m_contentsSize.width() - r.width()) / 2);

    if (!qFuzzyCompare(m_shownZoom, m_zoom)) {
        m_shownZoom = m_zoom;
        emit zoomChanged(m_zoom);
    }
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
    horizontalScrollBar()->setRange(0, qMax(0, m_contentsSize.width() - viewport()->width()));
    verticalScrollBar()->setRange(0, qMax(0, m_contentsSize.height() - viewport()->height()));
}

int PPdfView::contentsX() const
{
    return horizontalScrollBar()->value();
}

int PPdfView::contentsY() const
{
    return verticalScrollBar()->value();
}

int PPdfView::visibleWidth() const
{
    return viewport()->width();
}

int PPdfView::visibleHeight() const
{
    return viewport()->height();
}

void PPdfView::setContentsPos(int x, int y)
{
    horizontalScrollBar()->setValue(x);
    verticalScrollBar()->setValue(y);
}

int PPdfView::pageTop(int page) const
{
    if (page < 1 || page > m_pageRects.size())
        return 0;
    return m_pageRects.at(page - 1).top();
}

int PPdfView::pageAtContentsY(int y) const
{
    int page = m_pageRects.isEmpty() ? 0 : 1;
    for (int i = 0; i < m_pageRects.size(); ++i) {
        if (m_pageRects.at(i).top() - kGap <= y)
            page = i + 1;
        else
            break;
    }
    return page;
}

void PPdfView::setCurrent(int page)
{
    if (page == m_current)
        return;
    m_current = page;
    emit pageChanged(m_current);
    emit pageTextChanged(pageText());
}

void PPdfView::updateView()
{
    if (m_pageRects.isEmpty()) {
        setCurrent(0);
    } else {
        // The page under the middle of the view; at the end of the document the last page shown.
        QScrollBar *v = verticalScrollBar();
        int anchor = contentsY() + visibleHeight() / 2;
        if (v->maximum() > 0 && v->value() >= v->maximum())
            anchor = contentsY() + visibleHeight() - 1;
        setCurrent(pageAtContentsY(anchor));
    }
    viewport()->update();
    emit pageTextChanged(pageText());
}

void PPdfView::viewportExtent()
{
    if (m_fit == FitNone)
        m_fit = FitWidth;
    const int page = qMax(1, m_current);
    applyFit();
    layoutPages();
    gotoPage(page);
}

void PPdfView::setSizeFitHV()
{
    m_fit = FitWidthHeight;
    viewportExtent();
}

void PPdfView::setSizeFitWidth()
{
    m_fit = FitWidth;
    viewportExtent();
}

void PPdfView::setZoom(double zoom)
{
    const int page = qMax(1, m_current);
    m_fit = FitNone;
    m_zoom = qBound(kMinZoom, zoom, kMaxZoom);
    layoutPages();
    if (hasDocument())
        gotoPage(page);
    viewport()->update();
}

void PPdfView::zoomIn()
{
    setZoom(m_zoom * kZoomStep);
}

void PPdfView::zoomOut()
{
    setZoom(m_zoom / kZoomStep);
}

void PPdfView::setColor(bool colour)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    clearCache();
    viewport()->update();
}

void PPdfView::gotoPage(int page)
{
    if (m_pageRects.isEmpty())
        return;
    page = qBound(1, page, m_pageRects.size());
    m_scrollingToPage = true;
    verticalScrollBar()->setValue(m_pageRects.at(page - 1).top() - kGap);
    m_scrollingToPage = false;
    setCurrent(page);
    viewport()->update();
}

void PPdfView::nextPage()
{
    gotoPage(m_current + 1);
}

void PPdfView::prevPage()
{
    gotoPage(m_current - 1);
}

QString PPdfView::text(int page) const
{
    if (!m_open || page < 1 || page > pageCount())
        return QString();
    const auto text = std::make_shared<QString>();
    const bool read = runOnRenderThread(QStringLiteral("Der Text der Seite %1 wird gelesen …").arg(page), 1,
                                        [text, page](PdfReaderDocument &doc, PdfWorkTask &task) {
                                            *text = doc.text(page - 1);
                                            task.done.store(1);
                                        });
    return read ? *text : QString();
}

int PPdfView::findText(const QString &text, int fromPage)
{
    if (!m_open || text.isEmpty())
        return 0;
    const int first = qMax(1, fromPage);
    const int last = pageCount();
    if (first > last)
        return 0;
    // The first page with a hit, and the hit's place on it.
    const auto found = std::make_shared<QPair<int, QRectF>>(0, QRectF());
    const bool searched = runOnRenderThread(
        QStringLiteral("Suche nach \u201e%1\u201c …").arg(text), last - first + 1,
        [found, text, first, last](PdfReaderDocument &doc, PdfWorkTask &task) {
            for (int i = first; i <= last && !task.cancel.load(); ++i) {
                const QList<QRectF> hits = doc.search(i - 1, text);
                task.done.store(i - first + 1);
                if (!hits.isEmpty()) {
                    *found = qMakePair(i, hits.first());
                    return;
                }
            }
        });
    if (!searched || found->first == 0)
        return 0;
    const int i = found->first;
    m_markPage = i;
    m_mark = found->second;
    gotoPage(i);
    // Bring the hit into view when the page is taller than the view.
    const int hitY = m_pageRects.at(i - 1).top() + qRound(m_mark.top() * pixelsPerPoint());
    if (hitY > contentsY() + visibleHeight() - 40)
        verticalScrollBar()->setValue(hitY - visibleHeight() / 3);
    viewport()->update();
    return i;
}

bool PPdfView::extractText(const QString &path) const
{
    if (!m_open)
        return false;
    const int pages = pageCount();
    const auto all = std::make_shared<QString>();
    const bool read = runOnRenderThread(QStringLiteral("Der Text des Dokuments wird gelesen …"), pages,
                                        [all, pages](PdfReaderDocument &doc, PdfWorkTask &task) {
                                            for (int i = 1; i <= pages && !task.cancel.load(); ++i) {
                                                *all += doc.text(i - 1) + QLatin1Char('\n');
                                                task.done.store(i);
                                            }
                                        });
    return read && Platform::writeFileAtomically(path, all->toUtf8());
}

namespace {

// The resolution a page of so many points is rendered at: dpi, or less where the page would take
// more than kMaxPagePixels (a page of a few hundred bytes may be metres wide).
double cappedDpi(const QSizeF &size, double dpi)
{
    const double pixels = size.width() * size.height() * (dpi / 72.0) * (dpi / 72.0);
    if (pixels > double(kMaxPagePixels))
        dpi *= std::sqrt(double(kMaxPagePixels) / pixels);
    return dpi;
}

} // namespace

QImage PPdfView::renderPage(int page) const
{
    if (!m_open || page < 1 || page > pageCount())
        return QImage();
    const double dpi = cappedDpi(m_pageSizes.at(page - 1), 72.0 * pixelsPerPoint());
    const bool colour = m_colour;
    const auto image = std::make_shared<QImage>();
    const bool drawn = runOnRenderThread(
        QStringLiteral("Die Seite %1 wird gezeichnet …").arg(page), 1,
        [image, page, dpi, colour](PdfReaderDocument &doc, PdfWorkTask &task) {
            const QImage drawing = doc.render(page - 1, dpi, &task.cancel);
            *image = (colour || drawing.isNull()) ? drawing : toGrey(drawing);
            task.done.store(1);
        });
    return drawn ? *image : QImage();
}

QImage PPdfView::pageImage(int page) const
{
    return renderPage(page);
}

void PPdfView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    if (m_pageRects.isEmpty())
        return;
    const QPoint offset(contentsX(), contentsY());
    const QRect visible = event->rect().translated(offset);
    painter.translate(-offset);
    // Start centred when the view is wider than the pages.
    const int shift = qMax(0, (viewport()->width() - m_contentsSize.width()) / 2);
    painter.translate(shift, 0);

    // The tiles in sight of the whole viewport: those the render thread is still drawing for
    // places scrolled away are cancelled, missing ones are handed to it. Painting never draws.
    const QRect sight = viewport()->rect().translated(offset).translated(-shift, 0);
    QSet<TileKey> wanted;
    for (int i = 0; i < m_pageRects.size(); ++i) {
        const QRect r = m_pageRects.at(i);
        const QRect seen = r.intersected(sight);
        if (seen.isEmpty())
            continue;
        const QRect local = seen.translated(-r.topLeft());
        for (int ty = local.top() / kTile; ty <= local.bottom() / kTile; ++ty)
            for (int tx = local.left() / kTile; tx <= local.right() / kTile; ++tx)
                wanted.insert(TileKey{i + 1, tx, ty});
    }
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (wanted.contains(it.key())) {
            ++it;
        } else {
            it.value()->cancel.store(true);
            it = m_pending.erase(it);
        }
    }

    for (int i = 0; i < m_pageRects.size(); ++i) {
        const QRect r = m_pageRects.at(i);
        const QRect seen = r.intersected(visible.translated(-shift, 0));
        if (seen.isEmpty())
            continue;
        const int page = i + 1;
        painter.fillRect(r.translated(3, 3), QColor(40, 40, 40));
        painter.fillRect(r, Qt::white);
        // The tiles of the page that are in sight, in the page's own pixels.
        const QRect local = seen.translated(-r.topLeft());
        for (int ty = local.top() / kTile; ty <= local.bottom() / kTile; ++ty) {
            for (int tx = local.left() / kTile; tx <= local.right() / kTile; ++tx) {
                const QRect tile = QRect(tx * kTile, ty * kTile, kTile, kTile)
                                       .intersected(QRect(QPoint(0, 0), r.size()));
                if (tile.isEmpty())
                    continue;
                const auto it = m_cache.constFind(TileKey{page, tx, ty});
                if (it == m_cache.constEnd())
                    requestTile(page, tx, ty, tile);
                else if (!it->isNull())
                    painter.drawImage(tile.topLeft() + r.topLeft(), *it);
            }
        }
        if (page == m_markPage && !m_mark.isNull()) {
            const double ppp = pixelsPerPoint();
            const QRectF hit(r.left() + m_mark.left() * ppp, r.top() + m_mark.top() * ppp,
                             m_mark.width() * ppp, m_mark.height() * ppp);
            painter.fillRect(hit.adjusted(-2, -1, 2, 1), QColor(255, 220, 0, 110));
        }
    }
}

bool PPdfView::viewportEvent(QEvent *event)
{
    // The viewport also changes size when a scroll bar comes or goes, which the view's own
    // resize event does not report; the fit follows the viewport.
    if (event->type() == QEvent::Resize)
        refit();
    return QAbstractScrollArea::viewportEvent(event);
}

void PPdfView::refit()
{
    if (m_fitting || !hasDocument()) {
        layoutPages();
        return;
    }
    m_fitting = true;
    const int page = qMax(1, m_current);
    applyFit();
    layoutPages();
    if (m_fit != FitNone)
        gotoPage(page);
    m_fitting = false;
}

void PPdfView::scrollContentsBy(int dx, int dy)
{
    viewport()->scroll(dx, dy);
    if (!m_scrollingToPage)
        updateView();
}

PPdfView::PrintDialogHook PPdfView::setPrintDialogHook(PrintDialogHook hook)
{
    PrintDialogHook previous = printDialogHook();
    printDialogHook() = std::move(hook);
    return previous;
}

namespace {

// Renders pages from..to (1-based) of the source onto the printer as one job. The pages are
// drawn on the render thread, one after the other, while the window waits with the progress bar
// (or a progress window of its own) whose cancel stops the drawing.
// The source, its document and the pages' sizes are the print's own: a view that opens another
// document meanwhile does not change what is printed. When the parent (the view, or the progress
// bar) is deleted meanwhile, the print stops at once and nothing of the parent nor of its thread
// is touched again.
QString printPages(Platform::RenderThread &thread, const std::shared_ptr<const PdfTileSource> source,
                   const std::shared_ptr<PdfTileDocument> document, const QList<QSizeF> pageSizes,
                   QPrinter *printer, int from, int to, progressBar *progress, bool colour,
                   QWidget *parent)
{
    const QPointer<QWidget> parentAlive(parent);
    // A file the printer writes (the dialog's "print to file") is replaced only by a whole PDF.
    Platform::FilePrint file(*printer);
    QPainter painter;
    if (!painter.begin(printer))
        return QStringLiteral("Start zum Drucken verfehlte.");
    const int dpi = qMin(printer->resolution(), kMaxPrintDpi);
    ProgressWindow dialog;
    if (progress)
        progress->setTotalSteps(to - from + 1);
    else
        dialog = progressWindow(parent, QStringLiteral("Die Seiten werden gedruckt …"), to - from + 1);
    const auto cancelled = [&] {
        printer->abort();
        painter.end();
        return PPdfView::printCancelledText();
    };
    for (int n = from; n <= to; ++n) {
        if (progress) {
            progress->setProgress(n - from);
            QCoreApplication::processEvents();
            if ((parent && !parentAlive) || progress->isCancelled())
                return cancelled();
        }
        if (n > from)
            printer->newPage();
        const QSizeF pageSize = pageSizes.value(n - 1);
        if (!pageSize.isValid())
            continue;
        const double pageDpi = cappedDpi(pageSize, dpi);
        auto task = std::make_shared<PdfWorkTask>();
        task->source = source;
        task->document = document;
        auto image = std::make_shared<QImage>();
        task->work = [image, n, pageDpi, colour](PdfReaderDocument &doc, PdfWorkTask &work) {
            const QImage drawing = doc.render(n - 1, pageDpi, &work.cancel);
            *image = (colour || drawing.isNull()) ? drawing : toGrey(drawing);
            work.done.store(1);
        };
        if (awaitWork(thread, task, dialog.get(), progress, n - from, parent) != Wait::Finished)
            return cancelled();
        const QRect area = painter.viewport();
        const QSizeF pagePx = pageSize * (printer->resolution() / 72.0);
        QSizeF target = pagePx;
        if (target.width() > area.width() || target.height() > area.height())
            target.scale(area.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(QPointF(0, 0), target), *image);
    }
    if (progress)
        progress->setProgress(to - from + 1);
    painter.end();
    QString error;
    if (!file.finish(&error))
        return error;
    return QString();
}

} // namespace

QString PPdfView::printData(const char *data, uint len, QPrinter *printer, int page,
                            progressBar *progress, bool colour, const QString &ownerPassword,
                            const QString &userPassword)
{
    if (!data || len == 0)
        return QStringLiteral("Keine Daten zum drucken.");
    if (progress && progress->isCancelled())
        return printCancelledText();
    const QByteArray bytes(data, int(len));
    // A thread of this print: it finishes a cancelled page on its own after the print is gone.
    // It opens the document (the check of the file and the pages' sizes) as its first work.
    Platform::RenderThread thread(QStringLiteral("PDF-Druck"));
    const auto source = std::make_shared<const PdfTileSource>(
        PdfTileSource{bytes, ownerPassword.toLatin1(), userPassword.toLatin1()});
    const auto document = std::make_shared<PdfTileDocument>();
    auto opening = std::make_shared<PdfWorkTask>();
    opening->page = kOpeningPage;
    opening->source = source;
    opening->document = document;
    const auto sizes = std::make_shared<QList<QSizeF>>();
    opening->work = [sizes](PdfReaderDocument &doc, PdfWorkTask &work) {
        for (int i = 0; i < doc.pageCount() && !work.cancel.load(); ++i)
            sizes->append(doc.pageSize(i));
    };
    const Wait opened = awaitWork(thread, opening, nullptr, progress, 0, progress);
    if (opened == Wait::Gone)
        return printCancelledText();
    if (opened != Wait::Finished)
        return progress && progress->isCancelled() ? printCancelledText()
                                                   : QStringLiteral("Daten zum Druck konnten nicht gelesen werden.");
    if (sizes->isEmpty())
        return QStringLiteral("Daten zum Druck konnten nicht gelesen werden.");
    if (!printer)
        return QStringLiteral("Start zum Drucken verfehlte.");
    const int count = sizes->size();
    if (page != -1 && (page < 1 || page > count))
        return QStringLiteral("Das Dokument hat die Seite ") + QString::number(page)
               + QStringLiteral(" nicht.");
    const int from = page == -1 ? 1 : page;
    const int to = page == -1 ? count : page;
    return printPages(thread, source, document, *sizes, printer, from, to, progress, colour,
                      progress);
}

QString PPdfView::documentText(const QByteArray &data, QWidget *parent)
{
    // The check of the data runs with the opening, on the thread.
    if (data.isEmpty())
        return QString();
    Platform::RenderThread thread(QStringLiteral("PDF-Text"));
    auto task = std::make_shared<PdfWorkTask>();
    task->source = std::make_shared<const PdfTileSource>(PdfTileSource{data, QByteArray(), QByteArray()});
    task->document = std::make_shared<PdfTileDocument>();
    const auto text = std::make_shared<QString>();
    const auto pages = std::make_shared<std::atomic<int>>(0);
    task->work = [text, pages](PdfReaderDocument &doc, PdfWorkTask &work) {
        pages->store(doc.pageCount());
        for (int i = 0; i < doc.pageCount() && !work.cancel.load(); ++i) {
            *text += doc.text(i) + QLatin1Char('\n');
            work.done.store(i + 1);
        }
    };
    // The number of pages is known once the render thread has opened the document.
    const ProgressWindow dialog
        = progressWindow(parent, QStringLiteral("Der Text des Dokuments wird gelesen …"), 0);
    QTimer pageCount;
    QObject::connect(&pageCount, &QTimer::timeout, dialog.get(), [&dialog, pages] {
        if (pages->load() > 0 && dialog->maximum() != pages->load())
            dialog->setMaximum(pages->load());
    });
    pageCount.start(50);
    return awaitWork(thread, task, dialog.get(), nullptr, 0, parent) == Wait::Finished ? *text : QString();
}

void PPdfView::printWithDialog()
{
    if (!m_open)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    const QSizeF first = m_pageSizes.first();
    printer.setPageOrientation(first.width() > first.height() ? QPageLayout::Landscape
                                                              : QPageLayout::Portrait);
    printer.setFromTo(1, pageCount());
    // The dialog and the print run the window's events: the view may be closed meanwhile.
    const QPointer<PPdfView> self(this);
    bool accepted = false;
    if (printDialogHook()) {
        accepted = printDialogHook()(printer);
    } else {
        QPrintDialog dialog(&printer, this);
        dialog.setMinMax(1, pageCount());
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (!accepted || !self)
        return;
    int from = 1;
    int to = pageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = qBound(1, printer.fromPage(), pageCount());
        to = qBound(from, printer.toPage() > 0 ? printer.toPage() : from, pageCount());
    }
    const QString error = printPages(*renderThread(), m_source, m_tileDocument, m_pageSizes,
                                     &printer, from, to, nullptr, m_colour, this);
    if (!error.isEmpty() && self)
        Messages::show(error, 5000);
}

#include "moc_ppdfview.cpp"
