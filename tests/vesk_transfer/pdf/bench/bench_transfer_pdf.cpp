// The PDF view of the transfer program on a 100-page document made by PdfKit: the first paint
// (open, lay out, fit to the width, paint) and the repaint after scrolling, each against poppler
// opening the same bytes and rendering the pages the view painted, at the view's resolution.
#include "benchmeasures.h"
#include "pdfkitdocument.h"
#include "pdfview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTextStream>

#include <poppler-qt5.h>

#include <memory>

namespace {

QByteArray hundredPages()
{
    PdfKit::Document doc;
    doc.setCompression(true);
    doc.init();
    for (int page = 1; page <= 100; ++page) {
        doc.pageInit(page, 0, QStringLiteral("0 0 595 842"), QStringLiteral("0 0 595 842"));
        doc.beginText();
        doc.setFont(QStringLiteral("Helvetica"), QStringLiteral("WinAnsiEncoding"), 9);
        for (int line = 0; line < 60; ++line)
            doc.text(50, 800 - 12 * line, 0,
                     QStringLiteral("Seite %1, Zeile %2: Konsultation, erste 5 Min. (Grundkonsultation) 00.0010 16.56")
                         .arg(page)
                         .arg(line + 1));
        doc.endText();
        for (int box = 0; box < 10; ++box) {
            doc.rect(50, 60 + 10 * box, 495, 8);
            doc.stroke();
        }
    }
    doc.finalizeAll();
    return doc.buffer();
}

double popplerRender(const QByteArray &pdf, const QList<int> &pages, int dpi, bool open)
{
    static std::unique_ptr<Poppler::Document> kept;
    return TestSupport::bestMs(5, [&] {
        if (open || !kept) {
            kept.reset(Poppler::Document::loadFromData(pdf));
            kept->setRenderHint(Poppler::Document::Antialiasing);
            kept->setRenderHint(Poppler::Document::TextAntialiasing);
        }
        for (int p : pages) {
            std::unique_ptr<Poppler::Page> page(kept->page(p - 1));
            const QImage image = page->renderToImage(dpi, dpi);
            if (image.isNull())
                qFatal("poppler cannot render page %d", p);
        }
    });
}

// Waits until the render thread has brought the pages in sight, and paints them.
void drawn(P5::PdfView &view)
{
    QElapsedTimer wait;
    wait.start();
    while (view.pendingPages() > 0 && wait.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    view.repaint();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QByteArray pdf = hundredPages();

    // As the transfer window shows a stored invoice: load, fit the width, size the window, show.
    QList<int> firstPages;
    int dpi = 0;
    std::unique_ptr<P5::PdfView> shown;
    const double first = TestSupport::bestMs(5, [&] {
        shown.reset(new P5::PdfView);
        QByteArray bytes = pdf;
        if (!shown->loadFromBytes(&bytes))
            qFatal("the view cannot open the document");
        shown->setSizeFitH();
        shown->resize(940, 1000);
        shown->show();
        // Until the window is exposed and painted, its pages drawn by the render thread.
        QElapsedTimer wait;
        wait.start();
        while ((shown->visiblePages().isEmpty() || shown->pendingPages() > 0) && wait.elapsed() < 5000)
            QApplication::processEvents();
        shown->repaint();
        firstPages = shown->visiblePages();
        dpi = shown->resolution();
    });
    P5::PdfView &view = *shown;
    const double popplerFirst = popplerRender(pdf, firstPages, dpi, true);

    // A wheel notch: the same pages move by 120 pixels.
    QList<int> stepPages;
    const double step = TestSupport::bestMs(5, [&] {
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + 120);
        view.repaint();
        drawn(view);
        stepPages = view.visiblePages();
    });
    const double popplerStep = popplerRender(pdf, stepPages, dpi, false);

    // A jump to pages never painted before.
    QList<int> jumpPages;
    int target = 40;
    const double jump = TestSupport::bestMs(5, [&] {
        view.gotoPage(target);
        target += 7;
        view.repaint();
        drawn(view);
        jumpPages = view.visiblePages();
    });
    const double popplerJump = popplerRender(pdf, jumpPages, dpi, false);

    auto line = [&](const char *what, double ours, double theirs, const QList<int> &pages) {
        out << what << " (" << pages.size() << " pages at " << dpi << " dpi): " << QString::number(ours, 'f', 1)
            << " ms; poppler: " << QString::number(theirs, 'f', 1) << " ms\n";
    };
    out << "100-page PDF in a 940 x 1000 view\n";
    line("first paint: open, lay out, fit the width, paint", first, popplerFirst, firstPages);
    line("repaint after a wheel step", step, popplerStep, stepPages);
    line("repaint after a jump to an unpainted page", jump, popplerJump, jumpPages);
    out << "first paint / poppler = " << QString::number(first / popplerFirst, 'f', 2) << " (goal: at most 2)\n";
    out << "scroll repaint / poppler = " << QString::number(step / popplerStep, 'f', 2) << " (goal: at most 2)\n";
    out << "jump repaint / poppler = " << QString::number(jump / popplerJump, 'f', 2) << " (goal: at most 2)\n";
    return 0;
}
