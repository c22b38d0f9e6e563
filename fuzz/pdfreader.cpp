// The PDF reader of the practice program (poppler, in its own library): stored PDFs and
// bookkeeping PDFs opened from bytes, with and without a password, their first pages measured,
// rendered small and, as the view shows them, in the part in sight at the view's zoom, read and
// searched. A page count is no more than the file can hold, and a page
// renders at the size measured for it.
#include "fuzztarget.h"

#include "pdfreader.h"

#include <QtMath>

namespace {
namespace pdfreader {

void run(const QByteArray &data)
{
    for (const QByteArray &password : {QByteArray(), QByteArray("praxis")}) {
        const std::unique_ptr<PdfReaderDocument> doc = openPdfDocument(data, password, password);
        if (!doc)
            continue;
        const int pages = doc->pageCount();
        Fuzz::check(pages > 0, "an open document has a page");
        // Each page takes an object of some bytes in the file.
        Fuzz::check(pages <= data.size() / 8 + 1, "no more pages than the file can hold");
        for (int i = 0; i < qMin(pages, 3); ++i) {
            const QSizeF size = doc->pageSize(i);
            doc->text(i);
            doc->search(i, QStringLiteral("Rechnung"));
            if (!size.isValid() || size.width() <= 0 || size.height() <= 0
                || size.width() > 14400 || size.height() > 14400)
                continue;
            // About a hundred pixels for a page of a normal size.
            const double dpi = qBound(1.0, 7200.0 / qMax(size.width(), size.height()), 10.0);
            // As the view shows it: the page's width fitted to a view of 500 pixels (at most
            // eight times its size), only the tile in sight rendered.
            const double viewDpi = qBound(7.2, 72.0 * 500.0 / size.width(), 576.0);
            const QRect tile(0, qMax(0, qFloor(size.height() * viewDpi / 72.0) - 512), 512, 512);
            const QImage part = doc->renderPart(i, viewDpi, tile);
            Fuzz::check(part.isNull()
                            || (part.width() <= tile.width() && part.height() <= tile.height()),
                        "a part renders no larger than asked for");
            const QImage image = doc->render(i, dpi);
            if (!image.isNull()) {
                const QSize expected(qCeil(size.width() * dpi / 72.0 - 0.01),
                                     qCeil(size.height() * dpi / 72.0 - 0.01));
                // A turned page comes out turned.
                const auto near = [](const QSize &a, const QSize &b) {
                    return qAbs(a.width() - b.width()) <= 1 && qAbs(a.height() - b.height()) <= 1;
                };
                Fuzz::check(near(image.size(), expected) || near(image.size(), expected.transposed()),
                            "a page renders at the size measured for it");
            }
        }
    }
}

QList<QByteArray> seeds()
{
    const QByteArray page("%PDF-1.4\n"
                          "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                          "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                          "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
                          "/Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >> endobj\n"
                          "4 0 obj << /Length 52 >> stream\n"
                          "BT /F1 24 Tf 72 720 Td (Rechnung Nr. 1001) Tj ET\n"
                          "endstream endobj\n"
                          "5 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj\n"
                          "trailer << /Root 1 0 R /Size 6 >>\n%%EOF\n");
    QByteArray rotated = page;
    rotated.replace("/MediaBox [0 0 595 842]", "/MediaBox [0 0 842 595] /Rotate 90");
    return {
        page,
        rotated,
        QByteArray("%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                   "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 3000000 >> endobj\n"
                   "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 1e9 -5] >> endobj\n"
                   "trailer << /Root 1 0 R >>\n%%EOF\n"),
        QByteArray("not a PDF"),
    };
}

} // namespace pdfreader
} // namespace

VESK_FUZZ_TARGET(pdfreader, pdfreader::run, pdfreader::seeds)
