// The document state of the transfer program's PDF view: a document from bytes laid out, fitted,
// painted (only what is in sight), paged through and searched, or refused with a message in place
// of the pages. What a file claims (its page count, its page sizes) must not make the view lay
// out more pages than it can hold or render more than is in sight.
#include "fuzztarget.h"

#include "pdfview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QThread>

namespace {
namespace pdfviewstate {

void run(const QByteArray &data)
{
    static P5::PdfView *view = [] {
        auto *v = new P5::PdfView;
        v->resize(300, 420);
        return v;
    }();
    const bool loaded = view->loadFromBytes(&data, QString());
    const int pages = view->pageCount();
    Fuzz::check(pages >= 0 && pages <= P5::PdfDocState::maxPages, "no more pages than the limit");
    Fuzz::check(view->pageSlots().size() <= pages, "a slot for no more than the pages");
    if (!loaded) {
        Fuzz::check(!view->failureText().isEmpty(), "a document that cannot be shown says so");
        Fuzz::check(view->pageSlots().isEmpty(), "nothing of a refused document is laid out");
        view->grab();
        Fuzz::check(view->visiblePages().isEmpty(), "nothing of a refused document is painted");
        return;
    }
    Fuzz::check(view->failureText().isEmpty(), "a shown document has no failure");
    Fuzz::check(!view->pageSlots().isEmpty(), "a shown document has a page");
    Fuzz::check(view->contentHeight() >= 20, "the column has at least its gap");
    view->grab();
    view->setSizeFitH();
    view->grab();
    // The pages in sight are drawn by the view's render thread: waited for, as a user does.
    QElapsedTimer drawing;
    drawing.start();
    while (view->pendingPages() > 0 && drawing.elapsed() < 20000) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    view->grab();
    for (int p : view->visiblePages())
        Fuzz::check(view->pageSlots().contains(p), "a painted page has its slot");
    view->gotoNextPage();
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    view->grab();
    view->setSizeFitHV();
    view->grab();
    // Searching reads the text of every page: bounded by the page limit as well.
    if (pages <= 50)
        view->findText(QStringLiteral("Rechnung"), true);
    view->closeDocument();
}

QByteArray exact(const QList<QByteArray> &objects, int size = 0)
{
    QByteArray pdf("%PDF-1.4\n");
    QList<int> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj " + objects.at(i) + " endobj\n";
    }
    const int xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (int offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer << /Size " + QByteArray::number(size > 0 ? size : objects.size() + 1)
           + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

QList<QByteArray> seeds()
{
    const QByteArray text = "BT /F1 24 Tf 72 720 Td (Rechnung Nr. 1001) Tj ET";
    const QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
                            "/Resources << /Font << /F1 5 0 R >> >> >>";
    const QByteArray stream
        = "<< /Length " + QByteArray::number(text.size()) + " >> stream\n" + text + "\nendstream";
    const QByteArray font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    return {
        // Two pages, one of them drawn.
        exact({"<< /Type /Catalog /Pages 2 0 R >>",
               "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>", page, stream, font,
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 842 595] >>"}),
        // A page tree that claims three million pages and holds one.
        exact({"<< /Type /Catalog /Pages 2 0 R >>",
               "<< /Type /Pages /Kids [3 0 R] /Count 3000000 >>",
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>"},
              3000001),
        // A page of 14400 x 14400 points.
        exact({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 14400 14400] >>"}),
        // Kids that are no pages, and a cycle.
        exact({"<< /Type /Catalog /Pages 2 0 R >>",
               "<< /Type /Pages /Kids [3 0 R 2 0 R 4 0 R] /Count 9 >>", "(kein Blatt)",
               "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"}),
        QByteArray("%PDF-1.4\n1 0 obj << /Type /Catalog"),
    };
}

} // namespace pdfviewstate
} // namespace

VESK_FUZZ_GUI_TARGET(pdfviewstate, pdfviewstate::run, pdfviewstate::seeds)
