/*
 * Builds PDFs in memory for the viewer tests in three ways: drawn through PdfKit, assembled object
 * by object from literal PDF syntax, or taken from the invoice writer's result. The hand-written
 * document passes its content through small helpers that wrap text in streams and page
 * dictionaries, then through one that numbers the objects and writes the cross-reference table. A
 * separate guard installs a hook in the view and uses two semaphores to stop chosen render work
 * until a test lets it continue.
 */
#include "pdffixtures.h"

#include "invoicefixture.h"
#include "pdfkitdocument.h"
#include "pdfview.h"

#include <QStringList>
#include <QThread>

namespace PdfFixtures {

QByteArray kitPdf(int pages, const QList<int> &landscape, bool ocrb, const QStringList &jpegs)
{
    PdfKit::Document doc;
    doc.setCompression(true);
    doc.init();
    if (ocrb)
        doc.setFontDirectories(QStringLiteral(VESK_OCRB_DIR), QStringLiteral(VESK_OCRB_DIR));
    for (int i = 1; i <= pages; ++i) {
        // landscape holds page numbers counted from 1, not list indexes: {2} turns the second page
        // wide.
        const QString box = landscape.contains(i) ? QStringLiteral("0 0 842 595") : QStringLiteral("0 0 595 842");
        doc.pageInit(i, 0, box, box);
        doc.beginText();
        doc.setFont(QStringLiteral("Helvetica"), QStringLiteral("WinAnsiEncoding"), 14);
        // Both lines stay below 595, the height of a landscape page, so the same coordinates serve
        // either format.
        doc.text(60, 500, 0, QStringLiteral("Seite %1 von %2").arg(i).arg(pages));
        // From ten pages on, a search for "Inhalt1" also matches the start of "Inhalt10".
        doc.text(60, 470, 0, QStringLiteral("Inhalt%1 Rechnung").arg(i));
        if (ocrb && i == 1) {
            doc.setFont(QStringLiteral("ocrb"), QStringLiteral("WinAnsiEncoding"), 12);
            doc.text(60, 440, 0, QStringLiteral("OCRB 123"));
        }
        doc.endText();
        if (i == 1) {
            // Images are stepped by 120 points: three of them get y = 100, 220 and 340.
            double y = 100;
            for (const QString &jpeg : jpegs) {
                doc.importJpeg(jpeg, 60, y, 0, 0, 0, 0, 0);
                y += 120;
            }
        }
    }
    doc.finalizeAll();
    return doc.buffer();
}

namespace {

// /Length counts the data alone, without the line break before endstream: the content for "Mitte"
// gives 36.
QByteArray stream(const QByteArray &dict, const QByteArray &data)
{
    return "<< " + dict + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// An object's number is its list position plus one, and the catalog must come first because the
// trailer names object 1 as /Root.
QByteArray assemble(const QList<QByteArray> &objects)
{
    QByteArray pdf("%PDF-1.4\n");
    QList<int> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // Taken before the object header is appended, since the table must point at "n 0 obj"; the
        // first object starts at byte 9, right after the header line.
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const int xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Each entry must be exactly 20 bytes, hence the zero padding and the space before the line
    // break: offset 9 becomes "0000000009 00000 n ".
    for (int offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    // /Size includes the free entry 0, so 18 objects give 19.
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// Relies on the numbering in handPdf: object 2 is the page tree and object 6 the font.
QByteArray page(int contents, const QByteArray &extra = QByteArray())
{
    return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Resources << /Font << /F1 6 0 R >> >> "
           "/Contents " + QByteArray::number(contents) + " 0 R " + extra + " >>";
}

// The line goes unescaped into a PDF string, so a backslash or unbalanced parenthesis would break
// it. Its baseline at 350 falls inside page 1's internal link, which spans 340 to 365.
QByteArray text(const QByteArray &line)
{
    return "BT /F1 12 Tf 20 350 Td (" + line + ") Tj ET";
}

} // namespace

QByteArray handPdf()
{
    // The trailing numbers are the ones the references use; an object inserted in the middle
    // shifts all later ones and their references must follow.
    return assemble({
        "<< /Type /Catalog /Pages 2 0 R /Outlines 10 0 R >>",                          // 1
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",                        // 2
        page(7, "/Annots [8 0 R 9 0 R]"),                                               // 3
        page(13),                                                                       // 4
        page(14),                                                                       // 5
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>", // 6
        stream("", text("Zum Anhang")),                                                 // 7
        "<< /Type /Annot /Subtype /Link /Rect [20 340 120 365] /Border [0 0 0] "
        "/Dest [5 0 R /XYZ 0 400 0] >>",                                                // 8
        "<< /Type /Annot /Subtype /Link /Rect [20 300 120 320] /Border [0 0 0] "
        "/A << /S /URI /URI (http://example.invalid/) >> >>",                           // 9
        "<< /Type /Outlines /First 11 0 R /Last 12 0 R /Count 2 >>",                    // 10
        "<< /Title (Einleitung) /Parent 10 0 R /Next 12 0 R /Dest [3 0 R /XYZ 0 400 0] >>", // 11
        "<< /Title (Anhang) /Parent 10 0 R /Prev 11 0 R /Dest [5 0 R /XYZ 0 400 0] "
        "/First 17 0 R /Last 17 0 R /Count 1 >>",                                       // 12
        stream("", text("Mitte")),                                                      // 13
        stream("", text("Anhang Seite drei")),                                          // 14
        "<< /Type /FontDescriptor /FontName /..#2F..#2Fevil /Flags 32 /FontBBox [0 0 1000 1000] "
        "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 16 0 R >>", // 15
        stream("", "true not really a font program"),                      // 16
        "<< /Title (Web) /Parent 12 0 R /A << /S /URI /URI (http://example.invalid/) >> >>", // 17
        "<< /Type /FontDescriptor /FontName /Plain /Flags 32 /FontBBox [0 0 1000 1000] "
        "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>",        // 18
    });
}

QByteArray invoicePdf(int positions, int *pages)
{
    InvoiceFixture fixture;
    if (!fixture.isValid())
        return QByteArray();
    InvoiceWriteRequest request = fixture.request(QStringLiteral("4711"));
    request.noStore = true;
    request.positions = InvoiceFixture::tenFrancPositions(positions);
    const InvoiceWriteResult result = writeInvoiceDocuments(request, fixture.settings());
    if (!result.ok)
        return QByteArray();
    // Set on success alone; after a failure the caller's variable keeps its earlier value.
    if (pages)
        *pages = result.documents.pages;
    return result.documents.original;
}

HeldRenderWork::HeldRenderWork(int page)
{
    m_previous = P5::PdfView::setRenderHook([this, page](int p) {
        if (p != page)
            return;
        // Stored before held is released, so a test that has acquired held can already read the
        // thread.
        thread.storeRelease(QThread::currentThread());
        held.release();
        // open starts without permits, so the work blocks here; each permit released lets one work
        // pass.
        open.acquire();
    });
}

HeldRenderWork::~HeldRenderWork()
{
    // Permits come first so that work blocked in the hook can finish; the large number also covers
    // work that enters before the previous hook is back.
    open.release(100000);
    P5::PdfView::setRenderHook(m_previous);
}

} // namespace PdfFixtures
