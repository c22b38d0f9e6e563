// The rows of a day that bill together (a percentage supplement and the day's main services, a
// catalogue supplement and its main position, the laboratory surcharge and its analyses) go onto
// an invoice and off it as a whole on every selection path, and a run refuses by name a group an
// older version split between invoices: read back from the database, nothing is lost or billed
// twice.
#include "billingfixture.h"
#include "billingruns.h"
#include "basetext.h"
#include "billingsettings.h"
#include "casestate.h"
#include "dialogdriver.h"
#include "dialoginput.h"
#include "generatorrun.h"
#include "invoicerun.h"
#include "lewindow.h"
#include "listboxes.h"
#include "mainsettings.h"
#include "messagesink.h"
#include "opencases.h"
#include "pdatalist.h"
#include "pinputlines.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "samplefolder.h"
#include "servicegrid.h"
#include "servicegroups.h"
#include "servicewindowtyping.h"
#include "testregistry.h"

#include <QItemSelectionModel>
#include <QtTest>

namespace GroupTest {

const char *const kInsert = "INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,pos_text,preis,tpal,"
                            "tptl,tpw,tpw_tl,total,liste,session,mwst,bezif) VALUES ";

const char *const kMedicament
    = "(9,1,1,'20241220','2','2321636','Dafalgan Supp 150 mg 10 Stk','2.35','','','1.00','','4.70','Medi',1,"
      "'2.600','')";

// The services of 20.12.2024 of each day: its rows and what they bill together.
struct Day
{
    QString rows;
    qint64 rappen = 0;
};

Day dayOf(const QString &fixture)
{
    if (fixture == QLatin1String("percent")) {
        // Two consultations and the day's "+ 50 %" supplement: 50 % of AL 20.84, 20 % of TL 16.38.
        return {QStringLiteral(
                    "(1,1,1,'20241220','1','00.0010','Konsultation','','10.42','8.19','0.89','0.89','17.90','TarM',1,"
                    "'8.100',''),"
                    "(2,1,1,'20241220','1','00.0010','Konsultation','','10.42','8.19','0.89','0.89','17.90','TarM',1,"
                    "'8.100',''),"
                    "(3,1,1,'20241220','1','00.9999','+ 50 % Zuschlag','','10.42','3.28','0.89','0.89','13.18',"
                    "'TarM',1,'8.100',''),")
                    + QLatin1String(kMedicament),
                5368};
    }
    if (fixture == QLatin1String("catalogue")) {
        // 00.0020 is a supplement position of 00.0010 in the catalogue; it names no reference.
        return {QStringLiteral(
                    "(1,1,1,'20241220','1','00.0010','Konsultation','','10.42','8.19','0.89','0.89','17.90','TarM',1,"
                    "'8.100',''),"
                    "(2,1,1,'20241220','2','00.0020','Konsultation, weitere 5 Min.','','10.42','8.19','0.89',"
                    "'0.89','35.81','TarM',1,'8.100',''),")
                    + QLatin1String(kMedicament),
                5841};
    }
    // Two analyses and their surcharge counted twice.
    return {QStringLiteral(
                "(1,1,1,'20241220','1','1999.00','Area(C) Testanalyse','','3.00','','1.00','','3.00','Lab',1,"
                "'0.00',''),"
                "(2,1,1,'20241220','1','1999.00','Area(C) Testanalyse','','3.00','','1.00','','3.00','Lab',1,"
                "'0.00',''),"
                "(3,1,1,'20241220','2','4707.10','Zuschlag Area C','','1.50','','1.00','','3.00','Lab',1,'0.00',''),")
                + QLatin1String(kMedicament),
            1370};
}

// The rows of the given position numbers among rows (a number named twice picks two rows).
QList<int> rowsOf(const QList<QStringList> &rows, const QStringList &numbers)
{
    QList<int> picked;
    for (const QString &number : numbers) {
        for (int r = 0; r < rows.size(); ++r) {
            if (!picked.contains(r) && rows.at(r).value(ServiceColumn::Number) == number) {
                picked << r;
                break;
            }
        }
    }
    return picked;
}

// Marks the rows in the grid, all of them at once, as the user marks several rows.
void markRows(PDataList *grid, const QList<int> &rows)
{
    grid->clearSelection();
    for (int r : rows)
        grid->selectionModel()->select(grid->model()->index(r, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

qint64 rappenOf(BillingFixture &f, const QString &sql)
{
    qint64 sum = 0;
    for (const QStringList &r : f.rows(sql))
        sum += qRound64(r.value(0).toDouble() * 100);
    return sum;
}

// What the day's services bill now: on the invoices that count and still open, and how many rows
// they are.
struct Ledger
{
    qint64 billed = 0, open = 0;
    int rows = 0;
};

Ledger ledgerOf(BillingFixture &f)
{
    Ledger l;
    l.billed = rappenOf(f, QStringLiteral("SELECT h.total FROM r_rechpos_1_vesk h JOIN r_vesk v ON v.nr = h.r_nr "
                                          "WHERE COALESCE(TRIM(v.storno),'') != '1';"));
    l.open = rappenOf(f, QStringLiteral("SELECT total FROM rechpos_1_vesk;"));
    l.rows = f.value(QStringLiteral("SELECT COUNT(*) FROM r_rechpos_1_vesk h JOIN r_vesk v ON v.nr = h.r_nr "
                                    "WHERE COALESCE(TRIM(v.storno),'') != '1';"))
                 .toInt()
             + f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk;")).toInt();
    return l;
}

// The sample tariffs copied into the fixture's folder with the supplement 00.9999 in the TARMED
// catalogue and the analysis 1999.00 with its surcharge 4707.10 in the laboratory list, the case's
// open services emptied for the day a test stores.
// The TARMED flat rate 00.2505 ("Pauschale Tagesansatz", 40 / 20 points, valid from 2018) in the
// KVG catalogue copied into folder: a percentage supplement passes over it.
bool addFlatRate(const QString &folder)
{
    PSQLiteDatabase t(folder + QStringLiteral("tariffs/tarmed_KVG.db"));
    if (!t.open())
        return false;
    t.exec(QStringLiteral("INSERT INTO LEISTUNG (LNR,LEISTUNG_TYP,TP_AL,TP_TL,F_AL,F_TL,GUELTIG_VON,GUELTIG_BIS) "
                          "VALUES ('00.2505','H','40','20','1','1','20180101','99991231');"));
    t.exec(QStringLiteral("INSERT INTO LEISTUNG_TEXT (LNR,SPRACHE,BEZ_255,GUELTIG_VON,GUELTIG_BIS) "
                          "VALUES ('00.2505','D','Pauschale Tagesansatz','20180101','99991231');"));
    bool ok = t.lastError().isEmpty();
    t.close();
    PSQLiteDatabase c(folder + QStringLiteral("tariffs/tariffs.db"));
    if (!ok || !c.open())
        return false;
    c.exec(QStringLiteral("INSERT INTO CODE_LISTS (CODE,LIST_TYP) VALUES ('00.2505','tarmed');"));
    ok = c.lastError().isEmpty();
    c.close();
    return ok;
}

bool prepareCatalogues(BillingFixture &f)
{
    const QString folder = f.folder();
    return SampleFolder::copyTariffsInto(folder) && addPercentSupplement(folder)
           && addLabAnalysisAndSurcharge(folder)
           && f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;"));
}

} // namespace GroupTest


class TestServiceGroups : public QObject
{
    Q_OBJECT

    std::optional<KeptBillingSettings> m_kept;
    QString m_said;
    QString m_method; // the selection method the options dialog is given; "" as preset

private slots:
    void init()
    {
        m_kept.emplace();
        useTestBillingValues();
        reductionFactorSwitch = false;
        labSupplementOn = true;
        useTestSlip();
        m_said.clear();
        m_method.clear();
        Messages::setSink([this](const Messages::Notice &n) { m_said += n.text; });
        // Every question answered with its first button ("Ja", "Ja, weiter", "OK").
        ListBoxes::setAsker([this](const ListBoxes::Box &b) {
            m_said += b.text + QLatin1Char('\n');
            return 0;
        });
        InvoiceRun::setDialogRunner([this](dialogInput *dlg) {
            if (!m_method.isEmpty())
                dlg->inputLines->setText(QStringLiteral("auswahl"), m_method);
            return true;
        });
    }
    void cleanup() { m_kept.reset(); }

    // Each selection of a day's rows, on every path that selects: the window's run over the
    // marked rows ("Markierte Position(en)") and over the rows marked "V" ("Mit V gesetzte
    // Pos."), the take-off of "Rech. ändern" (the whole day billed as invoice 1 first). And the
    // runs over a day an older version split (pick: the rows it billed as invoice 1 alone): the
    // generator and the window's run over the period, with the rule check on and off. A split is
    // refused by name and changes nothing; a whole group goes. Either way, read back from the
    // database, the day bills its whole amount once: on the invoices that count and open.
    void aDayBillsItsGroupsWhole_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("validator");
        QTest::addColumn<QStringList>("pick");
        QTest::addColumn<QString>("named"); // "" when the selection or the run goes through

        const QString percentSplit
            = QStringLiteral("00.0010 vom 20.12.2024 kann nur mit 00.0010 und 00.9999 desselben Tages ");
        QTest::newRow("+50 %, one main marked")
            << "percent" << "marked" << false << QStringList{"00.0010"} << percentSplit + "verrechnet werden";
        QTest::newRow("+50 %, supplement with one of two mains marked")
            << "percent" << "marked" << true << QStringList{"00.0010", "00.9999"}
            << "00.0010 und 00.9999 vom 20.12.2024 können nur mit 00.0010 desselben Tages verrechnet werden";
        QTest::newRow("+50 %, one main set to V")
            << "percent" << "V" << false << QStringList{"00.0010"} << percentSplit + "verrechnet werden";
        QTest::newRow("+50 %, one main taken off")
            << "percent" << "take-off" << false << QStringList{"00.0010"}
            << percentSplit + "von der Rechnung genommen werden";
        QTest::newRow("+50 %, the day's TARMED services taken off")
            << "percent" << "take-off" << false << QStringList{"00.0010", "00.0010", "00.9999"} << "";
        const QString percentBilledApart
            = QStringLiteral("00.0010 vom 20.12.2024 (mit 00.0010 und 00.9999 auf der Rechnung 1)");
        QTest::newRow("+50 % split before, generator")
            << "percent" << "generator" << false << QStringList{"00.0010", "00.9999", "2321636"} << percentBilledApart;
        QTest::newRow("+50 % split before, run, check off")
            << "percent" << "run" << false << QStringList{"00.0010", "00.9999", "2321636"} << percentBilledApart;
        QTest::newRow("+50 % split before, run, check on")
            << "percent" << "run" << true << QStringList{"00.0010", "00.9999", "2321636"} << percentBilledApart;

        QTest::newRow("00.0010 marked without its 00.0020")
            << "catalogue" << "marked" << false << QStringList{"00.0010"}
            << "00.0010 vom 20.12.2024 kann nur mit 00.0020 desselben Tages verrechnet werden";
        QTest::newRow("00.0010 set to V without its 00.0020")
            << "catalogue" << "V" << true << QStringList{"00.0010"}
            << "00.0010 vom 20.12.2024 kann nur mit 00.0020 desselben Tages verrechnet werden";
        QTest::newRow("the medicament marked alone")
            << "catalogue" << "marked" << false << QStringList{"2321636"} << "";
        QTest::newRow("00.0020 taken off without its 00.0010")
            << "catalogue" << "take-off" << false << QStringList{"00.0020"}
            << "00.0020 vom 20.12.2024 kann nur mit 00.0010 desselben Tages von der Rechnung genommen werden";
        QTest::newRow("00.0010 taken off without its 00.0020")
            << "catalogue" << "take-off" << false << QStringList{"00.0010"}
            << "00.0010 vom 20.12.2024 kann nur mit 00.0020 desselben Tages von der Rechnung genommen werden";
        QTest::newRow("00.0010 and 00.0020 taken off")
            << "catalogue" << "take-off" << false << QStringList{"00.0010", "00.0020"} << "";
        // 00.0010 billed alone by an older version: its 00.0020 bills, its reference on record.
        QTest::newRow("00.0020 stranded before, generator")
            << "catalogue" << "generator" << false << QStringList{"00.0010"} << "";
        QTest::newRow("00.0020 stranded before, run, check off")
            << "catalogue" << "run" << false << QStringList{"00.0010"} << "";
        QTest::newRow("00.0020 stranded before, run, check on")
            << "catalogue" << "run" << true << QStringList{"00.0010"} << "";

        QTest::newRow("one analysis marked")
            << "lab" << "marked" << false << QStringList{"1999.00"}
            << "1999.00 vom 20.12.2024 kann nur mit 1999.00 und 4707.10 desselben Tages verrechnet werden";
        QTest::newRow("one analysis taken off")
            << "lab" << "take-off" << false << QStringList{"1999.00"}
            << "1999.00 vom 20.12.2024 kann nur mit 1999.00 und 4707.10 desselben Tages von der Rechnung genommen "
               "werden";
        QTest::newRow("analyses and surcharge taken off")
            << "lab" << "take-off" << false << QStringList{"1999.00", "1999.00", "4707.10"} << "";
        const QString analysisBilledApart = QStringLiteral("1999.00 vom 20.12.2024 (mit 4707.10 auf der Rechnung 1)");
        QTest::newRow("analysis split before, generator")
            << "lab" << "generator" << false << QStringList{"1999.00", "4707.10", "2321636"} << analysisBilledApart;
        QTest::newRow("analysis split before, run")
            << "lab" << "run" << false << QStringList{"1999.00", "4707.10", "2321636"} << analysisBilledApart;
    }

    void aDayBillsItsGroupsWhole()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, path);
        QFETCH(bool, validator);
        QFETCH(QStringList, pick);
        QFETCH(QString, named);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(GroupTest::prepareCatalogues(f));
        const GroupTest::Day day = GroupTest::dayOf(fixture);
        QVERIFY(f.exec(QLatin1String(GroupTest::kInsert) + day.rows + QLatin1Char(';')));
        const int dayRows = GroupTest::ledgerOf(f).rows;
        currentPatientNr = currentCaseNr = QStringLiteral("1");
        setValidator(validator);

        const bool takeOff = path == QLatin1String("take-off");
        const bool splitBefore = path == QLatin1String("generator") || path == QLatin1String("run");
        if (takeOff || splitBefore) {
            // The whole day as invoice 1; or, as an older version billed it, the picked rows
            // alone: the others are set aside while it is made and are open again afterwards
            // (every path refuses such a selection today, the making of an invoice too).
            QList<QStringList> rows = f.gridRows();
            if (splitBefore) {
                const QList<int> picked = GroupTest::rowsOf(rows, pick);
                QVERIFY(!makeInvoice(f.request(QStringLiteral("1"), rows, false, picked)).ok);
                QVERIFY(f.exec(QStringLiteral("CREATE TABLE aside AS SELECT * FROM rechpos_1_vesk WHERE 0;")));
                for (int r = 0; r < rows.size(); ++r) {
                    if (picked.contains(r))
                        continue;
                    const QVariantList key{rows.at(r).value(ServiceColumn::RunningNr).trimmed()};
                    QVERIFY(f.exec(QStringLiteral("INSERT INTO aside SELECT * FROM rechpos_1_vesk WHERE i = ?;"), key));
                    QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk WHERE i = ?;"), key));
                }
                rows = f.gridRows();
            }
            const InvoiceMakeResult made = makeInvoice(f.request(QStringLiteral("1"), rows, false));
            QVERIFY2(made.ok, qPrintable(made.error + QLatin1Char(' ') + made.detail));
            if (splitBefore) {
                QVERIFY(f.exec(QStringLiteral("INSERT INTO rechpos_1_vesk SELECT * FROM aside;")));
                QVERIFY(f.exec(QStringLiteral("DROP TABLE aside;")));
            }
        }
        const QString invoicesBefore = f.value(QStringLiteral("SELECT COUNT(*) FROM r_vesk;"));
        const QList<QStringList> openBefore = f.rows(QStringLiteral("SELECT * FROM rechpos_1_vesk ORDER BY i;"));
        const qint64 invoiceBefore = GroupTest::rappenOf(f, QStringLiteral("SELECT total FROM r_rechpos_1_vesk WHERE r_nr = '1';"));

        if (path == QLatin1String("generator")) {
            const GeneratorRun::Result run = runGenerator(f);
            QCOMPARE(run.outcomes.size(), 1);
            QCOMPARE(run.outcomes.first().ok, named.isEmpty());
            m_said = run.outcomes.first().error;
        } else {
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
            QVERIFY(showServiceWindow(w, true));
            PDataList *grid = w.gridWidget();
            grid->clearSelection();
            if (takeOff) {
                w.billDefChange(QStringLiteral("1"));
                QVERIFY(w.isChangeMode());
                const QList<QStringList> before = w.gridRows();
                GroupTest::markRows(grid, GroupTest::rowsOf(before, pick));
                w.posDelete();
                if (!named.isEmpty()) {
                    // Refused before anything changed: the invoice's rows stay, none is taken off.
                    QCOMPARE(w.gridRows(), before);
                    QVERIFY(w.changeTakenOffRows().isEmpty());
                }
            } else if (path == QLatin1String("V")) {
                for (int r : GroupTest::rowsOf(w.gridRows(), pick))
                    grid->setCellText(r, ServiceColumn::Invoice, QStringLiteral("V"));
                m_method = QStringLiteral("Mit V gesetzte Pos.");
            } else if (path == QLatin1String("marked")) {
                GroupTest::markRows(grid, GroupTest::rowsOf(w.gridRows(), pick));
                m_method = pick.size() == 1 ? QStringLiteral("Markierte Position") : QStringLiteral("Markierte Positionen");
            }
            w.billDef();
        }

        if (!named.isEmpty()) {
            QVERIFY2(m_said.contains(named), qPrintable(m_said));
            // Nothing was billed and nothing changed: no new invoice, the open rows as they were,
            // the invoice under change with all its rows.
            QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_vesk;")), invoicesBefore);
            QCOMPARE(f.rows(QStringLiteral("SELECT * FROM rechpos_1_vesk ORDER BY i;")), openBefore);
            QCOMPARE(GroupTest::rappenOf(f, QStringLiteral("SELECT total FROM r_rechpos_1_vesk WHERE r_nr = '1';")), invoiceBefore);
        } else {
            for (const char *refusal : {"kann nur mit", "können nur mit", "Bezugsleistung", "ohne ihren Anteil"})
                QVERIFY2(!m_said.contains(QLatin1String(refusal)), qPrintable(m_said));
            // What stays open is billed by the generator.
            if (f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk;")) != QLatin1String("0")) {
                const GeneratorRun::Result rest = runGenerator(f);
                QCOMPARE(rest.created.size(), 1);
            }
            QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk;")), QStringLiteral("0"));
        }
        // Read back: the day bills its whole amount once, on the invoices that count and open.
        const GroupTest::Ledger after = GroupTest::ledgerOf(f);
        QCOMPARE(after.billed + after.open, day.rappen);
        QCOMPARE(after.rows, dayRows);
    }

    // A day billed whole ("+ 50 %" with its consultation on invoice 1, paid or still open) and
    // services of that day typed afterwards in the service window: the open rows bill as a group
    // of their own when they carry their own percentage supplement (priced from the open mains),
    // so that the day's supplements add up to the percentage of all its mains; an open main
    // without one is refused, naming the invoice and what to do. Every path: the window's run
    // over the marked rows and over the period, and the generator.
    void laterServicesOfABilledDay_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("named"); // empty when the run bills

        const QStringList refusedPaid{"00.0030 vom 20.12.2024", "Rechnung 1", "bezahlt",
                                      "den Zuschlag 00.9999 für sie erfassen"};
        QTest::newRow("00.0030 alone, paid, run")
            << QStringList{"00.0030"} << true << "run" << refusedPaid;
        QTest::newRow("00.0030 alone, paid, generator")
            << QStringList{"00.0030"} << true << "generator" << refusedPaid;
        // Invoice 1 holds nothing but the day: taking the day off it would leave it empty, so the
        // refusal offers the supplement or cancelling it, never "Rech. ändern"; following the
        // advice bills the day whole once. Holding another day too, it offers "Rech. ändern".
        QTest::newRow("00.0030 alone, open invoice, run")
            << QStringList{"00.0030"} << false << "run"
            << QStringList{"00.0030 vom 20.12.2024", "Rechnung 1", "den Zuschlag 00.9999 für sie erfassen",
                           "oder die Rechnung 1 (sie enthält nur Leistungen dieses Tages) stornieren", "no change"};
        QTest::newRow("00.0010 alone, open invoice, generator")
            << QStringList{"00.0010"} << false << "generator"
            << QStringList{"00.0010 vom 20.12.2024", "den Zuschlag 00.9999 für sie erfassen", "stornieren",
                           "no change"};
        QTest::newRow("00.0010 with its own + 50 %, open invoice, generator")
            << QStringList{"00.0010", "00.9999"} << false << "generator" << QStringList();
        QTest::newRow("00.0030 alone, open invoice holding another day, run")
            << QStringList{"00.0030", "another day"} << false << "run"
            << QStringList{"00.0030 vom 20.12.2024", "den Zuschlag 00.9999 für sie erfassen",
                           "oder mit \"Rech. ändern\" die Leistungen dieses Tages von der Rechnung 1 nehmen"};
        QTest::newRow("invoice's + 50 % for two mains, open invoice, run")
            << QStringList{"00.0010", "two mains"} << false << "run"
            << QStringList{"00.0010 vom 20.12.2024 (mit 00.0010 und 00.9999 auf der Rechnung 1)",
                           "Bitte die Rechnung 1 (sie enthält nur Leistungen dieses Tages) stornieren und die "
                           "Leistungen des Tages gemeinsam neu erfassen",
                           "no change"};
        QTest::newRow("00.0030 with its own + 50 %, paid, run")
            << QStringList{"00.0030", "00.9999"} << true << "run" << QStringList();
        QTest::newRow("00.0030 with its own + 50 %, paid, generator")
            << QStringList{"00.0030", "00.9999"} << true << "generator" << QStringList();
        QTest::newRow("00.0010 with its own + 50 %, paid, marked")
            << QStringList{"00.0010", "00.9999"} << true << "marked" << QStringList();
        // Invoice 1 billed the consultation without any supplement and is paid: nothing can join
        // it any more, so the later consultation bills with its own "+ 50 %", priced from it alone.
        // While invoice 1 can still be changed, the day's supplement belongs to both mains.
        QTest::newRow("00.0010 with its own + 50 %, paid invoice without one, run")
            << QStringList{"00.0010", "00.9999", "no supplement"} << true << "run" << QStringList();
        QTest::newRow("00.0010 with its own + 50 %, paid invoice without one, generator")
            << QStringList{"00.0010", "00.9999", "no supplement"} << true << "generator" << QStringList();
        QTest::newRow("00.0010 with its own + 50 %, open invoice without one, run")
            << QStringList{"00.0010", "00.9999", "no supplement"} << false << "run"
            << QStringList{"00.0010 vom 20.12.2024", "Rechnung 1", "stornieren", "no change"};
        // A flat rate, which the supplement passes over, is no main of the day's supplement: typed
        // later, it bills on its own.
        QTest::newRow("flat rate, paid, run") << QStringList{"00.2505"} << true << "run" << QStringList();
        QTest::newRow("flat rate, paid, generator") << QStringList{"00.2505"} << true << "generator" << QStringList();
        QTest::newRow("flat rate, open invoice, marked") << QStringList{"00.2505"} << false << "marked" << QStringList();
        // An older version billed the day's supplement for two consultations with one of them:
        // the open consultation's share is billed there already, a supplement of its own would
        // bill it twice.
        QTest::newRow("invoice's + 50 % for two mains, own + 50 % typed, paid, run")
            << QStringList{"00.0010", "00.9999", "two mains"} << true << "run"
            << QStringList{"00.0010 vom 20.12.2024 (mit 00.0010 und 00.9999 auf der Rechnung 1)",
                           "Die Rechnung 1 ist bezahlt und kann nicht mehr geändert werden"};
    }
    void laterServicesOfABilledDay()
    {
        QFETCH(QStringList, typed);
        QFETCH(bool, paid);
        QFETCH(QString, path);
        QFETCH(QStringList, named);
        // The consultation and its "+ 50 %" (50 % of AL 10.42, 20 % of TL 8.19), billed whole; or
        // the supplement of two consultations billed with one.
        const bool twoMains = typed.removeAll(QStringLiteral("two mains")) > 0;
        const bool anotherDay = typed.removeAll(QStringLiteral("another day")) > 0;
        const bool noSupplement = typed.removeAll(QStringLiteral("no supplement")) > 0;
        const bool noChange = named.removeAll(QStringLiteral("no change")) > 0;
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(GroupTest::prepareCatalogues(f) && GroupTest::addFlatRate(f.folder()));
        QVERIFY(f.exec(QLatin1String(GroupTest::kInsert)
                       + QStringLiteral(
                           "(1,1,1,'20241220','1','00.0010','Konsultation','','10.42','8.19','0.89','0.89','17.90',"
                           "'TarM',1,'8.100','')")
                       + (noSupplement ? QStringLiteral(";") : QStringLiteral(","))
                       + (noSupplement ? QString() : twoMains ? QStringLiteral("(2,1,1,'20241220','1','00.9999','+ 50 % Zuschlag','','10.42','3.28',"
                                                    "'0.89','0.89','13.18','TarM',1,'8.100','');")
                                   : QStringLiteral("(2,1,1,'20241220','1','00.9999','+ 50 % Zuschlag','','5.21','1.64',"
                                                    "'0.89','0.89','6.59','TarM',1,'8.100','');"))));
        if (anotherDay)
            QVERIFY(f.exec(QLatin1String(GroupTest::kInsert)
                           + QStringLiteral("(3,1,1,'20241219','1','00.0010','Konsultation','','10.42','8.19','0.89',"
                                            "'0.89','17.90','TarM',1,'8.100','');")));
        const InvoiceMakeResult made = makeInvoice(f.request(QStringLiteral("1"), f.gridRows()));
        QVERIFY2(made.ok, qPrintable(made.error + QLatin1Char(' ') + made.detail));
        if (paid)
            QVERIFY(f.exec(QStringLiteral("UPDATE r_vesk SET bezahlt_ok = '1', bezahlt_betrag = '24.50' WHERE nr = '1';")));
        currentPatientNr = currentCaseNr = QStringLiteral("1");
        setValidator(false);

        LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
        QVERIFY(showServiceWindow(w, true));
        QCOMPARE(w.gridRows().size(), 0);
        using namespace ServiceWindowTyping;
        w.editNew();
        for (int t = 0; t < typed.size(); ++t) {
            QVERIFY(type(w, QStringLiteral("20.12.2024")) && tab(w) && type(w, QStringLiteral("1")) && tab(w)
                    && type(w, typed.at(t)));
            QVERIFY(t + 1 == typed.size() ? tab(w) : nextRow(w));
        }
        QTest::keyClick(w.cellEditor(), Qt::Key_Escape);
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk;")), QString::number(typed.size()));
        m_said.clear();
        if (path == QLatin1String("generator")) {
            const GeneratorRun::Result run = runGenerator(f);
            QCOMPARE(run.outcomes.size(), 1);
            QCOMPARE(run.outcomes.first().ok, named.isEmpty());
            m_said = run.outcomes.first().error;
        } else {
            PDataList *grid = w.gridWidget();
            grid->clearSelection();
            if (path == QLatin1String("marked")) {
                GroupTest::markRows(grid, GroupTest::rowsOf(w.gridRows(), typed));
                m_method = QStringLiteral("Markierte Positionen");
            } else {
                m_method = QStringLiteral("Zeitperiode");
            }
            w.billDef();
        }
        if (!named.isEmpty()) {
            for (const QString &part : named)
                QVERIFY2(m_said.contains(part), qPrintable(m_said));
            if (paid || noChange)
                QVERIFY2(!m_said.contains(QStringLiteral("Rech. ändern")), qPrintable(m_said));
            QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_vesk;")), QStringLiteral("1"));
            QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk;")), QString::number(typed.size()));
            return;
        }
        for (const char *refusal : {"kann nur mit", "können nur mit", "Bezugsleistung", "ohne ihren Anteil"})
            QVERIFY2(!m_said.contains(QLatin1String(refusal)), qPrintable(m_said));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_vesk;")), QStringLiteral("2"));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk;")), QStringLiteral("0"));
        // Read back: each invoice's supplement is 50 % of the AL and 20 % of the TL points of the
        // mains it goes with (a flat rate is none of them), and the later rows bill an amount.
        for (const QString &invoice : {QStringLiteral("1"), QStringLiteral("2")}) {
            double mainAl = 0, mainTl = 0, percentAl = 0, percentTl = 0;
            bool percent = false;
            for (const QStringList &r : f.rows(
                     QStringLiteral("SELECT pos_nr,anzahl,tpal,tptl FROM r_rechpos_1_vesk WHERE r_nr = '%1';").arg(invoice))) {
                const double count = r.value(1).toDouble();
                if (r.value(0) == QLatin1String("00.9999")) {
                    percent = true;
                    percentAl += r.value(2).toDouble() * count;
                    percentTl += r.value(3).toDouble() * count;
                } else if (r.value(0) != QLatin1String("00.2505")) {
                    mainAl += r.value(2).toDouble() * count;
                    mainTl += r.value(3).toDouble() * count;
                }
            }
            QCOMPARE(percent, invoice == QLatin1String("1") ? !noSupplement : typed.contains(QStringLiteral("00.9999")));
            if (!percent)
                continue;
            QVERIFY2(qAbs(percentAl - mainAl * 0.5) < 0.015, qPrintable(invoice + QLatin1Char(' ') + QString::number(percentAl)));
            QVERIFY2(qAbs(percentTl - mainTl * 0.2) < 0.015, qPrintable(invoice + QLatin1Char(' ') + QString::number(percentTl)));
        }
        QVERIFY(GroupTest::rappenOf(f, QStringLiteral("SELECT total FROM r_rechpos_1_vesk WHERE r_nr = '2';")) > 0);
        QCOMPARE(f.amountDisagreement(QStringLiteral("2")), QString());
    }

    // "Rech. ändern" of invoice 1 (00.0010 of 29.11. and of 30.11.2024) puts a consultation onto
    // 20.12.2024, whose two consultations and "+ 50 %" are open: by typing its date, by "Daten
    // ändern", or typed anew. Without a supplement of its own it would bill without its share of
    // the day's supplement, and the open services of the day could never bill: refused by name,
    // nothing changed. With its own "+ 50 %" (priced from it alone) the two parts bill whole each,
    // and the generator bills the open part; a day without open services takes it as before.
    void aRemakeBillsItsDaysWithTheirOpenServices_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("day");
        QTest::addColumn<bool>("ownPercent");
        QTest::addColumn<QStringList>("named"); // empty when the remake goes through

        const QStringList refused{"00.0010 vom 20.12.2024 (Zuschlag 00.9999, offen)",
                                  "den Zuschlag 00.9999 für sie erfassen",
                                  "die offenen Leistungen dieses Tages löschen und auf dieser Rechnung erfassen"};
        QTest::newRow("date typed") << "date" << "20.12.2024" << false << refused;
        QTest::newRow("Daten ändern") << "Daten ändern" << "20.12.2024" << false << refused;
        QTest::newRow("typed anew") << "add" << "20.12.2024" << false << refused;
        QTest::newRow("date typed, own + 50 %") << "date" << "20.12.2024" << true << QStringList();
        QTest::newRow("date typed, a day without open services")
            << "date" << "19.12.2024" << false << QStringList();
    }
    void aRemakeBillsItsDaysWithTheirOpenServices()
    {
        QFETCH(QString, change);
        QFETCH(QString, day);
        QFETCH(bool, ownPercent);
        QFETCH(QStringList, named);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(GroupTest::prepareCatalogues(f));
        QVERIFY(f.exec(QLatin1String(GroupTest::kInsert)
                       + QStringLiteral(
                           "(1,1,1,'20241129','1','00.0010','Konsultation','','10.42','8.19','0.89','0.89','17.90',"
                           "'TarM',1,'8.100',''),"
                           "(2,1,1,'20241130','1','00.0010','Konsultation','','10.42','8.19','0.89','0.89','17.90',"
                           "'TarM',1,'8.100','');")));
        const InvoiceMakeResult made = makeInvoice(f.request(QStringLiteral("1"), f.gridRows()));
        QVERIFY2(made.ok, qPrintable(made.error + QLatin1Char(' ') + made.detail));
        QString open = GroupTest::dayOf(QStringLiteral("percent")).rows;
        open.chop(QLatin1String(GroupTest::kMedicament).size() + 1); // the day's TARMED services
        QVERIFY(f.exec(QLatin1String(GroupTest::kInsert) + open + QLatin1Char(';')));
        const QList<QStringList> openBefore = f.rows(QStringLiteral("SELECT * FROM rechpos_1_vesk ORDER BY i;"));
        QCOMPARE(openBefore.size(), 3);
        const QList<QStringList> invoiceBefore
            = f.rows(QStringLiteral("SELECT datum,pos_nr,total FROM r_rechpos_1_vesk WHERE r_nr = '1' ORDER BY datum;"));
        currentPatientNr = currentCaseNr = QStringLiteral("1");
        setValidator(false);

        LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
        QVERIFY(showServiceWindow(w, true));
        w.billDefChange(QStringLiteral("1"));
        QVERIFY(w.isChangeMode());
        using namespace ServiceWindowTyping;
        int moved = -1;
        for (int r = 0; r < w.gridRows().size() && moved < 0; ++r) {
            if (w.gridRows().at(r).value(ServiceColumn::Date) == QLatin1String("30.11.2024"))
                moved = r;
        }
        QVERIFY(moved >= 0);
        if (change == QLatin1String("add")) {
            w.editNew();
            QVERIFY(type(w, day) && tab(w) && type(w, QStringLiteral("1")) && tab(w) && type(w, QStringLiteral("00.0010"))
                    && tab(w));
            QTest::keyClick(w.cellEditor(), Qt::Key_Down);
        } else if (change == QString::fromUtf8("Daten ändern")) {
            w.gridWidget()->selectRow(moved);
            DialogDriver driver({fillAndOk({{"Datum", day}})});
            w.change();
            QCOMPARE(driver.pending(), 0);
        } else {
            w.edit(moved, ServiceColumn::Date, 1, QPoint());
            QVERIFY(type(w, day));
            QTest::keyClick(w.cellEditor(), Qt::Key_Return);
        }
        if (ownPercent) {
            w.editNew();
            QVERIFY(type(w, day) && tab(w) && type(w, QStringLiteral("1")) && tab(w) && type(w, QStringLiteral("00.9999"))
                    && tab(w));
            QTest::keyClick(w.cellEditor(), Qt::Key_Down);
        }
        w.saveAllRows();
        m_said.clear();
        w.billDef();

        if (!named.isEmpty()) {
            for (const QString &part : named)
                QVERIFY2(m_said.contains(part), qPrintable(m_said));
            QCOMPARE(f.rows(QStringLiteral("SELECT * FROM rechpos_1_vesk WHERE COALESCE(TRIM(r_nr),'') = '' ORDER BY i;")),
                     openBefore);
            QCOMPARE(f.rows(QStringLiteral("SELECT datum,pos_nr,total FROM r_rechpos_1_vesk WHERE r_nr = '1' ORDER BY datum;")),
                     invoiceBefore);
            return;
        }
        for (const char *refusal : {"kann nur mit", "können nur mit", "Bezugsleistung", "ohne ihren Anteil"})
            QVERIFY2(!m_said.contains(QLatin1String(refusal)), qPrintable(m_said));
        QCOMPARE(f.value(QStringLiteral("SELECT datum FROM r_rechpos_1_vesk WHERE r_nr = '1' AND pos_nr = '00.0010' "
                                        "ORDER BY datum DESC LIMIT 1;")),
                 dateToStored(day));
        // The open part of the day bills whole on the next run.
        const GeneratorRun::Result rest = runGenerator(f);
        QCOMPARE(rest.created.size(), 1);
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk;")), QStringLiteral("0"));
        QCOMPARE(f.amountDisagreement(QStringLiteral("1")), QString());
        QCOMPARE(f.amountDisagreement(QStringLiteral("2")), QString());
    }

    // A day bills one day-clinic flat rate at most: a day an older version stored with two
    // (open, or one of them on an invoice that counts) or with a flat rate counted twice is
    // refused by name on every run and nothing is billed; a flat rate on a cancelled invoice
    // leaves its day free.
    void aDayBillsOneFlatRate_data()
    {
        QTest::addColumn<QString>("before"); // "", "billed" or "cancelled": the Halbtags row on invoice 1
        QTest::addColumn<QString>("count");  // the Ganztags row's
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("named"); // empty when the run bills
        const QString rule = QStringLiteral("Ein Tag wird mit höchstens einer Tagespauschale verrechnet");
        for (const char *p : {"generator", "run"}) {
            const QString path = QString::fromLatin1(p);
            QTest::newRow(qPrintable("two open, " + path))
                << "" << "1" << path << QStringList{rule, "Ganztags vom 20.12.2024", "Halbtags vom 20.12.2024"};
            QTest::newRow(qPrintable("one billed before, " + path))
                << "billed" << "1" << path
                << QStringList{rule, "Ganztags vom 20.12.2024 (mit Halbtags auf der Rechnung 1)"};
            QTest::newRow(qPrintable("one on a cancelled invoice, " + path))
                << "cancelled" << "1" << path << QStringList();
            QTest::newRow(qPrintable("counted twice, " + path))
                << "cancelled" << "2" << path << QStringList{rule, "Ganztags vom 20.12.2024 (Anzahl 2)"};
        }
    }
    void aDayBillsOneFlatRate()
    {
        QFETCH(QString, before);
        QFETCH(QString, count);
        QFETCH(QString, path);
        QFETCH(QStringList, named);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
        QVERIFY(f.exec(QLatin1String(GroupTest::kInsert)
                       + QStringLiteral("(1,1,1,'20241220',?,'Ganztags','Tagespauschale','72.00','','','1','',?,'Talt',"
                                        "1,'0.000',''),"
                                        "(2,1,1,'20241220','1','Halbtags','Halbtagespauschale','58.00','','','1','',"
                                        "'58.00','Talt',1,'0.000','');"),
                       {QVariant(count), QVariant(QString::number(72 * count.toInt()) + QStringLiteral(".00"))}));
        if (!before.isEmpty()) {
            const QList<QStringList> rows = f.gridRows();
            const InvoiceMakeResult made
                = makeInvoice(f.request(QStringLiteral("1"), rows, false, GroupTest::rowsOf(rows, {"Halbtags"})));
            QVERIFY2(made.ok, qPrintable(made.error + QLatin1Char(' ') + made.detail));
            if (before == QLatin1String("cancelled"))
                QVERIFY(f.exec(QStringLiteral("UPDATE r_vesk SET storno = '1' WHERE nr = '1';")));
        }
        currentPatientNr = currentCaseNr = QStringLiteral("1");
        setValidator(false);
        const QString invoicesBefore = f.value(QStringLiteral("SELECT COUNT(*) FROM r_vesk;"));
        const QList<QStringList> openBefore = f.rows(QStringLiteral("SELECT * FROM rechpos_1_vesk ORDER BY i;"));
        if (path == QLatin1String("generator")) {
            const GeneratorRun::Result run = runGenerator(f);
            QCOMPARE(run.outcomes.size(), 1);
            QCOMPARE(run.outcomes.first().ok, named.isEmpty());
            m_said = run.outcomes.first().error;
        } else {
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
            QVERIFY(showServiceWindow(w));
            w.gridWidget()->clearSelection();
            m_method = QStringLiteral("Zeitperiode");
            w.billDef();
        }
        if (named.isEmpty()) {
            QVERIFY2(!m_said.contains(QStringLiteral("Tagespauschale")), qPrintable(m_said));
            QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk;")), QStringLiteral("0"));
            return;
        }
        for (const QString &part : named)
            QVERIFY2(m_said.contains(part), qPrintable(m_said));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_vesk;")), invoicesBefore);
        QCOMPARE(f.rows(QStringLiteral("SELECT * FROM rechpos_1_vesk ORDER BY i;")), openBefore);
    }

    // The making of an invoice under change refuses a take-off that splits a group (whatever
    // path asked) and names the rows taken off as those that cannot go alone, with what stays.
    void theMakingNamesTheRowsTakenOff_data()
    {
        QTest::addColumn<QString>("off");
        QTest::addColumn<QString>("named");
        QTest::newRow("00.0020 off")
            << "00.0020" << "00.0020 vom 20.12.2024 kann nur mit 00.0010 desselben Tages von der Rechnung genommen werden";
        QTest::newRow("00.0010 off")
            << "00.0010" << "00.0010 vom 20.12.2024 kann nur mit 00.0020 desselben Tages von der Rechnung genommen werden";
    }
    void theMakingNamesTheRowsTakenOff()
    {
        QFETCH(QString, off);
        QFETCH(QString, named);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(GroupTest::prepareCatalogues(f));
        QVERIFY(f.exec(QLatin1String(GroupTest::kInsert) + GroupTest::dayOf(QStringLiteral("catalogue")).rows
                       + QLatin1Char(';')));
        const QList<QStringList> day = f.gridRows();
        const InvoiceMakeResult made = makeInvoice(f.request(QStringLiteral("1"), day));
        QVERIFY2(made.ok, qPrintable(made.error + QLatin1Char(' ') + made.detail));
        const qint64 billed = GroupTest::rappenOf(f, QStringLiteral("SELECT total FROM r_rechpos_1_vesk WHERE r_nr = '1';"));
        QList<QStringList> stays;
        QList<QStringList> takenOff;
        for (QStringList row : day) {
            row[ServiceColumn::Invoice] = QStringLiteral("1");
            (row.value(ServiceColumn::Number) == off ? takenOff : stays) << row;
        }
        f.gridRows();
        InvoiceMakeRequest req = f.request(QStringLiteral("1"), stays, true);
        req.takenOffRows = takenOff;
        const InvoiceMakeResult remade = makeInvoice(req);
        QVERIFY(!remade.ok);
        QVERIFY2(remade.error.contains(named), qPrintable(remade.error));
        QCOMPARE(GroupTest::rappenOf(f, QStringLiteral("SELECT total FROM r_rechpos_1_vesk WHERE r_nr = '1';")), billed);
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk;")), QStringLiteral("0"));
    }

    // The groups themselves, without a database: a lone consultation and another day's
    // supplement stay apart; equal supplements of one day go together; an analysis of another
    // session is no part of the surcharge of the first; analyses typed into the grid (stored
    // without a session) are session 1 with the surcharge the window added them, so one of them
    // alone is refused.
    void groupsOfADay()
    {
        const auto row = [](const char *date, const char *number, const char *text, const char *list,
                            const char *session = "1") {
            QStringList r;
            for (int c = 0; c < ServiceColumn::Count; ++c)
                r << QString();
            r[ServiceColumn::Date] = QLatin1String(date);
            r[ServiceColumn::Number] = QLatin1String(number);
            r[ServiceColumn::Text] = QString::fromUtf8(text);
            r[ServiceColumn::List] = QLatin1String(list);
            r[ServiceColumn::Session] = QLatin1String(session);
            r[ServiceColumn::Quantity] = QStringLiteral("1");
            return r;
        };
        const QList<QStringList> rows = {
            row("20.12.2024", "00.0010", "Konsultation", "TarM"),          // 0
            row("20.12.2024", "00.9999", "+ 50 % Zuschlag", "TarM"),       // 1
            row("20.12.2024", "00.9999", "+ 50 % Zuschlag", "TarM"),       // 2
            row("21.12.2024", "00.0010", "Konsultation", "TarM"),          // 3
            row("21.12.2024", "1999.00", "Area(C) Testanalyse", "Lab"),    // 4
            row("21.12.2024", "4707.10", "Zuschlag Area C", "Lab"),        // 5
            row("21.12.2024", "1999.00", "Area(C) Testanalyse", "Lab", "2"), // 6
            row("21.12.2024", "2321636", "Dafalgan", "Medi"),              // 7
            row("22.12.2024", "1999.00", "Area(C) Testanalyse", "Lab", ""),  // 8
            row("22.12.2024", "1999.00", "Area(C) Testanalyse", "Lab", ""),  // 9
            row("22.12.2024", "4707.10", "Zuschlag Area C", "Lab"),        // 10
        };
        QCOMPARE(ServiceGroups::groupsOf(rows, QStringLiteral("KVG")),
                 (QList<QList<int>>{{0, 1, 2}, {4, 5}, {8, 9, 10}}));
        QCOMPARE(ServiceGroups::selectionRefusal(rows, {8}, QStringLiteral("KVG"), ServiceGroups::Selection::Invoice),
                 QStringLiteral("1999.00 vom 22.12.2024 kann nur mit 1999.00 und 4707.10 desselben Tages verrechnet "
                                "werden. Zuschläge gehören zu ihren Hauptleistungen (beim Laborzuschlag zu den "
                                "Analysen): bitte diese Positionen gemeinsam markieren oder gemeinsam offen lassen; "
                                "die Rechnung wurde nicht erstellt, es wurde nichts geändert."));
        // A run that takes a typed analysis while the day's surcharge is on another invoice refuses it.
        QList<QStringList> elsewhere{rows.at(10)};
        elsewhere[0][ServiceColumn::Invoice] = QStringLiteral("1");
        QCOMPARE(ServiceGroups::runCheck({rows.at(8)}, elsewhere, QStringLiteral("KVG"), true).refused, QList<int>{0});
        // Once the surcharges there reach the day's cap of 12 ("2.0" read as the number it is),
        // an analysis here owes none: billed, not refused.
        elsewhere[0][ServiceColumn::Quantity] = QStringLiteral("10");
        elsewhere << elsewhere.at(0);
        elsewhere[1][ServiceColumn::Quantity] = QStringLiteral("2.0");
        QCOMPARE(ServiceGroups::runCheck({rows.at(8)}, elsewhere, QStringLiteral("KVG"), true).refused, QList<int>{});
        // Rows carrying their own surcharge count it with the day's surcharges there: 2 more
        // beside 12 there would bill 14 (an invoice recounted after the open surcharges were
        // priced); beside 10 there they keep to the cap. Open rows beside a remade invoice count
        // as another invoice's do.
        QList<QStringList> own{rows.at(8), rows.at(9), rows.at(10)};
        own[2][ServiceColumn::Quantity] = QStringLiteral("2");
        const ServiceGroups::RunCheck over = ServiceGroups::runCheck(own, elsewhere, QStringLiteral("KVG"), true);
        QCOMPARE(over.refused, QList<int>{2});
        QVERIFY2(over.text.contains(QStringLiteral("4707.10 vom 22.12.2024 (Anzahl 2, mit 4707.10 auf der Rechnung 1: "
                                                   "zusammen 14, höchstens 12)")),
                 qPrintable(over.text));
        QCOMPARE(ServiceGroups::runCheck(own, elsewhere, QStringLiteral("KVG"), false).refused, QList<int>{});
        elsewhere[1][ServiceColumn::Invoice].clear();
        QVERIFY(ServiceGroups::runCheck(own, elsewhere, QStringLiteral("KVG"), true).text.contains(
            QStringLiteral("auf der Rechnung 1 und offen: zusammen 14")));
        elsewhere.removeLast();
        QCOMPARE(ServiceGroups::runCheck(own, elsewhere, QStringLiteral("KVG"), true).refused, QList<int>{});
        QCOMPARE(ServiceGroups::selectionRefusal(rows, {3, 4, 5, 6, 7}, QStringLiteral("KVG"),
                                                 ServiceGroups::Selection::Invoice),
                 QString());
        const QList<ServiceGroups::Split> splits
            = ServiceGroups::splitsOf(rows, {1, 5}, QStringLiteral("KVG"));
        QCOMPARE(splits.size(), 2);
        QCOMPARE(splits.at(0).inside, QList<int>{1});
        QCOMPARE(splits.at(0).outside, (QList<int>{0, 2}));
        QCOMPARE(splits.at(1).outside, QList<int>{4});
    }
};

VESK_TEST(TestServiceGroups)
#include "tst_servicegroups.moc"
