// A TARMED position the practice prices by effort (00.1345: no points in the catalogue, the
// practice enters the agreed price in the window) bills what was entered; copied, read from a
// services file or the exchange without its points it is refused by name, never billed at 0.00.
#include "billingfixture.h"
#include "billingruns.h"

#include "billingsettings.h"
#include "casestate.h"
#include "generatorrun.h"
#include "invoicerun.h"
#include "lewindow.h"
#include "listboxes.h"
#include "messagesink.h"
#include "opencases.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "samplefolder.h"
#include "servicegrid.h"
#include "tarmedadding.h"

#include "testregistry.h"

#include <QtTest>

// Drives one position, 00.1345, through four ways into an invoice and checks whether it is billed.
// The data rows name the way; the test stores the service lines in a temporary practice database
// and then either bills through the service window or runs the generator on the loaded case.
// Refusals reach one string, from the list boxes in the window and from the run's outcome in the
// generator, so the same checks close all refused ways. Settings and dialog answers are
// program-wide, so they are set anew before each row.
class TestEffortPosition : public QObject
{
    Q_OBJECT

    std::optional<KeptBillingSettings> m_kept;

private slots:
    void init()
    {
        // Has to come before the lines below, which change the billing values it is there to keep;
        // cleanup() ends its life after each row.
        m_kept.emplace();
        useTestBillingValues();
        reductionFactorSwitch = false;
        Messages::setSink([](const Messages::Notice &) {});
        // Answers each box at once with 0, and the next line accepts the invoice dialog unseen, so
        // no row waits for a click.
        ListBoxes::setAsker([](const ListBoxes::Box &) { return 0; });
        InvoiceRun::setDialogRunner([](dialogInput *) { return true; });
    }
    void cleanup() { m_kept.reset(); }

    void anEffortPositionBillsOnlyWithItsPoints_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("bills");
        QTest::newRow("typed in the window") << QStringLiteral("typed") << true;
        QTest::newRow("clipboard paste") << QStringLiteral("clipboard") << false;
        QTest::newRow("services file, window") << QStringLiteral("file") << false;
        QTest::newRow("exchange, generator") << QStringLiteral("generator") << false;
    }

    void anEffortPositionBillsOnlyWithItsPoints()
    {
        QFETCH(QString, path);
        QFETCH(bool, bills);
        BillingFixture f;
        QVERIFY(f.isValid());
        const QString folder = f.folder();
        QVERIFY(SampleFolder::copyTariffsInto(folder));
        // Clears the open services first, so the invoice can hold only the lines inserted below.
        QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
        currentPatientNr = currentCaseNr = QStringLiteral("1");
        QString said;
        // Replaces the silent asker from init(): the window reports a refusal in a box, and its
        // text is what the last checks read.
        ListBoxes::setAsker([&said](const ListBoxes::Box &b) {
            said += b.text;
            return 0;
        });
        // The window's services file row gets this bare line (i = 1) beside the priced one stored
        // below (i = 0); the generator row gets the bare line alone.
        if (path == QLatin1String("file") || path == QLatin1String("generator")) {
            // As a services file or the exchange stores its lines: no text, no points, no total.
            QVERIFY(f.exec(QStringLiteral(
                "INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,liste,session,koerper,bezif) VALUES "
                "(1,1,1,'20241220','1','00.1345','TarM',1,'','');")));
        }
        if (path == QLatin1String("generator")) {
            QList<QStringList> cases;
            QVERIFY(OpenCases::load(f.db(), &cases, nullptr));
            QVERIFY(!cases.isEmpty());
            GeneratorSettings settings = GeneratorSettings::read();
            settings.writer.esrParticipant = QStringLiteral("010012341");
            settings.writer.slipType = QStringLiteral("04");
            settings.writer.customerIdentification = QStringLiteral("123456");
            const GeneratorRun::Result run
                = GeneratorRun::run(f.db(), {GeneratorCaseStore::loaded(f.db(), cases.first())}, settings, {});
            QCOMPARE(run.outcomes.size(), 1);
            QVERIFY(!run.outcomes.first().ok);
            // No box is involved here, so the outcome's error takes the place of the collected
            // text.
            said = run.outcomes.first().error;
            QVERIFY(run.created.isEmpty());
        } else {
            // 00.1345 typed in the window at an agreed 100.00, stored as the window stores it.
            QVERIFY(f.exec(QStringLiteral(
                "INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,pos_text,tpal,tptl,tpw,tpw_tl,"
                "total,mwst,liste,session,koerper,bezif) VALUES (0,1,1,'20241220','1','00.1345','Leistung nach Aufwand','")
                           + agreedTaxPoints(QStringLiteral("100.00"), 0.89)
                           + QStringLiteral("','0.00','0.89','0.89','108.10','8.100','TarM',1,'','');")));
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
            QVERIFY(showServiceWindow(w, true));
            if (path == QLatin1String("clipboard")) {
                w.selectAll();
                w.exportLEtoClipboard();
                // Pasted as the day's second session: the same session again is the same services,
                // which a paste never adds.
                moveClipboardToSession(QStringLiteral("2"));
                w.addLEfromClipboard();
                // Proves the paste added its line; otherwise only the priced original would be
                // billed and no refusal could follow.
                QCOMPARE(w.gridRows().size(), 2);
            }
            setValidator(false);
            w.billDef();
        }
        if (bills) {
            const QString number = f.value(QStringLiteral("SELECT MAX(nr) FROM r_vesk;"));
            QVERIFY2(!number.isEmpty(), qPrintable(said));
            // The agreed 100.00 plus 8.1 % VAT is 108.10, read from the archived position.
            QCOMPARE(f.value(QStringLiteral("SELECT total FROM r_rechpos_1_vesk WHERE pos_nr = '00.1345';")),
                     QStringLiteral("108.10"));
            return;
        }
        // The stored date 20241220 has to appear in the message as 20.12.2024, next to the
        // position number.
        QVERIFY2(said.contains(QStringLiteral("00.1345 vom 20.12.2024")) && said.contains(QStringLiteral("nicht verrechnet")),
                 qPrintable(said));
        // Both tables stay empty: one line without points stops the whole invoice, even where a
        // priced line stands beside it.
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_vesk;")), QStringLiteral("0"));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_rechpos_1_vesk;")), QStringLiteral("0"));
    }
};

VESK_TEST(TestEffortPosition)
#include "tst_effortposition.moc"
