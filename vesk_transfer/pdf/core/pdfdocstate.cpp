#include "pdfdocstate.h"
#include "atomicwriter.h"
#include "ownerfiles.h"

#include "pdfclaims.h"
#include "pdffiles.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>

#include <climits>
#include <cstring>
#include <limits>
#include <cmath>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

// MuPDF reports errors by longjmp out of fz_try: the blocks below hold only C calls and plain
// pointers, never a Qt object with a destructor; everything Qt happens outside them.

namespace P5 {

namespace {

void mupdfWarning(void *, const char *message)
{
    qDebug().noquote() << "MuPDF:" << message;
}

void mupdfError(void *, const char *message)
{
    qDebug().noquote() << "MuPDF error:" << message;
}

QRectF toRect(const fz_rect &r)
{
    return QRectF(QPointF(r.x0, r.y0), QPointF(r.x1, r.y1));
}

// Writes the bytes into folder as "<stem>.<ext>", or as "<stem> (2).<ext>", "<stem> (3).<ext>" ...
// where that name is taken (by an earlier extraction, say): a file already there is never
// replaced. The name is claimed by creating the file empty first, then filled atomically; a
// failure leaves nothing behind. Returns the path written, or an empty text.
QString writeNewFile(const QString &folder, const QString &stem, const QString &ext,
                     const unsigned char *data, size_t size)
{
    for (int i = 1; i <= 1000; ++i) {
        const QString path = folder + QLatin1Char('/') + stem
                             + (i == 1 ? QString() : QStringLiteral(" (%1)").arg(i)) + QLatin1Char('.') + ext;
        QFile claim(path);
        if (!Platform::openOwnerOnly(claim, QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (QFileInfo::exists(path))
                continue;
            qDebug() << "Error creating file" << path << claim.errorString();
            return QString();
        }
        claim.close();
        Platform::AtomicWriter file(path);
        const bool ok = file.open()
                        && file.write(reinterpret_cast<const char *>(data), qint64(size))
                        && file.commit();
        if (!ok) {
            qDebug().noquote() << file.errorString();
            QFile::remove(path);
            return QString();
        }
        return path;
    }
    qDebug() << "No free file name for" << stem << "in" << folder;
    return QString();
}

// The single MuPDF calls that can fail, each in a function of its own so that no loop variable
// of the callers lives across a setjmp.
int linkTargetPage(fz_context *ctx, fz_document *doc, const char *uri)
{
    int target = 0;
    fz_var(target);
    fz_try(ctx)
    {
        const fz_location loc = fz_resolve_link(ctx, doc, uri, nullptr, nullptr);
        if (loc.page >= 0)
            target = fz_page_number_from_location(ctx, doc, loc) + 1;
    }
    fz_catch(ctx) target = 0;
    return target;
}

int locationPage(fz_context *ctx, fz_document *doc, fz_location loc)
{
    int page = 0;
    fz_var(page);
    fz_try(ctx) page = fz_page_number_from_location(ctx, doc, loc) + 1;
    fz_catch(ctx) page = 0;
    return page;
}

fz_buffer *loadStream(fz_context *ctx, pdf_obj *ref)
{
    fz_buffer *buf = nullptr;
    fz_var(buf);
    fz_try(ctx) buf = pdf_load_stream(ctx, ref);
    fz_catch(ctx) buf = nullptr;
    return buf;
}

// Image object n as PNG (RGB or grey, or as stored without colour space) or, with five or more
// components, as PAM; null when it cannot be loaded or written.
fz_buffer *imageFile(fz_context *ctx, pdf_document *doc, int n, bool *pam)
{
    pdf_obj *ref = nullptr;
    fz_image *image = nullptr;
    fz_pixmap *pix = nullptr;
    fz_buffer *buf = nullptr;
    fz_output *out = nullptr;
    fz_var(ref);
    fz_var(image);
    fz_var(pix);
    fz_var(buf);
    fz_var(out);
    *pam = false;
    fz_try(ctx)
    {
        ref = pdf_new_indirect(ctx, doc, n, 0);
        image = pdf_load_image(ctx, doc, ref);
        pix = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
        fz_colorspace *cs = fz_pixmap_colorspace(ctx, pix);
        if (cs && cs != fz_device_rgb(ctx)) {
            // Converted without its alpha channel, which is not saved.
            fz_pixmap *rgb = fz_convert_pixmap(ctx, pix, fz_device_rgb(ctx), nullptr, nullptr,
                                               fz_default_color_params, 0);
            fz_drop_pixmap(ctx, pix);
            pix = rgb;
        }
        if (fz_pixmap_components(ctx, pix) < 5) {
            buf = fz_new_buffer_from_pixmap_as_png(ctx, pix, fz_default_color_params);
        } else {
            *pam = true;
            buf = fz_new_buffer(ctx, 1024);
            out = fz_new_output_with_buffer(ctx, buf);
            fz_write_pixmap_as_pam(ctx, out, pix);
            fz_close_output(ctx, out);
        }
    }
    fz_always(ctx)
    {
        fz_drop_output(ctx, out);
        fz_drop_pixmap(ctx, pix);
        fz_drop_image(ctx, image);
        pdf_drop_obj(ctx, ref);
    }
    fz_catch(ctx)
    {
        fz_drop_buffer(ctx, buf);
        buf = nullptr;
    }
    return buf;
}

// One node of the page tree: 0 when it is unreadable or no dictionary, 1 for a page, 2 for a
// node with kids (their array and number in *kids and *kidCount). *num is its object number.
int pageTreeNode(fz_context *ctx, pdf_obj *node, pdf_obj **kids, int *kidCount, int *num)
{
    int kind = 0;
    fz_var(kind);
    fz_try(ctx)
    {
        *num = pdf_to_num(ctx, node);
        if (pdf_is_dict(ctx, node)) {
            pdf_obj *k = pdf_dict_get(ctx, node, PDF_NAME(Kids));
            if (pdf_is_array(ctx, k)) {
                *kids = k;
                *kidCount = pdf_array_len(ctx, k);
                kind = 2;
            } else {
                kind = 1;
            }
        }
    }
    fz_catch(ctx) kind = 0;
    return kind;
}

pdf_obj *arrayItem(fz_context *ctx, pdf_obj *array, int i)
{
    pdf_obj *item = nullptr;
    fz_var(item);
    fz_try(ctx) item = pdf_array_get(ctx, array, i);
    fz_catch(ctx) item = nullptr;
    return item;
}

pdf_obj *pageTreeRoot(fz_context *ctx, pdf_document *doc)
{
    pdf_obj *root = nullptr;
    fz_var(root);
    fz_try(ctx) root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
    fz_catch(ctx) root = nullptr;
    return root;
}

// The pages the page tree really holds, counted leaf by leaf, at most limit: the count a file
// writes into its tree is only a claim (a few hundred bytes can claim millions of pages). A node
// met again on its own path (a cycle) is not walked twice; every node is visited at most once
// per kid reference, and the walk ends after a bounded number of visits.
int countTreePages(fz_context *ctx, pdf_document *doc, int limit)
{
    struct Pending
    {
        pdf_obj *kids;
        int next;
        int count;
        int num;
    };
    pdf_obj *root = pageTreeRoot(ctx, doc);
    if (!root)
        return 0;
    std::vector<Pending> path;
    int pages = 0;
    long visits = 0;
    const long maxVisits = 40L * limit + 1000;
    pdf_obj *kids = nullptr;
    int kidCount = 0;
    int num = 0;
    const int kind = pageTreeNode(ctx, root, &kids, &kidCount, &num);
    if (kind == 1)
        return 1;
    if (kind != 2)
        return 0;
    path.push_back(Pending{kids, 0, kidCount, num});
    while (!path.empty() && pages < limit && ++visits < maxVisits) {
        Pending &top = path.back();
        if (top.next >= top.count) {
            path.pop_back();
            continue;
        }
        pdf_obj *kid = arrayItem(ctx, top.kids, top.next++);
        if (!kid)
            continue;
        const int k = pageTreeNode(ctx, kid, &kids, &kidCount, &num);
        if (k == 1) {
            ++pages;
        } else if (k == 2) {
            bool cycle = false;
            for (const Pending &p : path)
                cycle = cycle || (num > 0 && p.num == num);
            if (!cycle && path.size() < 64)
                path.push_back(Pending{kids, 0, kidCount, num});
        }
    }
    return pages;
}

} // namespace

struct PageInfo {
    bool loaded = false;
    bool ok = false;
    fz_rect bounds{0, 0, 0, 0};
    bool linksRead = false;
    QList<PdfLink> links;
};

struct PdfDocState::Private {
    fz_context *ctx = nullptr;
    pdf_document *doc = nullptr;
    QByteArray data; // the bytes of openData, which the document reads while it is open
    QHash<int, PageInfo> pages;
    bool pageTree = false;

    fz_document *fzdoc() const { return reinterpret_cast<fz_document *>(doc); }

    // Loads page n (from 1); null and a debug line from MuPDF when it fails.
    fz_page *loadPage(int n)
    {
        fz_page *page = nullptr;
        fz_var(page);
        fz_try(ctx) page = fz_load_page(ctx, fzdoc(), n - 1);
        fz_catch(ctx) page = nullptr;
        return page;
    }

    // The page's box with its own rotation, from the page object alone: measuring every page
    // of a long document must not load (parse) every page.
    bool pageBounds(int n, fz_rect *bounds)
    {
        bool ok = false;
        fz_var(ok);
        fz_try(ctx)
        {
            pdf_obj *pageObj = pdf_lookup_page_obj(ctx, doc, n - 1);
            fz_rect box;
            fz_matrix ctm;
            pdf_page_obj_transform(ctx, pageObj, &box, &ctm);
            *bounds = fz_transform_rect(box, ctm);
            ok = true;
        }
        fz_catch(ctx) ok = false;
        return ok;
    }

    PageInfo &info(int n)
    {
        PageInfo &i = pages[n];
        if (!i.loaded) {
            i.loaded = true;
            i.ok = pageBounds(n, &i.bounds);
        }
        return i;
    }

    fz_matrix matrix(int n, double dpi, int rotation, fz_irect *box)
    {
        const PageInfo &i = info(n);
        fz_matrix m = fz_pre_rotate(fz_scale(float(dpi / 72.0), float(dpi / 72.0)), float(rotation));
        const fz_irect b = fz_round_rect(fz_transform_rect(i.bounds, m));
        if (box)
            *box = b;
        return m;
    }
};

PdfDocState::PdfDocState()
    : d(new Private)
{
    d->ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (d->ctx) {
        fz_set_warning_callback(d->ctx, mupdfWarning, nullptr);
        fz_set_error_callback(d->ctx, mupdfError, nullptr);
    } else {
        qDebug() << "Cannot create the MuPDF context.";
    }
}

PdfDocState::~PdfDocState()
{
    close();
    if (d->ctx)
        fz_drop_context(d->ctx);
}

bool PdfDocState::isOpen() const
{
    return d->doc != nullptr;
}

void PdfDocState::close()
{
    if (d->doc && d->pageTree)
        pdf_drop_page_tree(d->ctx, d->doc);
    d->pageTree = false;
    if (d->doc)
        pdf_drop_document(d->ctx, d->doc);
    d->doc = nullptr;
    d->data.clear();
    d->pages.clear();
    m_pageCount = 0;
    m_checkedPassword.clear();
}

static bool openStream(fz_context *ctx, fz_stream *stream, pdf_document **doc)
{
    pdf_document *opened = nullptr;
    fz_var(opened);
    fz_try(ctx) opened = pdf_open_document_with_stream(ctx, stream);
    fz_always(ctx) fz_drop_stream(ctx, stream); // the document keeps its own reference
    fz_catch(ctx) opened = nullptr;
    *doc = opened;
    return opened != nullptr;
}

bool PdfDocState::openFile(const QString &path, const QString &password, QString *error,
                           const std::atomic<bool> *cancel)
{
    close();
    if (!d->ctx)
        return false;
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.size() > 0) {
            const uchar *bytes = file.map(0, file.size());
            const bool tooMany
                = bytes
                  && PdfClaims::refusal(reinterpret_cast<const char *>(bytes), file.size(),
                                        {password.toLatin1().toStdString()}, cancel)
                         != PdfClaims::Refusal::None;
            if (bytes)
                file.unmap(const_cast<uchar *>(bytes));
            if (tooMany) {
                if (error)
                    *error = QStringLiteral("Cannot open document: ") + path;
                return false;
            }
        }
    }
    const QByteArray name = QFile::encodeName(path);
    fz_stream *stream = nullptr;
    fz_var(stream);
    fz_try(d->ctx) stream = fz_open_file(d->ctx, name.constData());
    fz_catch(d->ctx) stream = nullptr;
    pdf_document *doc = nullptr;
    if (!stream || !openStream(d->ctx, stream, &doc)) {
        if (error)
            *error = QStringLiteral("Cannot open document: ") + path;
        return false;
    }
    d->doc = doc;
    return finishOpen(password, error);
}

bool PdfDocState::openData(const QByteArray &data, const QString &password, QString *error,
                           const std::atomic<bool> *cancel)
{
    return openMemory(data, password, nullptr, error, cancel);
}

bool PdfDocState::openData(const PdfCheckedBytes &bytes, QString *error)
{
    if (bytes.isNull()) {
        close();
        if (error)
            *error = QStringLiteral("Cannot open data for document.");
        return false;
    }
    return openMemory(bytes.data(), bytes.password(), &bytes, error, nullptr);
}

PdfCheckedBytes PdfDocState::checkedData() const
{
    // Only bytes opened by openMemory() are kept in d->data, and only after their check passed.
    if (!d->doc || d->data.isNull())
        return PdfCheckedBytes();
    return PdfCheckedBytes(d->data, m_checkedPassword);
}

// The one opening of bytes: their claims are checked first unless they are the bytes of a
// passed check already (only a document that checked them makes those).
bool PdfDocState::openMemory(const QByteArray &data, const QString &password,
                             const PdfCheckedBytes *checked, QString *error,
                             const std::atomic<bool> *cancel)
{
    close();
    if (!d->ctx)
        return false;
    if (!checked
        && PdfClaims::refusal(data.constData(), data.size(), {password.toLatin1().toStdString()}, cancel)
               != PdfClaims::Refusal::None) {
        if (error)
            *error = QStringLiteral("Cannot open data for document.");
        return false;
    }
    // A copy of our own: the caller's buffer may go away, or be changed, while the document is
    // open. Checked bytes cannot change, and are shared.
    d->data = checked ? checked->data() : QByteArray(data.constData(), data.size());
    fz_stream *stream = nullptr;
    fz_var(stream);
    fz_try(d->ctx) stream = fz_open_memory(d->ctx, reinterpret_cast<const unsigned char *>(d->data.constData()),
                                           size_t(d->data.size()));
    fz_catch(d->ctx) stream = nullptr;
    pdf_document *doc = nullptr;
    if (!stream || !openStream(d->ctx, stream, &doc)) {
        d->data.clear();
        if (error)
            *error = QStringLiteral("Cannot open data for document.");
        return false;
    }
    d->doc = doc;
    if (!finishOpen(password, error))
        return false;
    m_checkedPassword = password;
    return true;
}

bool PdfDocState::finishOpen(const QString &password, QString *error)
{
    fz_context *ctx = d->ctx;
    if (pdf_needs_password(ctx, d->doc)) {
        const QByteArray pw = password.toLatin1();
        if (!pdf_authenticate_password(ctx, d->doc, pw.constData())) {
            if (error)
                *error = QStringLiteral("Invalid password.");
            close();
            return false;
        }
    }
    int count = -1;
    fz_var(count);
    int objects = 0;
    fz_var(objects);
    fz_try(ctx)
    {
        count = pdf_count_pages(ctx, d->doc);
        objects = pdf_xref_len(ctx, d->doc);
    }
    fz_catch(ctx) count = -1;
    // Every page is an object of its own: a page count above the number of objects is no page
    // tree but a damaged or hostile number (the viewer would lay out that many pages).
    if (count < 0 || count > objects) {
        if (error)
            *error = QStringLiteral("Cannot load page tree.");
        close();
        return false;
    }
    // The count is the file's claim; the pages shown are those its tree really holds (and no more
    // than maxPages), so that a claim of millions costs nothing.
    const int found = countTreePages(ctx, d->doc, qMin(count, maxPages));
    m_pageCount = qMin(count, found);
    // Page lookups by number without walking the tree each time; dropped by close(). MuPDF sizes
    // that table by the claimed count: only for a tree that holds what it claims.
    if (found == count) {
        fz_try(ctx)
        {
            pdf_load_page_tree(ctx, d->doc);
            d->pageTree = true;
        }
        fz_catch(ctx) d->pageTree = false;
    }
    return true;
}

QSizeF PdfDocState::pageSize(int page)
{
    if (!d->doc || page < 1 || page > m_pageCount)
        return QSizeF();
    const PageInfo &i = d->info(page);
    if (!i.ok)
        return QSizeF();
    return QSizeF(i.bounds.x1 - i.bounds.x0, i.bounds.y1 - i.bounds.y0);
}

QTransform PdfDocState::pageTransform(int page, double dpi, int rotation)
{
    if (!d->doc || page < 1 || page > m_pageCount || !d->info(page).ok)
        return QTransform();
    fz_irect box;
    const fz_matrix m = d->matrix(page, dpi, rotation, &box);
    return QTransform(m.a, m.b, m.c, m.d, m.e - box.x0, m.f - box.y0);
}

QSize PdfDocState::pixelSize(int page, double dpi, int rotation)
{
    if (!d->doc || page < 1 || page > m_pageCount || !d->info(page).ok)
        return QSize();
    fz_irect box;
    d->matrix(page, dpi, rotation, &box);
    return QSize(std::abs(box.x1 - box.x0), std::abs(box.y1 - box.y0));
}

struct PdfDrawStop::Cookie
{
    fz_cookie cookie;
};

PdfDrawStop::PdfDrawStop()
    : d(new Cookie)
{
    std::memset(&d->cookie, 0, sizeof(d->cookie));
}

PdfDrawStop::~PdfDrawStop() = default;

void PdfDrawStop::stop()
{
    // MuPDF reads the flag while it draws in another thread, as its cookie is meant to be used.
    __atomic_store_n(&d->cookie.abort, 1, __ATOMIC_RELEASE);
}

QImage PdfDocState::renderPagePart(int page, double dpi, int rotation, const QRect &clip,
                                   QString *error, PdfDrawStop *stop)
{
    return drawPagePart(page, dpi, rotation, clip, error, stop ? stop->d.get() : nullptr);
}

QImage PdfDocState::drawPagePart(int page, double dpi, int rotation, const QRect &clip,
                                 QString *error, PdfDrawStop::Cookie *stop)
{
    fz_cookie *cookie = stop ? &stop->cookie : nullptr;
    if (cookie && __atomic_load_n(&cookie->abort, __ATOMIC_ACQUIRE))
        return QImage();
    if (!d->doc || page < 1 || page > m_pageCount || clip.isEmpty())
        return QImage();
    fz_context *ctx = d->ctx;
    fz_page *p = d->loadPage(page);
    if (!p || !d->info(page).ok) {
        if (p)
            fz_drop_page(ctx, p);
        if (error)
            *error = QStringLiteral("load");
        return QImage();
    }
    fz_irect box;
    const fz_matrix m = d->matrix(page, dpi, rotation, &box);
    // The part asked for, in the coordinates of the page's pixel box.
    fz_irect part = box;
    const qint64 left = qint64(box.x0) + clip.x();
    const qint64 top = qint64(box.y0) + clip.y();
    part.x0 = int(qBound(qint64(box.x0), left, qint64(box.x1)));
    part.y0 = int(qBound(qint64(box.y0), top, qint64(box.y1)));
    part.x1 = int(qBound(qint64(box.x0), left + clip.width(), qint64(box.x1)));
    part.y1 = int(qBound(qint64(box.y0), top + clip.height(), qint64(box.y1)));
    if (part.x1 <= part.x0 || part.y1 <= part.y0) {
        fz_drop_page(ctx, p);
        return QImage();
    }
    fz_pixmap *pix = nullptr;
    fz_device *dev = nullptr;
    bool drawn = false;
    fz_var(pix);
    fz_var(dev);
    fz_var(drawn);
    fz_var(cookie);
    fz_try(ctx)
    {
        // Blue, green, red, alpha: the byte order of a 32-bit ARGB image on this machine.
        pix = fz_new_pixmap_with_bbox(ctx, fz_device_bgr(ctx), part, nullptr, 1);
        fz_clear_pixmap_with_value(ctx, pix, 255);
        dev = fz_new_draw_device(ctx, fz_identity, pix);
        fz_run_page(ctx, p, dev, m, cookie);
        fz_close_device(ctx, dev);
        drawn = true;
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, dev);
        fz_drop_page(ctx, p);
    }
    fz_catch(ctx) drawn = false;
    if (cookie && __atomic_load_n(&cookie->abort, __ATOMIC_ACQUIRE)) {
        // Stopped: no error of the page, and no half-drawn image.
        if (pix)
            fz_drop_pixmap(ctx, pix);
        return QImage();
    }
    if (!drawn || !pix) {
        if (pix)
            fz_drop_pixmap(ctx, pix);
        if (error)
            *error = QStringLiteral("draw");
        return QImage();
    }
    const QImage wrapped(fz_pixmap_samples(ctx, pix), fz_pixmap_width(ctx, pix), fz_pixmap_height(ctx, pix),
                         int(fz_pixmap_stride(ctx, pix)), QImage::Format_ARGB32_Premultiplied);
    QImage image = wrapped.copy();
    fz_drop_pixmap(ctx, pix);
    return image;
}

QList<PdfLink> PdfDocState::links(int page)
{
    if (!d->doc || page < 1 || page > m_pageCount)
        return {};
    PageInfo &i = d->info(page);
    if (i.linksRead || !i.ok)
        return i.links;
    i.linksRead = true;
    fz_context *ctx = d->ctx;
    fz_page *p = d->loadPage(page);
    if (!p)
        return {};
    fz_link *first = nullptr;
    fz_var(first);
    fz_try(ctx) first = fz_load_links(ctx, p);
    fz_catch(ctx) first = nullptr;
    for (fz_link *l = first; l; l = l->next) {
        PdfLink link;
        link.rect = toRect(l->rect).normalized();
        if (l->uri && !fz_is_external_link(ctx, l->uri)) {
            const int target = linkTargetPage(ctx, d->fzdoc(), l->uri);
            link.targetPage = target > m_pageCount ? 0 : target;
        }
        i.links << link;
    }
    fz_drop_link(ctx, first);
    fz_drop_page(ctx, p);
    return i.links;
}

// The page's text as MuPDF's text device collects it; null when it could not be run or was
// stopped. Drops the page.
static fz_stext_page *textOfPage(fz_context *ctx, fz_page *p, fz_cookie *cookie)
{
    fz_stext_page *text = nullptr;
    fz_device *dev = nullptr;
    fz_var(text);
    fz_var(dev);
    fz_try(ctx)
    {
        text = fz_new_stext_page(ctx, fz_bound_page(ctx, p));
        dev = fz_new_stext_device(ctx, text, nullptr);
        fz_run_page(ctx, p, dev, fz_identity, cookie);
        fz_close_device(ctx, dev);
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, dev);
        fz_drop_page(ctx, p);
    }
    fz_catch(ctx)
    {
        fz_drop_stext_page(ctx, text);
        text = nullptr;
    }
    return text;
}

QVector<PdfTextChar> PdfDocState::pageText(int page, bool *ok, QString *error, PdfDrawStop *stop,
                                            int most)
{
    if (ok)
        *ok = false;
    fz_cookie *cookie = stop ? &stop->d->cookie : nullptr;
    if (cookie && __atomic_load_n(&cookie->abort, __ATOMIC_ACQUIRE))
        return {};
    if (!d->doc || page < 1 || page > m_pageCount)
        return {};
    fz_context *ctx = d->ctx;
    fz_page *p = d->loadPage(page);
    if (!p) {
        if (error)
            *error = QStringLiteral("load");
        return {};
    }
    fz_stext_page *text = textOfPage(ctx, p, cookie);
    if (cookie && __atomic_load_n(&cookie->abort, __ATOMIC_ACQUIRE)) {
        fz_drop_stext_page(ctx, text);
        return {};
    }
    if (!text) {
        if (error)
            *error = QStringLiteral("draw");
        return {};
    }
    QVector<PdfTextChar> chars;
    for (fz_stext_block *b = text->first_block; b && chars.size() < most; b = b->next) {
        if (b->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        for (fz_stext_line *line = b->u.t.first_line; line && chars.size() < most; line = line->next) {
            for (fz_stext_char *c = line->first_char; c && chars.size() < most; c = c->next) {
                if (c->c < 32)
                    continue;
                PdfTextChar tc;
                tc.page = page;
                tc.box = toRect(fz_rect_from_quad(c->quad)).normalized();
                // Codes above 0xFFFF keep their low 16 bits, as one QChar.
                tc.ch = QChar(ushort(c->c & 0xFFFF));
                chars << tc;
            }
            // Lines end in a blank, so that the words of neighbouring lines, cells and pages
            // do not run together; it sits at the right edge of the line's last character.
            if (!chars.isEmpty() && chars.size() < most && chars.last().page == page
                && chars.last().ch != QLatin1Char(' ')) {
                PdfTextChar blank = chars.last();
                blank.box = QRectF(blank.box.right(), blank.box.top(), 0, blank.box.height());
                blank.ch = QLatin1Char(' ');
                chars << blank;
            }
        }
    }
    fz_drop_stext_page(ctx, text);
    if (ok)
        *ok = true;
    return chars;
}

static QList<PdfOutlineEntry> outlineEntries(fz_context *ctx, fz_document *doc, fz_outline *first)
{
    QList<PdfOutlineEntry> out;
    for (fz_outline *o = first; o; o = o->next) {
        PdfOutlineEntry e;
        e.title = QString::fromUtf8(o->title ? o->title : "").trimmed();
        e.goTo = o->uri && !fz_is_external_link(ctx, o->uri);
        if (e.goTo && o->page.page >= 0)
            e.page = locationPage(ctx, doc, o->page);
        e.children = outlineEntries(ctx, doc, o->down);
        out << e;
    }
    return out;
}

QList<PdfOutlineEntry> PdfDocState::outline()
{
    if (!d->doc)
        return {};
    fz_context *ctx = d->ctx;
    fz_outline *first = nullptr;
    fz_var(first);
    fz_try(ctx) first = fz_load_outline(ctx, d->fzdoc());
    fz_catch(ctx) first = nullptr;
    const QList<PdfOutlineEntry> entries = outlineEntries(ctx, d->fzdoc(), first);
    fz_drop_outline(ctx, first);
    return entries;
}

QByteArray PdfDocState::trace(int page)
{
    if (!d->doc || page < 1 || page > m_pageCount)
        return QByteArray();
    fz_context *ctx = d->ctx;
    fz_page *p = d->loadPage(page);
    if (!p) {
        qDebug().noquote() << "cannot draw page: " << page;
        return QByteArray();
    }
    fz_buffer *buf = nullptr;
    fz_output *out = nullptr;
    fz_device *dev = nullptr;
    fz_var(buf);
    fz_var(out);
    fz_var(dev);
    bool ok = true;
    fz_var(ok);
    fz_try(ctx)
    {
        buf = fz_new_buffer(ctx, 4096);
        out = fz_new_output_with_buffer(ctx, buf);
        fz_write_printf(ctx, out, "<page number=\"%d\">\n", page);
        dev = fz_new_trace_device(ctx, out);
        fz_run_page(ctx, p, dev, fz_identity, nullptr);
        fz_close_device(ctx, dev);
    }
    fz_catch(ctx) ok = false;
    fz_try(ctx)
    {
        if (out) {
            fz_write_printf(ctx, out, "</page>\n");
            fz_close_output(ctx, out);
        }
    }
    fz_catch(ctx) ok = false;
    if (!ok)
        qDebug().noquote() << "cannot draw page: " << page;
    QByteArray result;
    if (buf) {
        unsigned char *data = nullptr;
        const size_t size = fz_buffer_storage(ctx, buf, &data);
        result = QByteArray(reinterpret_cast<const char *>(data), int(size));
    }
    fz_drop_device(ctx, dev);
    fz_drop_output(ctx, out);
    fz_drop_buffer(ctx, buf);
    fz_drop_page(ctx, p);
    return result;
}

namespace {

pdf_obj *loadObject(fz_context *ctx, pdf_document *doc, int n)
{
    pdf_obj *obj = nullptr;
    fz_var(obj);
    fz_try(ctx) obj = pdf_load_object(ctx, doc, n);
    fz_catch(ctx) obj = nullptr;
    return obj;
}

} // namespace

QStringList PdfDocState::extractFonts(const QString &folder, int *found, const std::atomic<bool> *cancel)
{
    QStringList written;
    int programs = 0;
    auto tell = qScopeGuard([&] {
        if (found)
            *found = programs;
    });
    if (!d->doc)
        return written;
    fz_context *ctx = d->ctx;
    const int count = pdf_xref_len(ctx, d->doc);
    for (int n = 0; n < count && !(cancel && cancel->load()); ++n) {
        pdf_obj *obj = loadObject(ctx, d->doc, n);
        if (!obj)
            continue;
        if (!pdf_is_dict(ctx, obj) || !pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Type)), PDF_NAME(FontDescriptor))) {
            pdf_drop_obj(ctx, obj);
            continue;
        }
        pdf_obj *nameObj = pdf_dict_get(ctx, obj, PDF_NAME(FontName));
        const QString fontName = nameObj ? QString::fromLatin1(pdf_to_name(ctx, nameObj)) : QStringLiteral("font");
        pdf_obj *program = nullptr;
        QString ext;
        if (pdf_obj *f = pdf_dict_get(ctx, obj, PDF_NAME(FontFile))) {
            program = f;
            ext = QStringLiteral("pfa");
        }
        if (pdf_obj *f = pdf_dict_get(ctx, obj, PDF_NAME(FontFile2))) {
            program = f;
            ext = QStringLiteral("ttf");
        }
        if (pdf_obj *f = pdf_dict_get(ctx, obj, PDF_NAME(FontFile3))) {
            program = f;
            pdf_obj *subtype = pdf_dict_get(ctx, f, PDF_NAME(Subtype));
            if (subtype && !pdf_is_name(ctx, subtype))
                qDebug() << "Invalid font descriptor subtype";
            if (pdf_name_eq(ctx, subtype, PDF_NAME(Type1C)))
                ext = QStringLiteral("cff");
            else if (pdf_name_eq(ctx, subtype, PDF_NAME(CIDFontType0C)))
                ext = QStringLiteral("cid");
            else
                qDebug().noquote() << "Unhandled font type: " << QString::fromLatin1(pdf_to_name(ctx, subtype));
        }
        if (!program) {
            fz_warn(ctx, "Unhandled font type");
            pdf_drop_obj(ctx, obj);
            continue;
        }
        ++programs;
        fz_buffer *buf = loadStream(ctx, program);
        pdf_drop_obj(ctx, obj);
        if (!buf)
            continue;
        const QString stem = QStringLiteral("%1-%2").arg(safeFontFileStem(fontName)).arg(n, 4, 10, QLatin1Char('0'));
        qDebug().noquote() << "extracting font: " << stem << ext;
        unsigned char *data = nullptr;
        const size_t size = fz_buffer_storage(ctx, buf, &data);
        const QString path = writeNewFile(folder, stem, ext, data, size);
        if (!path.isEmpty())
            written << path;
        fz_drop_buffer(ctx, buf);
    }
    return written;
}

QStringList PdfDocState::extractImages(const QString &folder, int *found, const std::atomic<bool> *cancel)
{
    QStringList written;
    int images = 0;
    auto tell = qScopeGuard([&] {
        if (found)
            *found = images;
    });
    if (!d->doc)
        return written;
    fz_context *ctx = d->ctx;
    const int count = pdf_xref_len(ctx, d->doc);
    for (int n = 0; n < count && !(cancel && cancel->load()); ++n) {
        pdf_obj *obj = loadObject(ctx, d->doc, n);
        if (!obj)
            continue;
        const bool isImage = pdf_is_dict(ctx, obj)
                             && pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Subtype)), PDF_NAME(Image));
        pdf_drop_obj(ctx, obj);
        if (!isImage)
            continue;
        ++images;
        bool pam = false;
        fz_buffer *buf = imageFile(ctx, d->doc, n, &pam);
        if (!buf)
            continue;
        const QString stem = QStringLiteral("img-%1").arg(n, 4, 10, QLatin1Char('0'));
        qDebug().noquote() << "extracting image:" << stem;
        unsigned char *data = nullptr;
        const size_t size = fz_buffer_storage(ctx, buf, &data);
        const QString path = writeNewFile(folder, stem, pam ? QStringLiteral("pam") : QStringLiteral("png"), data, size);
        if (!path.isEmpty())
            written << path;
        fz_drop_buffer(ctx, buf);
    }
    return written;
}

} // namespace P5
