// Test PDFs through QPdfWriter, read back through poppler.
#include "testpdf.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <memory>
#include <poppler-qt5.h>

namespace TestPdf {

// The red block lies at 20..120 x 20..100 points of every page.
static const QRectF kBlockPt(20, 20, 100, 80);

// Takes a 0-based index of zero or more. The colours repeat after three pages, so index 3 gives
// the red of index 0.
QColor blockColourOf(int pageIndex)
{
    static const QColor colours[] = {QColor(220, 0, 0), QColor(0, 160, 0), QColor(0, 0, 200)};
    return colours[pageIndex % 3];
}

// Each test wants one strong channel and two weak ones, so grey and white, whose channels are
// equal, fall through to 0. Green needs only 120 because the green block is no brighter than 160.
int pageOfColour(const QColor &c)
{
    if (c.red() > 150 && c.green() < 80 && c.blue() < 80)
        return 1;
    if (c.green() > 120 && c.red() < 80 && c.blue() < 80)
        return 2;
    if (c.blue() > 150 && c.red() < 80 && c.green() < 80)
        return 3;
    return 0;
}

QByteArray make(const QStringList &pageTexts)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At 72 dpi one painter unit is one point, so kBlockPt and the text position need no
    // conversion.
    writer.setResolution(72);
    auto layoutFor = [](const QString &text) {
        const bool landscape = text.startsWith(QLatin1String("quer"));
        return QPageLayout(QPageSize(QPageSize::A4),
                           landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
    };
    // The first page opens when the painter starts, so its layout must be set before that. With an
    // empty list, value(0) gives an empty text and a portrait page.
    writer.setPageLayout(layoutFor(pageTexts.value(0)));
    QPainter painter(&writer);
    for (int i = 0; i < pageTexts.size(); ++i) {
        if (i > 0) {
            // A new layout applies from the next page on, so it has to be set before newPage().
            writer.setPageLayout(layoutFor(pageTexts.at(i)));
            writer.newPage();
        }
        painter.fillRect(kBlockPt, blockColourOf(i));
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(24);
        painter.setFont(f);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(40, 200), pageTexts.at(i));
    }
    // Ending the painter writes the closing part of the PDF; without it the bytes returned would
    // not be a complete document.
    painter.end();
    return bytes;
}

QByteArray threePages()
{
    return make({QStringLiteral("Alpha eins"), QStringLiteral("Beta zwei"),
                 QStringLiteral("Gamma drei")});
}

static std::unique_ptr<Poppler::Document> open(const QString &file)
{
    return std::unique_ptr<Poppler::Document>(Poppler::Document::load(file));
}

// Gives -1 when the file cannot be loaded, which keeps a broken file apart from a page count.
int pageCount(const QString &pdfFile)
{
    auto doc = open(pdfFile);
    return doc ? doc->numPages() : -1;
}

QString text(const QString &pdfFile, int page)
{
    auto doc = open(pdfFile);
    if (!doc || page < 1 || page > doc->numPages())
        return QString();
    // Callers count pages from 1, poppler from 0.
    std::unique_ptr<Poppler::Page> p(doc->page(page - 1));
    return p->text(QRectF()).simplified();
}

QImage render(const QString &pdfFile, int page, double dpi)
{
    auto doc = open(pdfFile);
    if (!doc || page < 1 || page > doc->numPages())
        return QImage();
    std::unique_ptr<Poppler::Page> p(doc->page(page - 1));
    return p->renderToImage(dpi, dpi);
}

QColor blockColour(const QImage &page, double dpi)
{
    // The block's centre is (70, 60) points; at 36 dpi the factor is 0.5, so pixel (35, 30) is
    // read.
    const QPointF centre = kBlockPt.center() * (dpi / 72.0);
    return page.pixelColor(centre.toPoint());
}

} // namespace TestPdf
