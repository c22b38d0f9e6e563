// The viewers of single finance files and the imports of the finance folder.
#include "financeviewers.h"
#include "listboxes.h"
#include "messagewindow.h"
#include "pdatatree.h"
#include "plistedit.h"
#include "programfolder.h"
#include "receiptrenamer.h"

#include "testregistry.h"
#include "testsupport.h"

#include <QMessageBox>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

// Writes small finance files into a temporary program folder, calls the import, viewer or renamer
// on them and checks what it hands back: the cells and title of a widget, or a null pointer where
// nothing can be shown. Questions and messages are answered or collected by hooks, so that no
// dialog waits for a user.
class TestFinanceViewers : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each test function. The new folder exists before the old one is
    // released, and the program is pointed at it at once, so files of one test are not met by the
    // next.
    void init()
    {
        m_folder.reset(new TestSupport::TempProgramFolder);
        setProgramFolder(m_folder->path());
    }

    // The row order is part of the result: the advice of a.xml, the advice of b.xml and below them
    // the statement line they belong to. Column 2 holds the advice amount, 9 the remark and 12 the
    // file name, which is empty for a.xml and filled for b.xml.
    void financeFolderImport()
    {
        QVERIFY(m_folder->write(
            "finance/konaus/k.xml",
            "<K xmlns:PF=\"urn:pf\"><SG6><D_5004>30.00</D_5004><D_2380>20240301</D_2380>"
            "<PF:D_4754>ID.1</PF:D_4754><D_4440>Transaktion</D_4440></SG6></K>"));
        // One advice matched by identifier, one by date.
        QVERIFY(m_folder->write(
            "finance/avis/a.xml",
            "<A><D_1154 Desc=\"Sammelauftrag\">ID1</D_1154><SG6><D_2380>20240301</D_2380>"
            "<D_5004>10.00</D_5004></SG6></A>"));
        QVERIFY(
            m_folder->write("finance/avis/b.xml",
                            "<A><SG6><D_2380>20240301</D_2380><D_5004>20.00</D_5004></SG6></A>"));
        std::unique_ptr<QWidget> w(postFinanceImportXml());
        auto *list = qobject_cast<PListEdit *>(w.get());
        QVERIFY(list);
        QCOMPARE(list->numDataCols(), 15);
        QCOMPARE(list->numRows(), 3);
        QCOMPARE(list->cellText(0, 2), QString("10.00 -"));
        QCOMPARE(list->cellText(0, 12), QString());
        QCOMPARE(list->cellText(1, 12), QString("b.xml"));
        QCOMPARE(list->cellText(2, 9), QString("Auszug"));

        // Without HTML statements the advices have no line to go above: they stay, and are named.
        MessageWindow::Recorder shown;
        std::unique_ptr<QWidget> html(postFinanceImportHtm());
        QCOMPARE(qobject_cast<PListEdit *>(html.get())->numRows(), 2);
        QCOMPARE(shown.shown.size(), 1);
        QVERIFY(shown.shown.first().text.contains("a.xml: 01.03.2024 10.00 -"));
    }

    void singleFiles()
    {
        // The second SG6 group and the root element are never closed. The whole booking of 30.00
        // must still be listed, the broken one of 1 left out, and the window title must tell that
        // the file is cut off.
        QVERIFY(m_folder->write(
            "finance/konaus/k.xml",
            "<K xmlns:PF=\"urn:pf\"><SG6><D_5004>30.00</D_5004><D_2380>20240301</D_2380>"
            "<D_4440>Zins</D_4440></SG6><SG6><D_5004>1</D_5004>"));
        std::unique_ptr<QWidget> statement(
            postFinanceShowFile(FinanceView::XmlStatement, m_folder->file("finance/konaus/k.xml")));
        auto *list = qobject_cast<PListEdit *>(statement.get());
        QVERIFY(list);
        QCOMPARE(list->numRows(), 1);
        QCOMPARE(list->cellText(0, 4), QString("30.00"));
        QVERIFY(list->windowTitle().contains("unvollständig"));

        // A file that does not exist yields no widget at all.
        QVERIFY(
            !postFinanceShowFile(FinanceView::XmlAdvice, m_folder->file("finance/avis/none.xml")));

        QVERIFY(m_folder->write("finance/t.xml", "<a><b c=\"1\">x</b></a>"));
        std::unique_ptr<QWidget> tree(
            postFinanceShowFile(FinanceView::XmlTree, m_folder->file("finance/t.xml")));
        QVERIFY(qobject_cast<PDataTree *>(tree.get()));
        QCOMPARE(tree->windowTitle(), m_folder->file("finance/t.xml"));

        // A bank XML file not whole in its encoding (Latin-1 without a declaration): the text
        // view says so and shows no empty window.
        QVERIFY(m_folder->write("finance/latin.xml", "<a>Z\xFCrich</a>\n"));
        QString message;
        // The message box runs its own event loop inside postFinanceShowFile, so the test cannot
        // go on until it closes. The timer ticks within that loop, keeps the text and ends the
        // box; it has to be started before the call.
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, [&message]() {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                message = box->text();
                box->done(QMessageBox::Ok);
            }
        });
        watch.start();
        QVERIFY(!postFinanceShowFile(FinanceView::XmlText, m_folder->file("finance/latin.xml")));
        watch.stop();
        QVERIFY2(message.contains("Zeile 1"), qPrintable(message));

        // The advice is given as text with the word "Währung" broken over two lines, twice. The
        // amount after it must still be found.
        QVERIFY(m_folder->write("finance/pdf_avis/a.txt",
                                "Ausführungsdatum: 03.04.2024\nWäh-\nrung\nWäh-\nrung\n"
                                "CHF 12.00\nZusatzinformationen\nMiete\nTotal"));
        std::unique_ptr<QWidget> pdf(
            postFinanceShowFile(FinanceView::PdfAdvice, m_folder->file("finance/pdf_avis/a.txt")));
        QCOMPARE(qobject_cast<PListEdit *>(pdf.get())->cellText(0, 2), QString("12.00"));
        QCOMPARE(qobject_cast<PListEdit *>(pdf.get())->cellText(0, 12), QString("a.txt"));
    }

    void receiptRenamingAsksFirst()
    {
        QVERIFY(
            m_folder->write("postfinance/abrech/a.txt", "Kasse\t05.03.2013\t250.00\n1\t250.00\n"));
        QVERIFY(m_folder->write("postfinance/belege_abrech/scan.pdf", "%PDF-1.4"));
        // The answer is read when the question comes, so changing this variable steers the later
        // call. First the refusal must leave scan.pdf under its old name; then the receipt gets
        // its name from the settlement: Kasse, 05.03.2013 and 250.00 give
        // kasse20130305_250.00.pdf.
        int answer = -1; // Escape: "Nein"
        ListBoxes::setAsker([&](const ListBoxes::Box &box) {
            return box.text == "Wollen Sie weiterfahren?" ? answer : 0;
        });
        QVERIFY(!postFinanceRenameFiles(m_folder->file("postfinance/abrech"),
                                        m_folder->file("postfinance/belege_abrech")));
        QVERIFY(QFile::exists(m_folder->file("postfinance/belege_abrech/scan.pdf")));
        answer = 0;
        std::unique_ptr<QTextBrowser> report(postFinanceRenameFiles(
            m_folder->file("postfinance/abrech"), m_folder->file("postfinance/belege_abrech")));
        QVERIFY(report);
        QVERIFY(report->toPlainText().contains("ERFOLGREICH umbenannt"));
        QVERIFY(
            QFile::exists(m_folder->file("postfinance/belege_abrech/kasse20130305_250.00.pdf")));
        // The asker refers to a local variable and must not outlive it.
        ListBoxes::setAsker({});
    }

private:
    std::unique_ptr<TestSupport::TempProgramFolder> m_folder;
};

VESK_TEST(TestFinanceViewers)
#include "tst_financeviewers.moc"
