// Direct printing of one invoice from the search-and-print window's buttons, and the slip paper
// settings dialog, through the print seam's test mode.
#include "dialoginput.h"
#include "invoicedirectprint.h"
#include "messagesink.h"
#include "pbutton.h"
#include "pinifile.h"
#include "pinputlines.h"
#include "listboxes.h"
#include "printboxes.h"
#include "printsupport.h"
#include "programfolder.h"
#include "storedinvoices.h"

#include "testregistry.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <QtTest>

namespace {

// Writes all three keys each time, empty values included, so nothing from an earlier call remains.
void writeSlipSettings(const QString &printer, const QString &tray, const QString &ask)
{
    PIniFile ini(veskIniPath());
    ini.setGroup(QStringLiteral("ESR_Druck"));
    ini.writeEntry(QStringLiteral("Druckername"), printer);
    ini.writeEntry(QStringLiteral("Druckerfach"), tray);
    ini.writeEntry(QStringLiteral("EinlegenMeldung"), ask);
    QVERIFY(ini.save());
}

// Reads the file anew, so it shows what the dialog has saved. The default "<missing>" keeps an
// absent key apart from an emptied one.
QString slipSetting(const QString &key)
{
    PIniFile ini(veskIniPath());
    ini.setGroup(QStringLiteral("ESR_Druck"));
    return ini.readEntry(key, QStringLiteral("<missing>"));
}

// Titles in the order the jobs were sent; each names the invoice, the document and the page count.
QStringList titles(const QList<QJsonObject> &jobs)
{
    QStringList out;
    for (const QJsonObject &j : jobs)
        out << j.value(QStringLiteral("title")).toString();
    return out;
}

// Answers the settings dialog once it is shown: picks the choice and clicks OK (or cancels).
void answerDialog(const QString &choice, bool ok)
{
    // To be called before the dialog opens: the dialog blocks its caller, and the timer fires in
    // the dialog's own event loop. The choice is captured by value because this function has
    // returned by then.
    QTimer::singleShot(0, [choice, ok] {
        // Gives null if another modal widget, or none, is active; then nothing is answered.
        auto *dialog = qobject_cast<dialogInput *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->inputLines->setText(0, choice);
        if (ok)
            dialog->buttonOk->click();
        else
            dialog->reject();
    });
}

// Stands in for the printer dialog: picks printer "P" and paper source 2 and reports acceptance.
// slipPaperDialog expects exactly these two values in vesk.ini.
struct PickingDialog : Platform::PrintSupport {
    bool execDialog(QPrintDialog &dialog) override
    {
        selectPrinter(*dialog.printer(), QStringLiteral("P"));
        dialog.printer()->setPaperSource(QPrinter::PaperSource(2));
        return true;
    }
};

} // namespace

// Each test stores an invoice, sets the slip keys in vesk.ini and calls the printing function
// directly, without a window. Questions go to an asker that answers at once, jobs are recorded by
// the practice database's helper, and notices go to the sink. The checks look at which jobs were
// made, on which printer and tray, and at the invoice's printed mark.
class TestDirectPrint : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_notices.clear();
        Messages::setSink([this](const Messages::Notice &n) { m_notices << n.text; });
    }
    // The askers refer to local variables of the tests and the print instances are locals
    // themselves, so none of them may stay installed for the next test.
    void cleanup()
    {
        Messages::setSink(Messages::Sink());
        ListBoxes::setAsker(ListBoxes::Asker());
        Platform::PrintSupport::setInstance(nullptr);
    }

    void askBeforeSlipAndSkip()
    {
        StoredInvoices s;
        s.store(QStringLiteral("12"), 3, QString());
        // No printer and no tray, but the message switched on: the slip is to be inserted by hand,
        // so the user is asked first.
        writeSlipSettings(QString(), QString(), QStringLiteral("Ja"));
        QStringList texts;
        // Records title and text and answers with the index of the second button, so the slip is
        // left out and the rest still prints.
        ListBoxes::setAsker([&texts](const ListBoxes::Box &b) {
            texts << b.title + QLatin1Char('|') + b.text;
            return 1; // "Überspringen"
        });
        printInvoiceDocuments(QStringLiteral("12"), QStringLiteral("Orig+ / Kopie+ / EZ"), RecordDeletions::stamp());
        QCOMPARE(titles(s.jobs()),
                 (QStringList{"Rechnung Nr. 12, Original mit ESR, 3 Seiten",
                              "Rechnung Nr. 12, Kopie/Rückf.beleg mit ESR, 3 Seiten"}));
        QCOMPARE(StoredInvoices::pageCount(s.jobPdf(1)), 3);
        QVERIFY(StoredInvoices::isGrey(s.jobPdf(0)));
        QCOMPARE(texts.size(), 1);
        // Only the beginning is compared; the rest of the text is left open.
        QVERIFY(texts.first().startsWith(QStringLiteral(
            "EZ der Rechnung Nr.12|Legen Sie bitte einen Einzahlungsschein für die Rechnung Nr. 12 in den Drucker.")));
        // Skipping the slip does not stop the printed mark: it goes from empty to 1.
        QCOMPARE(s.protect(QStringLiteral("12")), QStringLiteral("1"));

        // The slip alone: no question.
        texts.clear();
        // The setting is still "Ja", but when the slip is the only document there is nothing to
        // separate it from, and it prints at once.
        printInvoiceDocuments(QStringLiteral("12"), QStringLiteral("EZ"), RecordDeletions::stamp());
        QVERIFY(texts.isEmpty());
        QCOMPARE(titles(s.jobs()).last(), QStringLiteral("Rechnung Nr. 12, Einzahlungsschein, 1 Seite"));
    }

    // The question shown for real: information icon, "OK, EZ drucken" pressed by Return.
    void slipQuestionBox()
    {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString defaultText;
        // Set before the call because the box blocks until it is answered. Capturing by reference
        // works, as the variables outlive the box.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Icon and default button are read before the key is sent, since Return closes the
            // box.
            icon = box->icon();
            defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
            QTest::keyClick(box, Qt::Key_Return);
        });
        // 0 is the answer for printing the slip; 1 is the one for skipping it.
        QCOMPARE(PrintBoxes::askInsertSlip(QStringLiteral("7"), 2), 0);
        QCOMPARE(icon, QMessageBox::Information);
        QCOMPARE(defaultText, QStringLiteral("OK, EZ drucken"));
    }

    // The slip goes to the configured printer and tray. An empty name means the default printer,
    // and a tray that is no number counts as 0.
    void slipOnConfiguredPrinterAndTray_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tray");
        QTest::addColumn<int>("source");
        QTest::newRow("named printer, tray 3") << "EZ-Drucker" << "3" << 3;
        QTest::newRow("default printer, tray 3") << "" << "3" << 3;
        QTest::newRow("tray abc counts as 0") << "EZ-Drucker" << "abc" << 0;
    }
    void slipOnConfiguredPrinterAndTray()
    {
        QFETCH(QString, name);
        QFETCH(QString, tray);
        QFETCH(int, source);
        StoredInvoices s;
        // The invoice has been printed before: its mark starts at 2.
        s.store(QStringLiteral("4"), 1, QStringLiteral("2"));
        writeSlipSettings(name, tray, QStringLiteral("Ja"));
        int questions = 0;
        // Counts the call and answers 0. It must not be called at all: the message is set to "Ja",
        // but a configured tray makes inserting by hand needless.
        ListBoxes::setAsker([&questions](const ListBoxes::Box &) { return ++questions, 0; });
        printInvoiceDocuments(QStringLiteral("4"), QStringLiteral("Orig / EZ"), RecordDeletions::stamp());
        const QList<QJsonObject> jobs = s.jobs();
        QCOMPARE(jobs.size(), 2);
        // The settings hold for the slip alone; the original keeps the default printer.
        QCOMPARE(jobs.at(0).value(QStringLiteral("printer")).toString(), QString());
        QCOMPARE(jobs.at(1).value(QStringLiteral("title")).toString(),
                 QStringLiteral("Rechnung Nr. 4, Einzahlungsschein, 1 Seite"));
        QCOMPARE(jobs.at(1).value(QStringLiteral("printer")).toString(), name);
        QCOMPARE(jobs.at(1).value(QStringLiteral("paperSource")).toInt(), source);
        QCOMPARE(jobs.at(1).value(QStringLiteral("colorMode")).toString(), QStringLiteral("grey"));
        QCOMPARE(questions, 0);
        // Two documents, but one step of the mark: from 2 to 3.
        QCOMPARE(s.protect(QStringLiteral("4")), QStringLiteral("3"));
    }

    void nothingChosenOrFailedJobs()
    {
        StoredInvoices s;
        s.store(QStringLiteral("5"), 1, QString());
        // "0" is the selected number as long as no invoice is chosen, so nothing may print for it.
        printInvoiceDocuments(QStringLiteral("0"), QStringLiteral("Orig / Kopie / EZ"), RecordDeletions::stamp());
        QVERIFY(s.jobs().isEmpty());
        // A caption without a known document name makes no job.
        printInvoiceDocuments(QStringLiteral("5"), QStringLiteral("Beleg"), RecordDeletions::stamp());
        QVERIFY(s.jobs().isEmpty());

        BrokenPrinter broken;
        // From here on the jobs fail. The mark must stay empty, because nothing came out on paper,
        // and a single notice has to name the document.
        Platform::PrintSupport::setInstance(&broken);
        printInvoiceDocuments(QStringLiteral("5"), QStringLiteral("Orig"), RecordDeletions::stamp());
        QCOMPARE(s.protect(QStringLiteral("5")), QString());
        QCOMPARE(m_notices.size(), 1);
        QVERIFY(m_notices.first().contains(QStringLiteral("Rechnung Nr. 5, Original ohne ESR, 1 Seite")));
    }

    // Goes through the dialog's choices one after the other; each step starts from the keys the
    // step before has left.
    void slipPaperDialog()
    {
        StoredInvoices s;
        // Starts with printer and tray filled, so that emptying them can be seen.
        writeSlipSettings(QStringLiteral("X"), QStringLiteral("1"), QString());
        answerDialog(QStringLiteral("zum Einlegen auffordern"), true);
        // Inserting by hand and a separate tray exclude each other: this choice empties printer
        // and tray and sets the message to "Ja".
        optionPrintEZ(nullptr);
        QCOMPARE(slipSetting(QStringLiteral("Druckername")), QString());
        QCOMPARE(slipSetting(QStringLiteral("Druckerfach")), QString());
        QCOMPARE(slipSetting(QStringLiteral("EinlegenMeldung")), QStringLiteral("Ja"));

        PickingDialog picking;
        Platform::PrintSupport::setInstance(&picking);
        answerDialog(QStringLiteral("aus separatem Druckfach beziehen"), true);
        // The reverse case: printer and tray come from the picked printer dialog, and the message
        // is emptied.
        optionPrintEZ(nullptr);
        QCOMPARE(slipSetting(QStringLiteral("Druckername")), QStringLiteral("P"));
        QCOMPARE(slipSetting(QStringLiteral("Druckerfach")), QStringLiteral("2"));
        QCOMPARE(slipSetting(QStringLiteral("EinlegenMeldung")), QString());
        QVERIFY(s.jobs().isEmpty()); // nothing printed

        answerDialog(QString(), false); // closed without OK: the keys stay
        optionPrintEZ(nullptr);
        QCOMPARE(slipSetting(QStringLiteral("Druckername")), QStringLiteral("P"));

        answerDialog(QString(), true); // the empty item empties all three
        optionPrintEZ(nullptr);
        QCOMPARE(slipSetting(QStringLiteral("Druckername")), QString());
        QCOMPARE(slipSetting(QStringLiteral("Druckerfach")), QString());
    }

private:
    QStringList m_notices;
};

VESK_TEST(TestDirectPrint)
#include "tst_directprint.moc"
