// The viewer on files that cannot be shown as they claim: broken or truncated files are named as
// such and nothing of an earlier document stays in sight; a page tree that claims millions of
// pages costs what its real pages cost; a huge page, or one far larger than the view, is rendered
// only as far as it is in sight.
#include "benchmeasures.h"
#include "message.h"
#include "packedpdf.h"
#include "pdfclaims.h"
#include "progresscanceller.h"
#include "pdffixtures.h"
#include "pdfview.h"
#include "pdfviewer.h"
#include "testregistry.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMutex>
#include <QProgressDialog>
#include <QSemaphore>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace P5;

namespace {

// A PDF of the given objects (object n is objects[n - 1]) with an exact cross-reference table;
// size is the trailer's /Size (0: the number of objects + 1). A size beyond the objects gets a
// second section of the table with one free entry at its end, so that the table really is that
// long while the file stays a few hundred bytes.
QByteArray exactPdf(const QList<QByteArray> &objects, int size = 0)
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
    if (size > objects.size() + 1)
        pdf += QByteArray::number(size - 1) + " 1\n0000000000 65535 f \n";
    pdf += "trailer << /Size " + QByteArray::number(size > 0 ? size : objects.size() + 1)
           + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// One real page whose page tree claims count pages (and a cross-reference table as large).
QByteArray claimingPdf(int count)
{
    return exactPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                     "<< /Type /Pages /Kids [3 0 R] /Count " + QByteArray::number(count) + " >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>"},
                    count + 1);
}

// One page of width x height points with a black square at its top left.
QByteArray pagePdf(int width, int height)
{
    const QByteArray content = "0 g 0 " + QByteArray::number(height - 200) + " 200 200 re f";
    return exactPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(width)
                         + " " + QByteArray::number(height) + "] /Contents 4 0 R >>",
                     "<< /Length " + QByteArray::number(content.size()) + " >> stream\n" + content
                         + "\nendstream"});
}

// The view at the size, shown, with the document of the bytes loaded.
bool showDocument(PdfView &view, const QSize &size, const QByteArray &pdf)
{
    view.resize(size);
    view.show();
    return QTest::qWaitForWindowExposed(&view) && view.loadFromBytes(&pdf);
}

// Paints the view until the render thread has brought every page in sight: pages are drawn off
// the window's thread and show white until they arrive.
bool drawn(PdfView &view)
{
    for (int round = 0; round < 5; ++round) {
        view.repaint();
        if (!QTest::qWaitFor([&view] { return view.pendingPages() == 0; }, 30000))
            return false;
        view.repaint();
        if (view.pendingPages() == 0)
            return true;
    }
    return false;
}

// One page that takes minutes to draw: 5000 times a form of 2000 thick lines.
QByteArray slowPage()
{
    QByteArray form;
    for (int i = 0; i < 2000; ++i)
        form += "20 w " + QByteArray::number(i % 600) + " 0 m " + QByteArray::number(600 - i % 600)
                + " 800 l S\n";
    QByteArray page;
    for (int i = 0; i < 5000; ++i)
        page += "q /F Do Q\n";
    return exactPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] "
                     "/Resources << /XObject << /F 5 0 R >> >> /Contents 4 0 R >>",
                     "<< /Length " + QByteArray::number(page.size()) + " >> stream\n" + page
                         + "\nendstream",
                     "<< /Type /XObject /Subtype /Form /BBox [0 0 600 800] /Length "
                         + QByteArray::number(form.size()) + " >> stream\n" + form + "\nendstream"});
}

bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

} // namespace

class TestPdfHostile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString write(const QString &name, const QByteArray &data)
    {
        QFile f(m_dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(data);
        return f.fileName();
    }

private slots:
    void init()
    {
        Message::setShowHook([](Message *m) { m->close(); });
    }
    void cleanup() { Message::setShowHook(Message::ShowHook()); }

    void brokenFilesClearTheView_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("asFile");
        const QByteArray good = PdfFixtures::kitPdf(5);
        QTest::newRow("not a PDF") << QByteArray("Das ist keine PDF-Datei.") << true;
        QTest::newRow("empty file") << QByteArray() << true;
        QTest::newRow("truncated after the header") << good.left(200) << true;
        QTest::newRow("pages without page objects")
            << exactPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                         "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", "(kein Blatt)", "42"})
            << true;
        QTest::newRow("missing file") << QByteArray() << false;
        QTest::newRow("broken bytes") << good.left(200) << false;
    }

    void brokenFilesClearTheView()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, asFile);
        PdfViewer viewer;
        viewer.resize(580, 842);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        PdfView *view = viewer.pdfView();
        QVERIFY(viewer.load(write(QStringLiteral("gut.pdf"), PdfFixtures::kitPdf(5)), QString()));
        view->setSizeFitH();
        view->repaint();
        QCOMPARE(viewer.pageCountLabel()->text(), QStringLiteral("1 / 5"));
        QVERIFY(view->failureText().isEmpty());

        bool loaded = true;
        if (asFile) {
            const QString path = QTest::currentDataTag() == QByteArray("missing file")
                                     ? m_dir.filePath(QStringLiteral("fehlt.pdf"))
                                     : write(QStringLiteral("kaputt.pdf"), data);
            loaded = viewer.load(path, QString());
        } else if (QTest::currentDataTag() == QByteArray("missing file")) {
            QFile::remove(m_dir.filePath(QStringLiteral("fehlt.pdf")));
            loaded = view->load(m_dir.filePath(QStringLiteral("fehlt.pdf")));
        } else {
            loaded = viewer.load(&data, QString());
        }
        QVERIFY(!loaded);
        view->repaint();
        // Said in German in place of the pages; no page, no page number of the old document.
        QVERIFY2(view->failureText().contains(QStringLiteral("kann nicht angezeigt werden")),
                 qPrintable(view->failureText()));
        QCOMPARE(view->pageCount(), 0);
        QVERIFY(view->visiblePages().isEmpty());
        QVERIFY(view->pageSlots().isEmpty());
        QCOMPARE(viewer.pageCountLabel()->text(), QStringLiteral("0 / 0"));
        QVERIFY(!view->verticalScrollBar()->isVisible());
        // Where the first page was painted white, the view is now empty (its background).
        const QImage shot = view->grab().toImage();
        const QColor background = shot.pixelColor(3, view->height() - 3);
        QCOMPARE(shot.pixelColor(view->width() / 2, view->height() - 40), background);
        // The next good document is shown again without the message.
        QVERIFY(
            viewer.load(write(QStringLiteral("wieder.pdf"), PdfFixtures::kitPdf(2)), QString()));
        view->repaint();
        QVERIFY(view->failureText().isEmpty());
        QCOMPARE(viewer.pageCountLabel()->text(), QStringLiteral("1 / 2"));
    }

    // A file overwritten in place while it is shown: the view says it can no longer be shown,
    // clears, and does not log anew on every paint.
    void fileChangedWhileShown_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("truncated in place") << 0;
        QTest::newRow("other document written over it") << 1;
        QTest::newRow("emptied") << 2;
    }

    void fileChangedWhileShown()
    {
        QFETCH(int, change);
        PdfViewer viewer;
        viewer.resize(580, 842);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        PdfView *view = viewer.pdfView();
        const QByteArray pdf = PdfFixtures::kitPdf(20);
        const QString path = write(QStringLiteral("wechsel.pdf"), pdf);
        QVERIFY(viewer.load(path, QString()));
        view->setSizeFitH();
        view->repaint();
        QCOMPARE(viewer.pageCountLabel()->text(), QStringLiteral("1 / 20"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            if (change == 0)
                QVERIFY(f.resize(pdf.size() / 3));
            else
                QVERIFY(f.resize(0));
            if (change == 1)
                f.write(PdfFixtures::kitPdf(2));
        }
        // Lines come from the render thread too.
        static QStringList logged;
        static QMutex loggedMutex;
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) {
                QMutexLocker lock(&loggedMutex);
                logged << text;
            });
        // Each page in sight is drawn by the render thread, which finds the file changed.
        for (int page = 1; page <= 20 && view->failureText().isEmpty(); ++page) {
            view->gotoPage(page);
            view->repaint();
            QVERIFY(QTest::qWaitFor(
                [view] { return view->pendingPages() == 0 || !view->failureText().isEmpty(); },
                30000));
        }
        int linesAfterPaging = 0;
        {
            QMutexLocker lock(&loggedMutex);
            linesAfterPaging = logged.size();
        }
        for (int i = 0; i < 5; ++i) {
            view->repaint();
            QTest::qWait(20);
        }
        qInstallMessageHandler(previous);

        QVERIFY2(
            view->failureText().contains(QStringLiteral("verändert"))
                && view->failureText().contains(QStringLiteral("kann nicht mehr angezeigt werden")),
            qPrintable(view->failureText() + logged.join('\n')));
        QVERIFY(view->failureText().contains(QStringLiteral("wechsel.pdf")));
        QVERIFY(view->pageSlots().isEmpty());
        QVERIFY(view->visiblePages().isEmpty());
        QCOMPARE(viewer.pageCountLabel()->text(), QStringLiteral("0 / 0"));
        QCOMPARE(logged.size(), linesAfterPaging);
        QCOMPARE(logged.filter(QStringLiteral("file changed while shown")).size(), 1);
        // Opened again, the file as it is now is shown or named as broken.
        const bool reloaded = viewer.load(path, QString());
        QCOMPARE(reloaded, change == 1);
        QVERIFY(!view->failureText().contains(QStringLiteral("verändert")));
    }

    // A few hundred bytes claiming millions of pages: opened at once with the page it has.
    void claimedPageCountCostsNothing_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("three million") << 3000000;
        QTest::newRow("eight million") << 8000000;
        QTest::newRow("near 2^31") << 2147483000;
    }

    // A file of a few hundred bytes whose page tree and cross-reference table claim millions of
    // entries: MuPDF would size its tables by the claim (hundreds of megabytes, seconds of
    // clearing memory). What the view takes stays small.
    void claimedPageCountCostsNothing()
    {
        QFETCH(int, count);
        const QByteArray pdf = claimingPdf(count);
        QVERIFY(pdf.size() < 600);
        PdfView view;
        view.resize(580, 842);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const bool canMeasure = resetPeak();
        const qint64 before = TestSupport::peakResidentKb();
        const bool loaded = view.load(write(QStringLiteral("viele.pdf"), pdf));
        view.repaint();
        view.setSizeFitH();
        view.repaint();
        view.gotoNextPage();
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        view.repaint();
        if (loaded) {
            QCOMPARE(view.pageCount(), 1);
            QCOMPARE(view.pageSlots().size(), 1);
        } else {
            QVERIFY(!view.failureText().isEmpty());
        }
        // The document state never counts more pages than its limit, whatever the claim.
        PdfDocState doc;
        if (doc.openData(pdf, QString()))
            QVERIFY(doc.pageCount() <= 1);
        if (canMeasure && before > 0)
            QVERIFY2(TestSupport::peakResidentKb() - before < 64 * 1024,
                     qPrintable(QString::number(TestSupport::peakResidentKb() - before) + " kB"));
    }

    // The same claim made elsewhere than in a table's subsection: by the /Index array of a
    // cross-reference stream, and by an object header in a file without a table, which MuPDF
    // repairs by reading every header. Refused before MuPDF sizes anything by it.
    void claimedObjectNumbersAreRefused_data()
    {
        QTest::addColumn<QByteArray>("pdf");
        const QByteArray objects = "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                                   "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                                   "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >> endobj\n";
        QTest::newRow("object header, repaired") << QByteArray("%PDF-1.4\n" + objects
                                                               + "8000000 0 obj null endobj\n"
                                                                 "trailer << /Root 1 0 R >>\n%%EOF\n");
        QTest::newRow("xref stream index") << QByteArray(
            "%PDF-1.5\n" + objects
            + "4 0 obj << /Type /XRef /Size 8000001 /Index [0 4 8000000 1] /W [1 2 1] /Root 1 0 R"
              " /Length 0 >> stream\nendstream endobj\nstartxref\n9\n%%EOF\n");
        // Not a claim of objects but of bytes: a content stream that inflates beyond the limit
        // (a gigabyte took half a minute a tile).
        QTest::newRow("content inflating beyond the limit")
            << PackedPdf::pagePdf(PdfClaims::kMaxInflatedBytes + 1);
        // Comments stand for white space between the tokens of a header.
        const char *headers[][2] = {{"comment before the generation", "7777777 %x\n0 obj"},
                                    {"comment before obj", "7777777 0 %x\nobj"},
                                    {"comments everywhere", "7777777%a\n%b\r\n0%c\robj"}};
        for (const auto &header : headers)
            QTest::newRow(header[0]) << QByteArray("%PDF-1.4\n" + objects + header[1]
                                                   + " null endobj\ntrailer << /Root 1 0 R >>\n"
                                                     "%%EOF\n");
    }

    void claimedObjectNumbersAreRefused()
    {
        QFETCH(QByteArray, pdf);
        const bool canMeasure = resetPeak();
        const qint64 before = TestSupport::peakResidentKb();
        PdfDocState doc;
        QString error;
        QVERIFY(!doc.openData(pdf, QString(), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!doc.openFile(write(QStringLiteral("objekte.pdf"), pdf), QString(), &error));
        QVERIFY(error.contains(QStringLiteral("objekte.pdf")));
        if (canMeasure && before > 0)
            QVERIFY2(TestSupport::peakResidentKb() - before < 64 * 1024,
                     qPrintable(QString::number(TestSupport::peakResidentKb() - before) + " kB"));
    }

    // An ordinary document keeps to the bound and opens.
    void ordinaryNumbersOpen()
    {
        PdfDocState doc;
        QVERIFY(doc.openData(pagePdf(595, 842), QString()));
        QCOMPARE(doc.pageCount(), 1);
    }

    // Bytes count as checked only as a document opened from them after their check: a second
    // document opens from them as the first did; a file's bytes, a refused document's and a
    // closed one's are never taken for checked.
    void checkedBytesComeOnlyFromACheckedOpening()
    {
        const QByteArray pdf = pagePdf(595, 842);
        PdfDocState first;
        QVERIFY(first.openData(pdf, QString()));
        const PdfCheckedBytes checked = first.checkedData();
        QVERIFY(!checked.isNull());
        QCOMPARE(checked.data(), pdf);
        first.close();
        QVERIFY(first.checkedData().isNull());
        PdfDocState second;
        QVERIFY(second.openData(checked));
        QCOMPARE(second.pageCount(), 1);
        QCOMPARE(second.pageSize(1), QSizeF(595, 842));

        PdfDocState other;
        QVERIFY(!other.openData(PdfCheckedBytes()));
        QVERIFY(other.openFile(write(QStringLiteral("seite.pdf"), pdf), QString()));
        QVERIFY(other.checkedData().isNull());
        QVERIFY(!other.openData(PackedPdf::pagePdf(PdfClaims::kMaxInflatedBytes + 1), QString()));
        QVERIFY(other.checkedData().isNull());
    }

    // A page of 14400 x 14400 points (5 m square) in a window of 580 x 842: what is painted is the
    // part in sight at the view's resolution, not the whole page (gigabytes at that resolution).
    void hugePageIsRenderedAsFarAsInSight()
    {
        const bool canMeasure = resetPeak();
        const qint64 before = TestSupport::peakResidentKb();
        PdfView view;
        QVERIFY(showDocument(view, QSize(580, 842), pagePdf(14400, 14400)));
        view.repaint();
        view.setSizeFitH();
        view.repaint();
        QCOMPARE(view.visiblePages(), QList<int>{1});
        // The fit gives the lowest resolution; the page is still about 10800 pixels wide.
        QCOMPARE(view.resolution(), 54);
        QVERIFY(view.pageSlots().value(1).width > 10000);
        // The black square at the page's top left is in sight, the white page right of it too.
        QVERIFY(drawn(view));
        const QImage shot = view.grab().toImage();
        const int left = view.pageLeft(1);
        const int top = view.pageSlots().value(1).top;
        QCOMPARE(shot.pixelColor(left + 50, top + 50), QColor(Qt::black));
        QCOMPARE(shot.pixelColor(left + 300, top + 50), QColor(Qt::white));
        // Scrolled to the far end the part in sight is rendered there.
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum());
        view.repaint();
        QCOMPARE(view.visiblePages(), QList<int>{1});
        // For the printer the page is rendered no larger than A4 at 300 dpi.
        const QImage printed = view.printImage(1, "print");
        QVERIFY(!printed.isNull());
        QVERIFY2(qMax(printed.width(), printed.height()) <= 3510,
                 qPrintable(QString::number(printed.width())));
        if (canMeasure && before > 0)
            QVERIFY2(TestSupport::peakResidentKb() - before < 200 * 1024,
                     qPrintable(QString::number(TestSupport::peakResidentKb() - before) + " kB"));
    }

    // A page 9 points wide and 1900 tall fitted to the width of a small view is about 55,000
    // pixels tall: below the pixels of a huge page, yet two hundred views. It too is rendered
    // only as far as it is in sight, not whole (60 MB) on every paint that brings it back.
    void narrowPageFittedToTheWidthIsRenderedAsFarAsInSight()
    {
        const bool canMeasure = resetPeak();
        const qint64 before = TestSupport::peakResidentKb();
        PdfView view;
        QVERIFY(showDocument(view, QSize(300, 420), pagePdf(9, 1900)));
        view.repaint();
        view.setSizeFitH();
        view.repaint();
        QCOMPARE(view.visiblePages(), QList<int>{1});
        QVERIFY(view.pageSlots().value(1).height > 50000);
        // The black square at the page's top is in sight (the page is narrower than it).
        QVERIFY(drawn(view));
        const QImage shot = view.grab().toImage();
        QCOMPARE(shot.pixelColor(view.pageLeft(1) + 20, view.pageSlots().value(1).top + 20),
                 QColor(Qt::black));
        // Scrolled into the white middle of the page, the page reaches the view's top pixel row.
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
        QVERIFY(drawn(view));
        QCOMPARE(view.grab().toImage().pixelColor(view.pageLeft(1) + 20, 0), QColor(Qt::white));
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        view.repaint();
        QCOMPARE(view.visiblePages(), QList<int>{1});
        if (canMeasure && before > 0)
            QVERIFY2(TestSupport::peakResidentKb() - before < 32 * 1024,
                     qPrintable(QString::number(TestSupport::peakResidentKb() - before) + " kB"));
    }

    // Fitted to the page, zoomed in and scrolled to the end, the page is rendered as far as it is
    // in sight of the small view. A larger window renders it whole: what is in sight is the
    // page, not the part kept from the small view drawn at the page's top, out of sight.
    void pageInSightAfterAResizeIsPainted()
    {
        PdfView view;
        QVERIFY(showDocument(view, QSize(300, 420), pagePdf(1400, 800)));
        view.repaint();
        view.setSizeFitHV();
        view.setZoom(1.5f);
        view.init();
        view.repaint();
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        view.repaint();
        view.resize(1000, 1000);
        QVERIFY(drawn(view));
        QCOMPARE(view.visiblePages(), QList<int>{1});
        const int bottom = view.pageSlots().value(1).top + view.pageSlots().value(1).height
                           - view.verticalScrollBar()->value();
        QVERIFY(bottom > 100);
        QCOMPARE(view.grab().toImage().pixelColor(view.pageLeft(1) + 500, bottom - 50),
                 QColor(Qt::white));
        // Fitted to the larger window (the middle of the view below the page's end), the page
        // needs no scroll bar of the small one.
        QVERIFY(!view.verticalScrollBar()->isVisibleTo(&view));
    }

    // Opening a document (the check of its bytes, MuPDF's opening, its pages' sizes) runs on the
    // render thread, from a file and from bytes: while it takes its time the window's events go
    // on behind a progress window, whose "Abbrechen" leaves the view saying so. The opening is
    // held at the render thread's gate; once free, the same document opens.
    void openingWaitsInAProgressWindow()
    {
        QSemaphore gate;
        QAtomicInt openings = 0;
        QAtomicPointer<QThread> thread = nullptr;
        const Platform::RenderThread::Hook previous = PdfView::setRenderHook([&](int page) {
            if (page != kOpeningPage)
                return;
            thread.storeRelease(QThread::currentThread());
            openings.fetchAndAddOrdered(1);
            gate.acquire();
        });
        auto restore = qScopeGuard([&] {
            gate.release(100000);
            PdfView::setRenderHook(previous);
        });
        TestSupport::ProgressCanceller watch;
        QString &label = watch.label;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("brief.pdf"));
        const QByteArray pdf = PdfFixtures::kitPdf(3);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(pdf);
        }
        PdfView view;
        view.resize(500, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        for (const bool fromFile : {true, false}) {
            label.clear();
            gate.acquire(gate.available());
            watch.start();
            const int before = openings.loadAcquire();
            QVERIFY(!(fromFile ? view.load(path) : view.loadFromBytes(&pdf)));
            QCOMPARE(label, QStringLiteral("Das Dokument wird geöffnet …"));
            QCOMPARE(openings.loadAcquire(), before + 1);
            QVERIFY(thread.loadAcquire() != QThread::currentThread());
            QVERIFY2(view.failureText().contains(QStringLiteral("abgebrochen")),
                     qPrintable(view.failureText()));
            QCOMPARE(view.pageCount(), 0);

            watch.stop();
            gate.release(100000);
            QVERIFY(fromFile ? view.load(path) : view.loadFromBytes(&pdf));
            QCOMPARE(view.pageCount(), 3);
            QVERIFY(view.failureText().isEmpty());
            QVERIFY(drawn(view));
        }

        // Another document asked for while one opens: the later one is shown, the earlier
        // opening gives way without touching it.
        gate.acquire(gate.available());
        const QByteArray other = PdfFixtures::kitPdf(1);
        QTimer::singleShot(300, &view, [&] {
            gate.release(100000);
            QVERIFY(view.loadFromBytes(&other));
        });
        QVERIFY(!view.load(path));
        QCOMPARE(view.pageCount(), 1);
        QVERIFY(view.failureText().isEmpty());
        QVERIFY(drawn(view));
    }

    // The search collects the document's text on the render thread: the window answers its
    // events meanwhile behind a progress window whose "Abbrechen" stops the collection (nothing
    // found is said then, and the next search collects again), and a view closed while it
    // collects is touched no more.
    void searchCollectsTheTextOffTheWindowThread()
    {
        PdfFixtures::HeldRenderWork gate(kTextPages);
        TestSupport::ProgressCanceller watch;
        QString &label = watch.label;
        const QByteArray pdf = PdfFixtures::kitPdf(3);
        {
            PdfViewer viewer;
            viewer.show();
            QVERIFY(viewer.pdfView()->loadFromBytes(&pdf));
            PdfView *view = viewer.pdfView();
            int notFound = 0;
            Message::setShowHook([&notFound](Message *m) {
                ++notFound;
                m->close();
            });
            viewer.searchField()->setText(QStringLiteral("Inhalt3;Inhalt2"));
            watch.start();
            viewer.gotoNextText();
            QVERIFY2(label.startsWith(QStringLiteral("Der Text des Dokuments wird gelesen …")),
                     qPrintable(label));
            QVERIFY(gate.thread.loadAcquire() != QThread::currentThread());
            QVERIFY(!view->textIndex().isBuilt());
            label.clear();
            viewer.findAll();
            QVERIFY(!label.isEmpty());
            QVERIFY(!view->textIndex().isBuilt());
            QCOMPARE(notFound, 0);
            watch.stop();

            gate.open.release(100000);
            QVERIFY(view->findText(QStringLiteral("Inhalt3"), true));
            QCOMPARE(view->textIndex().marks().first().page, 3);
        }

        gate.open.acquire(gate.open.available());
        auto *view = new PdfView;
        view->show();
        QVERIFY(view->loadFromBytes(&pdf));
        QTimer::singleShot(300, [&] {
            delete view;
            view = nullptr;
            gate.open.release(100000);
        });
        QVERIFY(!view->findText(QStringLiteral("Inhalt3"), true));
        QVERIFY(!view);
        QTRY_COMPARE_WITH_TIMEOUT(Platform::RenderThread::retiredThreads(), 0, 30000);
    }

    // A page that takes minutes to draw: the render thread draws it, so the window answers its
    // events meanwhile (a timer runs while the page is in hand); each zoom and the closing of the
    // document stop the drawing in hand, and the thread takes the next page at once.
    void slowPageIsDrawnOffTheWindowThread()
    {
        QAtomicInt entered = 0;
        QAtomicPointer<QThread> thread = nullptr;
        const Platform::RenderThread::Hook previous
            = PdfView::setRenderHook([&entered, &thread](int) {
                  thread.storeRelease(QThread::currentThread());
                  entered.fetchAndAddOrdered(1);
              });
        auto restore = qScopeGuard([&previous] { PdfView::setRenderHook(previous); });
        {
            PdfView view;
            QVERIFY(showDocument(view, QSize(500, 600), slowPage()));
            view.repaint();
            QTRY_VERIFY(entered.loadAcquire() > 0);
            QVERIFY(thread.loadAcquire() != QThread::currentThread());
            for (int i = 0; i < 3; ++i) {
                const int before = entered.loadAcquire();
                bool timerRan = false;
                QTimer::singleShot(0, &view, [&timerRan] { timerRan = true; });
                QTRY_VERIFY(timerRan);
                QCOMPARE(view.pendingPages(), 1);
                view.setZoom(1.0f + 0.25f * float(i + 1));
                view.init();
                view.repaint();
                QTRY_VERIFY(entered.loadAcquire() > before);
            }
            QByteArray other = PdfFixtures::kitPdf(1);
            QVERIFY(view.loadFromBytes(&other));
            QVERIFY(drawn(view));
            QCOMPARE(view.grab().toImage().pixelColor(view.pageLeft(1) + 5,
                                                      view.pageSlots().value(1).top + 5),
                     QColor(Qt::white));
        }
        QTRY_COMPARE_WITH_TIMEOUT(Platform::RenderThread::retiredThreads(), 0, 30000);
    }
};

VESK_TEST(TestPdfHostile)
#include "tst_pdfhostile.moc"
