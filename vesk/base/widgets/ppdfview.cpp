// PPdfView: rendering through the PDF reader library, page layout, fitting, search, text extraction and printing.
#include "ppdfview.h"
#include "atomicwriter.h"
#include "fileprint.h"

#include "messagesink.h"
#include "pdfreader.h"
#include "progressbar.h"

#include <QApplication>
#include <cmath>
#include <QFile>
#include <QPainter>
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

std::unique_ptr<PdfReaderDocument> openDocument(const QByteArray &data, const QString &owner,
                                                const QString &user)
{
    // Passwords of PDF 1.x are byte strings; Latin-1 keeps every typed character one byte.
    return openPdfDocument(data, owner.toLatin1(), user.toLatin1());
}

QImage toGrey(const QImage &image)
{
    return image.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB32);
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
    if (document->source != source) {
        document->doc.reset();
        document->source = source;
        if (source)
            document->doc = openPdfDocument(source->data, source->ownerPassword, source->userPassword);
    }
    if (document->doc && !cancel.load()) {
        QImage drawn = document->doc->renderPart(page - 1, dpi, part, &cancel);
        image = (colour || drawn.isNull()) ? drawn : toGrey(drawn);
    }
}

void PPdfView::stopRenderer()
{
    cancelPending();
    delete m_renderThread;
    m_renderThread = nullptr;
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
    if (!m_renderThread) {
        m_renderThread = new Platform::RenderThread(QStringLiteral("PDF-Seiten"));
        m_tileDocument = std::make_shared<PdfTileDocument>();
        connect(m_renderThread, &Platform::RenderThread::done, this, &PPdfView::tileRendered);
    }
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

void PPdfView::tileRendered(const Platform::RenderTaskPtr &done)
{
    const auto job = std::static_pointer_cast<PdfTileTask>(done);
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
    m_doc.reset();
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
    // A file beyond the reader's limit is not read into memory at all.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPdfBytes) {
        m_data.clear();
        clearDocument();
        updateView();
        emit documentLoaded(false);
        return false;
    }
    const QByteArray bytes = file.readAll();
    setPdfData(bytes.constData(), uint(bytes.size()), m_fit, QString(), QString());
    loadData();
    return hasDocument();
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

void PPdfView::loadData()
{
    const int keepPage = m_dataChanged ? 1 : qMax(1, m_current);
    clearDocument();
    m_doc = openDocument(m_data, m_ownerPassword, m_userPassword);
    m_dataChanged = false;
    if (m_doc) {
        m_source = std::make_shared<const PdfTileSource>(
            PdfTileSource{m_data, m_ownerPassword.toLatin1(), m_userPassword.toLatin1()});
        for (int i = 0; i < m_doc->pageCount(); ++i) {
            const QSizeF size = m_doc->pageSize(i);
            m_pageSizes.append(size.isValid() ? size : QSizeF(595, 842));
        }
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
    if (!m_doc || page < 1 || page > pageCount())
        return QString();
    return m_doc->text(page - 1);
}

int PPdfView::findText(const QString &text, int fromPage)
{
    if (!m_doc || text.isEmpty())
        return 0;
    for (int i = qMax(1, fromPage); i <= pageCount(); ++i) {
        const QList<QRectF> hits = m_doc->search(i - 1, text);
        if (hits.isEmpty())
            continue;
        m_markPage = i;
        m_mark = hits.first();
        gotoPage(i);
        // Bring the hit into view when the page is taller than the view.
        const int hitY = m_pageRects.at(i - 1).top() + qRound(m_mark.top() * pixelsPerPoint());
        if (hitY > contentsY() + visibleHeight() - 40)
            verticalScrollBar()->setValue(hitY - visibleHeight() / 3);
        viewport()->update();
        return i;
    }
    return 0;
}

bool PPdfView::extractText(const QString &path) const
{
    if (!m_doc)
        return false;
    QString all;
    for (int i = 1; i <= pageCount(); ++i)
        all += text(i) + QLatin1Char('\n');
    return Platform::writeFileAtomically(path, all.toUtf8());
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
    if (!m_doc || page < 1 || page > pageCount())
        return QImage();
    const double dpi = cappedDpi(m_pageSizes.at(page - 1), 72.0 * pixelsPerPoint());
    const QImage image = m_doc->render(page - 1, dpi);
    if (image.isNull())
        return QImage();
    return m_colour ? image : toGrey(image);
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

// Renders pages from..to (1-based) of doc onto the printer as one job.
QString printPages(PdfReaderDocument &doc, QPrinter *printer, int from, int to,
                   progressBar *progress, bool colour)
{
    // A file the printer writes (the dialog's "print to file") is replaced only by a whole PDF.
    Platform::FilePrint file(*printer);
    QPainter painter;
    if (!painter.begin(printer))
        return QStringLiteral("Start zum Drucken verfehlte.");
    const int dpi = qMin(printer->resolution(), kMaxPrintDpi);
    if (progress)
        progress->setTotalSteps(to - from + 1);
    for (int n = from; n <= to; ++n) {
        if (progress) {
            progress->setProgress(n - from);
            QCoreApplication::processEvents();
            if (progress->isCancelled()) {
                printer->abort();
                painter.end();
                return PPdfView::printCancelledText();
            }
        }
        if (n > from)
            printer->newPage();
        const QSizeF pageSize = doc.pageSize(n - 1);
        if (!pageSize.isValid())
            continue;
        QImage image = doc.render(n - 1, cappedDpi(pageSize, dpi));
        if (!colour)
            image = toGrey(image);
        const QRect area = painter.viewport();
        const QSizeF pagePx = pageSize * (printer->resolution() / 72.0);
        QSizeF target = pagePx;
        if (target.width() > area.width() || target.height() > area.height())
            target.scale(area.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(QPointF(0, 0), target), image);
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
    std::unique_ptr<PdfReaderDocument> doc =
        openDocument(QByteArray(data, int(len)), ownerPassword, userPassword);
    if (!doc)
        return QStringLiteral("Daten zum Druck konnten nicht gelesen werden.");
    if (!printer)
        return QStringLiteral("Start zum Drucken verfehlte.");
    const int count = doc->pageCount();
    if (page != -1 && (page < 1 || page > count))
        return QStringLiteral("Das Dokument hat die Seite ") + QString::number(page)
               + QStringLiteral(" nicht.");
    const int from = page == -1 ? 1 : page;
    const int to = page == -1 ? count : page;
    return printPages(*doc, printer, from, to, progress, colour);
}

void PPdfView::printWithDialog()
{
    if (!m_doc)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    const QSizeF first = m_pageSizes.first();
    printer.setPageOrientation(first.width() > first.height() ? QPageLayout::Landscape
                                                              : QPageLayout::Portrait);
    printer.setFromTo(1, pageCount());
    bool accepted = false;
    if (printDialogHook()) {
        accepted = printDialogHook()(printer);
    } else {
        QPrintDialog dialog(&printer, this);
        dialog.setMinMax(1, pageCount());
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (!accepted)
        return;
    int from = 1;
    int to = pageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = qBound(1, printer.fromPage(), pageCount());
        to = qBound(from, printer.toPage() > 0 ? printer.toPage() : from, pageCount());
    }
    const QString error = printPages(*m_doc, &printer, from, to, nullptr, m_colour);
    if (!error.isEmpty())
        Messages::show(error, 5000);
}

#include "moc_ppdfview.cpp"
