// PDF documents opened by the transfer program's viewer (MuPDF): opened from the file and from
// bytes, pages counted, the first page measured, rendered small and its text, links and the
// outline read.
#include "fuzztarget.h"

#include "pdfdocstate.h"

#include <QImage>

namespace {
namespace pdfviewer {

void run(const QByteArray &data)
{
    static P5::PdfDocState document;
    const QString path = Fuzz::writeScratchFile(QStringLiteral("document.pdf"), data);
    const bool fromFile = document.openFile(path, QString());
    document.close();
    if (!document.openData(data, QString())) {
        Fuzz::check(!document.isOpen() || fromFile, "a document that fails to open is not open");
        return;
    }
    Fuzz::check(document.pageCount() >= 0, "a page count is no negative number");
    // Each page takes an object of some bytes in the file: a count beyond that is only claimed.
    Fuzz::check(document.pageCount() <= data.size() / 8, "no more pages than the file can hold");
    if (document.pageCount() > 0) {
        const QSizeF size = document.pageSize(1);
        // Small: at most about 100 pixels for a page of a normal size, and no rendering at all
        // for a page whose pixels would not fit 2000 x 2000 (the fuzzer would only wait).
        double dpi = 10;
        if (size.isValid() && size.width() > 0 && size.height() > 0)
            dpi = qBound(1.0, 7200.0 / qMax(size.width(), size.height()), 10.0);
        const QSize pixels = document.pixelSize(1, dpi, 90);
        if (pixels.width() <= 2000 && pixels.height() <= 2000) {
            const QImage image = document.renderPagePart(1, dpi, 90, QRect(0, 0, INT_MAX, INT_MAX));
            if (!image.isNull())
                Fuzz::check(image.size() == pixels, "a page renders at the size measured for it");
        }
        document.pageText(1);
        document.links(1);
    }
    document.outline();
    document.close();
}

QList<QByteArray> seeds()
{
    // A one-page document with text, a link and an outline entry (offsets of the cross-reference
    // table need not be exact: MuPDF repairs them, as it does for many real files).
    const QByteArray page("%PDF-1.4\n"
                          "1 0 obj << /Type /Catalog /Pages 2 0 R /Outlines 6 0 R >> endobj\n"
                          "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                          "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Rotate 90 "
                          "/Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> "
                          "/Annots [<< /Type /Annot /Subtype /Link /Rect [72 700 200 720] "
                          "/Dest [3 0 R /XYZ 0 842 0] >>] >> endobj\n"
                          "4 0 obj << /Length 52 >> stream\n"
                          "BT /F1 24 Tf 72 720 Td (Rechnung Nr. 1001) Tj ET\n"
                          "endstream endobj\n"
                          "5 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj\n"
                          "6 0 obj << /Type /Outlines /First 7 0 R /Last 7 0 R /Count 1 >> endobj\n"
                          "7 0 obj << /Title (Seite 1) /Parent 6 0 R /Dest [3 0 R /Fit] >> endobj\n"
                          "trailer << /Root 1 0 R /Size 8 >>\n%%EOF\n");
    return {
        page,
        QByteArray("%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                   "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\n"
                   "trailer << /Root 1 0 R >>\n%%EOF\n"),
        QByteArray("%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                   "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                   "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 1e9 -5] >> endobj\n"
                   "trailer << /Root 1 0 R /Encrypt << /Filter /Standard /V 1 /R 2 /O (x) /U (y) "
                   "/P -4 >> >>\n"
                   "%%EOF\n"),
        // A header whose number, far beyond the file, hides behind a comment.
        QByteArray("%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                   "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\n"
                   "7777777 %x\n0 obj null endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n"),
        QByteArray("not a PDF"),
    };
}

} // namespace pdfviewer
} // namespace

VESK_FUZZ_TARGET(pdfviewer, pdfviewer::run, pdfviewer::seeds)
