// Printing and saving the stored documents of a series of invoices through the print seam's
// test mode: jobs, their order and titles, pages, grey output, the slip printer, the slip
// question, the printing state after printed, saved and failed jobs.
#include "billnumbersprintdialog.h"
#include "chooseexportfolder.h"
#include "cppsource.h"
#include "dialoginput.h"
#include "messagesink.h"
#include "pbutton.h"
#include "pinputlines.h"
#include "seriesprintdialogs.h"
#include "listboxes.h"
#include "printboxes.h"
#include "printsupport.h"
#include "storeddocuments.h"
#include "storedinvoices.h"

#include "testregistry.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace StoredDocuments;

namespace {

// The second print dialog (the slip printer's) picks printer "EZ-Drucker" and tray 3.
struct SlipPrinterDialog : Platform::PrintSupport {
    int dialogs = 0;
    bool execDialog(QPrintDialog &dialog) override
    {
        if (++dialogs == 2) {
            selectPrinter(*dialog.printer(), QStringLiteral("EZ-Drucker"));
            dialog.printer()->setPaperSource(QPrinter::PaperSource(3));
        }
        return true;
    }
};

// The print dialog's "print to file": the main printer writes the PDF `target`; jobs are painted
// as in the product (no numbered test files).
struct PrintToFileDialog : Platform::PrintSupport {
    QString target;
    bool execDialog(QPrintDialog &dialog) override
    {
        dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog.printer()->setOutputFileName(target);
        return true;
    }
    void prepare(QPrinter &) override {}
};

// Print to file, and while this workstation's first job prints, another workstation printing a
// series under the same name into the same folder writes its document under the first name it
// finds free (the way every series takes its names).
struct SharedFolderDialog : PrintToFileDialog {
    QString otherWrote;
    void prepare(QPrinter &) override
    {
        if (!otherWrote.isEmpty())
            return;
        const QFileInfo info(target);
        for (int n = 1; otherWrote.isEmpty(); ++n) {
            const QString name = info.dir().filePath(
                QStringLiteral("%1_%2.pdf").arg(info.completeBaseName()).arg(n, 3, 10, QLatin1Char('0')));
            QFile other(name);
            if (other.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                other.write("%PDF-1.4 the other workstation's document %%EOF\n");
                otherWrote = name;
            }
        }
    }
};

// Fills the next series dialog once it shows (its input lines from the first on, as texts) and
// presses "OK, weiter".
void answerSeriesDialog(const QStringList &lines)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, lines] {
        auto *dialog = qobject_cast<dialogInput *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        for (int i = 0; i < lines.size(); ++i)
            dialog->inputLines->setText(i, lines.at(i));
        dialog->buttonOk->click();
    });
    timer->start();
}

// The calls that read the stored documents of invoices to print or save them.
const QStringList kDocumentReaders{QStringLiteral("StoredDocuments::load"), QStringLiteral("StoredDocuments::forEachDocument"),
                                   QStringLiteral("StoredDocuments::markPrinted"), QStringLiteral("InvoiceFileSaver::save")};

// The qualified names called in tokens ("StoredDocuments::load" for "StoredDocuments :: load ("),
// with the index of each call's last word.
QList<QPair<QString, int>> calls(const QList<CppSource::Token> &all)
{
    QList<QPair<QString, int>> found;
    for (int i = 0; i + 3 < all.size(); ++i) {
        if (all.at(i).kind != CppSource::Token::Word || all.at(i + 1).text != QLatin1String("::")
            || all.at(i + 2).kind != CppSource::Token::Word || all.at(i + 3).text != QLatin1String("("))
            continue;
        found << qMakePair(all.at(i).text + QStringLiteral("::") + all.at(i + 2).text, i + 2);
    }
    return found;
}

int firstWord(const QList<CppSource::Token> &all, const QString &word)
{
    for (int i = 0; i < all.size(); ++i)
        if (all.at(i).kind == CppSource::Token::Word && all.at(i).text == word)
            return i;
    return -1;
}

} // namespace

class TestSeriesPrinting : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_notices.clear();
        Messages::setSink([this](const Messages::Notice &n) { m_notices << n.text; });
    }
    void cleanup()
    {
        Messages::setSink(Messages::Sink());
        ListBoxes::setAsker(ListBoxes::Asker());
        ChooseExportFolder::setFolderChooser(ChooseExportFolder::FolderChooser());
        Platform::PrintSupport::setInstance(nullptr);
    }

    void printsInNumberOrderAndMarksPrinted()
    {
        StoredInvoices s;
        QVERIFY(s.isValid());
        s.store(QStringLiteral("7"), 2, QStringLiteral("2"));
        s.store(QStringLiteral("3"), 1, QString());
        chooseExportFolder(false, {7, 3}, QStringLiteral("Ganze Rechnung mit EZ"),
                           QStringLiteral("Mit Ref.nummer"), false, false);
        const QStringList titles = {
            "Rechnung Nr. 3, Original mit ESR, 1 Seite",
            "Rechnung Nr. 3, Kopie/Rückf.beleg mit ESR, 1 Seite",
            "Rechnung Nr. 3, Einzahlungsschein, 1 Seite",
            "Rechnung Nr. 7, Original mit ESR, 2 Seiten",
            "Rechnung Nr. 7, Kopie/Rückf.beleg mit ESR, 2 Seiten",
            "Rechnung Nr. 7, Einzahlungsschein, 1 Seite"};
        const QList<QJsonObject> jobs = s.jobs();
        QCOMPARE(jobs.size(), titles.size());
        const int pages[] = {1, 1, 1, 2, 2, 1};
        for (int i = 0; i < jobs.size(); ++i) {
            QCOMPARE(jobs.at(i).value(QStringLiteral("title")).toString(), titles.at(i));
            QCOMPARE(jobs.at(i).value(QStringLiteral("colorMode")).toString(), QStringLiteral("grey"));
            const QByteArray pdf = s.jobPdf(i);
            QCOMPARE(StoredInvoices::title(pdf), titles.at(i));
            QCOMPARE(StoredInvoices::pageCount(pdf), pages[i]);
        }
        QVERIFY(StoredInvoices::isGrey(s.jobPdf(0)));
        QCOMPARE(s.protect(QStringLiteral("3")), QStringLiteral("1"));
        QCOMPARE(s.protect(QStringLiteral("7")), QStringLiteral("3"));
        QVERIFY(m_notices.isEmpty());
    }

    void presetRepeatsAndSlipOnItsOwnPrinter()
    {
        StoredInvoices s;
        s.store(QStringLiteral("5"), 1, QString());
        SlipPrinterDialog seam;
        Platform::PrintSupport::setInstance(&seam);
        int questions = 0;
        ListBoxes::setAsker([&questions](const ListBoxes::Box &) { return ++questions, 0; });
        chooseExportFolder(false, {5}, QStringLiteral("Orig,Orig,EZ"), QString(), false, true);
        const QList<QJsonObject> jobs = s.jobs();
        QCOMPARE(jobs.size(), 3);
        QCOMPARE(jobs.at(0).value(QStringLiteral("title")).toString(),
                 QStringLiteral("Rechnung Nr. 5, Original ohne ESR, 1 Seite"));
        QCOMPARE(jobs.at(1).value(QStringLiteral("title")).toString(),
                 jobs.at(0).value(QStringLiteral("title")).toString());
        QCOMPARE(jobs.at(0).value(QStringLiteral("printer")).toString(), QString());
        QCOMPARE(jobs.at(2).value(QStringLiteral("printer")).toString(), QStringLiteral("EZ-Drucker"));
        QCOMPARE(jobs.at(2).value(QStringLiteral("paperSource")).toInt(), 3);
        QCOMPARE(questions, 1); // the information box before the second dialog, no slip question
    }

    void slipQuestionSkipsOrStops()
    {
        StoredInvoices s;
        s.store(QStringLiteral("1"), 1, QString());
        s.store(QStringLiteral("2"), 1, QString());
        QStringList captions;
        int answer = 1; // "Überspringen"
        QStringList texts;
        ListBoxes::setAsker([&](const ListBoxes::Box &b) {
            captions << b.title;
            texts << b.text;
            return answer;
        });
        chooseExportFolder(false, {1, 2}, QStringLiteral("Orig+,EZ"), QString(), true, false);
        QCOMPARE(captions, (QStringList{"EZ der Rechnung Nr.1", "EZ der Rechnung Nr.2"}));
        QCOMPARE(s.jobs().size(), 2); // both originals, no slip
        QVERIFY(texts.first().startsWith(
            QStringLiteral("Legen Sie bitte einen Einzahlungsschein für die Rechnung Nr. 1 in den Drucker.")));

        answer = 2; // "Abbrechen": ends at the first slip
        captions.clear();
        chooseExportFolder(false, {1, 2}, QStringLiteral("Orig+,EZ"), QString(), true, false);
        QCOMPARE(captions.size(), 1);
        QCOMPARE(s.jobs().size(), 3);

        // Only the slip: no question at all.
        captions.clear();
        chooseExportFolder(false, {1}, QStringLiteral("Nur Einzahlungsschein (EZ)"), QString(), true, false);
        QVERIFY(captions.isEmpty());
        QCOMPARE(s.jobs().size(), 4);
    }

    void failedJobLeavesPrintingStateAndSaysSo()
    {
        StoredInvoices s;
        s.store(QStringLiteral("4"), 1, QStringLiteral("2"));
        s.store(QStringLiteral("6"), 1, QString());
        BrokenPrinter broken;
        Platform::PrintSupport::setInstance(&broken);
        chooseExportFolder(false, {4, 6}, QStringLiteral("Nur Original"), QStringLiteral("Mit Ref.nummer"),
                           false, false);
        QCOMPARE(s.protect(QStringLiteral("4")), QStringLiteral("2"));
        QCOMPARE(s.protect(QStringLiteral("6")), QString());
        QCOMPARE(m_notices.size(), 1);
        QVERIFY(m_notices.first().contains(QStringLiteral("Rechnung Nr. 4, Original mit ESR, 1 Seite")));
        // The printer's file cannot be written: the notice names it.
        QVERIFY2(m_notices.first().contains(QStringLiteral("/nonexistent/folder/job.pdf")),
                 qPrintable(m_notices.first()));
    }

    // A series printed to a file keeps every document, each in a numbered file next to the one
    // chosen; only documents whose file was written are marked printed.
    void printToFileKeepsEveryDocument_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::newRow("folder writable") << true;
        QTest::newRow("folder missing") << false;
    }
    void printToFileKeepsEveryDocument()
    {
        QFETCH(bool, writable);
        StoredInvoices s;
        s.store(QStringLiteral("7"), 2, QStringLiteral("2"));
        s.store(QStringLiteral("3"), 1, QString());
        QTemporaryDir out;
        const QDir dir(writable ? out.path() : out.filePath(QStringLiteral("missing")));
        PrintToFileDialog seam;
        seam.target = dir.filePath(QStringLiteral("serie.pdf"));
        Platform::PrintSupport::setInstance(&seam);
        chooseExportFolder(false, {7, 3}, QStringLiteral("Ganze Rechnung mit EZ"),
                           QStringLiteral("Mit Ref.nummer"), false, false);
        const QStringList names = {"serie_001.pdf", "serie_002.pdf", "serie_003.pdf",
                                   "serie_004.pdf", "serie_005.pdf", "serie_006.pdf"};
        QCOMPARE(m_notices.size(), 1);
        if (!writable) {
            QCOMPARE(s.protect(QStringLiteral("7")), QStringLiteral("2"));
            QCOMPARE(s.protect(QStringLiteral("3")), QString());
            QVERIFY(m_notices.first().startsWith(QStringLiteral(" Nicht gedruckt")));
            QVERIFY2(m_notices.first().contains(dir.filePath(names.first())), qPrintable(m_notices.first()));
            return;
        }
        QCOMPARE(QDir(out.path()).entryList(QDir::Files, QDir::Name), names);
        const int pages[] = {1, 1, 1, 2, 2, 1};
        int total = 0;
        for (int i = 0; i < names.size(); ++i) {
            QFile f(dir.filePath(names.at(i)));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const int count = StoredInvoices::pageCount(f.readAll());
            QCOMPARE(count, pages[i]);
            total += count;
        }
        QCOMPARE(total, 8); // every page of the six documents
        QCOMPARE(s.protect(QStringLiteral("3")), QStringLiteral("1"));
        QCOMPARE(s.protect(QStringLiteral("7")), QStringLiteral("3"));
        QVERIFY(m_notices.first().contains(dir.filePath(names.last())));
    }

    // Two workstations printing a series under one name into one folder: each document keeps a
    // file of its own, none replaces the other's.
    void twoWorkstationsKeepEachOthersFiles()
    {
        StoredInvoices s;
        s.store(QStringLiteral("7"), 2, QStringLiteral("2"));
        s.store(QStringLiteral("3"), 1, QString());
        QTemporaryDir out;
        const QDir dir(out.path());
        SharedFolderDialog seam;
        seam.target = dir.filePath(QStringLiteral("rechnungen.pdf"));
        Platform::PrintSupport::setInstance(&seam);
        chooseExportFolder(false, {7, 3}, QStringLiteral("Ganze Rechnung mit EZ"),
                           QStringLiteral("Mit Ref.nummer"), false, false);
        QVERIFY(!seam.otherWrote.isEmpty());
        QFile other(seam.otherWrote);
        QVERIFY(other.open(QIODevice::ReadOnly));
        QCOMPARE(other.readAll(), QByteArray("%PDF-1.4 the other workstation's document %%EOF\n"));
        const QStringList files = dir.entryList(QDir::Files, QDir::Name);
        QCOMPARE(files.size(), 7); // six documents of this series and the other's
        int pages = 0;
        for (const QString &name : files) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            if (dir.filePath(name) != seam.otherWrote)
                pages += StoredInvoices::pageCount(f.readAll());
        }
        QCOMPARE(pages, 8);
    }

    // A second series printed to the same name continues after the first one's files: every
    // file of the first stays as it was, and the notice names the files the second wrote.
    void secondSeriesToOneNameKeepsTheFirst()
    {
        StoredInvoices s;
        s.store(QStringLiteral("7"), 2, QStringLiteral("2"));
        s.store(QStringLiteral("3"), 1, QString());
        s.store(QStringLiteral("12"), 1, QString());
        QTemporaryDir out;
        const QDir dir(out.path());
        PrintToFileDialog seam;
        seam.target = dir.filePath(QStringLiteral("rechnungen.pdf"));
        Platform::PrintSupport::setInstance(&seam);
        chooseExportFolder(false, {7, 3}, QStringLiteral("Ganze Rechnung mit EZ"),
                           QStringLiteral("Mit Ref.nummer"), false, false);
        const QStringList first = dir.entryList(QDir::Files, QDir::Name);
        QCOMPARE(first.size(), 6);
        QHash<QString, QByteArray> before;
        for (const QString &name : first) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            before.insert(name, f.readAll());
        }
        m_notices.clear();
        chooseExportFolder(false, {12}, QStringLiteral("Ganze Rechnung mit EZ"),
                           QStringLiteral("Mit Ref.nummer"), false, false);
        const QStringList second{"rechnungen_007.pdf", "rechnungen_008.pdf", "rechnungen_009.pdf"};
        QCOMPARE(dir.entryList(QDir::Files, QDir::Name), first + second);
        for (const QString &name : first) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY2(f.readAll() == before.value(name), qPrintable(name));
        }
        QCOMPARE(m_notices.size(), 1);
        for (const QString &name : second)
            QVERIFY2(m_notices.first().contains(dir.filePath(name)), qPrintable(m_notices.first()));
        QVERIFY2(!m_notices.first().contains(first.first()), qPrintable(m_notices.first()));
    }

    void savesFilesWithTheStoredBytes()
    {
        StoredInvoices s;
        s.store(QStringLiteral("45"), 2, QStringLiteral("2"));
        QTemporaryDir target;
        ChooseExportFolder::setFolderChooser([&target] { return target.path(); });
        chooseExportFolder(true, {45, 46}, QStringLiteral("Orig+,Kopie,EZ"), QString(), true, true);
        const QDir dir(target.path());
        QCOMPARE(dir.entryList(QDir::Files, QDir::Name),
                 (QStringList{"R000045_A_original_esr_2S.pdf", "R000045_B_kopie_2S.pdf",
                              "R000045_C_ez_1S.pdf"}));
        const int kinds[] = {OriginalEsr, Copy, Slip};
        const QStringList names = dir.entryList(QDir::Files, QDir::Name);
        for (int i = 0; i < 3; ++i) {
            QFile f(dir.filePath(names.at(i)));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), s.stored(QStringLiteral("45"), kinds[i]));
        }
        QCOMPARE(s.protect(QStringLiteral("45")), QStringLiteral("2"));
        QVERIFY(s.jobs().isEmpty());
        QCOMPARE(m_notices.size(), 1);
        QVERIFY(m_notices.first().startsWith(QStringLiteral("Die PDF-Dateien der Rechnungen sind im Ordner: ")));

        // A cancelled folder chooser does nothing.
        m_notices.clear();
        ChooseExportFolder::setFolderChooser([] { return QString(); });
        chooseExportFolder(true, {45}, QStringLiteral("Nur Original"), QString(), false, false);
        QVERIFY(m_notices.isEmpty());
    }

    // Every series leaves out a cancelled invoice, whichever dialog chose it: by number (also the
    // payments list's "Drucken" and the invoice generator's print, which open that dialog), by
    // period and not sent, printed or saved. Invoices 3, 5 and 7, 5 cancelled: 3 and 7 are
    // printed and marked printed, or saved; 5 is neither printed with its slip nor marked nor
    // saved, and a series that names it says so.
    void cancelledInvoiceLeftOutOfEverySeries_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("save");
        for (const bool save : {false, true}) {
            QTest::addRow("by number, %s", save ? "saved" : "printed") << "number" << save;
            QTest::addRow("by period, %s", save ? "saved" : "printed") << "period" << save;
            QTest::addRow("not sent, %s", save ? "saved" : "printed") << "not sent" << save;
        }
    }
    void cancelledInvoiceLeftOutOfEverySeries()
    {
        QFETCH(QString, road);
        QFETCH(bool, save);
        StoredInvoices s;
        QVERIFY(s.isValid());
        for (const char *n : {"3", "5", "7"})
            s.store(QLatin1String(n), 1, QString());
        const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        QVERIFY(s.db().exec(QStringLiteral("UPDATE r_vesk SET ref = ?;"), QVariantList{QDateTime::currentSecsSinceEpoch()}) >= 0);
        QVERIFY(s.db().lastError().isEmpty());
        QVERIFY(s.db().exec(QStringLiteral("UPDATE r_vesk SET storno = '1' WHERE nr = 5;")) >= 0);
        QVERIFY(s.db().lastError().isEmpty());
        QTemporaryDir target;
        ChooseExportFolder::setFolderChooser([&target] { return target.path(); });
        if (road == QLatin1String("number")) {
            answerSeriesDialog({QStringLiteral("3-7")});
            billNumbersPrintDialog(save, QString());
        } else if (road == QLatin1String("period")) {
            answerSeriesDialog({today, today});
            billPeriodPrintDialog(save);
        } else {
            answerSeriesDialog({});
            billNotSentPrintDialog(save);
        }
        QSet<QString> invoices;
        if (save) {
            for (const QString &name : QDir(target.path()).entryList(QDir::Files))
                invoices << name.left(7);
            QVERIFY(s.jobs().isEmpty());
            QCOMPARE(invoices, (QSet<QString>{QStringLiteral("R000003"), QStringLiteral("R000007")}));
        } else {
            for (const QJsonObject &job : s.jobs())
                invoices << job.value(QStringLiteral("title")).toString().section(QLatin1Char(','), 0, 0);
            QCOMPARE(invoices, (QSet<QString>{QStringLiteral("Rechnung Nr. 3"), QStringLiteral("Rechnung Nr. 7")}));
            QCOMPARE(s.jobs().size(), 6);
            QCOMPARE(s.protect(QStringLiteral("3")), QStringLiteral("1"));
            QCOMPARE(s.protect(QStringLiteral("7")), QStringLiteral("1"));
        }
        QCOMPARE(s.protect(QStringLiteral("5")), QString());
        if (road == QLatin1String("number"))
            QVERIFY2(m_notices.contains(QStringLiteral(" Stornierte Rechnungen werden nicht %1: Nr 5. ")
                                            .arg(save ? QStringLiteral("abgelegt") : QStringLiteral("gedruckt"))),
                     qPrintable(m_notices.join(QLatin1Char('|'))));
    }

    // An invoice cancelled at another workstation while the series prints is not printed after
    // it: the notice names it, and it is not marked printed.
    void invoiceCancelledWhileTheSeriesPrints()
    {
        StoredInvoices s;
        s.store(QStringLiteral("3"), 1, QString());
        s.store(QStringLiteral("7"), 1, QString());
        struct CancelDuringFirstJob : Platform::PrintSupport {
            QString database;
            void prepare(QPrinter &printer) override
            {
                Platform::PrintSupport::prepare(printer);
                PSQLiteDatabase other(database);
                if (other.open()) {
                    other.exec(QStringLiteral("UPDATE r_vesk SET storno = '1' WHERE nr = 7;"));
                    other.close();
                }
            }
        } seam;
        seam.database = s.folder().file(QStringLiteral("praxis.db"));
        Platform::PrintSupport::setInstance(&seam);
        chooseExportFolder(false, {3, 7}, QStringLiteral("Nur Original"), QStringLiteral("Mit Ref.nummer"), false, false);
        QCOMPARE(s.jobs().size(), 1);
        QCOMPARE(s.protect(QStringLiteral("3")), QStringLiteral("1"));
        QCOMPARE(s.protect(QStringLiteral("7")), QString());
        QCOMPARE(m_notices.size(), 1);
        QVERIFY2(m_notices.first().contains(QStringLiteral("Rechnung Nr. 7: inzwischen storniert oder gelöscht")),
                 qPrintable(m_notices.first()));
    }

    // A series of cancelled invoices alone prints nothing and asks for no printer or folder.
    void seriesOfCancelledInvoicesOnly()
    {
        StoredInvoices s;
        s.store(QStringLiteral("5"), 1, QString());
        QVERIFY(s.db().exec(QStringLiteral("UPDATE r_vesk SET storno = ' 1';")) >= 0);
        int folders = 0;
        ChooseExportFolder::setFolderChooser([&folders] { return ++folders, QString(); });
        chooseExportFolder(true, {5}, QStringLiteral("Nur Original"), QString(), false, false);
        chooseExportFolder(false, {5}, QStringLiteral("Nur Original"), QString(), false, false);
        QCOMPARE(folders, 0);
        QVERIFY(s.jobs().isEmpty());
        QCOMPARE(s.protect(QStringLiteral("5")), QString());
        QCOMPARE(m_notices, (QStringList{QStringLiteral(" Stornierte Rechnungen werden nicht abgelegt: Nr 5. "),
                                         QStringLiteral(" Stornierte Rechnungen werden nicht gedruckt: Nr 5. ")}));
    }

    // The series printer is the one way to the stored documents of a series, and it asks of
    // every invoice whether it counts: the documents are read for printing or saving only in
    // chooseExportFolder, after it kept the invoices that count and, while printing, asked again
    // before each invoice, and in the search-and-print window, which prints the one invoice the
    // user opened there. A new series that reads the documents itself fails here.
    void seriesReachDocumentsOnlyThroughTheSeriesPrinter()
    {
        const QStringList definitions{QStringLiteral("vesk/printing/core/storeddocuments.cpp"),
                                      QStringLiteral("vesk/printing/core/invoicefilesaver.cpp")};
        // The single-invoice window: its list and its print buttons.
        const QStringList oneInvoice{QStringLiteral("vesk/printing/widgets/billprint.cpp"),
                                     QStringLiteral("vesk/printing/widgets/invoicedirectprint.cpp")};
        QStringList bypasses;
        int seriesCalls = 0;
        for (const CppSource::File &file : CppSource::files(CppSource::programFolders())) {
            if (definitions.contains(file.name) || oneInvoice.contains(file.name))
                continue;
            const QList<CppSource::Token> all = CppSource::tokens(CppSource::read(file));
            QList<QPair<QString, int>> readers;
            for (const auto &call : calls(all))
                if (kDocumentReaders.contains(call.first))
                    readers << call;
            if (readers.isEmpty())
                continue;
            if (file.name != QLatin1String("vesk/printing/widgets/chooseexportfolder.cpp")) {
                for (const auto &call : readers)
                    bypasses << QStringLiteral("%1:%2: %3").arg(file.name).arg(all.at(call.second).line).arg(call.first);
                continue;
            }
            const QList<CppSource::Token> body = CppSource::functionBody(all, QStringLiteral("chooseExportFolder"));
            QList<QPair<QString, int>> inBody;
            for (const auto &call : calls(body))
                if (kDocumentReaders.contains(call.first))
                    inBody << call;
            QCOMPARE(inBody.size(), readers.size()); // none outside the series printer's body
            seriesCalls = inBody.size();
            const int kept = firstWord(body, QStringLiteral("countingInvoices"));
            QVERIFY2(kept >= 0, "the series printer keeps the invoices that count");
            for (const auto &call : inBody)
                QVERIFY2(kept < call.second, qPrintable(call.first + QStringLiteral(" before the invoices that count")));
            // Printing asks again for each invoice before its first document.
            const int again = firstWord(body, QStringLiteral("countingOf"));
            int load = -1;
            for (const auto &call : inBody)
                if (call.first == QLatin1String("StoredDocuments::load"))
                    load = call.second;
            QVERIFY(again > kept && load > again);
        }
        QVERIFY2(bypasses.isEmpty(), qPrintable(bypasses.join(QLatin1Char('\n'))));
        QVERIFY(seriesCalls >= 3);
    }

private:
    QStringList m_notices;
};

VESK_TEST(TestSeriesPrinting)
#include "tst_seriesprinting.moc"
