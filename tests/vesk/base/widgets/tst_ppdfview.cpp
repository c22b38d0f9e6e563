// PPdfView: owning the bytes, paging, zoom, search, text extraction and printing to a PDF file.
#include "cppsource.h"
#include "encryptedpdf.h"
#include "packedpdf.h"
#include "pdfclaims.h"
#include "progresscanceller.h"
#include "pdfreader.h"
#include "ppdfview.h"
#include "progressbar.h"
#include "testpdf.h"
#include "testregistry.h"

#include <QPointer>
#include <QPrinter>
#include <QProgressDialog>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <memory>

namespace {

// The calls of a reader document's text, search, drawing and pages (".text(", "->render(",
// ".pageCount(", ...), and the openings of a document with the check of its bytes
// ("openPdfDocument(", "pdfDataRefusal("), in the tokens that stand outside the work of the
// render thread: a tile's task (PdfTileTask::run), a function taking the PdfWorkTask it runs for,
// or the render thread's opening of its document (renderDocument). "file:line call" each.
QStringList readerCallsOffTheRenderThread(const QString &file, const QList<CppSource::Token> &tokens)
{
    static const QStringList heavy = {QStringLiteral("text"), QStringLiteral("search"),
                                      QStringLiteral("render"), QStringLiteral("renderPart"),
                                      QStringLiteral("pageCount"), QStringLiteral("pageSize")};
    static const QStringList opening = {QStringLiteral("openPdfDocument"),
                                        QStringLiteral("pdfDataRefusal")};
    QStringList found;
    QList<bool> blocks; // for each open brace: whether its block is work of the render thread
    for (int i = 0; i < tokens.size(); ++i) {
        const CppSource::Token &t = tokens.at(i);
        if (t.kind == CppSource::Token::Operator && t.text == QLatin1String("{")) {
            bool work = false;
            int back = i - 1;
            while (back >= 0 && QStringList{"const", "override", "mutable", "noexcept"}.contains(tokens.at(back).text))
                --back;
            if (back >= 0 && tokens.at(back).text == QLatin1String(")")) {
                int depth = 0;
                int open = back;
                for (; open >= 0; --open) {
                    depth += tokens.at(open).text == QLatin1String(")") ? 1
                             : tokens.at(open).text == QLatin1String("(") ? -1 : 0;
                    if (depth == 0)
                        break;
                }
                for (int p = qMax(0, open); p < back && !work; ++p)
                    work = tokens.at(p).text == QLatin1String("PdfWorkTask");
                work = work
                       || (open >= 3 && tokens.at(open - 1).text == QLatin1String("run")
                           && tokens.at(open - 2).text == QLatin1String("::")
                           && tokens.at(open - 3).text == QLatin1String("PdfTileTask"))
                       || (open >= 1 && tokens.at(open - 1).text == QLatin1String("renderDocument"));
            }
            blocks << work;
        } else if (t.kind == CppSource::Token::Operator && t.text == QLatin1String("}")) {
            if (!blocks.isEmpty())
                blocks.removeLast();
        } else if (t.kind == CppSource::Token::Word && heavy.contains(t.text) && i > 0
                   && i + 1 < tokens.size() && tokens.at(i + 1).text == QLatin1String("(")
                   && (tokens.at(i - 1).text == QLatin1String(".") || tokens.at(i - 1).text == QLatin1String("->"))
                   && !blocks.contains(true)) {
            found << QStringLiteral("%1:%2 %3").arg(file).arg(t.line).arg(t.text);
        } else if (t.kind == CppSource::Token::Word && opening.contains(t.text) && i + 1 < tokens.size()
                   && tokens.at(i + 1).text == QLatin1String("(") && !blocks.contains(true)
                   && !blocks.isEmpty()) {
            found << QStringLiteral("%1:%2 %3").arg(file).arg(t.line).arg(t.text);
        }
    }
    return found;
}

} // namespace

// Where the window's events run inside a call ("QEventLoop", "processEvents(", ".exec(" and
// "->exec("), as "file:line function" with the outermost function around it.
QStringList nestedWaits(const QString &file, const QList<CppSource::Token> &tokens)
{
    QStringList found;
    QStringList functions; // for each open brace: the function it opens, empty for other blocks
    for (int i = 0; i < tokens.size(); ++i) {
        const CppSource::Token &t = tokens.at(i);
        if (t.kind == CppSource::Token::Operator && t.text == QLatin1String("{")) {
            QString name;
            int back = i - 1;
            while (back >= 0 && QStringList{"const", "override", "noexcept", "mutable"}.contains(tokens.at(back).text))
                --back;
            if (back >= 0 && tokens.at(back).text == QLatin1String(")")) {
                int depth = 0;
                int open = back;
                for (; open >= 0; --open) {
                    depth += tokens.at(open).text == QLatin1String(")") ? 1
                             : tokens.at(open).text == QLatin1String("(") ? -1 : 0;
                    if (depth == 0)
                        break;
                }
                if (open >= 1 && tokens.at(open - 1).kind == CppSource::Token::Word)
                    name = tokens.at(open - 1).text;
            }
            functions << name;
        } else if (t.kind == CppSource::Token::Operator && t.text == QLatin1String("}")) {
            if (!functions.isEmpty())
                functions.removeLast();
        } else if (t.kind == CppSource::Token::Word) {
            const bool call = i + 1 < tokens.size() && tokens.at(i + 1).text == QLatin1String("(");
            const bool member = i > 0 && (tokens.at(i - 1).text == QLatin1String(".")
                                          || tokens.at(i - 1).text == QLatin1String("->"));
            const bool included = i > 0 && tokens.at(i - 1).text == QLatin1String("<"); // #include <QEventLoop>
            if ((t.text == QLatin1String("QEventLoop") && !included)
                || (t.text == QLatin1String("processEvents") && call)
                || (t.text == QLatin1String("exec") && call && member)) {
                QString outer;
                for (const QString &f : qAsConst(functions))
                    if (!f.isEmpty()) {
                        outer = f;
                        break;
                    }
                found << QStringLiteral("%1:%2 %3").arg(file).arg(t.line).arg(outer);
            }
        }
    }
    return found;
}

class PdfViewTest : public QObject
{
    Q_OBJECT

    QByteArray m_pdf;

    // A shown view of the three-page document, loaded from a buffer the test has already wiped.
    std::unique_ptr<PPdfView> shownView(int fit = PPdfView::FitWidth)
    {
        auto view = std::make_unique<PPdfView>();
        view->resize(500, 600);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            qWarning("view not exposed");
        QByteArray scratch = m_pdf;
        scratch.detach();
        view->setPdfData(scratch.constData(), uint(scratch.size()), fit);
        std::memset(scratch.data(), 0, size_t(scratch.size()));
        view->loadData();
        return view;
    }

    static std::unique_ptr<QPrinter> pdfPrinter(const QString &file)
    {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(file);
        printer->setFullPage(true);
        return printer;
    }

    // One page whose drawing takes minutes: a form of 2,000 thick strokes drawn 5,000 times. Few
    // kilobytes, nothing packed, within every limit of the reader.
    static QByteArray slowPage()
    {
        QByteArray form;
        for (int i = 0; i < 2000; ++i)
            form += "20 w " + QByteArray::number(i % 600) + " 0 m " + QByteArray::number(600 - i % 600)
                    + " 800 l S\n";
        QByteArray page;
        for (int i = 0; i < 5000; ++i)
            page += "q /F Do Q\n";
        QByteArray pdf("%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                       "2 0 obj << /Type /Pages /Count 1 /Kids [3 0 R] >> endobj\n"
                       "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] "
                       "/Resources << /XObject << /F 5 0 R >> >> /Contents 4 0 R >> endobj\n");
        pdf += "4 0 obj << /Length " + QByteArray::number(page.size()) + " >> stream\n" + page
               + "\nendstream endobj\n";
        pdf += "5 0 obj << /Type /XObject /Subtype /Form /BBox [0 0 600 800] /Length "
               + QByteArray::number(form.size()) + " >> stream\n" + form + "\nendstream endobj\n";
        pdf += "trailer << /Root 1 0 R /Size 6 >>\n%%EOF\n";
        return pdf;
    }

    // Holds every tile the render thread takes until the test lets it go; counts the tiles and
    // notes the thread that draws them.
    struct RenderGate
    {
        QSemaphore open;
        QAtomicInt entered = 0;
        QAtomicPointer<QThread> thread = nullptr;
        PPdfView::RenderHook previous;
        explicit RenderGate(bool blocks)
        {
            previous = PPdfView::setRenderHook([this, blocks](int page) {
                if (page == kOpeningPage)
                    return; // the opening of a document goes through
                thread.storeRelease(QThread::currentThread());
                entered.fetchAndAddOrdered(1);
                if (blocks)
                    open.acquire();
            });
        }
        ~RenderGate()
        {
            open.release(100000);
            PPdfView::setRenderHook(previous);
        }
    };

private slots:
    void initTestCase()
    {
        m_pdf = TestPdf::threePages();
        QVERIFY(m_pdf.startsWith("%PDF"));
    }

    void ownsCopyOfBytesAndReplacesThem()
    {
        auto view = shownView();
        QVERIFY(view->hasDocument());
        QCOMPARE(view->pageCount(), 3);
        QCOMPARE(view->currentPage(), 1);
        QVERIFY(view->text(3).contains(QLatin1String("Gamma")));

        // New bytes replace the old document; empty bytes leave no document.
        const QByteArray one = TestPdf::make({QStringLiteral("Nur eine Seite")});
        view->setPdfData(one.constData(), uint(one.size()), PPdfView::FitWidth);
        view->loadData();
        QCOMPARE(view->pageCount(), 1);
        view->setPdfData(nullptr, 0, PPdfView::FitWidth);
        view->loadData();
        QVERIFY(!view->hasDocument());
        QCOMPARE(view->currentPage(), 0);
    }

    void loadFromFile()
    {
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("gut.pdf"));
        const QString bad = dir.filePath(QStringLiteral("kaputt.pdf"));
        QFile f(good);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(m_pdf);
        f.close();
        QFile b(bad);
        QVERIFY(b.open(QIODevice::WriteOnly));
        b.write("kein PDF, nur Text");
        b.close();

        PPdfView view;
        QVERIFY(view.load(good));
        QCOMPARE(view.pageCount(), 3);
        // A failed load leaves no document behind, not the previous one.
        QVERIFY(!view.load(bad));
        QVERIFY(!view.hasDocument());
        QVERIFY(view.load(good));
        QVERIFY(!view.load(dir.filePath(QStringLiteral("fehlt.pdf"))));
        QVERIFY(!view.hasDocument());

        // A pipe named like a PDF is no file: it is not opened, which would wait for a writer.
        const QString pipe = dir.filePath(QStringLiteral("x.pdf"));
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        std::atomic<bool> written{false};
        std::thread writer([&] {
            std::this_thread::sleep_for(std::chrono::seconds(5));
            written = true;
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        });
        QVERIFY(view.load(good));
        QVERIFY(!view.load(pipe));
        QVERIFY(!written);
        QVERIFY(!view.hasDocument());
        writer.join();
    }

    // What is no PDF, or a PDF whose object numbers its bytes cannot hold, never reaches the
    // reader (junk cost seconds per megabyte, a /Size of millions most of a gigabyte); a PDF
    // after some bytes of a transfer still opens.
    void hostileDataNeverReachesTheReader_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("refusal"); // empty: the document opens
        const QByteArray page("%PDF-1.4\n"
                              "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                              "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                              "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >> endobj\n"
                              "trailer << /Root 1 0 R /Size 4 >>\n%%EOF\n");
        QTest::newRow("small page") << page << QString();
        QTest::newRow("after some bytes") << QByteArray(900, 'x') + page << QString();
        QTest::newRow("junk") << QByteArray(1024 * 1024, '\x01') << QStringLiteral("kein PDF-Dokument");
        QTest::newRow("header too late") << QByteArray(1100, 'x') + page << QStringLiteral("kein PDF-Dokument");
        QTest::newRow("huge /Size") << QByteArray(page).replace("/Size 4", "/Size 9999999")
                                    << QStringLiteral("weit mehr Objekte");
        QTest::newRow("huge object number")
            << QByteArray(page).replace("trailer", "8888888 0 obj << >> endobj\ntrailer")
            << QStringLiteral("weit mehr Objekte");
        // The claims read as the reader's lexer reads them: escaped names, signed numbers,
        // comments between the tokens, and a "%" within a string that is no comment.
        const QByteArray xref("xref\n0 4\n0000000000 65535 f \n0000000009 00000 n \n"
                              "0000000058 00000 n \n0000000115 00000 n \ntrailer");
        const QList<QPair<const char *, QByteArray>> claims{
            {"escaped /Size", QByteArray(page).replace("/Size 4", "/S#69ze 9999999")},
            {"/Size after a comment", QByteArray(page).replace("/Size 4", "/Size %c\n9999999")},
            {"/Size after a string with a percent",
             QByteArray(page).replace("/Size 4", "/T (%) /Size 9999999")},
            {"signed subsection", QByteArray(page).replace("trailer", QByteArray(xref).replace(
                                                                          "0 4", "+9999996 4"))},
            {"subsection after a comment",
             QByteArray(page).replace("trailer", QByteArray(xref).replace("0 4", "%c\n9999996 4"))},
            {"signed object number",
             QByteArray(page).replace("trailer", "+8888888 0 obj << >> endobj\ntrailer")},
            {"escaped /Index", QByteArray(page).replace("/Size 4", "/Ind#65x [0 9999999]")},
        };
        for (const auto &claim : claims)
            QTest::newRow(claim.first) << claim.second << QStringLiteral("weit mehr Objekte");
        QTest::newRow("ordinary table") << QByteArray(page).replace("trailer", xref) << QString();
        // Millions of objects cost most of a gigabyte and seconds however large the file is.
        const QByteArray padding = '%' + QByteArray(1100 * 1000, 'x') + '\n';
        QTest::newRow("a million objects in a megabyte")
            << QByteArray(page).replace("trailer", padding + "trailer").replace("/Size 4", "/Size 1050000")
            << QStringLiteral("mehr als 1000000 Objekte");
        QTest::newRow("as many objects as allowed in a megabyte")
            << QByteArray(page).replace("trailer", padding + "trailer").replace("/Size 4", "/Size 1000000")
            << QString();
        // A page's content inflates whole for every tile: a gigabyte took two minutes a tile.
        QTest::newRow("content inflating beyond the limit")
            << PackedPdf::pagePdf(PdfClaims::kMaxInflatedBytes + 1)
            << QStringLiteral("gepackten Inhalt oder eine Seite von mehr als 256 MB");
        // The size of an inline image stands in the packed content, or in an object of its own.
        const QByteArray inlineImage = qCompress("BI /W 20000 /H 20000 /BPC 8 /CS /G ID x EI", 9).mid(4);
        QTest::newRow("inline image of 20000 x 20000, packed")
            << QByteArray(page).replace("trailer", "4 0 obj << /Length " + QByteArray::number(inlineImage.size())
                                                   + " /Filter /FlateDecode >> stream\n" + inlineImage
                                                   + "\nendstream endobj\ntrailer")
            << QStringLiteral("Bild von mehr als 268 Millionen");
        QTest::newRow("image of 18000 x 18000, width in an object")
            << QByteArray(page).replace("trailer", "4 0 obj << /Type /XObject /Subtype /Image "
                                                   "/Width 5 0 R /Height 18000 /Length 0 >> stream\n"
                                                   "\nendstream endobj\n5 0 obj 18000 endobj\ntrailer")
            << QStringLiteral("Bild von mehr als 268 Millionen");
        // An image is decoded whole whatever its packing: refused by its size alone.
        QTest::newRow("image of 18000 x 18000")
            << QByteArray(page).replace("trailer", "4 0 obj << /Type /XObject /Subtype /Image "
                                                   "/Width 18000 /Height 18000 /Length 0 >> stream\n"
                                                   "\nendstream endobj\ntrailer")
            << QStringLiteral("Bild von mehr als 268 Millionen");
        QTest::newRow("image of a page at 1200 dpi")
            << QByteArray(page).replace("trailer", "4 0 obj << /Type /XObject /Subtype /Image "
                                                   "/Width 9921 /Height 14031 /Length 0 >> stream\n"
                                                   "\nendstream endobj\ntrailer")
            << QString();
        QTest::newRow("packed content within the limit") << PackedPdf::pagePdf(4 * 1024 * 1024)
                                                         << QString();
        QByteArray large = page;
        large.append(QByteArray(int(kMaxPdfBytes), ' '));
        QTest::newRow("larger than the limit") << large << QStringLiteral("größer als 64 MB");
    }
    void hostileDataNeverReachesTheReader()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, refusal);
        QVERIFY2(pdfDataRefusal(data).contains(refusal), qPrintable(pdfDataRefusal(data)));
        QCOMPARE(pdfDataRefusal(data).isEmpty(), refusal.isEmpty());
        QCOMPARE(openPdfDocument(data, QByteArray(), QByteArray()) != nullptr, refusal.isEmpty());
    }

    // An encrypted statement with an empty user password (the usual one) and a large image
    // opens and reads as any other, whatever its cipher; one with a user password is refused by
    // name unless the password is given.
    void encryptedDocumentsOpen_data()
    {
        QTest::addColumn<int>("method");
        QTest::newRow("RC4 40") << int(EncryptedPdf::Method::Rc4Bits40);
        QTest::newRow("RC4 128") << int(EncryptedPdf::Method::Rc4Bits128);
        QTest::newRow("AES 128") << int(EncryptedPdf::Method::Aes128);
        QTest::newRow("AES 256") << int(EncryptedPdf::Method::Aes256);
    }
    void encryptedDocumentsOpen()
    {
        QFETCH(int, method);
        const auto m = EncryptedPdf::Method(method);
        const QByteArray open = EncryptedPdf::write(EncryptedPdf::statement(), m);
        QCOMPARE(pdfDataRefusal(open), QString());
        const std::unique_ptr<PdfReaderDocument> doc = openPdfDocument(open, QByteArray(), QByteArray());
        QVERIFY(doc);
        QVERIFY2(doc->text(0).contains(QStringLiteral("Kontoauszug Nr. 42")), qPrintable(doc->text(0)));

        const QByteArray locked = EncryptedPdf::write(EncryptedPdf::statement(), m, "geheim");
        QVERIFY2(pdfDataRefusal(locked).contains(QStringLiteral("mit einem Kennwort verschlüsselt")),
                 qPrintable(pdfDataRefusal(locked)));
        QVERIFY(!openPdfDocument(locked, QByteArray(), QByteArray()));
        const std::unique_ptr<PdfReaderDocument> unlocked = openPdfDocument(locked, QByteArray(), "geheim");
        QVERIFY(unlocked);
        QVERIFY(unlocked->text(0).contains(QStringLiteral("Kontoauszug Nr. 42")));
    }

    // A document of more pages than the readers show opens with the first of them, as in the
    // transfer program's viewer.
    void pagesBeyondTheLimitAreNotLaidOut()
    {
        const int pages = PdfClaims::kMaxPages + 1;
        QByteArray pdf("%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                       "2 0 obj << /Type /Pages /Count " + QByteArray::number(pages) + " /Kids [");
        for (int i = 0; i < pages; ++i)
            pdf += QByteArray::number(3 + i) + " 0 R ";
        pdf += "] >> endobj\n";
        for (int i = 0; i < pages; ++i)
            pdf += QByteArray::number(3 + i)
                   + " 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >> endobj\n";
        pdf += "trailer << /Root 1 0 R /Size " + QByteArray::number(3 + pages) + " >>\n%%EOF\n";
        const std::unique_ptr<PdfReaderDocument> doc = openPdfDocument(pdf, QByteArray(), QByteArray());
        QVERIFY(doc);
        QCOMPARE(doc->pageCount(), PdfClaims::kMaxPages);
    }

    // Ten pages of 100 x 14,400 pt (a legal size) at the zoom that fits their width: only the
    // part in sight is rendered, and what is kept stays within its bound while paging through.
    void tallPagesRenderOnlyWhatIsInSight()
    {
        QByteArray pdf("%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                       "2 0 obj << /Type /Pages /Count 10 /Kids [");
        for (int i = 0; i < 10; ++i)
            pdf += QByteArray::number(3 + i) + " 0 R ";
        pdf += "] >> endobj\n";
        for (int i = 0; i < 10; ++i)
            pdf += QByteArray::number(3 + i)
                   + " 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 100 14400] "
                     "/Contents 13 0 R >> endobj\n";
        // A black band at the top of each page, the rest white.
        const QByteArray band("0 g 0 14300 100 100 re f");
        pdf += "13 0 obj << /Length " + QByteArray::number(band.size()) + " >> stream\n" + band
               + "\nendstream endobj\ntrailer << /Root 1 0 R /Size 14 >>\n%%EOF\n";
        PPdfView view;
        view.resize(500, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setPdfData(pdf.constData(), uint(pdf.size()), PPdfView::FitWidth);
        view.loadData();
        QCOMPARE(view.pageCount(), 10);
        for (int page = 1; page <= 10; ++page) {
            view.gotoPage(page);
            // The tiles in sight are drawn by the render thread and shown when they arrive.
            view.viewport()->grab();
            QTRY_COMPARE(view.pendingTiles(), 0);
            const QImage shown = view.viewport()->grab().toImage();
            QVERIFY(view.cachedBytes() > 0);
            QVERIFY2(view.cachedBytes() <= 64 * 1024 * 1024, qPrintable(QString::number(view.cachedBytes())));
            // The top of the page is in sight, with its black band.
            const QColor top = shown.pixelColor(shown.width() / 2, 40);
            QVERIFY2(top.lightness() < 60, qPrintable(top.name()));
        }
    }

    // Opening a document (the check of its bytes, the reader's opening, its pages' sizes) runs
    // on the render thread: while it takes its time the window's events go on behind a progress
    // window, whose "Abbrechen" leaves the view without a document. The opening is held at the
    // render thread's gate so it lasts as long as the test needs; once free, the data opens.
    void openingWaitsInAProgressWindow()
    {
        QSemaphore gate;
        QAtomicInt openings = 0;
        QAtomicPointer<QThread> thread = nullptr;
        const PPdfView::RenderHook previous = PPdfView::setRenderHook([&](int page) {
            if (page != kOpeningPage)
                return;
            thread.storeRelease(QThread::currentThread());
            openings.fetchAndAddOrdered(1);
            gate.acquire();
        });
        auto restore = qScopeGuard([&] {
            gate.release(100000);
            PPdfView::setRenderHook(previous);
        });
        TestSupport::ProgressCanceller watch;
        QString &label = watch.label;
        watch.start();
        PPdfView view;
        view.resize(500, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy loaded(&view, &PPdfView::documentLoaded);
        view.setPdfData(m_pdf.constData(), uint(m_pdf.size()), PPdfView::FitWidth);
        view.loadData();
        QCOMPARE(label, QStringLiteral("Das Dokument wird geöffnet …"));
        QCOMPARE(openings.loadAcquire(), 1);
        QVERIFY(thread.loadAcquire() != QThread::currentThread());
        QVERIFY(!view.hasDocument());
        QCOMPARE(view.pageCount(), 0);
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(loaded.last().at(0).toBool(), false);

        watch.stop();
        gate.release(100000);
        view.loadData();
        QVERIFY(view.hasDocument());
        QCOMPARE(view.pageCount(), 3);
        QCOMPARE(loaded.last().at(0).toBool(), true);
        QVERIFY(view.text(2).contains(QStringLiteral("Beta"), Qt::CaseInsensitive));

        // Other data loaded while one opens: the later data is shown, the earlier opening gives
        // way without touching it.
        gate.acquire(gate.available());
        const QByteArray other = TestPdf::make({QStringLiteral("Delta vier")});
        QTimer::singleShot(300, &view, [&] {
            gate.release(100000);
            view.setPdfData(other.constData(), uint(other.size()), PPdfView::FitWidth);
            view.loadData();
        });
        view.setPdfData(m_pdf.constData(), uint(m_pdf.size()), PPdfView::FitWidth);
        view.loadData();
        QVERIFY(view.hasDocument());
        QCOMPARE(view.pageCount(), 1);
        QCOMPARE(view.pdfData(), other);
    }

    // The window's thread never draws a page: while the render thread is held, the window goes
    // on handling events, a newer zoom replaces the tiles asked for, and the page appears once
    // drawn.
    void pagesRenderOffTheWindowThread()
    {
        RenderGate gate(true);
        auto view = shownView();
        view->viewport()->grab();
        QTRY_VERIFY(gate.entered.loadAcquire() > 0);
        QVERIFY(gate.thread.loadAcquire() != QThread::currentThread());
        QVERIFY(view->pendingTiles() > 0);
        QCOMPARE(view->cachedBytes(), qint64(0));

        bool timerRan = false;
        QTimer::singleShot(0, view.get(), [&timerRan] { timerRan = true; });
        QTRY_VERIFY(timerRan);
        const int heightBefore = view->contentsHeight();
        view->zoomIn();
        QVERIFY(view->contentsHeight() > heightBefore);
        view->viewport()->grab();
        QVERIFY(view->pendingTiles() > 0);

        gate.open.release(100000);
        QTRY_COMPARE(view->pendingTiles(), 0);
        QVERIFY(view->cachedBytes() > 0);
        const QImage shown = view->viewport()->grab().toImage();
        QCOMPARE(TestPdf::pageOfColour(TestPdf::blockColour(shown, 72 * view->zoom() * view->logicalDpiX() / 72.0)), 1);
    }

    // Closing the view while a tile is drawn: the view goes at once, the tile is dropped and the
    // render thread ends on its own.
    void closeWhileRenderingCrashesNothing()
    {
        QTRY_COMPARE(PPdfView::retiredRenderThreads(), 0); // views of the tests before
        RenderGate gate(true);
        auto view = shownView();
        view->viewport()->grab();
        QTRY_VERIFY(gate.entered.loadAcquire() > 0);
        view.reset();
        QCOMPARE(PPdfView::retiredRenderThreads(), 1);
        gate.open.release(100000);
        QTRY_COMPARE(PPdfView::retiredRenderThreads(), 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A page the reader cannot stop drawing (a hostile shading poppler works through operator by
    // operator) holds the view's render thread: the next document opens and draws on a thread of
    // its own instead of waiting behind it, and the thread left goes with the view.
    void aPageThatCannotStopDoesNotHoldTheNextDocument()
    {
        QTRY_COMPARE(PPdfView::retiredRenderThreads(), 0); // views of the tests before
        QSemaphore stuck, release;
        std::atomic<bool> held{false};
        const PPdfView::RenderHook previous = PPdfView::setRenderHook([&](int page) {
            if (page == kOpeningPage || held.exchange(true))
                return;
            stuck.release();
            release.acquire(); // a drawing no cancel reaches
        });
        auto restore = qScopeGuard([&] {
            release.release();
            PPdfView::setRenderHook(previous);
        });
        auto view = shownView();
        view->viewport()->grab();
        QVERIFY(stuck.tryAcquire(1, 10000));
        // The drawing ends by itself only after a long while.
        bool ended = false;
        QTimer end;
        end.setSingleShot(true);
        connect(&end, &QTimer::timeout, [&] {
            ended = true;
            release.release();
        });
        end.start(3000);
        const QByteArray one = TestPdf::make({QStringLiteral("Nur eine Seite")});
        view->setPdfData(one.constData(), uint(one.size()), PPdfView::FitWidth);
        QVERIFY(view->loadData());
        QVERIFY(!ended);
        QCOMPARE(view->pageCount(), 1);
        view->viewport()->grab();
        QTRY_COMPARE(view->pendingTiles(), 0);
        QVERIFY(!ended);
        view.reset();
        release.release();
        QTRY_COMPARE_WITH_TIMEOUT(PPdfView::retiredRenderThreads(), 0, 30000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A page that takes minutes to draw: scrolling it out of sight, zooming and closing each stop
    // the drawing in hand, so the render thread is free again long before the page would be done.
    void slowPageDrawingIsCancelled()
    {
        const QByteArray pdf = slowPage();
        {
            std::unique_ptr<PdfReaderDocument> doc = openPdfDocument(pdf, QByteArray(), QByteArray());
            QVERIFY(doc);
            std::atomic<bool> cancel{true};
            QVERIFY(doc->renderPart(0, 144, QRect(0, 0, 512, 512), &cancel).isNull());
        }
        RenderGate gate(false);
        auto view = std::make_unique<PPdfView>();
        view->resize(500, 600);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        view->setPdfData(pdf.constData(), uint(pdf.size()), PPdfView::FitWidth);
        view->loadData();
        view->viewport()->grab();
        QTRY_VERIFY(gate.entered.loadAcquire() > 0);

        // Each zoom cancels the tiles in hand; the render thread takes the new ones at once.
        for (int i = 0; i < 3; ++i) {
            const int before = gate.entered.loadAcquire();
            view->zoomIn();
            view->viewport()->grab();
            QTRY_VERIFY(gate.entered.loadAcquire() > before);
            bool timerRan = false;
            QTimer::singleShot(0, view.get(), [&timerRan] { timerRan = true; });
            QTRY_VERIFY(timerRan);
        }
        // Scrolling to the foot of the page puts the tile in hand out of sight.
        const int before = gate.entered.loadAcquire();
        view->setContentsPos(0, view->contentsHeight());
        view->viewport()->grab();
        QTRY_VERIFY(gate.entered.loadAcquire() > before);
        view.reset();
        QTRY_COMPARE_WITH_TIMEOUT(PPdfView::retiredRenderThreads(), 0, 30000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Pages are drawn in one place per program, the task its view hands its render thread
    // (Platform::RenderThread): in the practice program PdfTileTask::run, the one caller of the
    // reader's renderPart; in the transfer program PdfPageTask::run, the one caller of
    // renderPagePart outside the document class. What the window's events run (painting,
    // scrolling, resizing, zooming, a page arriving, a document asked for) never touches a
    // document's drawing or text. A document is opened (the check of its bytes, the library's
    // opening) only by the tasks of the render thread, in any file that knows the document.
    void onlyTheRenderThreadDrawsTiles_data()
    {
        QTest::addColumn<QString>("viewFile");
        QTest::addColumn<QString>("drawCall");
        QTest::addColumn<QStringList>("tasks");
        QTest::addColumn<QStringList>("allowedFiles");
        QTest::addColumn<QStringList>("eventPaths");
        QTest::addColumn<QStringList>("drawing");
        QTest::addColumn<QString>("documentHeader");
        QTest::addColumn<QStringList>("openCalls");
        QTest::addColumn<QStringList>("openTasks");
        QTest::newRow("practice program")
            << QStringLiteral("vesk/base/widgets/ppdfview.cpp") << QStringLiteral("renderPart")
            << QStringList{QStringLiteral("PdfTileTask::run")} << QStringList()
            << QStringList{QStringLiteral("PPdfView::paintEvent"), QStringLiteral("PPdfView::scrollContentsBy"),
                           QStringLiteral("PPdfView::viewportEvent"), QStringLiteral("PPdfView::refit"),
                           QStringLiteral("PPdfView::updateView"), QStringLiteral("PPdfView::layoutPages"),
                           QStringLiteral("PPdfView::requestTile"), QStringLiteral("PPdfView::tileRendered"),
                           QStringLiteral("PPdfView::setZoom"), QStringLiteral("PPdfView::gotoPage"),
                           QStringLiteral("PPdfView::loadData"), QStringLiteral("PPdfView::load")}
            << QStringList{QStringLiteral("m_doc"), QStringLiteral("renderPart"), QStringLiteral("renderTile"),
                           QStringLiteral("renderPage"), QStringLiteral("pageImage"), QStringLiteral("printPages"),
                           QStringLiteral("openPdfDocument"), QStringLiteral("pdfDataRefusal")}
            << QStringLiteral("pdfreader.h")
            << QStringList{QStringLiteral("openPdfDocument"), QStringLiteral("pdfDataRefusal")}
            << QStringList{QStringLiteral("renderDocument")};
        // The document class's own whole-page drawing calls its part drawing.
        QTest::newRow("transfer program")
            << QStringLiteral("vesk_transfer/pdf/pdfview.cpp") << QStringLiteral("renderPagePart")
            << QStringList{QStringLiteral("PdfPageTask::run"), QStringLiteral("PdfView::drawForPrinter")}
            << QStringList{QStringLiteral("vesk_transfer/pdf/core/pdfdocstate.cpp")}
            << QStringList{QStringLiteral("PdfView::paintEvent"), QStringLiteral("PdfView::resizeEvent"),
                           QStringLiteral("PdfView::wheelEvent"), QStringLiteral("PdfView::keyReleaseEvent"),
                           QStringLiteral("PdfView::mouseMoveEvent"), QStringLiteral("PdfView::init"),
                           QStringLiteral("PdfView::setSizeFitH"), QStringLiteral("PdfView::setSizeFitHV"),
                           QStringLiteral("PdfView::gotoPage"), QStringLiteral("PdfView::adjustScrollBars"),
                           QStringLiteral("PdfView::shownImage"), QStringLiteral("PdfView::requestPage"),
                           QStringLiteral("PdfView::pageRendered"), QStringLiteral("PdfView::load"),
                           QStringLiteral("PdfView::loadFromBytes"), QStringLiteral("PdfView::buildTextIndex")}
            << QStringList{QStringLiteral("renderPagePart"), QStringLiteral("renderPage"),
                           QStringLiteral("printImage"), QStringLiteral("pageText"),
                           QStringLiteral("buildTextIndex"), QStringLiteral("trace"),
                           QStringLiteral("openFile"), QStringLiteral("openData"), QStringLiteral("refusal")}
            << QStringLiteral("pdfdocstate.h")
            << QStringList{QStringLiteral("openFile"), QStringLiteral("openData")}
            << QStringList{QStringLiteral("PdfOpenTask::run"), QStringLiteral("PdfPageDocument::open")};
    }
    void onlyTheRenderThreadDrawsTiles()
    {
        QFETCH(QString, viewFile);
        QFETCH(QString, drawCall);
        QFETCH(QStringList, tasks);
        QFETCH(QStringList, allowedFiles);
        QFETCH(QStringList, eventPaths);
        QFETCH(QStringList, drawing);
        QFETCH(QString, documentHeader);
        QFETCH(QStringList, openCalls);
        QFETCH(QStringList, openTasks);
        QStringList openings;
        int calls = 0;
        int inRender = 0; // the draw calls in the bodies of the render thread's tasks
        QStringList outside;
        QString viewSource;
        for (const CppSource::File &file : CppSource::files(CppSource::programFolders())) {
            const QString text = CppSource::read(file);
            if (file.name == viewFile)
                viewSource = text;
            const QList<CppSource::Token> all = CppSource::tokens(text);
            for (const QString &task : tasks)
                for (const CppSource::Token &t : CppSource::functionBody(all, task))
                    inRender += t.text == drawCall ? 1 : 0;
            // The printer's drawing is the work of a task the render thread runs: it is called
            // only in the body of a function handed to a task as its `work`.
            for (const QString &task : tasks.mid(1)) {
                const QString function = task.section(QLatin1String("::"), -1);
                QList<QPair<int, int>> work; // token ranges of the bodies handed over as work
                for (int i = 0; i + 3 < all.size(); ++i) {
                    if (all.at(i).text != QLatin1String("work") || all.at(i + 1).text != QLatin1String("=")
                        || all.at(i + 2).text != QLatin1String("["))
                        continue;
                    int open = i + 3;
                    while (open < all.size() && all.at(open).text != QLatin1String("{"))
                        ++open;
                    int depth = 0;
                    for (int k = open; k < all.size(); ++k) {
                        depth += all.at(k).text == QLatin1String("{") ? 1 : all.at(k).text == QLatin1String("}") ? -1 : 0;
                        if (depth == 0) {
                            work << qMakePair(open, k);
                            break;
                        }
                    }
                }
                for (int i = 0; i + 1 < all.size(); ++i) {
                    if (all.at(i).text != function || all.at(i + 1).text != QLatin1String("(")
                        || (i > 0 && all.at(i - 1).text == QLatin1String("::")))
                        continue;
                    const bool handedOver = std::any_of(work.begin(), work.end(), [i](const QPair<int, int> &r) {
                        return r.first < i && i < r.second;
                    });
                    const bool declared = i > 0 && (all.at(i - 1).text == QLatin1String("QImage"));
                    QVERIFY2(handedOver || declared,
                             qPrintable(file.name + QLatin1Char(':') + QString::number(all.at(i).line)
                                        + QLatin1String(": ") + function + QLatin1String(" outside a task's work")));
                }
            }
            // The openings of a document in a file that knows it, outside the render thread's
            // tasks; the document class and the reader's loader define them.
            const QString viewHeader = QFileInfo(viewFile).completeBaseName() + QLatin1String(".h");
            const bool knows = std::any_of(all.begin(), all.end(), [&](const CppSource::Token &t) {
                return t.kind == CppSource::Token::String
                       && (t.text.endsWith(documentHeader) || t.text.endsWith(viewHeader));
            });
            if (knows && !file.name.endsWith(documentHeader)
                && !file.name.endsWith(QString(documentHeader).replace(QLatin1String(".h"), QLatin1String(".cpp")))) {
                QSet<int> allowed; // the lines of the tasks
                for (const QString &name : openTasks)
                    for (const CppSource::Token &t : CppSource::functionBody(all, name))
                        allowed << t.line;
                for (int i = 0; i + 1 < all.size(); ++i)
                    if (all.at(i).kind == CppSource::Token::Word && openCalls.contains(all.at(i).text)
                        && all.at(i + 1).text == QLatin1String("(")
                        && (i == 0 || !QStringList{"::", "bool", "QString"}.contains(all.at(i - 1).text))
                        && !allowed.contains(all.at(i).line))
                        openings << file.name + QLatin1Char(':') + QString::number(all.at(i).line);
            }
            if (allowedFiles.contains(file.name))
                continue;
            for (int i = 1; i + 1 < all.size(); ++i) {
                if (all.at(i).kind == CppSource::Token::Word && all.at(i).text == drawCall
                    && (all.at(i - 1).text == QLatin1String("->") || all.at(i - 1).text == QLatin1String("."))
                    && all.at(i + 1).text == QLatin1String("(")) {
                    ++calls;
                    outside << file.name + QLatin1Char(':') + QString::number(all.at(i).line);
                }
            }
        }
        QVERIFY(!viewSource.isEmpty());
        const QList<CppSource::Token> tokens = CppSource::tokens(viewSource);
        QVERIFY2(inRender >= tasks.size(), qPrintable(tasks.join(QLatin1Char(' '))));
        QVERIFY2(calls == inRender, qPrintable(outside.join(QLatin1Char(' '))));
        QVERIFY2(openings.isEmpty(), qPrintable(openings.join(QLatin1Char(' '))));

        for (const QString &name : eventPaths) {
            const QList<CppSource::Token> body = CppSource::functionBody(tokens, name);
            QVERIFY2(!body.isEmpty(), qPrintable(name));
            for (const CppSource::Token &t : body)
                QVERIFY2(t.kind != CppSource::Token::Word || !drawing.contains(t.text),
                         qPrintable(name + QLatin1String(": ") + t.text + QLatin1String(" line ")
                                    + QString::number(t.line)));
        }
    }

    // A document's text, search and drawing run on a render thread in the practice program: in
    // a tile's task or in the work handed over as a PdfWorkTask, which only PdfWorkTask::run
    // calls. No window code (the view's text, search, text export, page picture and printing,
    // the bookkeeping's text of a PDF) calls the reader itself.
    void readerWorkRunsOnTheRenderThread()
    {
        QStringList outside;
        int files = 0;
        for (const CppSource::File &file : CppSource::files(CppSource::programFolders())) {
            if (file.name.startsWith(QLatin1String("vesk/base/pdfreader/")))
                continue; // the reader library itself
            const QList<CppSource::Token> tokens = CppSource::tokens(CppSource::read(file));
            const bool reader = std::any_of(tokens.begin(), tokens.end(), [](const CppSource::Token &t) {
                return t.kind == CppSource::Token::String && t.text == QLatin1String("pdfreader.h");
            });
            if (!reader)
                continue;
            ++files;
            // The loader defines the openings that the render thread calls.
            if (file.name != QLatin1String("vesk/base/widgets/pdfreader.cpp"))
                outside << readerCallsOffTheRenderThread(file.name, tokens);
            // The work is called by the render task alone.
            const QList<CppSource::Token> run = CppSource::functionBody(tokens, QStringLiteral("PdfWorkTask::run"));
            for (int i = 0; i + 1 < tokens.size(); ++i)
                if (tokens.at(i).text == QLatin1String("work") && tokens.at(i + 1).text == QLatin1String("(")
                    && !std::any_of(run.begin(), run.end(), [&](const CppSource::Token &t) {
                           return t.line == tokens.at(i).line && t.text == QLatin1String("work");
                       }))
                    outside << file.name + QStringLiteral(":%1 work").arg(tokens.at(i).line);
        }
        QVERIFY(files >= 3); // the view, the reader's loader, the bookkeeping's lists
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QLatin1Char('\n'))));

        // The scan finds a call in window code and passes one in the work of the render thread.
        const auto scanned = [](const char *code) {
            return readerCallsOffTheRenderThread(QStringLiteral("x.cpp"), CppSource::tokens(QString::fromUtf8(code)));
        };
        QCOMPARE(scanned("QString V::text(int p) const { return m_doc->text(p - 1); }"),
                 QStringList{QStringLiteral("x.cpp:1 text")});
        QCOMPARE(scanned("void f() { run([](PdfReaderDocument &d, PdfWorkTask &t) { d.render(0, 72, &t.cancel); }); }"),
                 QStringList());
        QCOMPARE(scanned("void PdfTileTask::run() { image = doc->renderPart(0, 72, part, &cancel); }"),
                 QStringList());
        // The opening of a document and its page sizes: in the window's code found, on the
        // render thread passed.
        QCOMPARE(scanned("void V::loadData() { m_doc = openPdfDocument(m_data, a, b);\n"
                         "for (int i = 0; i < m_doc->pageCount(); ++i) m_sizes << m_doc->pageSize(i); }"),
                 (QStringList{QStringLiteral("x.cpp:1 openPdfDocument"), QStringLiteral("x.cpp:2 pageCount"),
                              QStringLiteral("x.cpp:2 pageSize")}));
        QCOMPARE(scanned("QString f(const QByteArray &d) { if (!pdfDataRefusal(d).isEmpty()) return {}; }"),
                 QStringList{QStringLiteral("x.cpp:1 pdfDataRefusal")});
        QCOMPARE(scanned("Doc *renderDocument(Doc &d, const Src &s, const std::atomic<bool> &c) {\n"
                         "d.doc = openPdfDocument(s.data, s.o, s.u, &c); }\n"
                         "void g() { run([](PdfReaderDocument &doc, PdfWorkTask &t) { doc.pageSize(doc.pageCount() - 1); }); }"),
                 QStringList());
    }

    // While the render thread reads or draws, the window's events go on and a progress window
    // offers to cancel; its "Abbrechen" stops the work, and the call gives what a cancelled one
    // gives. The render thread is held at its gate so the work lasts as long as the test needs.
    void readerWorkWaitsInAProgressWindow_data()
    {
        QTest::addColumn<int>("operation");
        QTest::newRow("text of a page") << 0;
        QTest::newRow("search") << 1;
        QTest::newRow("text export") << 2;
        QTest::newRow("picture of a page") << 3;
        QTest::newRow("printing") << 4;
    }
    void readerWorkWaitsInAProgressWindow()
    {
        QFETCH(int, operation);
        auto view = shownView();
        QTRY_COMPARE(view->pendingTiles(), 0);
        RenderGate gate(true);
        bool shown = false;
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, [&shown] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<QProgressDialog *>(w);
                if (dialog && dialog->isVisible() && !dialog->wasCanceled()) {
                    shown = true;
                    dialog->cancel();
                }
            }
        });
        watch.start();
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("text.txt"));
        switch (operation) {
        case 0:
            QCOMPARE(view->text(1), QString());
            break;
        case 1:
            QCOMPARE(view->findText(QStringLiteral("gamma")), 0);
            break;
        case 2:
            QVERIFY(!view->extractText(out));
            QVERIFY(!QFile::exists(out));
            break;
        case 3:
            QVERIFY(view->pageImage(1).isNull());
            break;
        default: {
            auto printer = pdfPrinter(dir.filePath(QStringLiteral("druck.pdf")));
            PPdfView engine;
            QCOMPARE(engine.printData(m_pdf.constData(), uint(m_pdf.size()), printer.get(), -1,
                                      nullptr, true),
                     PPdfView::printCancelledText());
            QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("druck.pdf"))));
        }
        }
        QVERIFY(shown);
        QVERIFY(gate.entered.loadAcquire() > 0);
        watch.stop();
        gate.open.release(100000);
        // Once the thread is free the same call gives the document's own result.
        if (operation == 0)
            QVERIFY(view->text(3).contains(QStringLiteral("Gamma"), Qt::CaseInsensitive));
    }

    void pagingAndPageText()
    {
        auto view = shownView();
        QSignalSpy texts(view.get(), &PPdfView::pageTextChanged);
        view->nextPage();
        QCOMPARE(view->currentPage(), 2);
        QCOMPARE(view->pageText(), QStringLiteral(" Seite: 2"));
        QCOMPARE(texts.last().at(0).toString(), QStringLiteral(" Seite: 2"));
        view->nextPage();
        view->nextPage(); // stays on the last page
        QCOMPARE(view->currentPage(), 3);
        view->prevPage();
        QCOMPARE(view->currentPage(), 2);

        // Scrolling by hand: the page under the middle of the view becomes the current page.
        view->setContentsPos(0, 0);
        QCOMPARE(view->currentPage(), 1);
        view->setContentsPos(0, view->pageTop(2) + 5);
        QCOMPARE(view->currentPage(), 2);
        view->setContentsPos(0, view->contentsHeight()); // clamped to the end
        QCOMPARE(view->currentPage(), 3);
    }

    void fitAndZoom()
    {
        auto view = shownView(PPdfView::FitWidth);
        // Fit width: page width equals the free width of the view, also once the vertical
        // scroll bar has come (it appears through the event loop and narrows the view).
        QTRY_VERIFY(view->verticalScrollBar()->isVisible());
        QVERIFY(qAbs(view->contentsWidth() - view->visibleWidth()) <= 2);
        QCOMPARE(view->horizontalScrollBar()->maximum(), 0);

        const int heightBefore = view->contentsHeight();
        view->zoomIn();
        QVERIFY(view->contentsHeight() > heightBefore);
        QCOMPARE(view->fitMode(), int(PPdfView::FitNone));
        view->zoomOut();
        view->zoomOut();
        QVERIFY(view->contentsHeight() < heightBefore);

        // Fit size: a whole page is visible.
        view->gotoPage(2);
        view->setSizeFitHV();
        QCOMPARE(view->currentPage(), 2);
        QVERIFY(view->pageTop(3) - view->pageTop(2) <= view->visibleHeight());

        // Fit modes follow the view's size.
        view->setSizeFitWidth();
        const int narrow = view->contentsWidth();
        view->resize(700, 600);
        QTRY_VERIFY(view->contentsWidth() > narrow);
    }

    void findText()
    {
        auto view = shownView();
        QCOMPARE(view->findText(QStringLiteral("gamma")), 3);
        QCOMPARE(view->currentPage(), 3);
        QCOMPARE(view->findText(QStringLiteral("Beta")), 2);
        QCOMPARE(view->findText(QStringLiteral("Beta"), 3), 0);
        QCOMPARE(view->findText(QStringLiteral("gibtsnicht")), 0);
    }

    void extractText()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("text.txt"));
        PPdfView empty;
        QVERIFY(!empty.extractText(out));
        QVERIFY(!QFile::exists(out));

        auto view = shownView();
        QVERIFY(view->extractText(out));
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(text.indexOf(QLatin1String("Alpha")) < text.indexOf(QLatin1String("Beta")));
        QVERIFY(text.indexOf(QLatin1String("Beta")) < text.indexOf(QLatin1String("Gamma")));
    }

    void greyScaleView()
    {
        auto view = shownView();
        QColor c = TestPdf::blockColour(view->pageImage(1), 72 * view->zoom() * view->logicalDpiX() / 72.0);
        QCOMPARE(TestPdf::pageOfColour(c), 1);
        view->setColor(false);
        c = TestPdf::blockColour(view->pageImage(1), 72 * view->zoom() * view->logicalDpiX() / 72.0);
        QCOMPARE(c.red(), c.green());
        QCOMPARE(c.green(), c.blue());
    }

    void printDataResults_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("printedPages");
        QTest::addColumn<int>("firstPrinted");

        const QByteArray pdf = TestPdf::threePages();
        QTest::newRow("all pages") << pdf << -1 << QString() << 3 << 1;
        QTest::newRow("page two only") << pdf << 2 << QString() << 1 << 2;
        QTest::newRow("page beyond the end") << pdf << 4 << "Das Dokument hat die Seite 4 nicht." << 0 << 0;
        QTest::newRow("page zero") << pdf << 0 << "Das Dokument hat die Seite 0 nicht." << 0 << 0;
        QTest::newRow("no data") << QByteArray() << -1 << "Keine Daten zum drucken." << 0 << 0;
        QTest::newRow("no pdf") << QByteArray("%PDF-1.4 Unsinn") << -1
                                << "Daten zum Druck konnten nicht gelesen werden." << 0 << 0;
    }

    void printDataResults()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, page);
        QFETCH(QString, result);
        QFETCH(int, printedPages);
        QFETCH(int, firstPrinted);

        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("druck.pdf"));
        auto printer = pdfPrinter(out);
        PPdfView engine; // never shown: the print engine of the invoice code
        const QString error = engine.printData(data.isEmpty() ? nullptr : data.constData(),
                                               uint(data.size()), printer.get(), page, nullptr, true);
        QCOMPARE(error, result);
        if (printedPages == 0) {
            QVERIFY(!QFile::exists(out));
            return;
        }
        QCOMPARE(TestPdf::pageCount(out), printedPages);
        QCOMPARE(TestPdf::pageOfColour(TestPdf::blockColour(TestPdf::render(out, 1))), firstPrinted);
        if (printedPages == 3)
            QCOMPARE(TestPdf::pageOfColour(TestPdf::blockColour(TestPdf::render(out, 3))), 3);
    }

    void printDataGreyAndLandscape()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("grau.pdf"));
        auto printer = pdfPrinter(out);
        PPdfView engine;
        QCOMPARE(engine.printData(m_pdf.constData(), uint(m_pdf.size()), printer.get(), 1, nullptr,
                                  false),
                 QString());
        const QColor c = TestPdf::blockColour(TestPdf::render(out, 1));
        QCOMPARE(c.red(), c.green());
        QVERIFY(c.red() < 200); // grey, not white: the block was printed
    }

    // A page of 2,000 x 1,000 pt is printed within the pixels the view renders a page in, not at
    // the printer's 300 dpi (35 Mpixels here; a page of a few hundred bytes may ask for gigabytes).
    void printingKeepsThePixelCap()
    {
        const QByteArray content("0 g 0 0 2000 1000 re f");
        const QByteArray wide = "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                                "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                                "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 2000 1000] "
                                "/Contents 4 0 R >> endobj\n4 0 obj << /Length "
                                + QByteArray::number(content.size()) + " >> stream\n" + content
                                + "\nendstream endobj\ntrailer << /Root 1 0 R /Size 5 >>\n%%EOF\n";
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("breit.pdf"));
        auto printer = pdfPrinter(out);
        printer->setResolution(300);
        PPdfView engine;
        QCOMPARE(engine.printData(wide.constData(), uint(wide.size()), printer.get(), 1, nullptr,
                                  true),
                 QString());
        QProcess images;
        images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), out});
        QVERIFY(images.waitForFinished(60000));
        const QList<QByteArray> lines = images.readAllStandardOutput().split('\n');
        qint64 largest = 0;
        for (const QByteArray &line : lines.mid(2)) {
            const QList<QByteArray> cells = line.simplified().split(' ');
            if (cells.size() > 4)
                largest = qMax(largest, cells.at(3).toLongLong() * cells.at(4).toLongLong());
        }
        QVERIFY(largest > 0);
        QVERIFY2(largest <= 16 * 1024 * 1024, QByteArray::number(largest).constData());
    }

    void printCancelledThroughProgressWindow()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("abbruch.pdf"));
        auto printer = pdfPrinter(out);
        PPdfView engine;
        progressBar progress;
        progress.show();
        // The click arrives while the first page is being printed.
        QTimer::singleShot(0, progress.cancelButton(), &QPushButton::click);
        const QString error = engine.printData(m_pdf.constData(), uint(m_pdf.size()), printer.get(),
                                               -1, &progress, true);
        QCOMPARE(error, QStringLiteral("Druck wurde manuell unterbrochen."));
        QVERIFY(TestPdf::pageCount(out) < 3);
    }

    void printWithDialogUsesChosenRange()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("dialog.pdf"));
        int asked = 0;
        QPageLayout::Orientation orientation = QPageLayout::Portrait;
        QPair<int, int> offeredRange;
        const auto previous = PPdfView::setPrintDialogHook([&](QPrinter &printer) {
            ++asked;
            orientation = printer.pageLayout().orientation();
            offeredRange = qMakePair(printer.fromPage(), printer.toPage());
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(out);
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(2, 2);
            return true;
        });

        PPdfView empty;
        empty.printWithDialog();
        QCOMPARE(asked, 0); // nothing without a document

        const QByteArray landscape =
            TestPdf::make({QStringLiteral("quer erste"), QStringLiteral("zweite Seite")});
        PPdfView view;
        view.setPdfData(landscape.constData(), uint(landscape.size()), PPdfView::FitWidth);
        view.loadData();
        view.printWithDialog();
        PPdfView::setPrintDialogHook(previous);

        QCOMPARE(asked, 1);
        QCOMPARE(orientation, QPageLayout::Landscape);
        QCOMPARE(offeredRange, qMakePair(1, 2));
        QCOMPARE(TestPdf::pageCount(out), 1);
        QCOMPARE(TestPdf::pageOfColour(TestPdf::blockColour(TestPdf::render(out, 1))), 2);
    }

    // The view closed (its window's close button, the view going with it) or deleted while it
    // waits for the render thread: opening, opening again (the colour switch), a search, a page
    // picture, a print; and another document opened during a print. The program goes on, the
    // call returns at once with nothing, and the print holds every page of the document it began
    // with, no other.
    void viewGoingOrChangingWhileWaiting_data()
    {
        QTest::addColumn<QString>("busy");
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("opening, closed") << "open" << "close";
        QTest::newRow("opening again, deleted") << "reopen" << "delete";
        QTest::newRow("search, closed") << "find" << "close";
        QTest::newRow("page picture, deleted") << "picture" << "delete";
        QTest::newRow("print, closed") << "print" << "close";
        QTest::newRow("print, deleted") << "print" << "delete";
        QTest::newRow("print, other document") << "print" << "other";
    }

    void viewGoingOrChangingWhileWaiting()
    {
        QFETCH(QString, busy);
        QFETCH(QString, meanwhile);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("druck.pdf"));
        const auto previous = PPdfView::setPrintDialogHook([&out](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(out);
            return true;
        });
        auto restore = qScopeGuard([previous] { PPdfView::setPrintDialogHook(previous); });
        auto *view = new PPdfView;
        view->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<PPdfView> alive(view);
        auto cleanup = qScopeGuard([&alive] { delete alive.data(); });
        view->resize(500, 600);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        if (busy != QLatin1String("open")) {
            view->setPdfData(m_pdf.constData(), uint(m_pdf.size()), PPdfView::FitWidth);
            view->loadData();
            QCOMPARE(view->pageCount(), 3);
        }
        // The task waited for is held on the render thread until the view has gone or changed,
        // so that the window surely waits for it in its own event loop.
        QSemaphore gate;
        const bool opening = busy == QLatin1String("open") || busy == QLatin1String("reopen");
        const auto previousHook = PPdfView::setRenderHook([&gate, opening](int page) {
            if (page == (opening ? kOpeningPage : 0))
                gate.acquire();
        });
        auto unhook = qScopeGuard([&gate, previousHook] {
            gate.release(100000);
            PPdfView::setRenderHook(previousHook);
        });
        const QByteArray other = TestPdf::make({QStringLiteral("Ein anderes Dokument")});
        bool acted = false;
        QTimer::singleShot(0, [&] {
            acted = true;
            gate.release(100000);
            if (meanwhile == QLatin1String("close")) {
                alive->close();
            } else if (meanwhile == QLatin1String("delete")) {
                delete alive.data();
            } else {
                alive->setPdfData(other.constData(), uint(other.size()), PPdfView::FitWidth);
                alive->loadData();
            }
        });
        if (opening) {
            view->setPdfData(m_pdf.constData(), uint(m_pdf.size()), PPdfView::FitWidth);
            view->loadData();
        } else if (busy == QLatin1String("find")) {
            QCOMPARE(view->findText(QStringLiteral("Gamma")), 0);
        } else if (busy == QLatin1String("picture")) {
            QVERIFY(view->pageImage(1).isNull());
        } else {
            view->printWithDialog();
        }
        QVERIFY(acted);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (meanwhile != QLatin1String("other")) {
            QVERIFY(alive.isNull());
            QVERIFY(!QFile::exists(out));
            return;
        }
        QVERIFY(alive);
        QCOMPARE(alive->pageCount(), 1);
        QCOMPARE(TestPdf::pageCount(out), 3);
        for (int page = 1; page <= 3; ++page)
            QCOMPARE(TestPdf::pageOfColour(TestPdf::blockColour(TestPdf::render(out, page))), page);
    }

    // The PDF views of both programs run the window's events (and so may be closed meanwhile)
    // only in the waits that guard the view: the waits for the render thread (the opening and
    // the transfer view's text among them), the prints and the print dialog. A new nested loop elsewhere is named here.
    void nestedWaitsOnlyInGuardedPlaces()
    {
        const QStringList guarded = {QStringLiteral("awaitWork"), QStringLiteral("awaitTask"),
                                     QStringLiteral("printPages"), QStringLiteral("printWithDialog")};
        QStringList outside;
        QSet<QString> seen;
        const QStringList folders = {QStringLiteral("vesk/base/widgets"), QStringLiteral("vesk_transfer/pdf")};
        for (const CppSource::File &file : CppSource::files(folders)) {
            const QString base = QFileInfo(file.name).fileName();
            if (!base.startsWith(QLatin1String("pdfview")) && !base.startsWith(QLatin1String("ppdfview")))
                continue;
            for (const QString &hit : nestedWaits(file.name, CppSource::tokens(CppSource::read(file)))) {
                const QString function = hit.section(QLatin1Char(' '), 1);
                seen.insert(function);
                if (!guarded.contains(function))
                    outside << hit;
            }
        }
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QLatin1Char('\n'))));
        QVERIFY(seen.contains(QStringLiteral("awaitWork")));
        QVERIFY(seen.contains(QStringLiteral("awaitTask")));
        QVERIFY(seen.contains(QStringLiteral("printPages")));
        // The scan itself: a loop and a call of the events in other functions are named.
        const QStringList named = nestedWaits(QStringLiteral("x.cpp"), CppSource::tokens(QStringLiteral(
            "namespace { void a() { QEventLoop loop; loop.exec(); } }\n"
            "void V::b() const { if (x) { QCoreApplication::processEvents(); } }\n"
            "void V::c() { dialog->exec(); }\n")));
        QCOMPARE(named, (QStringList{"x.cpp:1 a", "x.cpp:1 a", "x.cpp:2 b", "x.cpp:3 c"}));
    }
};

VESK_TEST(PdfViewTest)
#include "tst_ppdfview.moc"
