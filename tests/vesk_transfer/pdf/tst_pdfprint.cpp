// Printing through the seam's test mode (every job a PDF file), read back with poppler; and the
// extraction of fonts and images.
#include "filesizelimit.h"
#include "message.h"
#include "pdffixtures.h"
#include "pdfview.h"
#include "pdfviewer.h"
#include "printsupport.h"
#include "testregistry.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QtTest>
#include <QPointer>
#include <QSemaphore>
#include <QThread>

#include <poppler-qt5.h>

#include <memory>

using namespace P5;

namespace {

// A print dialog that the "user" fills in: print range, pages and optionally a file.
class ScriptedPrint : public Platform::PrintSupport
{
public:
    QPrinter::PrintRange range = QPrinter::AllPages;
    int from = 0;
    int to = 0;
    QString file;
    bool accept = true;
    int dialogs = 0;

    bool execDialog(QPrintDialog &dialog) override
    {
        ++dialogs;
        QPrinter *printer = dialog.printer();
        printer->setPrintRange(range);
        if (range == QPrinter::PageRange)
            printer->setFromTo(from, to);
        if (!file.isEmpty()) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(file);
        }
        return accept;
    }
};

QList<bool> landscapePages(const QString &file)
{
    QList<bool> out;
    std::unique_ptr<Poppler::Document> doc(Poppler::Document::load(file));
    if (!doc)
        return out;
    for (int i = 0; i < doc->numPages(); ++i) {
        std::unique_ptr<Poppler::Page> page(doc->page(i));
        const QSizeF size = page->pageSizeF();
        out << (size.width() > size.height());
    }
    return out;
}

// Answers the next folder or file dialog with the path, or cancels it (empty path).
void answerFileDialog(const QString &path)
{
    QTimer::singleShot(0, [path] {
        QTRY_VERIFY(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        if (dialog->fileMode() == QFileDialog::Directory || dialog->testOption(QFileDialog::ShowDirsOnly)) {
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(path);
        } else {
            dialog->selectFile(path);
        }
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

// Holds the opening of every document on the render thread until the test lets it go, so that
// the window surely waits for it in its own event loop.
struct OpeningGate
{
    QSemaphore open;
    Platform::RenderThread::Hook previous;
    OpeningGate()
    {
        previous = PdfView::setRenderHook([this](int page) {
            if (page == kOpeningPage)
                open.acquire();
        });
    }
    ~OpeningGate()
    {
        open.release(100000);
        PdfView::setRenderHook(previous);
    }
};

class TestPdfPrint : public QObject
{
    Q_OBJECT

    QTemporaryDir m_jobs;
    ScriptedPrint m_print;
    QStringList m_messages;

    QStringList jobFiles() const
    {
        return QDir(m_jobs.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    }

    QString job(int i) const { return m_jobs.filePath(jobFiles().value(i)); }

    void showDocument(PdfViewer &viewer, const QByteArray &pdf)
    {
        QByteArray copy = pdf;
        QVERIFY(viewer.load(&copy));
        viewer.resize(580, 842);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        viewer.pdfView()->repaint();
    }

private slots:
    void initTestCase()
    {
        qputenv("VESK_PRINT_TO_PDF_DIR", QFile::encodeName(m_jobs.path()));
        Platform::PrintSupport::setInstance(&m_print);
        Message::setShowHook([this](Message *box) {
            m_messages << box->text();
            box->close();
        });
    }

    void cleanupTestCase()
    {
        Platform::PrintSupport::setInstance(nullptr);
        Message::setShowHook(Message::ShowHook());
        qunsetenv("VESK_PRINT_TO_PDF_DIR");
    }

    void init()
    {
        m_print = ScriptedPrint();
        m_messages.clear();
        for (const QString &f : QDir(m_jobs.path()).entryList(QDir::Files))
            QFile::remove(m_jobs.filePath(f));
    }

    void printsEveryPageInItsOwnOrientation()
    {
        PdfViewer viewer;
        showDocument(viewer, PdfFixtures::kitPdf(3, {2}));
        viewer.setColor(); // grey on screen does not make the print grey
        viewer.pdfView()->printWithDialog();
        QCOMPARE(m_print.dialogs, 1);
        QCOMPARE(jobFiles().size(), 1);
        QCOMPARE(landscapePages(job(0)), (QList<bool>{false, true, false}));
        std::unique_ptr<Poppler::Document> doc(Poppler::Document::load(job(0)));
        std::unique_ptr<Poppler::Page> page(doc->page(0));
        const QSizeF a4 = page->pageSizeF();
        QVERIFY(qAbs(a4.width() - 595) < 2 && qAbs(a4.height() - 842) < 2);
        // The page is an image: black text on white, in colour mode.
        QFile json(m_jobs.filePath(jobFiles().first().replace(QStringLiteral(".pdf"), QStringLiteral(".json"))));
        QVERIFY(json.open(QIODevice::ReadOnly));
        QVERIFY(json.readAll().contains("\"colour\""));
    }

    void printsTheChosenRange_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("pages");
        QTest::newRow("current page") << int(QPrinter::CurrentPage) << 0 << 0 << 1;
        QTest::newRow("range") << int(QPrinter::PageRange) << 2 << 3 << 2;
        QTest::newRow("beyond the end") << int(QPrinter::PageRange) << 4 << 99 << 2;
    }

    void printsTheChosenRange()
    {
        QFETCH(int, range);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, pages);
        PdfViewer viewer;
        showDocument(viewer, PdfFixtures::kitPdf(5, {4}));
        m_print.range = QPrinter::PrintRange(range);
        m_print.from = from;
        m_print.to = to;
        viewer.pdfView()->printWithDialog();
        QCOMPARE(jobFiles().size(), 1);
        QCOMPARE(landscapePages(job(0)).size(), pages);
        if (range == int(QPrinter::PageRange) && from == 4)
            QCOMPARE(landscapePages(job(0)), (QList<bool>{true, false}));
    }

    void cancelledDialogPrintsNothing()
    {
        PdfViewer viewer;
        showDocument(viewer, PdfFixtures::kitPdf(2));
        m_print.accept = false;
        viewer.pdfView()->printWithDialog();
        QCOMPARE(jobFiles().size(), 0);
        // Without a painted page there is nothing to print either.
        PdfView unpainted;
        QByteArray pdf = PdfFixtures::kitPdf(2);
        QVERIFY(unpainted.loadFromBytes(&pdf));
        m_print.accept = true;
        unpainted.printWithDialog();
        QCOMPARE(m_print.dialogs, 1);
    }


    // The viewer closed (as its window's close button does, the view going with it) or deleted
    // while it waits for an opening or while it prints, and another document opened in it during
    // a print: the program goes on, the wait ends at once, and a print holds the pages of the
    // document it began with only.
    void viewerGoingOrChangingWhileBusy_data()
    {
        QTest::addColumn<QString>("busy");
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("opening, closed") << "open" << "close";
        QTest::newRow("opening, deleted") << "open" << "delete";
        QTest::newRow("printing, closed") << "print" << "close";
        QTest::newRow("printing, deleted") << "print" << "delete";
        QTest::newRow("printing, other document") << "print" << "other";
    }

    void viewerGoingOrChangingWhileBusy()
    {
        QFETCH(QString, busy);
        QFETCH(QString, meanwhile);
        auto *viewer = new PdfViewer;
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<PdfViewer> alive(viewer);
        auto cleanup = qScopeGuard([&alive] { delete alive.data(); });
        const QByteArray portrait = PdfFixtures::kitPdf(3);
        const QByteArray landscape = PdfFixtures::kitPdf(2, {1, 2});
        std::unique_ptr<OpeningGate> gate;
        if (busy == QLatin1String("print"))
            showDocument(*viewer, portrait);
        else
            gate = std::make_unique<OpeningGate>();
        bool acted = false;
        QTimer::singleShot(0, [&] {
            acted = true;
            if (gate)
                gate->open.release(100000);
            if (meanwhile == QLatin1String("close"))
                alive->close();
            else if (meanwhile == QLatin1String("delete"))
                delete alive.data();
            else {
                QByteArray other = landscape;
                alive->pdfView()->loadFromBytes(&other);
            }
        });
        if (busy == QLatin1String("open")) {
            viewer->show();
            QByteArray pdf = portrait;
            QVERIFY(!viewer->pdfView()->loadFromBytes(&pdf));
        } else {
            viewer->pdfView()->printWithDialog();
        }
        QVERIFY(acted);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (meanwhile != QLatin1String("other")) {
            QVERIFY(alive.isNull());
            QVERIFY(jobFiles().isEmpty());
            return;
        }
        // The print went on with the document it began with, every page of it.
        QVERIFY(alive);
        QCOMPARE(alive->pdfView()->pageCount(), 2);
        QCOMPARE(jobFiles().size(), 1);
        QCOMPARE(landscapePages(job(0)), (QList<bool>{false, false, false}));
    }

    // The pages go to the printer drawn on the render thread: the window answers meanwhile, and
    // "Druck abbrechen" ends the print while a page is still being drawn; no job is left.
    void printDrawsOffTheWindowThreadAndStopsWithinAPage()
    {
        PdfViewer viewer;
        showDocument(viewer, PdfFixtures::kitPdf(2));
        PdfFixtures::HeldRenderWork drawing(kDocumentWork);
        bool cancelled = false;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, &viewer, [&] {
            if (!drawing.held.tryAcquire())
                return; // the window runs while the first page is drawn
            for (QProgressDialog *progress : viewer.findChildren<QProgressDialog *>()) {
                progress->cancel();
                cancelled = true;
            }
        });
        poll.start();
        viewer.pdfView()->printWithDialog();
        poll.stop();
        QVERIFY(cancelled);
        QVERIFY(drawing.thread.loadAcquire() && drawing.thread.loadAcquire() != QThread::currentThread());
        QCOMPARE(jobFiles().size(), 0);
    }

    void printsToAFileNamedByTheUser()
    {
        QTemporaryDir target;
        PdfViewer viewer;
        showDocument(viewer, PdfFixtures::kitPdf(2));
        m_print.file = target.filePath(QStringLiteral("dialog-output"));
        answerFileDialog(target.filePath(QStringLiteral("Kopie")));
        viewer.pdfView()->printWithDialog();
        QVERIFY(QFile::exists(target.filePath(QStringLiteral("Kopie.pdf"))));
        QCOMPARE(landscapePages(target.filePath(QStringLiteral("Kopie.pdf"))).size(), 2);
        QCOMPARE(jobFiles().size(), 0);

        answerFileDialog(target.filePath(QStringLiteral("Zweite.PDF")));
        viewer.pdfView()->printWithDialog();
        QVERIFY(QFile::exists(target.filePath(QStringLiteral("Zweite.PDF"))));

        answerFileDialog(QString()); // cancelled: nothing
        viewer.pdfView()->printWithDialog();
        QCOMPARE(QDir(target.path()).entryList(QDir::Files).size(), 2);

        // "Kopie" again: the dialog asked nothing about "Kopie.pdf", so the viewer asks before
        // replacing it; the answer here closes the question, which keeps the file.
        QFile earlier(target.filePath(QStringLiteral("Kopie.pdf")));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
        earlier.close();
        m_messages.clear();
        answerFileDialog(target.filePath(QStringLiteral("Kopie")));
        viewer.pdfView()->printWithDialog();
        QTRY_COMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().contains(QStringLiteral("existiert bereits")), qPrintable(m_messages.first()));
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("earlier"));
        m_messages.clear();
    }

    // "Als PDF-Datei speichern" onto a full stick: no cut PDF is left under the chosen name, and
    // the user is told.
    void aFullStickLeavesNoCutPdf()
    {
        QTemporaryDir target;
        PdfViewer viewer;
        showDocument(viewer, PdfFixtures::kitPdf(3));
        m_print.file = target.filePath(QStringLiteral("dialog-output"));
        answerFileDialog(target.filePath(QStringLiteral("Neu.pdf")));
        {
            const TestSupport::FileSizeLimit full(1024);
            QVERIFY(full.isSet());
            viewer.pdfView()->printWithDialog();
        }
        QCOMPARE(QDir(target.path()).entryList(QDir::Files), QStringList());
        QTRY_COMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().contains(QStringLiteral("Neu.pdf")), qPrintable(m_messages.first()));
        // With room the same save goes through.
        m_messages.clear();
        answerFileDialog(target.filePath(QStringLiteral("Neu.pdf")));
        viewer.pdfView()->printWithDialog();
        QCOMPARE(landscapePages(target.filePath(QStringLiteral("Neu.pdf"))).size(), 3);
        QCOMPARE(m_messages, QStringList());
    }

    void directPrintingWithoutDialog()
    {
        PdfViewer viewer;
        showDocument(viewer, PdfFixtures::kitPdf(3, {3}));
        viewer.pdfView()->print(); // one job per page
        QCOMPARE(m_print.dialogs, 0);
        QCOMPARE(jobFiles().size(), 3);
        QCOMPARE(landscapePages(job(2)), QList<bool>{true});
        init();
        viewer.pdfView()->gotoPage(3);
        viewer.pdfView()->repaint();
        viewer.pdfView()->printCurrentPage();
        QCOMPARE(jobFiles().size(), 1);
        QCOMPARE(landscapePages(job(0)), QList<bool>{true});
    }

    void extractsEmbeddedFontsWithSafeNames()
    {
        QTemporaryDir out;
        QTemporaryDir outside;
        PdfView view;
        QByteArray hand = PdfFixtures::handPdf();
        QVERIFY(view.loadFromBytes(&hand));
        answerFileDialog(out.path() + QLatin1Char('/'));
        view.extractFonts();
        const QStringList files = QDir(out.path()).entryList(QDir::Files);
        // The hostile "../../evil" stays inside the folder; the descriptor without a program is
        // skipped.
        QCOMPARE(files, QStringList{QStringLiteral("______evil-0015.ttf")});
        QFile font(out.filePath(files.first()));
        QVERIFY(font.open(QIODevice::ReadOnly));
        QCOMPARE(font.readAll(), QByteArray("true not really a font program"));
        QTRY_COMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.first().startsWith(QStringLiteral("<info>Die Schriftarten sind extrahiert worden in:")));
        QVERIFY(m_messages.first().endsWith(out.path()));

        // Extracted again into the same folder: the earlier file stays as it is, the new one
        // takes a free name.
        font.close();
        QVERIFY(font.open(QIODevice::WriteOnly));
        font.write("earlier extraction");
        font.close();
        answerFileDialog(out.path());
        view.extractFonts();
        QCOMPARE(QDir(out.path()).entryList(QDir::Files),
                 (QStringList{QStringLiteral("______evil-0015 (2).ttf"), QStringLiteral("______evil-0015.ttf")}));
        QVERIFY(font.open(QIODevice::ReadOnly));
        QCOMPARE(font.readAll(), QByteArray("earlier extraction"));
        font.close();
        QTRY_COMPARE(m_messages.size(), 2);
        QVERIFY(m_messages.last().startsWith(QStringLiteral("<info>Die Schriftarten sind extrahiert worden in:")));
        m_messages.clear();

        // A real embedded Type 1 font from PdfKit.
        QTemporaryDir kitOut;
        QByteArray kit = PdfFixtures::kitPdf(1, {}, true);
        QVERIFY(view.loadFromBytes(&kit));
        answerFileDialog(kitOut.path());
        view.extractFonts();
        const QStringList kitFiles = QDir(kitOut.path()).entryList(QDir::Files);
        QCOMPARE(kitFiles.size(), 1);
        QVERIFY2(kitFiles.first().endsWith(QStringLiteral(".pfa")), qPrintable(kitFiles.first()));
        QVERIFY(QFileInfo(kitOut.filePath(kitFiles.first())).size() > 1000);

        QTRY_COMPARE(m_messages.size(), 1);
        m_messages.clear();

        // Nothing could be written (a link to nowhere stands where the file goes, and is not
        // followed): said so, never "extrahiert".
        QTemporaryDir blocked;
        QVERIFY(QFile::link(blocked.filePath(QStringLiteral("nirgends/x")),
                            blocked.filePath(QStringLiteral("______evil-0015.ttf"))));
        QVERIFY(view.loadFromBytes(&hand));
        answerFileDialog(blocked.path());
        view.extractFonts();
        QTRY_COMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().startsWith(QStringLiteral("<warn>Die Schriftart konnte nicht in den Ordner geschrieben werden:")),
                 qPrintable(m_messages.first()));
        m_messages.clear();

        // A document without embedded fonts: nothing to write, and the message says so.
        QTemporaryDir empty;
        QByteArray plain = PdfFixtures::kitPdf(1, {}, false);
        QVERIFY(view.loadFromBytes(&plain));
        answerFileDialog(empty.path());
        view.extractFonts();
        QTRY_COMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().contains(QStringLiteral("keine eingebetteten Schriftarten")),
                 qPrintable(m_messages.first()));
        QVERIFY(QDir(empty.path()).entryList(QDir::Files).isEmpty());
        m_messages.clear();

        // Cancelled: nothing written, no message.
        answerFileDialog(QString());
        view.extractFonts();
        QTest::qWait(50);
        QVERIFY(m_messages.isEmpty());
    }

    void extractsImagesAsPng()
    {
        QTemporaryDir work;
        QImage colour(40, 30, QImage::Format_RGB32);
        colour.fill(QColor(200, 30, 30));
        QImage grey(20, 10, QImage::Format_Grayscale8);
        grey.fill(128);
        const QString colourJpeg = work.filePath(QStringLiteral("farbe.jpg"));
        const QString greyJpeg = work.filePath(QStringLiteral("grau.jpg"));
        QVERIFY(colour.save(colourJpeg, "JPEG"));
        QVERIFY(grey.save(greyJpeg, "JPEG"));
        PdfView view;
        QByteArray pdf = PdfFixtures::kitPdf(1, {}, false, {colourJpeg, greyJpeg});
        QVERIFY(view.loadFromBytes(&pdf));
        const QString out = work.filePath(QStringLiteral("bilder"));
        QVERIFY(QDir().mkpath(out));
        // The images are decoded and written by the render thread, the window waiting.
        QAtomicPointer<QThread> thread = nullptr;
        const Platform::RenderThread::Hook previous = PdfView::setRenderHook([&thread](int page) {
            if (page == kDocumentWork)
                thread.storeRelease(QThread::currentThread());
        });
        answerFileDialog(out);
        view.extractImages();
        PdfView::setRenderHook(previous);
        QVERIFY(thread.loadAcquire() && thread.loadAcquire() != QThread::currentThread());
        const QStringList files = QDir(out).entryList(QDir::Files);
        QCOMPARE(files.size(), 2);
        QList<QSize> sizes;
        for (const QString &f : files) {
            QVERIFY2(QRegularExpression(QStringLiteral("^img-\\d{4}\\.png$")).match(f).hasMatch(), qPrintable(f));
            QImage image(QDir(out).filePath(f));
            QVERIFY(!image.isNull());
            sizes << image.size();
            if (image.size() == QSize(40, 30)) {
                const QColor c = image.pixelColor(20, 15);
                QVERIFY(c.red() > 150 && c.green() < 80);
            }
        }
        QVERIFY(sizes.contains(QSize(40, 30)));
        QVERIFY(sizes.contains(QSize(20, 10)));
        QTRY_COMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.first().startsWith(QStringLiteral("<info>Die Bilder sind extrahiert worden in:")));

        // A second extraction into the folder keeps the first one's files.
        QHash<QString, QByteArray> before;
        for (const QString &f : files) {
            QFile file(QDir(out).filePath(f));
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.write("x");
            file.seek(0);
            before.insert(f, file.readAll());
        }
        answerFileDialog(out);
        view.extractImages();
        const QStringList again = QDir(out).entryList(QDir::Files);
        QCOMPARE(again.size(), 4);
        for (const QString &f : files) {
            QFile file(QDir(out).filePath(f));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), before.value(f));
            QVERIFY(again.contains(QString(f).replace(QStringLiteral(".png"), QStringLiteral(" (2).png"))));
        }
        QTRY_COMPARE(m_messages.size(), 2);
        QVERIFY(m_messages.last().startsWith(QStringLiteral("<info>Die Bilder sind extrahiert worden in:")));
    }

    void traceOfAPage()
    {
        PdfDocState doc;
        QVERIFY(doc.openData(PdfFixtures::handPdf(), QString()));
        const QByteArray trace = doc.trace(3);
        QVERIFY(trace.startsWith("<page number=\"3\">\n"));
        QVERIFY(trace.endsWith("</page>\n"));
        QVERIFY(trace.contains("fill_text") || trace.contains("text"));
        QVERIFY(doc.trace(4).isEmpty());
    }
};

} // namespace

VESK_TEST(TestPdfPrint)
#include "tst_pdfprint.moc"
