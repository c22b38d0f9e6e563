// The laboratory surcharge in the service window: it follows its analyses in the open services and
// in an invoice under change, and a deleted analysis takes it out of the database with it.
#include "../dialogs/dialogdriver.h"
#include "billingfixture.h"
#include "billingsettings.h"
#include "casestate.h"
#include "dialoginput.h"
#include "invoicerun.h"
#include "invoiceundo.h"
#include "lewindow.h"
#include "listboxes.h"
#include "mainsettings.h"
#include "messagesink.h"
#include "pdatalist.h"
#include "pdatatree.h"
#include "pinifile.h"
#include "pinputlines.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "samplefolder.h"
#include "servicegrid.h"
#include "servicewindowtyping.h"
#include "testregistry.h"

#include <QTreeWidgetItem>
#include <QtTest>

using namespace ServiceColumn;

namespace LabTest {

// The practice's values an invoice of the window is made with, the questions answered with the
// first button, the notices kept; all given back at the end.
struct InvoiceSettings
{
    QStringList values = billingValues;
    bool reduction = reductionFactorSwitch;
    bool lab = labSupplementOn;
    SlipLayout slip = slipLayout;
    BankAccount account = bankAccount;
    QStringList said;
    InvoiceSettings()
    {
        billingValues = QStringList{"0.800", "0.890", "8.100", "2.600", "0.000", "0.000", "0.000", "1.000", "1.000", "1.000"};
        reductionFactorSwitch = false;
        labSupplementOn = true;
        slipLayout.esrParticipant = QStringLiteral("010012341");
        slipLayout.trustCentre = QStringLiteral("04");
        bankAccount.customerNumber = QStringLiteral("123456");
        Messages::setSink([this](const Messages::Notice &n) { said << n.text; });
        ListBoxes::setAsker([this](const ListBoxes::Box &b) {
            said << b.text;
            return 0;
        });
        InvoiceRun::setDialogRunner([](dialogInput *) { return true; });
        PIniFile ini(veskIniPath());
        ini.setGroup(QStringLiteral("Validatoren"));
        ini.writeEntry(QStringLiteral("VESK"), QStringLiteral("Aus"));
        QVERIFY(ini.save());
    }
    ~InvoiceSettings()
    {
        billingValues = values;
        reductionFactorSwitch = reduction;
        labSupplementOn = lab;
        slipLayout = slip;
        bankAccount = account;
        ListBoxes::setAsker({});
        InvoiceRun::setDialogRunner({});
        Messages::setSink({});
    }
};

// The analysis 1999.00 ("Area(C", 3.00 points) and its surcharge 4707.10 (1.50 points) in the
// fixture's laboratory list, the case's open services emptied.
bool prepareLaboratory(BillingFixture &f)
{
    const QString folder = f.folder();
    if (!SampleFolder::copyTariffsInto(folder))
        return false;
    const bool ok = addLabAnalysisAndSurcharge(folder);
    currentPatientNr = currentCaseNr = QStringLiteral("1");
    return ok && f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;"));
}

// The analysis added from the laboratory tree on date with count, as the user adds it.
bool addAnalysis(LEwindow &w, const QString &date, const QString &count)
{
    auto *lab = w.findChild<PDataTree *>(QStringLiteral("laborTree"));
    if (!lab)
        return false;
    auto *line = new QTreeWidgetItem(lab, QStringList{"1999.00", "Area(C) Testanalyse", "3.00", "", ""});
    line->setIcon(0, PDataTree::positionPixmap());
    DialogDriver driver({fillAndOk({{"Datum", date}, {"Anzahl", count}, {"Session", "1"}})});
    w.moveLabor(line);
    return driver.pending() == 0;
}

// The analysis typed into a new row of the grid (date, count, position number), as the user
// types it; the row left with Return.
bool typeAnalysis(LEwindow &w, const QString &date, const QString &count)
{
    namespace T = ServiceWindowTyping;
    w.editNew();
    if (!(T::type(w, date) && T::tab(w) && T::type(w, count) && T::tab(w) && T::type(w, QStringLiteral("1999.00"))))
        return false;
    QTest::keyClick(w.cellEditor(), Qt::Key_Return);
    return true;
}

int rowOf(LEwindow &w, const QString &number, const QString &date)
{
    const QList<QStringList> rows = w.gridRows();
    for (int r = 0; r < rows.size(); ++r) {
        if (rows.at(r).value(Number) == number && rows.at(r).value(Date) == date)
            return r;
    }
    return -1;
}

QStringList shown(const QList<QStringList> &rows)
{
    QStringList out;
    for (const QStringList &r : rows)
        out << r.value(Date) + QLatin1Char(' ') + r.value(Number) + QStringLiteral(" x") + r.value(Quantity)
                   + QLatin1Char('=') + r.value(Total);
    out.sort();
    return out;
}

QStringList stored(BillingFixture &f, const QString &table, const QString &where = QString())
{
    QStringList out;
    for (const QStringList &r : f.rows(QStringLiteral("SELECT datum, pos_nr, anzahl, total FROM ") + table
                                       + where + QLatin1Char(';')))
        out << r.join(QLatin1Char('|'));
    out.sort();
    return out;
}

} // namespace LabTest

using namespace LabTest;

class TestLEwindowLab : public QObject
{
    Q_OBJECT
private slots:
    // An invoice of 1999.00 x2 with 4707.10 x2 (9.00) changed with "Rech. ändern": the surcharge
    // follows its analysis there as in the open services, and the invoice made anew bills it so.
    void surchargeFollowsInChangedInvoice_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QStringList>("grid");
        QTest::addColumn<QString>("billed");
        QTest::newRow("count 2 -> 1") << "count"
                                       << QStringList{"20.12.2024 1999.00 x1=3.00", "20.12.2024 4707.10 x1=1.50"}
                                       << "4.50";
        QTest::newRow("moved to 21.12.") << "date"
                                         << QStringList{"21.12.2024 1999.00 x2=6.00", "21.12.2024 4707.10 x2=3.00"}
                                         << "9.00";
    }
    void surchargeFollowsInChangedInvoice()
    {
        QFETCH(QString, edit);
        QFETCH(QStringList, grid);
        QFETCH(QString, billed);
        InvoiceSettings settings;
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(prepareLaboratory(f));
        LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
        QVERIFY(showServiceWindow(w));
        QVERIFY(addAnalysis(w, "20.12.2024", "2"));
        w.saveAllRows();
        w.billDef();
        QCOMPARE(f.value(QStringLiteral("SELECT gesamt_betrag FROM r_vesk WHERE nr = '1';")), QStringLiteral("9.00"));

        w.billDefChange(QStringLiteral("1"));
        QVERIFY(w.isChangeMode());
        const int analysis = LabTest::rowOf(w, "1999.00", "20.12.2024");
        QVERIFY(analysis >= 0);
        w.edit(analysis, edit == "count" ? Quantity : Date, 1, QPoint());
        QVERIFY(ServiceWindowTyping::type(w, edit == "count" ? "1" : "21.12.2024"));
        QTest::keyClick(w.cellEditor(), Qt::Key_Return);
        QCOMPARE(LabTest::shown(w.gridRows()), grid);

        w.billDef();
        QVERIFY2(!w.isChangeMode(), qPrintable(settings.said.join('|')));
        QCOMPARE(f.value(QStringLiteral("SELECT gesamt_betrag FROM r_vesk WHERE nr = '1';")), billed);
        QStringList archived;
        for (const QString &row : grid)
            archived << QString(row).replace(QRegularExpression("^(\\d\\d)\\.(\\d\\d)\\.(\\d{4}) (\\S+) x(\\d+)=(.*)$"),
                                             "\\3\\2\\1|\\4|\\5|\\6");
        archived.sort();
        QCOMPARE(LabTest::stored(f, "r_rechpos_1_vesk", " WHERE r_nr = '1'"), archived);
        QCOMPARE(LabTest::stored(f, "rechpos_1_vesk"), QStringList());
    }

    // The surcharge counts the day's analyses by their counts read as numbers: analyses another
    // path stored with the counts "2.0" and "2,0" count 2 each beside one added in the window.
    void surchargeCountsDecimalCounts()
    {
        InvoiceSettings settings;
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(prepareLaboratory(f));
        QVERIFY(f.exec(QStringLiteral(
            "INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,pos_text,liste,session,tpal,tpw,total,mwst) "
            "VALUES (1,1,1,'20241220','2.0','1999.00','Area(C) Testanalyse','Lab','1','3.00','1.00','6.00','0'),"
            "(2,1,1,'20241220','2,0','1999.00','Area(C) Testanalyse','Lab','1','3.00','1.00','6.00','0');")));
        LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
        QVERIFY(showServiceWindow(w));
        QVERIFY(addAnalysis(w, "20.12.2024", "1"));
        w.saveAllRows();
        QCOMPARE(LabTest::stored(f, "rechpos_1_vesk", " WHERE pos_nr = '4707.10'"),
                 QStringList{"20241220|4707.10|5|7.50"});
        w.billDef();
        QCOMPARE(f.value(QStringLiteral("SELECT gesamt_betrag FROM r_vesk WHERE nr = '1';")), QStringLiteral("22.50"));
    }

    // The surcharge's cap of 12 holds for the day whatever invoice its analyses are on: 10
    // analyses billed with their surcharge of 10, then 5 more of the same day bill a surcharge of
    // 2, and one more after that bills none (and is billed, owing none).
    void surchargeCapHoldsAcrossInvoices()
    {
        InvoiceSettings settings;
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(prepareLaboratory(f));
        LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
        QVERIFY(showServiceWindow(w));
        QVERIFY(addAnalysis(w, "20.12.2024", "10"));
        w.saveAllRows();
        w.billDef();
        QCOMPARE(f.value(QStringLiteral("SELECT gesamt_betrag FROM r_vesk WHERE nr = '1';")), QStringLiteral("45.00"));

        QVERIFY(addAnalysis(w, "20.12.2024", "5"));
        w.saveAllRows();
        QCOMPARE(LabTest::stored(f, "rechpos_1_vesk"),
                 (QStringList{"20241220|1999.00|5|15.00", "20241220|4707.10|2|3.00"}));
        w.billDef();
        QCOMPARE(f.value(QStringLiteral("SELECT gesamt_betrag FROM r_vesk WHERE nr = '2';")), QStringLiteral("18.00"));

        QVERIFY(addAnalysis(w, "20.12.2024", "1"));
        w.saveAllRows();
        QCOMPARE(LabTest::stored(f, "rechpos_1_vesk"), QStringList{"20241220|1999.00|1|3.00"});
        w.billDef();
        QVERIFY2(f.value(QStringLiteral("SELECT gesamt_betrag FROM r_vesk WHERE nr = '3';")) == QLatin1String("3.00"),
                 qPrintable(settings.said.join('|')));
        QCOMPARE(f.value(QStringLiteral("SELECT SUM(anzahl) FROM r_rechpos_1_vesk WHERE pos_nr = '4707.10';")),
                 QStringLiteral("12"));

        // Undone, the last two invoices give their analyses back with the surcharge the day owes
        // them beside invoice 1 (the undone ones count no more): 2 for the 6 analyses.
        const InvoiceUndo::Result undone = InvoiceUndo::undo(f.db(), {3, 2});
        QVERIFY2(undone.ok, qPrintable(undone.error + ' ' + undone.detail));
        QCOMPARE(LabTest::stored(f, "rechpos_1_vesk"),
                 (QStringList{"20241220|1999.00|1|3.00", "20241220|1999.00|5|15.00", "20241220|4707.10|2|3.00"}));
        // Undone too, invoice 1 brings the day's surcharge back to its cap over all 16 analyses.
        QVERIFY(InvoiceUndo::undo(f.db(), {1}).ok);
        QCOMPARE(f.value(QStringLiteral("SELECT SUM(anzahl) FROM rechpos_1_vesk WHERE pos_nr = '4707.10';")),
                 QStringLiteral("12"));
    }

    // An invoice recounted in "Rech. ändern" leaves the day's open surcharges their part of the
    // cap: 10 analyses billed with 10 surcharges, 4 more open with 2 (the cap reached); invoice 1
    // recounted to 11 analyses keeps 10 surcharges, and the open rows bill theirs: 12 for 15.
    void remadeInvoiceLeavesTheOpenSurchargesTheirPart()
    {
        InvoiceSettings settings;
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(prepareLaboratory(f));
        LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
        QVERIFY(showServiceWindow(w));
        QVERIFY(addAnalysis(w, "20.12.2024", "10"));
        w.saveAllRows();
        w.billDef();
        QVERIFY(addAnalysis(w, "20.12.2024", "4"));
        w.saveAllRows();
        QCOMPARE(LabTest::stored(f, "rechpos_1_vesk"),
                 (QStringList{"20241220|1999.00|4|12.00", "20241220|4707.10|2|3.00"}));

        w.billDefChange(QStringLiteral("1"));
        QVERIFY(w.isChangeMode());
        const int analysis = LabTest::rowOf(w, "1999.00", "20.12.2024");
        QVERIFY(analysis >= 0);
        w.edit(analysis, Quantity, 1, QPoint());
        QVERIFY(ServiceWindowTyping::type(w, "11"));
        QTest::keyClick(w.cellEditor(), Qt::Key_Return);
        QCOMPARE(LabTest::shown(w.gridRows()),
                 (QStringList{"20.12.2024 1999.00 x11=33.00", "20.12.2024 4707.10 x10=15.00"}));
        w.billDef();
        QVERIFY2(!w.isChangeMode(), qPrintable(settings.said.join('|')));
        QCOMPARE(f.value(QStringLiteral("SELECT gesamt_betrag FROM r_vesk WHERE nr = '1';")), QStringLiteral("48.00"));

        w.billDef();
        QVERIFY2(f.value(QStringLiteral("SELECT gesamt_betrag FROM r_vesk WHERE nr = '2';")) == QLatin1String("15.00"),
                 qPrintable(settings.said.join('|')));
        QCOMPARE(f.value(QStringLiteral("SELECT SUM(anzahl) FROM r_rechpos_1_vesk WHERE pos_nr = '4707.10';")),
                 QStringLiteral("12"));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk;")), QStringLiteral("0"));
    }

    // Analyses typed into the grid are stored without a session and are session 1, as their
    // surcharge is: one of them marked alone for an invoice ("Markierte Position") is refused by
    // name as the stored ones are, and nothing is billed.
    void typedAnalysisMarkedAloneIsRefused()
    {
        InvoiceSettings settings;
        InvoiceRun::setDialogRunner([](dialogInput *dlg) {
            dlg->inputLines->setText(QStringLiteral("auswahl"), QStringLiteral("Markierte Position"));
            return true;
        });
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(prepareLaboratory(f));
        LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
        QVERIFY(showServiceWindow(w, true));
        QVERIFY(typeAnalysis(w, "20.12.2024", "1"));
        QVERIFY(typeAnalysis(w, "20.12.2024", "1"));
        w.saveAllRows();
        QCOMPARE(LabTest::stored(f, "rechpos_1_vesk"),
                 (QStringList{"20241220|1999.00|1|3.00", "20241220|1999.00|1|3.00", "20241220|4707.10|2|3.00"}));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk WHERE IFNULL(session, '') = '';")),
                 QStringLiteral("2"));
        w.gridWidget()->clearSelection();
        w.gridWidget()->selectRow(LabTest::rowOf(w, "1999.00", "20.12.2024"));
        w.billDef();
        const QString said = settings.said.join('|');
        QVERIFY2(said.contains("1999.00 vom 20.12.2024 kann nur mit 4707.10 und 1999.00 desselben Tages "
                               "verrechnet werden"),
                 qPrintable(said));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_vesk;")), QStringLiteral("0"));
        QCOMPARE(LabTest::stored(f, "rechpos_1_vesk").size(), 3);
    }

    // A row typed into the grid is stored without a session and shown as session 1 once the
    // window is opened again: "Löschen" asks and deletes it (an analysis with its surcharge
    // recounted), as any stored row.
    void typedRowDeletedAfterReopening()
    {
        InvoiceSettings settings;
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(prepareLaboratory(f));
        {
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
            QVERIFY(showServiceWindow(w, true));
            QVERIFY(typeAnalysis(w, "20.12.2024", "1"));
            QVERIFY(typeAnalysis(w, "20.12.2024", "1"));
            w.saveAllRows();
        }
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk WHERE IFNULL(session, '') = '';")),
                 QStringLiteral("2"));
        LEwindow again(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
        QVERIFY(showServiceWindow(again));
        again.gridWidget()->clearSelection();
        again.gridWidget()->selectRow(LabTest::rowOf(again, "1999.00", "20.12.2024"));
        {
            DialogDriver driver({clickButton("Ja")});
            again.posDelete();
            QCOMPARE(driver.pending(), 0);
        }
        QCOMPARE(LabTest::stored(f, "rechpos_1_vesk"), (QStringList{"20241220|1999.00|1|3.00", "20241220|4707.10|1|1.50"}));
    }

    // A deleted analysis takes its surcharge out of the database in the same save: in the open
    // services (the grid left empty, or with another day's analysis) and taken off an invoice
    // under change, where it goes back to the open services with its analysis.
    void deletedAnalysisTakesItsSurcharge_data()
    {
        QTest::addColumn<bool>("changeMode");
        QTest::addColumn<bool>("otherDay");
        QTest::newRow("open, alone") << false << false;
        QTest::newRow("open, another day") << false << true;
        QTest::newRow("Rech. ändern") << true << true;
    }
    void deletedAnalysisTakesItsSurcharge()
    {
        QFETCH(bool, changeMode);
        QFETCH(bool, otherDay);
        InvoiceSettings settings;
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(prepareLaboratory(f));
        auto w = std::make_unique<LEwindow>(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
        QVERIFY(showServiceWindow(*w));
        QVERIFY(addAnalysis(*w, "20.12.2024", "2"));
        if (otherDay)
            QVERIFY(addAnalysis(*w, "21.12.2024", "1"));
        w->saveAllRows();
        QCOMPARE(LabTest::stored(f, "rechpos_1_vesk", " WHERE pos_nr = '4707.10'").size(), otherDay ? 2 : 1);
        if (changeMode) {
            w->billDef();
            w->billDefChange(QStringLiteral("1"));
            QVERIFY(w->isChangeMode());
        }
        const int analysis = LabTest::rowOf(*w, "1999.00", "20.12.2024");
        QVERIFY(analysis >= 0);
        w->gridWidget()->clearSelection();
        w->gridWidget()->selectRow(analysis);
        {
            DialogDriver driver({clickButton("Ja")});
            w->posDelete();
        }
        const QStringList left = otherDay ? QStringList{"21.12.2024 1999.00 x1=3.00", "21.12.2024 4707.10 x1=1.50"}
                                          : QStringList();
        QCOMPARE(LabTest::shown(w->gridRows()), left);
        if (changeMode) {
            w->billDef();
            QVERIFY2(!w->isChangeMode(), qPrintable(settings.said.join('|')));
            QCOMPARE(LabTest::stored(f, "r_rechpos_1_vesk", " WHERE r_nr = '1'"),
                     (QStringList{"20241221|1999.00|1|3.00", "20241221|4707.10|1|1.50"}));
            QCOMPARE(f.value(QStringLiteral("SELECT gesamt_betrag FROM r_vesk WHERE nr = '1';")), QStringLiteral("4.50"));
            // Taken off with its analysis, the surcharge is open again beside it.
            QCOMPARE(LabTest::stored(f, "rechpos_1_vesk"), (QStringList{"20241220|1999.00|2|6.00", "20241220|4707.10|2|3.00"}));
            return;
        }
        QStringList storedLeft;
        if (otherDay)
            storedLeft = QStringList{"20241221|1999.00|1|3.00", "20241221|4707.10|1|1.50"};
        QCOMPARE(LabTest::stored(f, "rechpos_1_vesk"), storedLeft);
        QVERIFY(!w->hasUnsavedWork());
        w.reset();
        LEwindow second(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
        QCOMPARE(LabTest::shown(second.gridRows()), left);
    }
};

VESK_TEST(TestLEwindowLab)
#include "tst_lewindowlab.moc"
