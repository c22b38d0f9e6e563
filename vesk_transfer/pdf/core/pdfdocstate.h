// P5::PdfDocState: one PDF document opened with MuPDF, and what the viewer asks of it.
#pragma once

#include "pdfclaims.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <QVector>

#include <atomic>
#include <climits>
#include <memory>

namespace P5 {

// A link of a page: its rectangle in page space (points, origin at the page's top left, y
// downwards, the page's own rotation applied) and the page it leads to (from 1; 0 when its
// destination is no page of the document, for example a web address).
struct PdfLink {
    QRectF rect;
    int targetPage = 0;
};

// One character of a page's text with its box in page space (as PdfLink) and its page (from 1).
struct PdfTextChar {
    int page = 0;
    QRectF box;
    QChar ch;
};

// One entry of the document outline; page is 0 when its go-to destination is no page.
struct PdfOutlineEntry {
    QString title;
    bool goTo = false;
    int page = 0;
    QList<PdfOutlineEntry> children;
};

// Stops a drawing under way from another thread: MuPDF looks at it between the drawing
// operations of a page, and the drawing then gives a null image.
class PdfDrawStop
{
public:
    PdfDrawStop();
    ~PdfDrawStop();
    PdfDrawStop(const PdfDrawStop &) = delete;
    PdfDrawStop &operator=(const PdfDrawStop &) = delete;
    void stop();

private:
    friend class PdfDocState;
    struct Cookie;
    std::unique_ptr<Cookie> d;
};

// Bytes a document was opened from after their claims were checked, with the password of that
// opening. Only PdfDocState makes them, once the check has passed, and the bytes cannot change
// afterwards: a second document opened from them (a render thread's own) skips the check they
// already passed instead of paying for it twice.
class PdfCheckedBytes
{
public:
    PdfCheckedBytes() = default;
    bool isNull() const { return !m_checked; }
    const QByteArray &data() const { return m_data; }
    const QString &password() const { return m_password; }

private:
    friend class PdfDocState;
    PdfCheckedBytes(const QByteArray &data, const QString &password)
        : m_data(data)
        , m_password(password)
        , m_checked(true)
    {
    }

    QByteArray m_data;
    QString m_password;
    bool m_checked = false;
};

// The MuPDF state of the open document. The object is reused for every document: open*()
// closes the previous one first. It owns its MuPDF context and keeps its own copy of data handed
// in as bytes. Page sizes, links and text are read once per page and kept until the document is
// closed. Pages are numbered from 1. Errors go to the debug output; nothing is shown.
class PdfDocState
{
public:
    PdfDocState();
    ~PdfDocState();
    PdfDocState(const PdfDocState &) = delete;
    PdfDocState &operator=(const PdfDocState &) = delete;

    // The debug text of a failure is put into *error: "Cannot open document: " + name,
    // "Cannot open data for document.", "Invalid password." or "Cannot load page tree.". Both
    // check the file's claims first, which takes its time with a large or crafted file: they
    // run on a render thread, and `cancel` (when given) stops the check.
    bool openFile(const QString &path, const QString &password, QString *error = nullptr,
                  const std::atomic<bool> *cancel = nullptr);
    bool openData(const QByteArray &data, const QString &password, QString *error = nullptr,
                  const std::atomic<bool> *cancel = nullptr);
    // The same document opened again from bytes whose check has passed, without checking them
    // once more.
    bool openData(const PdfCheckedBytes &bytes, QString *error = nullptr);
    // The bytes and password of a document opened by openData(), null for any other state.
    PdfCheckedBytes checkedData() const;
    void close();

    bool isOpen() const;
    int pageCount() const { return m_pageCount; }

    // Size in points with the page's own rotation; an invalid size for a page that cannot be
    // loaded.
    QSizeF pageSize(int page);
    // From page space to the pixels of the page rendered at dpi and turned by rotation degrees
    // (added to the page's own rotation): the pixel box starts at (0, 0).
    QTransform pageTransform(int page, double dpi, int rotation);
    // The size in pixels of the page rendered that way (the box rounded outwards).
    QSize pixelSize(int page, double dpi, int rotation);
    // The part clip (in the pixels of the rendered page, origin at its top left) of the page,
    // cut to the page (the whole page: a clip of QRect(0, 0, INT_MAX, INT_MAX)); white opaque
    // background, 32-bit premultiplied ARGB. A null image when the page cannot be loaded or drawn
    // (*error then holds "load" or "draw"), when nothing of the page lies inside clip, and when
    // `stop` is given and stopped before the drawing is done (*error then stays empty).
    QImage renderPagePart(int page, double dpi, int rotation, const QRect &clip,
                          QString *error = nullptr, PdfDrawStop *stop = nullptr);

    // The most pages a document is shown with, whatever its page tree claims.
    static constexpr int maxPages = PdfClaims::kMaxPages;
    QList<PdfLink> links(int page);
    // The characters of the page in the order of MuPDF's text extraction, each line ended by a
    // blank (without width), the first `most` of them; *ok false when the page cannot be loaded
    // (*error "load") or run (*error "draw"), or when `stop` was stopped (*error empty).
    QVector<PdfTextChar> pageText(int page, bool *ok = nullptr, QString *error = nullptr,
                                  PdfDrawStop *stop = nullptr, int most = INT_MAX);
    QList<PdfOutlineEntry> outline();

    // The page-trace of page (from 1) as written by MuPDF's trace device, framed by
    // <page number="n"> and </page>; empty when the page cannot be loaded.
    QByteArray trace(int page);

    // Writes every embedded font program into folder (without trailing separator) as
    // "<name>-<object number, 4 digits>.<pfa|ttf|cff|cid>", the name made safe by
    // safeFontFileStem; where that name is taken, " (2)", " (3)" ... goes before the suffix, so
    // that no file already in the folder is replaced. Returns the paths written; *found (when
    // given) counts the font programs the document holds, written or not.
    // Stops between the objects once `cancel` turns true.
    QStringList extractFonts(const QString &folder, int *found = nullptr,
                             const std::atomic<bool> *cancel = nullptr);
    // Writes every image object into folder as "img-<object number>.png" (RGB or grey) or ".pam",
    // under a free name as the fonts are; *found counts the image objects.
    QStringList extractImages(const QString &folder, int *found = nullptr,
                              const std::atomic<bool> *cancel = nullptr);

private:
    bool openMemory(const QByteArray &data, const QString &password, const PdfCheckedBytes *checked,
                    QString *error, const std::atomic<bool> *cancel);
    bool finishOpen(const QString &password, QString *error);
    QImage drawPagePart(int page, double dpi, int rotation, const QRect &clip, QString *error,
                        PdfDrawStop::Cookie *stop);

    struct Private;
    std::unique_ptr<Private> d;
    int m_pageCount = 0;
    QString m_checkedPassword; // the password of the bytes opened by openData()
};

} // namespace P5
