// PPdfView: the scroll view that shows, searches and prints PDF documents held in memory.
#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QRectF>
#include <QSemaphore>

#include "renderthread.h"
#include <atomic>
#include <functional>
#include <memory>

class PdfReaderDocument;
class QPrinter;
class progressBar;

// What the view's render thread draws from: its own copy of the bytes (a document of the reader is
// used by one thread only, so the thread opens a document of its own).
struct PdfTileSource
{
    QByteArray data;
    QByteArray ownerPassword;
    QByteArray userPassword;
};

// The document the render thread draws from, opened there at its first tile and kept for the
// next ones; only the render thread touches it.
struct PdfTileDocument
{
    std::shared_ptr<const PdfTileSource> source;
    std::unique_ptr<PdfReaderDocument> doc;
};

// One tile to draw: the part of a page at a resolution. The view sets cancel when the tile is no
// longer wanted (out of sight, another zoom or colour, other data, the view closed); the drawing
// then stops and nothing is shown.
class PdfTileTask : public Platform::RenderTask
{
public:
    void run() override;

    std::shared_ptr<const PdfTileSource> source;
    std::shared_ptr<PdfTileDocument> document;
    int column = 0;
    int row = 0;
    double dpi = 72;
    QRect part;
    bool colour = true;
    QImage image; // set by the render thread
};

// The page a work task opening a document hands the render hook.
constexpr int kOpeningPage = -1;

// Work on a whole document handed to the render thread: the opening (the check of the file, the
// pages' sizes), a page's text, a search, the text of every page, the picture of a page, the
// pages of a print. It runs there on the render thread's own document, in turn with the tiles;
// `work` looks at `cancel` between pages, hands it to the drawing and counts the pages done in
// `done`. The window waits a moment for it; work that takes longer goes on behind a progress
// window whose "Abbrechen" sets `cancel`, the window's events running meanwhile.

class PdfWorkTask : public Platform::RenderTask
{
public:
    void run() override;

    std::shared_ptr<const PdfTileSource> source;
    std::shared_ptr<PdfTileDocument> document;
    std::function<void(PdfReaderDocument &doc, PdfWorkTask &task)> work;
    std::atomic<int> done{0};
    // Released once run() has ended: the results the work set are then complete.
    QSemaphore finished;
};

// Shows the pages of one PDF one below the other. The view owns a copy of the PDF bytes and the
// document made from them; both go when new data arrives or the view is destroyed. Created without
// parent and never shown it serves as a print engine (printData).
class PPdfView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    enum FitMode { FitNone = 0, FitWidth = 1, FitWidthHeight = 2 };

    explicit PPdfView(QWidget *parent = nullptr, const char *name = nullptr,
                      Qt::WindowFlags flags = Qt::WindowFlags());
    ~PPdfView() override;

    // Reads the file into memory and shows its first page; false (and no document) when the file
    // cannot be read or is no PDF.
    bool load(const QString &path);
    // Copies len bytes for the next loadData(); the caller may free its buffer at once.
    // fit: 1 fits the page width, 2 width and height, 0 keeps the zoom. Empty passwords mean none.
    void setPdfData(const char *data, uint len, int fit = FitWidth,
                    const QString &ownerPassword = QString(),
                    const QString &userPassword = QString());
    const QByteArray &pdfData() const { return m_data; }

    bool hasDocument() const { return m_open; }
    int pageCount() const;
    int currentPage() const { return m_current; } // 1-based, 0 without document
    QString pageText() const;                     // " Seite: " + current page

    double zoom() const { return m_zoom; } // 1.0 shows a page at its printed size
    void setZoom(double zoom);
    int fitMode() const { return m_fit; }
    bool isColor() const { return m_colour; }
    void setColor(bool colour);

    // Plain text of one page (1-based).
    QString text(int page) const;
    // Finds the text (case ignored) from page fromPage on, shows and marks the first hit and returns
    // its page; 0 when it does not occur.
    int findText(const QString &text, int fromPage = 1);
    // Writes the text of all pages into the file; without a document nothing is written.
    bool extractText(const QString &path) const;
    // The page as shown (zoom and colour), for the picture of the marked page.
    QImage pageImage(int page) const;
    // The bytes of the rendered tiles the view keeps (at most 64 MB).
    qint64 cachedBytes() const { return m_cacheBytes; }
    // Tiles handed to the render thread and not yet shown. Pages are drawn off the window's thread;
    // until its tiles arrive a page shows white.
    int pendingTiles() const { return m_pending.size(); }

    // Called in the render thread before each tile with its page (1-based); for tests that need a
    // page to take its time. Returns the previous hook.
    using RenderHook = Platform::RenderThread::Hook;
    static RenderHook setRenderHook(RenderHook hook) { return Platform::RenderThread::setHook(std::move(hook)); }
    // Render threads of views that are gone and still finishing a tile (they stop within a few
    // drawing operations).
    static int retiredRenderThreads() { return Platform::RenderThread::retiredThreads(); }

    // Prints through a printer that is already set up: every page (page -1) or one page (>= 1),
    // rendered as images, as one job. colour false prints grey. Returns "" or the German reason.
    QString printData(const char *data, uint len, QPrinter *printer, int page, progressBar *progress,
                      bool colour, const QString &ownerPassword = QString(),
                      const QString &userPassword = QString());
    // The text of every page of the data, each followed by a line break, read on a thread of its
    // own while a progress window (after a moment) offers to cancel; "" when the reader refuses
    // the data or the reading is cancelled.
    static QString documentText(const QByteArray &data, QWidget *parent = nullptr);
    // The print dialog (full page, pages 1 to the count, orientation of the first page), then
    // printing; nothing without a document.
    void printWithDialog();

    // Replaces the print dialog: called with the set-up printer, returns whether to print. For
    // tests and unattended runs; nullptr restores the dialog. Returns the previous hook.
    using PrintDialogHook = std::function<bool(QPrinter &)>;
    static PrintDialogHook setPrintDialogHook(PrintDialogHook hook);

    // The scroll-view operations callers use, in contents coordinates.
    int contentsWidth() const { return m_contentsSize.width(); }
    int contentsHeight() const { return m_contentsSize.height(); }
    int contentsX() const;
    int contentsY() const;
    int visibleWidth() const;
    int visibleHeight() const;
    void setContentsPos(int x, int y);
    // Top of a page (1-based) in contents coordinates.
    int pageTop(int page) const;

    static QString printCancelledText() { return QStringLiteral("Druck wurde manuell unterbrochen."); }

public slots:
    // Opens the data set last (see setPdfData), on the render thread behind a progress window,
    // and lays it out. The window's events run meanwhile: false when the view went meanwhile
    // (nothing of it, nor of its window, may be touched then).
    bool loadData();
    void updateView();
    void viewportExtent();
    void setSizeFitHV();
    void setSizeFitWidth();
    void zoomIn();
    void zoomOut();
    void gotoPage(int page);
    void nextPage();
    void prevPage();

signals:
    void pageChanged(int page);
    void pageTextChanged(const QString &text);
    void documentLoaded(bool ok);
    void zoomChanged(double zoom);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void clearDocument();
    double pixelsPerPoint() const;
    void applyFit();
    // Lays the document loaded out at the fit, on keepPage (the first at the top), and tells
    // that it is loaded.
    void showLoaded(int keepPage);
    void refit();
    void layoutPages();
    void setCurrent(int page);
    int pageAtContentsY(int y) const;
    QImage renderPage(int page) const;
    void clearCache();
    // Cancels every tile handed to the render thread; none of them is shown.
    void cancelPending();
    void requestTile(int page, int column, int row, const QRect &part);
    Platform::RenderThread *renderThread();
    // Hands the work to the render thread and waits for it while a progress window (shown after
    // a moment) offers to cancel it: false when cancelled or without a document.
    bool runOnRenderThread(const QString &label, int steps,
                           std::function<void(PdfReaderDocument &, PdfWorkTask &)> work) const;
    void tileRendered(const Platform::RenderTaskPtr &task);
    void stopRenderer();
    // Leaves the render thread to the task in hand (a page the reader cannot stop drawing) and
    // lets the next work make a thread of its own; the thread left goes with the view.
    void setRenderThreadAside();

    QByteArray m_data;
    QString m_ownerPassword;
    QString m_userPassword;
    // A document is open: the render thread opened it and read its pages' sizes.
    bool m_open = false;
    // The work last handed to the render thread, cancelled when the view goes.
    mutable std::weak_ptr<PdfWorkTask> m_work;
    // The opening loadData() waits for; another loadData() meanwhile cancels it.
    std::shared_ptr<PdfWorkTask> m_opening;
    QList<QSizeF> m_pageSizes; // in points
    QList<QRect> m_pageRects;  // in contents coordinates
    QSize m_contentsSize;
    int m_fit = FitWidth;
    double m_zoom = 1.0;
    bool m_colour = true;
    int m_current = 0;
    double m_shownZoom = 0; // the zoom last announced through zoomChanged
    bool m_dataChanged = true;
    bool m_fitting = false;
    bool m_scrollingToPage = false;
    int m_markPage = 0;
    QRectF m_mark; // in points
    // Rendered tiles of the pages in sight, by page and tile column and row; their bytes.
    struct TileKey
    {
        int page, column, row;
        bool operator==(const TileKey &o) const
        {
            return page == o.page && column == o.column && row == o.row;
        }
    };
    friend uint qHash(const TileKey &key, uint seed = 0)
    {
        return ::qHash(quint64(uint(key.page)) << 32 ^ quint64(uint(key.column)) << 16
                           ^ quint64(uint(key.row)),
                       seed);
    }
    mutable QHash<TileKey, QImage> m_cache;
    mutable qint64 m_cacheBytes = 0;
    QHash<TileKey, std::shared_ptr<PdfTileTask>> m_pending;
    std::shared_ptr<const PdfTileSource> m_source;
    std::shared_ptr<PdfTileDocument> m_tileDocument;
    Platform::RenderThread *m_renderThread = nullptr;
    QList<Platform::RenderThread *> m_threadsSetAside;
};
