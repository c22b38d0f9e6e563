// P5::PdfView: the page view of the transfer program's PDF viewer.
#pragma once

#include "pdfdocstate.h"
#include "pdftextindex.h"
#include "renderthread.h"

#include <QDateTime>
#include <QFrame>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QRect>
#include <QSemaphore>
#include <QSet>
#include <QVector>

#include <functional>
#include <memory>

class QPrinter;
class QScrollBar;
class QTimer;
class QTreeWidgetItem;

namespace P5 {

// What the view's render thread draws from: the bytes of the document as the view opened it
// (read from its file then, or a copy of those handed in), and the password. The thread opens a
// document of its own.
struct PdfPageSource
{
    QByteArray data;
    QString password;
    // The same bytes as checked by the opening of handed-in bytes: the thread's document then
    // skips the check they passed. Null for a file, whose bytes were read after its check.
    PdfCheckedBytes checked;
};

// The render thread's document of one source, opened at its first task and kept for the next
// ones. The source is set when it is made and never changes; the rest only the render thread
// touches.
struct PdfPageDocument
{
    explicit PdfPageDocument(std::shared_ptr<const PdfPageSource> from) : source(std::move(from)) {}
    // Opens the document at the first call; whether it opened.
    bool open();

    const std::shared_ptr<const PdfPageSource> source;
    PdfDocState doc;
    bool tried = false;
    bool opened = false;
};

// One page to draw, whole or the part in sight. The view cancels it when it is no longer wanted
// (out of sight, another layout, another document, the view closed); the drawing then stops.
class PdfPageTask : public Platform::RenderTask
{
public:
    void run() override;
    void stopNow() override
    {
        cancel.store(true);
        stop.stop();
    }

    std::shared_ptr<PdfPageDocument> document; // and with it the data drawn from
    int resolution = 72;
    int rotation = 0;
    QRect part; // null for the whole page
    PdfDrawStop stop;
    QImage image;  // set by the render thread
    QString error; // "load" or "draw" when it could not be drawn
};

// The pages a text collection and other work on a whole document hand the render hook.
constexpr int kTextPages = -2;
constexpr int kDocumentWork = -3;

// Work on the render thread's own document that the window waits for: the text of the search
// (page by page), the extraction of fonts and images. The work looks at `cancel` between its
// steps, counts them in `done`, passes `stop` to a page's reading and leaves its results in the
// task.
class PdfDocumentTask : public Platform::RenderTask
{
public:
    PdfDocumentTask() { page = kDocumentWork; }
    void run() override;
    void stopNow() override
    {
        cancel.store(true);
        stop.stop();
    }

    std::shared_ptr<PdfPageDocument> document;
    std::function<void(PdfDocState &doc, PdfDocumentTask &task)> work;
    bool opened = false;
    PdfDrawStop stop;
    std::atomic<int> done{0};
    // A page drawn for the printer.
    QImage image;
    // The extractions' results.
    QStringList written;
    int found = 0;
    // The text's: the first kMostChars characters of the document, and "load" or "draw" per
    // page that could not be read.
    static constexpr int kMostChars = 8 * 1024 * 1024;
    QVector<PdfTextChar> chars;
    bool cut = false; // the document holds more than kMostChars characters
    QMap<int, QString> failures;
    // Released once run() has ended.
    QSemaphore finished;
};

// The page an opening hands the render hook.
constexpr int kOpeningPage = -1;

// The opening of a document handed to the render thread: the check of the file's claims,
// MuPDF's opening, the bytes the pages are drawn from and every page's size. The window waits a
// moment for it, longer behind a progress window that can cancel it, and takes the document
// over once it is done.
class PdfOpenTask : public Platform::RenderTask
{
public:
    PdfOpenTask() { page = kOpeningPage; }
    void run() override;

    QString path;   // the file to open, or
    QByteArray data; // the bytes handed in
    QString password;
    std::unique_ptr<PdfDocState> doc = std::make_unique<PdfDocState>();
    bool opened = false;
    QString error;
    QByteArray bytes; // what the pages are drawn from
    PdfCheckedBytes checked; // those bytes as checked, when they were handed in
    std::atomic<int> done{0};
    // Released once run() has ended.
    QSemaphore finished;
};

// Shows a PDF document as one continuous column of pages, laid out at one resolution, with its
// own two scroll bars. Fits the column to the width or to one whole page, follows links, marks
// search hits, prints (through Platform::PrintSupport) and extracts fonts and images. The view
// owns its document (and a copy of bytes handed in), the page layout and the images of the pages
// painted last. Pages are numbered from 1; 0 means no page.
class PdfView : public QFrame
{
    Q_OBJECT
public:
    // The layout of one page: content y of its upper edge and its size in pixels.
    struct PageSlot {
        int top = 0;
        int width = 0;
        int height = 0;
    };
    // A link of a painted page in page pixels (origin at the page's top left).
    struct LinkArea {
        QRect rect;
        int targetPage = 0;
    };

    explicit PdfView(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~PdfView() override;

    int pageCount() const { return m_doc->pageCount(); }
    // Why the last document asked for cannot be shown (German, for the user); empty while a
    // document is shown or none was asked for. The view then shows this text instead of pages.
    QString failureText() const { return m_failure; }
    bool isColor() const { return !m_grayscale; }
    QString fileName() const { return m_fileName; }
    QScrollBar *verticalScrollBar() const { return m_vScrollBar; }
    QScrollBar *horizontalScrollBar() const { return m_hScrollBar; }
    void setDropEnabled(bool enabled);
    void setEmitTitle(bool on) { m_emitTitle = on; }
    void closeDocument();

    // Outline of the document as tree items (title; page in column 1 for go-to entries); the
    // caller owns them.
    QList<QTreeWidgetItem *> bookmarkItems();
    bool hasBookmarks();

    int currentPage() const { return m_currentPage; }
    int resolution() const { return m_resolution; }
    float zoomFactor() const { return m_zoomFactor; }
    bool isFitWidth() const { return m_fitWidth; }
    int contentHeight() const { return m_contentHeight; }
    int contentWidth() const { return m_contentWidth; }
    const QMap<int, PageSlot> &pageSlots() const { return m_pageSlots; }
    const QList<int> &visiblePages() const { return m_visiblePages; }
    const QMultiMap<int, LinkArea> &linkAreas() const { return m_linkAreas; }
    // Left edge of a page in widget coordinates before horizontal scrolling.
    int pageLeft(int page) const;
    // Target page of the link at the widget position, or 0.
    int linkAt(int x, int y) const;

    // Text search (see PdfTextIndex); each collects the text first when needed and scrolls the
    // hits into sight. The term is not trimmed. False, too, when the collection was cancelled;
    // the view may be gone then.
    bool findText(const QString &term, bool forward);
    bool findAnyText(const QStringList &terms, bool forward);
    bool markAllText(const QString &term);
    // Collects the document's text on the render thread, a moment waited for and then behind a
    // progress window that can cancel it. False when cancelled, when the view went meanwhile
    // (nothing of it may be touched then) or when another document was opened.
    bool buildTextIndex();
    const PdfTextIndex &textIndex() const { return m_text; }
    // Pages handed to the render thread and not yet shown. Pages are drawn off the window's
    // thread; until a page arrives its place shows white.
    int pendingPages() const { return m_pending.size(); }
    // Called in the render thread before each page; see Platform::RenderThread::setHook.
    static Platform::RenderThread::Hook setRenderHook(Platform::RenderThread::Hook hook)
    {
        return Platform::RenderThread::setHook(std::move(hook));
    }

    // Scrolls so that all marks are in sight; false without marks.
    bool updateMarkRange();

    // The page at 300 dpi for the printer (colour, whatever the view shows), drawn on the render
    // thread, a moment waited for and then behind a progress window that can cancel it; null
    // when the page cannot be loaded or drawn (a debug line names the caller), when cancelled
    // and when the view went meanwhile (nothing of it may be touched then).
    QImage printImage(int page, const char *caller);
    // Document name of print jobs.
    QString printTitle() const;

public slots:
    void delayRepaint();
    bool loadFromBytes(const QByteArray *bytes, const QString &password = QString());
    bool load(const QString &file, const QString &password = QString());
    bool init(const QString &pagesStr = QString());
    void adjustScrollBars(int width, int height);
    void gotoPage(int page);
    void gotoNextPage();
    void gotoPrevPage();
    void clearSelection();
    void setSizeFitH();
    void setSizeFitHV();
    void setRotate(int degrees) { m_rotation = degrees; }
    void setZoom(float factor) { m_zoomFactor = factor; }
    void setGrayscale(bool on) { m_grayscale = on; }
    void showLinks();
    void printWithDialog();
    void printCurrentPage();
    void print();
    void setColor(bool on) { m_grayscale = !on; }
    void debugNodes(int page);
    void extractFonts();
    void extractImages();

signals:
    void bookmarksChanged();
    void pageChanged(int page);
    void titleChanged(const QString &title);
    void mouse_coord(int x, int y);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void resetState();
    // Opens the document of the task on the render thread and takes it over when it opened.
    // Gone: the view was closed or deleted while it waited; nothing of it may be touched then.
    enum class Opening { Opened, Failed, Cancelled, Replaced, Gone };
    Opening openOnRenderThread(const std::shared_ptr<PdfOpenTask> &task);
    // Waits for a task handed to the render thread: a moment, then behind an application-modal
    // progress window (of `total` steps counted by `done`, or busy) whose "Abbrechen" cancels it.
    // The window's events run meanwhile: Gone when the view was closed or deleted, and nothing of
    // it may be touched then. A task whose cancel is set by someone else ends the wait, too.
    enum class Wait { Finished, Cancelled, Gone };
    Wait awaitTask(Platform::RenderTask &task, QSemaphore &finished, const QString &text,
                   const std::atomic<int> *done = nullptr, int total = 0);
    // The render thread's own document of the data shown, made anew for new data.
    std::shared_ptr<PdfPageDocument> renderDocument();
    // Runs the task's work on the render thread's document, waited for behind a progress window
    // with the label (and the steps counted of `total`, when given); false when cancelled, when
    // the document could not be opened there, or when the view went meanwhile (nothing of it may
    // be touched then).
    bool runDocumentTask(const std::shared_ptr<PdfDocumentTask> &task, const QString &label, int total = 0);
    Platform::RenderThread *renderThread();
    // The page for the printer drawn from the document; only work handed to the render thread
    // calls it. Null when the page cannot be loaded or drawn, and when `stop` was stopped.
    static QImage drawForPrinter(PdfDocState &doc, int rotation, int page, const char *caller,
                                 PdfDrawStop *stop);
    bool finishLoad(bool opened, const QString &error, const QString &name);
    void fail(const QString &text);
    // Size and time of the file shown, taken when it was opened; the file counts as changed
    // when either differs now. Only for documents read from a file.
    void takeFileStamp();
    bool fileChangedSinceLoad() const;
    // A page that could not be rendered: true when the file was changed underneath the document
    // (the caller then fails the view); otherwise the page is logged once and left empty.
    bool noteRenderFailure(int page, const QString &error);
    // The image of the page (or of its part in sight) as far as the render thread has drawn it;
    // hands the page to the thread when the image in hand is not the one wanted.
    QImage shownImage(int page, const QRect &part, QRect *shownPart);
    void requestPage(int page, const QRect &part);
    void pageRendered(const Platform::RenderTaskPtr &task);
    void cancelPending();
    void failChanged();
    void clearPageCaches();
    int fitPage(int viewHeight) const;
    float widthFactor(int viewWidth) const;
    void drawMarks(QPainter &p, int page, int x, int y, int left, int hv, int w);
    void drawLabels(QPainter &p, int page, int x, int y, int w, int h);
    int anchorY(int page, double pageY);
    // Folder dialog of the extraction; empty when cancelled.
    QString chooseFolder(const QString &caption);
    // Writes what the document holds of one kind into a folder the user chooses, on the render
    // thread, and reports what was written.
    using Extraction = QStringList (PdfDocState::*)(const QString &, int *, const std::atomic<bool> *);
    void extract(const QString &caption, const QString &label, Extraction extraction, const QString &one,
                 const QString &plural, const QString &none);
    // Renders the pages first..last onto a printer that is set up: one job, or one job per page;
    // seamJobs hands each job to Platform::PrintSupport::prepare first.
    // False when cancelled or when the file the printer writes could not be put in place (said).
    bool printPages(QPrinter &printer, int first, int last, bool jobPerPage, bool seamJobs);

    int m_rotation = 0;
    float m_zoomFactor = 1.0f;
    bool m_grayscale = false;
    QTimer *m_repaintTimer;
    // Shared with a print in hand, which goes on with the document it began with when another
    // is opened meanwhile.
    std::shared_ptr<PdfDocState> m_doc;
    int m_resolution = 72;
    QMultiMap<int, LinkArea> m_linkAreas;
    QMap<int, PageSlot> m_pageSlots;
    QList<int> m_visiblePages;
    // Images of the pages painted last, at the current resolution and rotation: the whole page,
    // or of a large page only the part that was in sight (its rectangle in m_pageParts).
    QHash<int, QImage> m_pageImages;
    QHash<int, QRect> m_pageParts;
    QHash<int, std::shared_ptr<PdfPageTask>> m_pending;
    std::shared_ptr<const PdfPageSource> m_source;
    std::shared_ptr<PdfPageDocument> m_renderDocument;
    Platform::RenderThread *m_renderThread = nullptr;
    // The opening under way, cancelled when another document is asked for or the view goes.
    std::shared_ptr<PdfOpenTask> m_opening;
    QString m_failure;
    QString m_fileName;
    bool m_fromFile = false;
    qint64 m_fileSize = -1;
    QDateTime m_fileModified;
    // Pages that failed to render in this layout: tried and logged once, not on every paint.
    QSet<int> m_brokenPages;
    int m_currentPage = 0;
    bool m_linksVisible = false;
    int m_contentHeight = 0;
    int m_contentWidth = 0;
    double m_maxPageWidthPts = 0; // widest page at 72 dpi, for fitting
    QScrollBar *m_vScrollBar;
    QScrollBar *m_hScrollBar;
    const int m_sideMargin = 18;
    const int m_pageGap = 20;
    bool m_fitWidth = true;
    bool m_dropEnabled = false;
    bool m_overLink = false;
    bool m_panning = false;
    QPoint m_panAnchor{-1000, -1000};
    bool m_emitTitle = true;
    PdfTextIndex m_text;
};

} // namespace P5
