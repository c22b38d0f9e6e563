// The printing seam: the PDF-file test mode (numbering, titles, job descriptions, dialogs
// accepted unseen) and the product mode, which leaves printers alone.
#include "platformconfig.h"
#include "printsupport.h"
#include "testregistry.h"

#include <poppler-qt5.h>

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// A description that cannot be opened or parsed comes back as an empty object, so the caller's
// comparisons fail on empty values.
QJsonObject readJob(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Paints `pages` pages with one word each on the printer; the seam is asked first.
bool printPages(QPrinter &printer, int pages)
{
    // Must come before begin(): QPrinter does not take a new output format or file name while a
    // job is being painted.
    Platform::PrintSupport::instance().prepare(printer);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int i = 0; i < pages; ++i) {
        // begin() already opens the first page, so two pages need one newPage() call.
        if (i > 0)
            printer.newPage();
        painter.drawText(100, 100, QStringLiteral("Seite%1").arg(i + 1));
    }
    return painter.end();
}

} // namespace

// The tests steer the seam through two environment variables, VESK_PRINT_TO_PDF_DIR and
// VESK_PRINT_AUTO_ACCEPT, and through PrintSupport::setInstance(). These settings are
// process-wide, so what one test sets must be gone before the next one starts.
class TestPrintSupport : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot after every test function, also after a failed one, so no test
    // inherits another's PDF folder or auto-accept setting.
    void cleanup()
    {
        qunsetenv("VESK_PRINT_TO_PDF_DIR");
        qunsetenv("VESK_PRINT_AUTO_ACCEPT");
    }

    void jobsBecomeNumberedPdfsWithDescriptions()
    {
        QTemporaryDir dir;
        qputenv("VESK_PRINT_TO_PDF_DIR", dir.path().toUtf8());
        Platform::PrintSupport &seam = Platform::PrintSupport::instance();

        QPrinter main(QPrinter::HighResolution);
        seam.selectPrinter(main, QString());
        main.setColorMode(QPrinter::GrayScale);
        main.setDocName(QStringLiteral("Rechnung Nr. 12, Original mit ESR, 2 Seiten"));
        QVERIFY(printPages(main, 2));

        QPrinter slip(QPrinter::HighResolution);
        seam.selectPrinter(slip, QStringLiteral("EZ-Drucker"));
        slip.setPaperSource(QPrinter::PaperSource(3));
        slip.setDocName(QStringLiteral("Rechnung Nr. 12, Einzahlungsschein, 1 Seite"));
        QVERIFY(printPages(slip, 1));

        // The same printer object prints a second job into a new file.
        main.setDocName(QStringLiteral("Rechnung Nr. 12, Kopie/Rückf.beleg mit ESR, 2 Seiten"));
        // printPages() runs prepare() again, which must move the printer on from 001.pdf to
        // 003.pdf; the grey mode set earlier still applies.
        QVERIFY(printPages(main, 2));

        // A source of -1 leaves the paper source of that row unchecked. The slip never sets a
        // colour mode and is expected as "colour".
        const struct {
            const char *number;
            const char *title;
            const char *printer;
            int source;
            const char *colour;
            int pages;
        } expected[] = {
            {"001", "Rechnung Nr. 12, Original mit ESR, 2 Seiten", "", -1, "grey", 2},
            {"002", "Rechnung Nr. 12, Einzahlungsschein, 1 Seite", "EZ-Drucker", 3, "colour", 1},
            {"003", "Rechnung Nr. 12, Kopie/Rückf.beleg mit ESR, 2 Seiten", "", -1, "grey", 2},
        };
        for (const auto &e : expected) {
            const QString base = dir.filePath(QLatin1String(e.number));
            const QJsonObject job = readJob(base + QStringLiteral(".json"));
            QCOMPARE(job.value(QStringLiteral("title")).toString(), QString::fromUtf8(e.title));
            QCOMPARE(job.value(QStringLiteral("printer")).toString(), QString::fromUtf8(e.printer));
            if (e.source >= 0)
                QCOMPARE(job.value(QStringLiteral("paperSource")).toInt(), e.source);
            QCOMPARE(job.value(QStringLiteral("colorMode")).toString(), QLatin1String(e.colour));
            QCOMPARE(job.value(QStringLiteral("file")).toString(),
                     QLatin1String(e.number) + QStringLiteral(".pdf"));
            std::unique_ptr<Poppler::Document> doc(Poppler::Document::load(base + QStringLiteral(".pdf")));
            QVERIFY(doc);
            QCOMPARE(doc->numPages(), e.pages);
            QCOMPARE(doc->info(QStringLiteral("Title")), QString::fromUtf8(e.title));
        }
        // A 004.pdf would mean that one of the three jobs had used up more than one number.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("004.pdf"))));
    }

    void numberingGoesOnAfterFilesAlreadyThere()
    {
        QTemporaryDir dir;
        // Only a description, with no PDF beside it, takes up number 41; the next job must still
        // become 042 for both of its files.
        QFile old(dir.filePath(QStringLiteral("041.json")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        qputenv("VESK_PRINT_TO_PDF_DIR", dir.path().toUtf8());
        QPrinter printer;
        Platform::PrintSupport::instance().selectPrinter(printer, QString());
        QVERIFY(printPages(printer, 1));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("042.pdf"))));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("042.json"))));
    }

    void dialogsAcceptedUnseenOnlyWithAutoAccept()
    {
        QPrinter printer;
        QPrintDialog dialog(&printer);
        // Guard: a dialog that is really shown is rejected after a moment instead of waiting.
        QTimer guard;
        // The timer repeats because a tick may come before the dialog is visible. It fires inside
        // the dialog's own event loop, so a dialog shown by mistake makes the first check fail and
        // not hang.
        guard.setInterval(300);
        connect(&guard, &QTimer::timeout, &dialog, [&dialog] {
            if (dialog.isVisible())
                dialog.reject();
        });
        guard.start();

        qputenv("VESK_PRINT_AUTO_ACCEPT", "1");
        QVERIFY(Platform::PrintSupport::instance().execDialog(dialog));
        QVERIFY(!dialog.isVisible());

        // The value "0" must count as off: the dialog is really shown, the guard rejects it, and
        // execDialog() returns false.
        qputenv("VESK_PRINT_AUTO_ACCEPT", "0");
        QVERIFY(!Platform::PrintSupport::instance().execDialog(dialog));
    }

    void productModeLeavesThePrinterAlone()
    {
        QPrinter printer;
        printer.setOutputFileName(QString());
        // QPrinter falls back to PDF output where no printer is installed, so the format is
        // compared with its value before prepare() and not with a fixed one.
        const QPrinter::OutputFormat before = printer.outputFormat();
        Platform::PrintSupport::instance().prepare(printer);
        QCOMPARE(printer.outputFormat(), before);
        QVERIFY(printer.outputFileName().isEmpty());
    }

    void installedInstanceTakesTheCalls()
    {
        // Overrides only execDialog() and picks the printer without showing anything;
        // selectPrinter() and printerName() stay those of the base class.
        struct PickingDialog : Platform::PrintSupport {
            bool execDialog(QPrintDialog &dialog) override
            {
                selectPrinter(*dialog.printer(), QStringLiteral("P"));
                dialog.printer()->setPaperSource(QPrinter::PaperSource(2));
                return true;
            }
        } picking;
        Platform::PrintSupport::setInstance(&picking);
        QPrinter printer;
        QPrintDialog dialog(&printer);
        QVERIFY(Platform::PrintSupport::instance().execDialog(dialog));
        QCOMPARE(Platform::PrintSupport::instance().printerName(printer), QStringLiteral("P"));
        QCOMPARE(int(printer.paperSource()), 2);
        // picking lives on this test's stack, so instance() must not hand it out once the test
        // ends; the address check shows that nullptr withdraws it.
        Platform::PrintSupport::setInstance(nullptr);
        QVERIFY(&Platform::PrintSupport::instance() != &picking);
    }
};

VESK_TEST(TestPrintSupport)
#include "tst_printsupport.moc"
