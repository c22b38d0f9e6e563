// A percentage supplement ("+ 50 % Zuschlag", the catalogue holds TP AL 50 / TL 20 as
// percentages) is priced from the services above it on its date, whichever path added it, and
// one that bills nothing is refused by name, never billed at 0.00.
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
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "samplefolder.h"
#include "servicegrid.h"

#include "testregistry.h"

#include <QtTest>

namespace {

// 00.0010 twice (AL 20.84, TL 16.38) with its supplement, stored as the window stores them.
const char *const kStoredSupplementSession
    = "INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,pos_text,tpal,tptl,tpw,tpw_tl,total,mwst,"
      "liste,session,koerper,bezif) VALUES "
      "(1,1,1,'20241220','2','00.0010','Konsultation','10.42','8.19','0.89','0.89','35.81','8.100','TarM',1,'',''),"
      "(2,1,1,'20241220','1','00.9999','+ 50 % Zuschlag','10.42','3.28','0.89','0.89','13.18','8.100','TarM',1,'','');";

} // namespace

class TestPercentSupplement : public QObject
{
    Q_OBJECT

    std::optional<KeptBillingSettings> m_kept;

private slots:
    void init()
    {
        m_kept.emplace();
        useTestBillingValues();
        reductionFactorSwitch = false;
        Messages::setSink([](const Messages::Notice &) {});
        ListBoxes::setAsker([](const ListBoxes::Box &) { return 0; });
        InvoiceRun::setDialogRunner([](dialogInput *) { return true; });
    }
    void cleanup() { m_kept.reset(); }

    // 50 % of AL 20.84 = 10.42 and 20 % of TL 16.38 = 3.28, at 0.89 and 8.1 %: 13.18 on every
    // path that adds the supplement, never its percentages taken as points (67.35).
    void everyAddPathPricesFromTheRowsAbove_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *path : {"clipboard", "file or exchange, window",
                                 "file or exchange, generator"})
            QTest::newRow(path) << QString::fromLatin1(path);
    }

    void everyAddPathPricesFromTheRowsAbove()
    {
        QFETCH(QString, path);
        BillingFixture f;
        QVERIFY(f.isValid());
        const QString folder = f.folder();
        QVERIFY(SampleFolder::copyTariffsInto(folder));
        QVERIFY(addPercentSupplement(folder));
        QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
        currentPatientNr = currentCaseNr = QStringLiteral("1");
        if (path.startsWith(QLatin1String("file or exchange"))) {
            // As a services file or the exchange stores its lines: no text, no points, no total.
            QVERIFY(f.exec(QStringLiteral(
                "INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,liste,session,koerper,bezif) VALUES "
                "(1,1,1,'20241220','2','00.0010','TarM',1,'',''),(2,1,1,'20241220','1','00.9999','TarM',1,'','');")));
            if (path.endsWith(QLatin1String("generator"))) {
                const GeneratorRun::Result run = runGenerator(f);
                QCOMPARE(run.created.size(), 1);
                QCOMPARE(f.value(QStringLiteral("SELECT total FROM r_rechpos_1_vesk WHERE pos_nr = '00.9999';")),
                         QStringLiteral("13.18"));
                QCOMPARE(f.amountDisagreement(QString::number(run.created.first())), QString());
                return;
            }
        } else if (path == QLatin1String("clipboard")) {
            QVERIFY(f.exec(QLatin1String(kStoredSupplementSession)));
        }
        LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
        QVERIFY(showServiceWindow(w, true));
        if (path == QLatin1String("clipboard")) {
            w.selectAll();
            w.exportLEtoClipboard();
            // Pasted as the day's second session: the same session again is the same services,
            // which a paste never adds.
            moveClipboardToSession(QStringLiteral("2"));
            w.addLEfromClipboard();
            QCOMPARE(w.gridRows().size(), 4);
        }
        QStringList totals;
        for (const QStringList &r : w.gridRows()) {
            if (r.value(ServiceColumn::Number) == QLatin1String("00.9999"))
                totals << r.value(ServiceColumn::Total);
        }
        // The session pasted twice: the two supplements share the day's 50 % of AL 41.68 and
        // 20 % of TL 32.76 (20.84 and 6.55 points, 26.35), one of them the Rappen left over.
        const QStringList expected = path == QLatin1String("clipboard") ? QStringList{"13.17", "13.18"}
                                                                         : QStringList{"13.18"};
        totals.sort();
        QCOMPARE(totals, expected);
        const auto storedTotals = [&f](const char *table) {
            return f.value(QStringLiteral("SELECT GROUP_CONCAT(total) FROM (SELECT total FROM %1 "
                                          "WHERE pos_nr = '00.9999' ORDER BY total);")
                               .arg(QLatin1String(table)));
        };
        QCOMPARE(storedTotals("rechpos_1_vesk"), expected.join(QLatin1Char(',')));
        setValidator(false);
        // The day's rows marked together: its supplements go with all its main services.
        w.selectAll();
        w.billDef();
        const QString number = f.value(QStringLiteral("SELECT MAX(nr) FROM r_vesk;"));
        QVERIFY(!number.isEmpty());
        // The invoice bills the marked rows, each supplement as stored.
        const QString billed = storedTotals("r_rechpos_1_vesk");
        QVERIFY(!billed.isEmpty());
        for (const QString &t : billed.split(QLatin1Char(',')))
            QVERIFY2(expected.contains(t), qPrintable(billed));
    }

    // A supplement that bills nothing: stored by an older version at 0.00, or read in with no
    // service above it to refer to; or one that would bill alone, its main service billed already.
    // The window's run and the generator refuse and name it, the generator's list does not count
    // it, opening the window writes nothing, and every service stays open.
    void aSupplementThatBillsNothingIsRefusedByName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("named");
        const QString legacy = QStringLiteral(
            "(2,1,1,'20241220','1','00.9999','+ 50 % Zuschlag','','','0.89','0.89','0.00','8.100','TarM',1,'','')");
        const QString alone = QStringLiteral(
            "(2,1,1,'20241221','1','00.9999','','','','','','','','TarM',1,'','')");
        // Stored with its amount, its main service of that date billed already.
        const QString mainBilled = QStringLiteral(
            "(2,1,1,'20241221','1','00.9999','+ 50 % Zuschlag','10.42','3.28','0.89','0.89','13.18','8.100','TarM',"
            "1,'','')");
        for (const char *path : {"run", "generator"}) {
            QTest::newRow(QByteArray(QByteArray(path) + ", main service billed").constData())
                << QString::fromLatin1(path) << mainBilled << QStringLiteral("00.9999 vom 21.12.2024");
            QTest::newRow(QByteArray(QByteArray(path) + ", stored at 0.00").constData())
                << QString::fromLatin1(path) << legacy << QStringLiteral("00.9999 vom 20.12.2024");
            QTest::newRow(QByteArray(QByteArray(path) + ", nothing above").constData())
                << QString::fromLatin1(path) << alone << QStringLiteral("00.9999 vom 21.12.2024");
        }
    }

    void aSupplementThatBillsNothingIsRefusedByName()
    {
        QFETCH(QString, path);
        QFETCH(QString, row);
        QFETCH(QString, named);
        BillingFixture f;
        QVERIFY(f.isValid());
        const QString folder = f.folder();
        QVERIFY(SampleFolder::copyTariffsInto(folder));
        QVERIFY(addPercentSupplement(folder));
        QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
        QVERIFY(f.exec(QStringLiteral(
                           "INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,pos_text,tpal,tptl,tpw,"
                           "tpw_tl,total,mwst,liste,session,koerper,bezif) VALUES "
                           "(1,1,1,'20241220','2','00.0010','Konsultation','10.42','8.19','0.89','0.89','35.81',"
                           "'8.100','TarM',1,'',''),")
                       + row + QLatin1Char(';')));
        const QList<QStringList> before = f.rows(QStringLiteral("SELECT * FROM rechpos_1_vesk ORDER BY i;"));
        currentPatientNr = currentCaseNr = QStringLiteral("1");
        QString said;
        if (path == QLatin1String("run")) {
            ListBoxes::setAsker([&said](const ListBoxes::Box &b) {
                said += b.text;
                return 0;
            });
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
            QVERIFY(showServiceWindow(w));
            QCOMPARE(f.rows(QStringLiteral("SELECT * FROM rechpos_1_vesk ORDER BY i;")), before);
            setValidator(false);
            w.billDef();
        } else {
            // The generator's list counts what its run bills: the main service alone.
            QList<QStringList> listed;
            QVERIFY(OpenCases::load(f.db(), &listed, nullptr));
            QCOMPARE(listed.value(0).value(CaseColumn::Total), QStringLiteral("35.81"));
            const GeneratorRun::Result run = runGenerator(f);
            QCOMPARE(run.outcomes.size(), 1);
            QVERIFY(!run.outcomes.first().ok);
            said = run.outcomes.first().error;
            QVERIFY(run.created.isEmpty());
        }
        QVERIFY2(said.contains(named) && said.contains(QStringLiteral("nicht verrechnet")), qPrintable(said));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_vesk;")), QStringLiteral("0"));
        QCOMPARE(f.rows(QStringLiteral("SELECT * FROM rechpos_1_vesk ORDER BY i;")), before);
    }
};

VESK_TEST(TestPercentSupplement)
#include "tst_percentsupplement.moc"
