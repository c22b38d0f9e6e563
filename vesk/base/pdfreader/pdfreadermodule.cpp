// The PDF reader library (see pdfreader.h) on poppler.
#include "pdfclaims.h"
#include "pdfreader.h"

#include <poppler-qt5.h>

namespace {

// Owns the poppler document and the page count settled at opening. Each query fetches its page
// anew and frees it on return, so no page outlives a call. An index outside 0 to m_pages - 1, or a
// page poppler cannot give, yields an empty size, text, list or image rather than an error.
class PopplerDocument : public PdfReaderDocument
{
public:
    PopplerDocument(std::unique_ptr<Poppler::Document> doc, int pages)
        : m_doc(std::move(doc))
        , m_pages(pages)
    {
        m_doc->setRenderHint(Poppler::Document::Antialiasing);
        m_doc->setRenderHint(Poppler::Document::TextAntialiasing);
        m_doc->setRenderHint(Poppler::Document::TextHinting);
    }

    int pageCount() const override { return m_pages; }

    QSizeF pageSize(int index) const override
    {
        const std::unique_ptr<Poppler::Page> p(page(index));
        return p ? p->pageSizeF() : QSizeF();
    }

    QString text(int index) const override
    {
        const std::unique_ptr<Poppler::Page> p(page(index));
        return p ? p->text(QRectF()) : QString();
    }

    QList<QRectF> search(int index, const QString &text) const override
    {
        const std::unique_ptr<Poppler::Page> p(page(index));
        return p ? p->search(text, Poppler::Page::IgnoreCase) : QList<QRectF>();
    }

    QImage render(int index, double dpi, const std::atomic<bool> *cancel) const override
    {
        const std::unique_ptr<Poppler::Page> p(page(index));
        if (!p)
            return QImage();
        if (!cancel)
            return p->renderToImage(dpi, dpi);
        // Poppler hands its abort callback just a QVariant, so the flag's address travels as an
        // integer. The flag must stay alive until this call returns.
        const QVariant flag = QVariant::fromValue(reinterpret_cast<quintptr>(cancel));
        QImage image = p->renderToImage(dpi, dpi, -1, -1, -1, -1, Poppler::Page::Rotate0, nullptr,
                                        nullptr, &cancelled, flag);
        // The flag is read once more after drawing, so a cancel that came after poppler's last
        // query also discards the finished image.
        return cancel->load() ? QImage() : image;
    }

    QImage renderPart(int index, double dpi, const QRect &part,
                      const std::atomic<bool> *cancel) const override
    {
        const std::unique_ptr<Poppler::Page> p(page(index));
        // An empty part ends here, before its width and height reach poppler as a size to draw.
        if (!p || part.isEmpty())
            return QImage();
        if (!cancel)
            return p->renderToImage(dpi, dpi, part.x(), part.y(), part.width(), part.height());
        const QVariant flag = QVariant::fromValue(reinterpret_cast<quintptr>(cancel));
        QImage image = p->renderToImage(dpi, dpi, part.x(), part.y(), part.width(), part.height(),
                                        Poppler::Page::Rotate0, nullptr, nullptr, &cancelled, flag);
        // A stopped drawing is a part-drawn page: never shown as the page.
        return cancel->load() ? QImage() : image;
    }

private:
    static bool cancelled(const QVariant &flag)
    {
        // Undoes the cast made in render() and renderPart(); the integer type must match theirs,
        // or value() gives 0 and a null pointer is read.
        return reinterpret_cast<const std::atomic<bool> *>(flag.value<quintptr>())->load();
    }

    Poppler::Page *page(int index) const
    {
        // The caller owns the returned page. The bound is the counted m_pages, not the number the
        // file states.
        return index >= 0 && index < m_pages ? m_doc->page(index) : nullptr;
    }

    std::unique_ptr<Poppler::Document> m_doc;
    int m_pages;
};

} // namespace

extern "C" Q_DECL_EXPORT int vesk_pdfreader_interface()
{
    return kPdfReaderInterface;
}

extern "C" Q_DECL_EXPORT PdfReaderDocument *vesk_pdfreader_open(const QByteArray &data, const QByteArray &ownerPassword,
                                                                 const QByteArray &userPassword)
{
    std::unique_ptr<Poppler::Document> doc(Poppler::Document::loadFromData(data, ownerPassword, userPassword));
    // A document still locked after both passwords is refused like an unreadable one.
    if (!doc || doc->isLocked())
        return nullptr;
    // The page count is the file's claim; the pages are those its page tree really holds, so a
    // damaged or hostile count never lays out pages that are not there; a document of more pages
    // than the readers show is shown with its first ones.
    const int claimed = qMin(doc->numPages(), PdfClaims::kMaxPages);
    int pages = 0;
    // Counting stops at the first page that cannot be loaded: with 500 claimed and index 12
    // failing, pages is 12 and later pages stay out of reach. Each probed page is freed at once.
    while (pages < claimed && std::unique_ptr<Poppler::Page>(doc->page(pages)))
        ++pages;
    if (pages < 1)
        return nullptr;
    // Ownership passes to the caller as a raw pointer.
    return new PopplerDocument(std::move(doc), pages);
}
