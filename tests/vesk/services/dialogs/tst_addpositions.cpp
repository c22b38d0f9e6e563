// The add-position dialogs of the service window driven through their events on the sample
// catalogues and a real practice database: medicaments, laboratory with its surcharge,
// physiotherapy, MiGeL, TARMED with its checks, own tariffs and metatariffs.
#include "../core/servicefixture.h"
#include "basetext.h"
#include "billingsettings.h"
#include "busynote.h"
#include "casestate.h"
#include "dialogdriver.h"
#include "fakedesktop.h"
#include "lewindow.h"
#include "listboxes.h"
#include "mainsettings.h"
#include "messagesink.h"
#include "pdatalist.h"
#include "pdatatree.h"
#include "pinifile.h"
#include "positionrow.h"
#include "practiceglobals.h"
#include "psqlitedatabase.h"
#include "samplefolder.h"
#include "servicegrid.h"
#include "testregistry.h"
#include "validationreportwindow.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QTextBrowser>
#include <QtTest>

namespace {

using namespace ServiceColumn;

struct Setup
{
    TarmedListSettings savedTarmed = tarmedListSettings;
    QStringList savedValues = billingValues;
    bool savedSurcharge = labSupplementOn;
    QStringList busy;
    QStringList notices;
    Messages::Sink savedSink;
    Setup()
    {
        savedSink = Messages::setSink([this](const Messages::Notice &n) { notices << n.text; });
        tarmedListSettings = TarmedListSettings();
        tarmedListSettings.dateFolder = QStringLiteral("20180101/");
        billingValues = QStringList();
        for (int i = 0; i < 10; ++i)
            billingValues << QStringLiteral("0");
        billingValues[int(BillingValue::OwnTariffTaxPoint)] = QStringLiteral("0.9");
        labSupplementOn = false;
        BusyNote::setHooks([this](const QString &text, bool) { busy << text; }, [this] { busy << QStringLiteral("<clear>"); });
    }
    ~Setup()
    {
        BusyNote::setHooks(nullptr, nullptr);
        Messages::setSink(savedSink);
        tarmedListSettings = savedTarmed;
        billingValues = savedValues;
        labSupplementOn = savedSurcharge;
    }
};

QList<QStringList> stored(SampleFolder &f, const QString &columns)
{
    PSQLiteDatabase db(f.file("praxis.db"));
    db.open();
    db.exec("SELECT " + columns + " FROM rechpos_1_vesk WHERE k_nr = '1' AND k_f_nr = '1' ORDER BY CAST(i AS INTEGER);");
    const QList<QStringList> rows = db.rows();
    db.close();
    return rows;
}

QTreeWidgetItem *lineIn(PDataTree *tree, const QStringList &columns, bool picture = true)
{
    auto *item = new QTreeWidgetItem(tree, columns);
    if (picture)
        item->setIcon(0, PDataTree::positionPixmap());
    return item;
}

PDataTree *tree(LEwindow &w, const char *name)
{
    return w.findChild<PDataTree *>(QString::fromLatin1(name));
}

QString panelOf(dialogInput *d)
{
    auto *panel = d->findChild<QTextBrowser *>("infoPanel");
    return panel ? panel->toHtml() : QString();
}

void waitFor(const DialogDriver &driver)
{
    QCOMPARE(driver.pending(), 0);
}

} // namespace

class TestAddPositions : public QObject
{
    Q_OBJECT

private slots:

    // MiGeL: the catalogue item replaces the line, a count of 0 is refused with the dialog asked
    // again, and 10.00 x 3 at 7.7 % VAT gives 32.31, stored with the case at once.
    void migelItem()
    {
        SampleFolder f;
        Setup s;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        billingValues[int(BillingValue::VatMigel)] = "7.7";
        QVERIFY(f.insert("tariffs/tariffs.db", "MIGEL", {"CODE", "NAME", "TP", "QUANTITY", "UNIT", "VALID_FROM", "VALID_TO", "LANGUAGE"},
                         {{"99.01.01.00.1", "Testbinde", "10,00", "2", "Stück", "20000101", "99991231", "D"},
                          {"99.01.02.00.1", "Ohne Preis", "", "", "Paar", "20000101", "99991231", "D"}}));
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        PDataTree *migel = tree(w, "migelTree");
        // A group heading does nothing.
        w.moveMaterial(lineIn(migel, {"99", "Gruppe"}, false));
        QCOMPARE(w.gridWidget()->numRows(), 0);

        QTreeWidgetItem *item = lineIn(migel, {"99.01.01.00.1", "alt", "1", "Stk", "9.00"});
        QString caption;
        QString panel;
        DialogDriver driver({fillAndOk({{"Datum", "02.11.2026"}, {"Anzahl", "0"}},
                                       [&](dialogInput *d) {
                                           caption = d->windowTitle();
                                           panel = panelOf(d);
                                       }),
                             fillAndOk({{"Datum", "02.11.2026"}, {"Anzahl", "3"}})});
        w.moveMaterial(item);
        waitFor(driver);
        QCOMPARE(caption, QString("Material hinzufügen (Nr 99.01.01.00.1)"));
        QVERIFY(panel.contains("Testbinde"));
        QVERIFY(panel.contains("Von 01.01.2000 bis 31.12.9999"));
        QVERIFY(s.busy.contains("Bitte geben Sie eine korrekte Anzahl (1, 2,...) ein!"));
        PDataList *grid = w.gridWidget();
        QCOMPARE(grid->numRows(), 1);
        QCOMPARE(grid->cellText(0, Text), QString("Testbinde: 2 Stück"));
        QCOMPARE(grid->cellText(0, Price), QString("10.00"));
        QCOMPARE(grid->cellText(0, Quantity), QString("3"));
        QCOMPARE(grid->cellText(0, Total), QString("32.31"));
        QCOMPARE(grid->cellText(0, List), QString("MiGe"));
        QCOMPARE(grid->cellText(0, Vat), QString("7.7"));
        QCOMPARE(stored(f, "pos_nr,anzahl,total,liste"), QList<QStringList>({{"99.01.01.00.1", "3", "32.31", "MiGe"}}));

        // Without a price the total is 0.00.
        DialogDriver second({fillAndOk({{"Datum", "02.11.2026"}, {"Anzahl", "1"}})});
        w.moveMaterial(lineIn(migel, {"99.01.02.00.1", "Ohne Preis", "", "Paar", ""}));
        waitFor(second);
        QCOMPARE(grid->cellText(1, Total), QString("0.00"));
        QCOMPARE(grid->cellText(1, Text), QString("Ohne Preis: Paar"));
    }

    // Medicaments: a quantity of 0,5 is taken as one half; without Swissmedic number the
    // pharmacode is the position number and the panel warns; a wrong date is refused and the
    // dialog asked again. Without either number the medicament is refused before any dialog.
    void medicament()
    {
        SampleFolder f;
        Setup s;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QString panel;
        DialogDriver driver({fillAndOk({{"Datum", "31.02.2026"}, {"Anzahl", "1"}},
                                       [&](dialogInput *d) { panel = panelOf(d); }),
                             fillAndOk({{"Datum", "02.11.2026"}, {"Anzahl", "0,5"}})});
        w.moveMedi(lineIn(tree(w, "mediTree"),
                          {"Abcd Forte 100", "Stoff", "12.30", "", "", "", "", "1234567"}));
        waitFor(driver);
        QVERIFY(panel.contains("Keine SwissMedic-Nr!"));
        QVERIFY(!panel.contains("Kein Pharmacode!"));
        QVERIFY(s.busy.contains("Bitte geben Sie ein korrektes Datum ein!"));
        PDataList *grid = w.gridWidget();
        QCOMPARE(grid->numRows(), 1);
        QCOMPARE(amountOf(grid->cellText(0, Quantity)), 0.5);
        QCOMPARE(grid->cellText(0, Number), QString("1234567"));
        QCOMPARE(grid->cellText(0, Price), QString("12.30"));
        QCOMPARE(grid->cellText(0, Total), QString("6.15"));
        QCOMPARE(grid->cellText(0, TpwAl), QString("1.00"));
        QCOMPARE(grid->cellText(0, List), QString("Medi"));

        // The Swissmedic number wins over the pharmacode; cancel adds nothing.
        DialogDriver second({fillAndOk({{"Datum", "02.11.2026"}, {"Anzahl", "2"}}), cancel()});
        w.moveMedi(lineIn(tree(w, "mediTree"), {"Dafalgan", "Paracetamol", "2.35", "47505038", "", "", "", "2321636"}));
        w.moveMedi(lineIn(tree(w, "mediTree"), {"Dafalgan", "Paracetamol", "2.35", "47505038", "", "", "", "2321636"}));
        waitFor(second);
        QCOMPARE(grid->numRows(), 2);
        QCOMPARE(grid->cellText(1, Number), QString("47505038"));
        QCOMPARE(grid->cellText(1, Total), QString("4.70"));
        // Neither Swissmedic number nor pharmacode: no position number to store it by, so it is
        // refused with a notice before the dialog, and the grid and the case stay as they are.
        {
            DialogDriver refused({cancel()});
            w.moveMedi(
                lineIn(tree(w, "mediTree"), {"Ohne Nummer", "Stoff", "3.00", "", "", "", "", ""}));
            QTest::qWait(60);
            QCOMPARE(refused.dialogsSeen(), 0);
        }
        // The first line's pharmacode is in no list at its date: priced as a typed row, it keeps
        // the tree's price and the pricing names it.
        QCOMPARE(s.notices.size(), 2);
        QVERIFY2(s.notices.first().contains("1234567"), qPrintable(s.notices.first()));
        QCOMPARE(s.notices.last(),
                 QString("Das Medikament 'Ohne Nummer' hat weder eine Swissmedic-Nr noch einen "
                         "Pharmacode. Ohne eine dieser Nummern kann es nicht als Leistung erfasst "
                         "werden."));
        QCOMPARE(grid->numRows(), 2);
        // What the grid shows is what the case holds.
        QCOMPARE(stored(f, "pos_nr"), QList<QStringList>({{"1234567"}, {"47505038"}}));

        // A right double click looks the medicament up in the compendium: the first word of the
        // name, in German also for Italian, the whole name without commas when it has no blank.
        Platform::FakeDesktop desktop;
        Platform::Desktop::setInstance(&desktop);
        // Chosen as the user chooses: the case keeps the language, and the window reads it there.
        const auto choose = [&w](const QString &language) {
            w.languageComboBox()->setCurrentText(language);
            emit w.languageComboBox()->textActivated(language);
        };
        choose("italiano");
        w.showCompendiumMedi(lineIn(tree(w, "mediTree"), {"Abcd Forte 100"}));
        choose("français");
        w.showCompendiumMedi(lineIn(tree(w, "mediTree"), {"Xy,lo"}));
        Platform::Desktop::setInstance(nullptr);
        QCOMPARE(desktop.calls.size(), 2);
        QVERIFY(desktop.calls[0].target.endsWith("/search/all/Abcd/de"));
        QVERIFY(desktop.calls[1].target.endsWith("/search/all/Xylo/fr"));
    }

    // Laboratory and physiotherapy: tax points from the catalogue (read at its last date when the
    // service is later) with two decimals, the count as a whole number, the tax-point value of the
    // entered date, and the total the row pricing gives the same row.
    void laboratoryAndPhysio()
    {
        SampleFolder f;
        Setup s;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        QVERIFY(f.insertPractice("tpw_labor_vesk", {"wert", "datum_von", "datum_bis", "nr"},
                                 {{"1.00", "20200101", "20251231", "1"}, {"1.10", "20260101", "99999999", "2"}}));
        // Physiotherapy has no value the program could assume: the practice keeps its own.
        QVERIFY(f.insertPractice("tpw_physiotherapie_vesk", {"wert", "datum_von", "datum_bis", "nr"},
                                 {{"1.00", "20200101", "99999999", "1"}}));
        // The laboratory catalogue ends before the service date: its last version prices the
        // analysis, the tax-point value is that of the service date.
        QVERIFY(f.exec("tariffs/tariffs.db", "UPDATE LABOR SET VALID_TO = '20251231';"));
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        DialogDriver driver({fillAndOk({{"Datum", "02.11.2026"}, {"Anzahl", "02"}, {"Session", "2"}}),
                             fillAndOk({{"Datum", "01.03.2025"}, {"Anzahl", "1000"}})});
        // The count above 100 is asked about, and "Ja" keeps it.
        QStringList asked;
        const ListBoxes::Asker oldAsker = ListBoxes::setAsker([&asked](const ListBoxes::Box &box) {
            asked << box.text;
            return 0;
        });
        w.moveLabor(lineIn(tree(w, "laborTree"), {"1363.00", "HbA1c", "8", "", ""}));
        w.movePhysio(lineIn(tree(w, "physioTree"), {"7301", "Pauschale", "40", "", ""}));
        waitFor(driver);
        ListBoxes::setAsker(oldAsker);
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.at(0).startsWith("Die Anzahl 1000 für 7301 ist ungewöhnlich hoch"), qPrintable(asked.at(0)));
        PDataList *grid = w.gridWidget();
        QCOMPARE(grid->numRows(), 2);
        QCOMPARE(grid->cellText(0, Quantity), QString("2"));
        QCOMPARE(grid->cellText(0, Text), QString("Hämoglobin A1c (HbA1c)"));
        QCOMPARE(grid->cellText(0, TpAl), QString("9.00"));
        QCOMPARE(grid->cellText(0, TpwAl), QString("1.10"));
        QCOMPARE(grid->cellText(0, Total), QString("19.80"));
        QCOMPARE(grid->cellText(0, Session), QString("2"));
        QVERIFY(!grid->isColHidden(Session));
        // A count of four digits, typed, is taken whole.
        QCOMPARE(grid->cellText(1, Quantity), QString("1000"));
        // Priced by the lookup, as the same position typed.
        QCOMPARE(grid->cellText(1, TpAl), QString("48"));
        QCOMPARE(grid->cellText(1, Total), QString("48000.00"));
        QCOMPARE(grid->cellText(1, List), QString("Phy"));
        // The row calculation of the window prices both rows the same.
        for (int r = 0; r < 2; ++r) {
            const QString before = grid->cellText(r, Total);
            w.calculateRow(r);
            QCOMPARE(grid->cellText(r, Total), before);
        }
    }

    // The laboratory surcharge: "Area(C" analyses of one date and session make one 4707.10 row
    // with their count (at most 12), other "Area(" analyses a 4707.20 row; another session gets
    // rows of its own.
    void laboratorySurcharge()
    {
        SampleFolder f;
        Setup s;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        labSupplementOn = true;
        const QStringList cols = {"CODE", "NAME", "TP", "VALID_FROM", "VALID_TO", "LANGUAGE"};
        QVERIFY(f.insert("tariffs/tariffs.db", "LABOR", cols,
                         {{"9100.00", "Area(C) Analyse", "2.00", "20000101", "99991231", "D"},
                          {"9200.00", "Area(B) Analyse", "3.00", "20000101", "99991231", "D"},
                          {"4707.10", "Zuschlag C", "1.50", "20000101", "99991231", "D"},
                          {"4707.20", "Zuschlag B", "0.50", "20000101", "99991231", "D"}}));
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        PDataTree *lab = tree(w, "laborTree");
        const auto add = [&](const QString &code, const QString &count, const QString &session) {
            DialogDriver driver({fillAndOk({{"Datum", "02.11.2026"}, {"Anzahl", count}, {"Session", session}})});
            w.moveLabor(lineIn(lab, {code, "", "", "", ""}));
            QCOMPARE(driver.pending(), 0);
        };
        const auto rows = [&] {
            QStringList out;
            for (const QStringList &r : w.gridRows())
                out << r[Number] + " " + r[Quantity] + " " + r[Session] + " " + r[Total];
            return out;
        };
        add("9100.00", "2", "1");
        QCOMPARE(rows(), QStringList({"9100.00 2 1 4.00", "4707.10 2 1 3.00"}));
        add("9100.00", "11", "1");
        QCOMPARE(rows(), QStringList({"9100.00 2 1 4.00", "4707.10 12 1 18.00", "9100.00 11 1 22.00"}));
        add("9100.00", "1", "2");
        add("9200.00", "1", "1");
        QCOMPARE(rows(), QStringList({"9100.00 2 1 4.00", "4707.10 12 1 18.00", "9100.00 11 1 22.00",
                                      "9100.00 1 2 2.00", "4707.10 1 2 1.50", "9200.00 1 1 3.00",
                                      "4707.20 1 1 0.50"}));
        QCOMPARE(stored(f, "pos_nr").size(), 7);
        QCOMPARE(stored(f, "anzahl,total")[1], QStringList({"12", "18.00"}));
    }

    // The surcharge follows its analyses on every change of an analysis row: deleted, moved to
    // another day or counted down, the surcharge of the day is counted again (or goes), in the
    // grid and as stored.
    void laboratorySurchargeFollowsItsAnalyses_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("analysis deleted") << "delete" << QStringList{"02.11.2026 9200.00 1 1 3.00",
                                                                     "02.11.2026 4707.20 1 1 0.50"};
        QTest::newRow("count 2 to 1") << "count"
                                      << QStringList{"02.11.2026 9100.00 1 1 2.00", "02.11.2026 4707.10 1 1 1.50",
                                                     "02.11.2026 9200.00 1 1 3.00", "02.11.2026 4707.20 1 1 0.50"};
        QTest::newRow("moved to another day")
            << "date"
            << QStringList{"03.11.2026 9100.00 2 1 4.00", "02.11.2026 9200.00 1 1 3.00", "02.11.2026 4707.20 1 1 0.50",
                           "03.11.2026 4707.10 2 1 3.00"};
    }
    void laboratorySurchargeFollowsItsAnalyses()
    {
        QFETCH(QString, edit);
        QFETCH(QStringList, after);
        SampleFolder f;
        Setup s;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        labSupplementOn = true;
        const QStringList cols = {"CODE", "NAME", "TP", "VALID_FROM", "VALID_TO", "LANGUAGE"};
        QVERIFY(f.insert("tariffs/tariffs.db", "LABOR", cols,
                         {{"9100.00", "Area(C) Analyse", "2.00", "20000101", "99991231", "D"},
                          {"9200.00", "Area(B) Analyse", "3.00", "20000101", "99991231", "D"},
                          {"4707.10", "Zuschlag C", "1.50", "20000101", "99991231", "D"},
                          {"4707.20", "Zuschlag B", "0.50", "20000101", "99991231", "D"}}));
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        PDataTree *lab = tree(w, "laborTree");
        const auto add = [&](const QString &code, const QString &count) {
            DialogDriver driver({fillAndOk({{"Datum", "02.11.2026"}, {"Anzahl", count}, {"Session", "1"}})});
            w.moveLabor(lineIn(lab, {code, "", "", "", ""}));
            QCOMPARE(driver.pending(), 0);
        };
        const auto rows = [&] {
            QStringList out;
            for (const QStringList &r : w.gridRows())
                out << r[Date] + " " + r[Number] + " " + r[Quantity] + " " + r[Session] + " " + r[Total];
            return out;
        };
        add("9100.00", "2");
        add("9200.00", "1");
        QCOMPARE(rows(), QStringList({"02.11.2026 9100.00 2 1 4.00", "02.11.2026 4707.10 2 1 3.00",
                                      "02.11.2026 9200.00 1 1 3.00", "02.11.2026 4707.20 1 1 0.50"}));
        PDataList *grid = w.gridWidget();
        grid->clearSelection();
        grid->selectRow(0);
        if (edit == QLatin1String("delete")) {
            DialogDriver confirm({clickButton("Ja", QStringLiteral("wirklich definitiv löschen?"))});
            QTest::keyClick(grid, Qt::Key_Delete);
            QTRY_COMPARE(confirm.pending(), 0);
        } else {
            DialogDriver driver({fillAndOk(edit == QLatin1String("count")
                                               ? QList<QPair<QString, QString>>{{"Anzahl", "1"}}
                                               : QList<QPair<QString, QString>>{{"Datum", "03.11.2026"}})});
            w.change();
            QCOMPARE(driver.pending(), 0);
        }
        QCOMPARE(rows(), after);
        QStringList storedRows;
        for (const QStringList &r : stored(f, "datum,pos_nr,anzahl,session,total"))
            storedRows << dateToDisplay(r[0]) + " " + r.mid(1).join(' ');
        std::sort(storedRows.begin(), storedRows.end());
        std::sort(after.begin(), after.end());
        QCOMPARE(storedRows, after);
    }

    // The surcharge is a laboratory position: appended and recounted, its total includes the
    // laboratory VAT at the rate it carries; a rate changed since leaves a stored surcharge's rate
    // and prices its new count at that rate.
    void laboratorySurchargeBearsItsVat()
    {
        SampleFolder f;
        Setup s;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        labSupplementOn = true;
        billingValues[int(BillingValue::VatLaboratory)] = QStringLiteral("2.5");
        QVERIFY(f.insert("tariffs/tariffs.db", "LABOR", {"CODE", "NAME", "TP", "VALID_FROM", "VALID_TO", "LANGUAGE"},
                         {{"9100.00", "Area(C) Analyse", "2.00", "20000101", "99991231", "D"},
                          {"4707.10", "Zuschlag C", "1.50", "20000101", "99991231", "D"}}));
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        PDataTree *lab = tree(w, "laborTree");
        const auto add = [&](const QString &count) {
            DialogDriver driver({fillAndOk({{"Datum", "02.11.2026"}, {"Anzahl", count}, {"Session", "1"}})});
            w.moveLabor(lineIn(lab, {"9100.00", "", "", "", ""}));
            QCOMPARE(driver.pending(), 0);
        };
        add("2");
        QCOMPARE(stored(f, "pos_nr,anzahl,mwst,total"),
                 QList<QStringList>({{"9100.00", "2", "2.5", "4.10"}, {"4707.10", "2", "2.5", "3.08"}}));
        billingValues[int(BillingValue::VatLaboratory)] = QStringLiteral("2.6");
        add("11");
        QCOMPARE(stored(f, "pos_nr,anzahl,mwst,total"),
                 QList<QStringList>({{"9100.00", "2", "2.5", "4.10"},
                                     {"4707.10", "12", "2.5", "18.45"},
                                     {"9100.00", "11", "2.6", "22.57"}}));
    }

    // TARMED: a plain main position opens the main dialog at once and is remembered as the last
    // basic position; its row is priced with the tax-point value of the date.
    void tarmedPlainMainPosition()
    {
        SampleFolder f;
        Setup s;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QStringList keys;
        QString dateText;
        QString panel;
        DialogDriver driver({fillAndOk({{"Datum", "02.11.2026"}, {"Anzahl", "2"}},
                                       [&](dialogInput *d) {
                                           for (int i = 0; i < d->inputLines->lineCount(); ++i)
                                               keys << d->inputLines->data().keyOfLine(i);
                                           dateText = d->inputLines->text("Datum");
                                           panel = panelOf(d);
                                       })});
        w.moveTarmed(lineIn(tree(w, "tarmedGrTree"), {"00.0010", "Konsultation"}));
        waitFor(driver);
        QCOMPARE(keys, QStringList({"Datum", "Anzahl", "Session"}));
        QCOMPARE(dateText, QString());
        QVERIFY(panel.contains("Text der Position:"));
        PDataList *grid = w.gridWidget();
        QCOMPARE(grid->numRows(), 1);
        QCOMPARE(grid->cellText(0, TpAl), QString("10.42"));
        QCOMPARE(grid->cellText(0, TpwAl), QString("0.89"));
        QCOMPARE(grid->cellText(0, Total), QString("33.13"));
        QCOMPARE(grid->cellText(0, Art), QString("ambulatory"));
        QCOMPARE(grid->cellText(0, Typ), QString("001"));
        QCOMPARE(tarmedListSettings.lastPositionG, QString("00.0010"));
        PIniFile ini(f.file("vesk.ini"));
        ini.setGroup("Tarmed");
        QCOMPARE(ini.readEntry("LetztePositionG"), QString("00.0010"));
        QCOMPARE(stored(f, "pos_nr,anzahl").value(0), QStringList({"00.0010", "2"}));
        // A chapter node without picture does nothing.
        w.moveTarmed(lineIn(tree(w, "tarmedGrTree"), {"00.01", "Kapitel"}, false));
        QCOMPARE(grid->numRows(), 1);
    }

    // Agreed prices of a position without tax points: 50.00 at a tax-point value of 0.89 are
    // 56.1798 tax points.
    void tarmedAgreedPrice()
    {
        SampleFolder f;
        Setup s;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        DialogDriver driver({fillAndOk({{"Datum", "02.11.2026"}, {"Vereinbart_AL", "50.00"}})});
        w.moveTarmed(lineIn(tree(w, "tarmedGrTree"), {"00.1345", "Vereinbart"}));
        waitFor(driver);
        QCOMPARE(w.gridWidget()->numRows(), 1);
        QCOMPARE(w.gridWidget()->cellText(0, TpAl), QString("56.1798"));
        QCOMPARE(w.gridWidget()->cellText(0, Total), QString("50.00"));
    }

    // A position of two types asks the date first; a date without a version asks again with the
    // message; a surcharge under its master has the master preselected as reference.
    void tarmedDateAndReference()
    {
        SampleFolder f;
        Setup s;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        QVERIFY(f.insert("tariffs/tarmed_KVG.db", "LEISTUNG",
                         {"LNR", "LEISTUNG_TYP", "TP_AL", "TP_TL", "F_AL", "F_TL", "GUELTIG_VON", "GUELTIG_BIS"},
                         {{"00.0015", "H", "10.88", "0", "1", "1", "20100101", "20131231"}}));
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        PDataTree *gr = tree(w, "tarmedGrTree");
        QString info;
        QString reference;
        DialogDriver driver({fillAndOk({{"Datum", "01.01.2014"}}),
                             fillAndOk({{"Datum", "02.11.2026"}},
                                       [&](dialogInput *d) {
                                           auto *label = d->findChild<QLabel *>("infoLabel");
                                           info = label ? label->text() : QString();
                                       }),
                             fillAndOk({},
                                       [&](dialogInput *d) {
                                           reference = d->inputLines->text("Bezugsziffer");
                                           QCOMPARE(d->inputLines->text("Datum"), QString("20261102"));
                                       })});
        auto *master = lineIn(gr, {"00.0010", "Konsultation"});
        auto *item = new QTreeWidgetItem(master, QStringList{"00.0015", "Zuschlag"});
        item->setIcon(0, PDataTree::positionPixmap());
        w.moveTarmed(item);
        waitFor(driver);
        QCOMPARE(info, QString("Die Position 00.0015 gibt es nicht am 01.01.2014 !"));
        QVERIFY(s.busy.contains("Diese Position 00.0015 gibt es nicht am 01.01.2014 !"));
        QCOMPARE(reference, QString("00.0010"));
        QCOMPARE(w.gridWidget()->numRows(), 1);
        QCOMPARE(w.gridWidget()->cellText(0, Reference), QString("00.0010"));
        QCOMPARE(w.gridWidget()->cellText(0, Date), QString("02.11.2026"));
    }

    // A date changed in the main dialog to one without a version is refused like the first one:
    // the date is asked again with the message, and no row without text is added.
    void tarmedDateChangedInDialog()
    {
        SampleFolder f;
        Setup s;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        QVERIFY(f.insert(
            "tariffs/tarmed_KVG.db", "LEISTUNG",
            {"LNR", "LEISTUNG_TYP", "TP_AL", "TP_TL", "F_AL", "F_TL", "GUELTIG_VON", "GUELTIG_BIS"},
            {{"00.0015", "H", "10.88", "0", "1", "1", "20100101", "20131231"}}));
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QString info;
        DialogDriver driver({fillAndOk({{"Datum", "02.11.2026"}}),
                             fillAndOk({{"Datum", "01.01.2000"}}),
                             fillAndOk({{"Datum", "02.11.2026"}},
                                       [&](dialogInput *d) {
                                           auto *label = d->findChild<QLabel *>("infoLabel");
                                           info = label ? label->text() : QString();
                                       }),
                             fillAndOk({})});
        w.moveTarmed(lineIn(tree(w, "tarmedGrTree"), {"00.0015", "Zuschlag"}));
        waitFor(driver);
        QCOMPARE(info, QString("Die Position 00.0015 gibt es nicht am 01.01.2000 !"));
        QVERIFY(s.busy.contains("Diese Position 00.0015 gibt es nicht am 01.01.2000 !"));
        QCOMPARE(w.gridWidget()->numRows(), 1);
        QCOMPARE(w.gridWidget()->cellText(0, Date), QString("02.11.2026"));
        QVERIFY(!w.gridWidget()->cellText(0, Text).isEmpty());
        QCOMPARE(stored(f, "datum,pos_nr"), QList<QStringList>({{"20261102", "00.0015"}}));
    }

    // A date that does not exist or a cleared one in the main dialog is refused with a message
    // and the date asked again, instead of closing the dialog without a row and without a word.
    void tarmedWrongDateInDialog_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("29.02. of a year without it") << "29.02.2027";
        QTest::newRow("cleared") << "";
    }
    void tarmedWrongDateInDialog()
    {
        QFETCH(QString, typed);
        SampleFolder f;
        Setup s;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        DialogDriver driver({fillAndOk({{"Datum", typed}, {"Anzahl", "1"}}),
                             fillAndOk({{"Datum", "29.02.2028"}}),
                             fillAndOk({{"Datum", "29.02.2028"}, {"Anzahl", "1"}})});
        // The date more than a year ahead is asked about once, and "Ja" keeps it.
        QStringList asked;
        const ListBoxes::Asker oldAsker = ListBoxes::setAsker([&asked](const ListBoxes::Box &box) {
            asked << box.text;
            return 0;
        });
        w.moveTarmed(lineIn(tree(w, "tarmedGrTree"), {"00.0010", "Konsultation"}));
        waitFor(driver);
        ListBoxes::setAsker(oldAsker);
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.at(0).startsWith("Das Datum 29.02.2028 liegt mehr als ein Jahr in der Zukunft."),
                 qPrintable(asked.at(0)));
        QVERIFY(s.busy.contains("Bitte geben Sie ein korrektes Datum ein!"));
        QCOMPARE(w.gridWidget()->numRows(), 1);
        QCOMPARE(w.gridWidget()->cellText(0, Date), QString("29.02.2028"));
        QCOMPARE(stored(f, "datum,pos_nr"), QList<QStringList>({{"20280229", "00.0010"}}));
    }

    // Sex and age rules ask whether to go on: "Nein, abbrechen" adds nothing, Escape goes on;
    // the body side "links" is stored as "L".
    void tarmedChecks()
    {
        SampleFolder f;
        Setup s;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        QVERIFY(f.exec("praxis.db", "UPDATE patienten_1_vesk SET geschlecht = '2', geb = '20200315';"));
        QVERIFY(f.insert("tariffs/tarmed_KVG.db", "LEISTUNG",
                         {"LNR", "LEISTUNG_TYP", "SEITE", "SEX", "TP_AL", "TP_TL", "F_AL", "F_TL", "GUELTIG_VON", "GUELTIG_BIS"},
                         {{"99.0001", "H", "", "1", "5", "5", "1", "1", "20040101", "99991231"},
                          {"99.0002", "R", "1", "", "5", "5", "1", "1", "19900101", "19991231"},
                          {"99.0002", "H", "1", "", "5", "5", "1", "1", "20040101", "99991231"}}));
        QVERIFY(f.insert("tariffs/tarmed_KVG.db", "LEISTUNG_ALTER",
                         {"LNR", "VON_ALTER", "BIS_ALTER", "VON_TOLERANZ", "BIS_TOLERANZ", "ZR_EINHEIT", "GUELTIG_VON", "GUELTIG_BIS"},
                         {{"99.0002", "16", "999", "30", "0", "26", "20040101", "99991231"}}));
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        PDataTree *gr = tree(w, "tarmedGrTree");
        QString question;
        DialogDriver driver({[&](QWidget *box) {
            auto *m = qobject_cast<QMessageBox *>(box);
            QVERIFY(m);
            question = m->text();
            QCOMPARE(m->windowTitle(), QString("Fehlermeldung"));
            for (QAbstractButton *b : m->buttons()) {
                if (b->text() == QLatin1String("Nein, abbrechen"))
                    QTest::mouseClick(b, Qt::LeftButton);
            }
        }});
        w.moveTarmed(lineIn(gr, {"99.0001", "Nur Frauen"}));
        waitFor(driver);
        QCOMPARE(question, QString("Die Position 99.0001 kann nur bei einer weiblichen Person abgerechnet werden."
                                   "\n\nWir empfehlen abzubrechen! Trotzdem weiter?"));
        QCOMPARE(w.gridWidget()->numRows(), 0);

        QString ageQuestion;
        // Two types over the versions: the date is asked first, and the rule applies at it.
        DialogDriver second({fillAndOk({{"Datum", "02.11.2026"}}),
                             [&](QWidget *box) {
                                 ageQuestion = qobject_cast<QMessageBox *>(box)->text();
                                 QTest::keyClick(box, Qt::Key_Escape);
                             },
                             fillAndOk({{"Körperseite", "links"}})});
        w.moveTarmed(lineIn(gr, {"99.0002", "Ab 16"}));
        waitFor(second);
        QCOMPARE(ageQuestion, QString("Die Position 99.0002 darf nicht bei dem Alter des Patienten eingesetzt werden. "
                                      "Alter muss >= 16 Jahr/e (- 30 Tage) und <= 999 Jahr/e sein."
                                      "\n\nWir empfehlen abzubrechen! Trotzdem weiter?"));
        QCOMPARE(w.gridWidget()->numRows(), 1);
        QCOMPARE(w.gridWidget()->cellText(0, Body), QString("L"));
        QVERIFY(!w.gridWidget()->isColHidden(Body));
    }

    // Own tariffs: every marked line gives a row with the dialog's date and count.
    void ownTariffs()
    {
        SampleFolder f;
        Setup s;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        QVERIFY(f.insertPractice("tarife_vesk", {"nr", "text", "tp", "sfr"},
                                 {{"E1", "Bericht", "", "12.5"}, {"E2", "Punkte", "10", ""}, {"E3", "Leer", "", ""}}));
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        PDataList *list = w.ownTariffList();
        QCOMPARE(list->numRows(), 3);
        // Marked as with Ctrl and a click on each line.
        for (int r = 0; r < 3; ++r)
            list->selectionModel()->select(list->model()->index(r, 2), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        list->selectionModel()->setCurrentIndex(list->model()->index(0, 2), QItemSelectionModel::NoUpdate);
        QString caption;
        DialogDriver driver({fillAndOk({{"Datum", "02.11.2026"}, {"Anzahl", "3"}},
                                       [&](dialogInput *d) { caption = d->windowTitle(); })});
        w.moveTarif();
        waitFor(driver);
        QCOMPARE(caption, QString("Leistung hinzufügen (Pos.-Nr: E1)"));
        PDataList *grid = w.gridWidget();
        QCOMPARE(grid->numRows(), 3);
        QCOMPARE(grid->cellText(0, Price), QString("12.50"));
        QCOMPARE(grid->cellText(0, TpwAl), QString("1.00"));
        QCOMPARE(grid->cellText(0, Total), QString("37.50"));
        QCOMPARE(grid->cellText(1, TpAl), QString("10.00"));
        QCOMPARE(grid->cellText(1, TpwAl), QString("0.9"));
        QCOMPARE(grid->cellText(1, Total), QString("27.00"));
        QCOMPARE(grid->cellText(2, Total), QString());
        QCOMPARE(grid->cellText(2, List), QString("Talt"));
        QCOMPARE(stored(f, "datum,anzahl,pos_nr").size(), 3);
        QCOMPARE(stored(f, "datum,anzahl,pos_nr")[2], QStringList({"20261102", "3", "E3"}));
    }

    // An own tariff changed or deleted after the window opened: the row is priced as the entry
    // is stored now, and a deleted entry is named, never recorded.
    void ownTariffPricedAsStoredNow()
    {
        SampleFolder f;
        Setup s;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        QVERIFY(f.insertPractice("tarife_vesk", {"nr", "text", "tp", "sfr"},
                                 {{"E1", "Bericht", "", "12.50"}, {"E2", "Punkte", "10", ""}}));
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QVERIFY(f.exec("praxis.db", "UPDATE tarife_vesk SET sfr='20.00', text='Bericht neu' WHERE nr='E1';"));
        QVERIFY(f.exec("praxis.db", "DELETE FROM tarife_vesk WHERE nr='E2';"));
        PDataList *list = w.ownTariffList();
        for (int r = 0; r < 2; ++r)
            list->selectionModel()->select(list->model()->index(r, 2), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        list->selectionModel()->setCurrentIndex(list->model()->index(0, 2), QItemSelectionModel::NoUpdate);
        DialogDriver driver({fillAndOk({{"Datum", "02.11.2026"}, {"Anzahl", "1"}})});
        w.moveTarif();
        waitFor(driver);
        QCOMPARE(stored(f, "pos_nr,pos_text,total"), QList<QStringList>({{"E1", "Bericht neu", "20.00"}}));
        QVERIFY(s.notices.join("|").contains("Der eigene Tarif E2 wurde inzwischen gelöscht"));
    }

    // A count typed with a decimal comma is no whole count: asked again, never read as 15.
    void ownTariffCountWithComma()
    {
        SampleFolder f;
        Setup s;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        QVERIFY(f.insertPractice("tarife_vesk", {"nr", "text", "tp", "sfr"}, {{"E1", "Bericht", "", "10.25"}}));
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        PDataList *list = w.ownTariffList();
        list->selectionModel()->select(list->model()->index(0, 2), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        list->selectionModel()->setCurrentIndex(list->model()->index(0, 2), QItemSelectionModel::NoUpdate);
        // The first dialog refuses "1,5" and comes again; the second takes 2.
        DialogDriver driver({fillAndOk({{"Datum", "02.11.2026"}, {"Anzahl", "1,5"}}),
                             fillAndOk({{"Datum", "02.11.2026"}, {"Anzahl", "2"}})});
        w.moveTarif();
        waitFor(driver);
        PDataList *grid = w.gridWidget();
        QCOMPARE(grid->numRows(), 1);
        QCOMPARE(grid->cellText(0, Quantity), QString("2"));
        QCOMPARE(grid->cellText(0, Total), QString("20.50"));
        QCOMPARE(stored(f, "anzahl,pos_nr"), QList<QStringList>({{"2", "E1"}}));
    }

    // Metatariffs: a title item bills the whole bundle, priced by the row calculation; a check
    // that reports an error shows the report and blocks the bundle unless the switch is off.
    void metatariff()
    {
        SampleFolder f;
        Setup s;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        QVERIFY(f.insertPractice("metatitel_vesk", {"nr", "text"}, {{"7", "Konsultation"}, {"8", "Falsch"}}));
        QVERIFY(f.insertPractice("metatarife_2_vesk",
                                 {"metaNr", "anz", "nr", "text", "liste", "bezif"},
                                 // bundle 7 as older versions stored it, with a blank
                                 {{"7 ", "1", "00.0010", "Konsultation", "TarM", ""},
                                  {"7 ", "2", "00.0020", "Weitere 5 Min", "TarM", "00.0010"},
                                  {"8", "1", "00.0010", "Konsultation", "TarM", ""},
                                  {"8", "1", "99.9999", "Gibt es nicht", "TarM", ""}}));
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        PDataTree *meta = w.metaTreeWidget();
        QCOMPARE(meta->topLevelItemCount(), 2);
        QStringList keys;
        DialogDriver driver({fillAndOk({{"Datum", "02.11.2026"}, {"Session", "3"}}, [&](dialogInput *d) {
            for (int i = 0; i < d->inputLines->lineCount(); ++i)
                keys << d->inputLines->data().keyOfLine(i);
        })});
        w.moveMetatarif(meta->topLevelItem(0));
        waitFor(driver);
        QCOMPARE(keys, QStringList({"Datum", "Session"}));
        PDataList *grid = w.gridWidget();
        QCOMPARE(grid->numRows(), 2);
        QCOMPARE(grid->cellText(1, Quantity), QString("2"));
        QCOMPARE(grid->cellText(1, Reference), QString("00.0010"));
        QCOMPARE(grid->cellText(0, Total), QString("16.56"));
        QCOMPARE(grid->cellText(1, Session), QString("3"));
        QVERIFY(!grid->isColHidden(Session));
        QCOMPARE(stored(f, "pos_nr").size(), 2);

        // One position of the bundle, with the dialog's count.
        QTreeWidgetItem *position = meta->topLevelItem(0)->child(1);
        QVERIFY(position);
        QString caption;
        DialogDriver single({fillAndOk({{"Datum", "02.11.2026"}, {"Anzahl", "4"}},
                                       [&](dialogInput *d) { caption = d->windowTitle(); })});
        w.moveMetatarif(position);
        waitFor(single);
        QCOMPARE(caption, QString("Position (Nr 00.0020) verrechnen"));
        QCOMPARE(grid->numRows(), 3);
        QCOMPARE(grid->cellText(2, Number), QString("00.0020"));
        QCOMPARE(grid->cellText(2, Quantity), QString("4"));

        // A position the catalogue lacks: the check reports an error and the bundle is blocked.
        DialogDriver blocked({fillAndOk({{"Datum", "02.11.2026"}})});
        w.moveMetatarif(meta->topLevelItem(1));
        waitFor(blocked);
        ValidationReportWindow *report = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            report = qobject_cast<ValidationReportWindow *>(top) ? qobject_cast<ValidationReportWindow *>(top) : report;
        QVERIFY(report);
        QVERIFY(report->toPlainText().contains("des Metatarifs '8'"));
        delete report;
        QCOMPARE(grid->numRows(), 3);

        // Switched off, the check does not block; a position the catalogue lacks still cannot be
        // stored, so the bundle is refused with a notice and the grid stays what the case holds.
        {
            PIniFile ini(f.file("vesk.ini"));
            ini.setGroup("Validatoren");
            ini.writeEntry("VESK", "Aus");
            QVERIFY(ini.save());
        }
        // The positions added above on a day that held them already were named; only the
        // refusal counts below.
        QVERIFY2(s.notices.join("|").contains("00.0020 vom 02.11.2026 ist bei diesem Fall bereits erfasst"),
                 qPrintable(s.notices.join("|")));
        s.notices.clear();
        DialogDriver appended({fillAndOk({{"Datum", "02.11.2026"}})});
        w.moveMetatarif(meta->topLevelItem(1));
        waitFor(appended);
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (qobject_cast<ValidationReportWindow *>(top))
                delete top;
        }
        QCOMPARE(s.notices.value(0),
                 QString("Die Position 99.9999 des Metatarifs '8' gibt es im Katalog am 02.11.2026 "
                         "nicht. Der Metatarif wurde nicht übernommen."));
        QCOMPARE(grid->numRows(), 3);
        QCOMPARE(stored(f, "pos_nr").size(), 3);
    }

    // The tree shows the bundles as they were when the window opened. A bundle replaced since
    // (an import: same number and title, other positions) or deleted is not billed from the stale
    // tree: refused by name, and the tree is read again, so the next choice bills what is stored.
    void staleMetatariffIsRefused()
    {
        SampleFolder f;
        Setup s;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        QVERIFY(f.insertPractice("metatitel_vesk", {"nr", "text"}, {{"7", "Konsultation kurz"}, {"8", "Kurz"}}));
        QVERIFY(f.insertPractice("metatarife_2_vesk", {"metaNr", "anz", "nr", "text", "liste", "bezif"},
                                 {{"7", "1", "00.0010", "Konsultation", "TarM", ""},
                                  {"8", "1", "00.0010", "Konsultation", "TarM", ""}}));
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        PDataTree *meta = w.metaTreeWidget();
        QCOMPARE(meta->topLevelItemCount(), 2);
        QVERIFY(f.exec("praxis.db", "DELETE FROM metatarife_2_vesk WHERE metaNr = '7';"));
        QVERIFY(f.insertPractice("metatarife_2_vesk", {"metaNr", "anz", "nr", "text", "liste", "bezif"},
                                 {{"7", "6", "00.0020", "Weitere 5 Min", "TarM", "00.0010"},
                                  {"7", "1", "00.0010", "Konsultation", "TarM", ""}}));
        QVERIFY(f.exec("praxis.db", "DELETE FROM metatitel_vesk WHERE nr = '8';"));
        QVERIFY(f.exec("praxis.db", "DELETE FROM metatarife_2_vesk WHERE metaNr = '8';"));
        PDataList *grid = w.gridWidget();
        struct Case
        {
            int item;       // top-level item of the stale tree
            bool position;  // its first position instead of the bundle
            const char *notice;
        };
        for (const Case &c : {Case{0, false, "Der Metatarif 7 «Konsultation kurz» wurde inzwischen geändert"},
                              Case{0, true, "Der Metatarif 7 «Konsultation kurz» wurde inzwischen geändert"},
                              Case{1, false, "Der Metatarif 8 «Kurz» wurde inzwischen gelöscht"}}) {
            // Each case on the tree as it was read at opening.
            QTreeWidgetItem *bundle = nullptr;
            if (c.item == 0 || meta->topLevelItemCount() == 2) {
                bundle = meta->topLevelItem(c.item);
            }
            if (!bundle || bundle->text(1) != (c.item == 0 ? "Konsultation kurz" : "Kurz")
                || bundle->childCount() != 1) {
                // The tree was read again by the case before: put the stale outline back.
                meta->clear();
                for (const QStringList &t : {QStringList{"7", "Konsultation kurz"}, QStringList{"8", "Kurz"}}) {
                    auto *top = new QTreeWidgetItem(meta, t);
                    new QTreeWidgetItem(top, {"1", "00.0010", "Konsultation", ""});
                }
                bundle = meta->topLevelItem(c.item);
            }
            s.notices.clear();
            DialogDriver driver({fillAndOk({{"Datum", "02.11.2026"}})});
            w.moveMetatarif(c.position ? bundle->child(0) : bundle);
            waitFor(driver);
            QCOMPARE(grid->numRows(), 0);
            QVERIFY2(s.notices.join("\n").contains(QString::fromUtf8(c.notice)), qPrintable(s.notices.join("\n")));
            QCOMPARE(stored(f, "pos_nr").size(), 0);
            // The tree shows what is stored now.
            QCOMPARE(meta->topLevelItemCount(), 1);
            QCOMPARE(meta->topLevelItem(0)->childCount(), 2);
            QCOMPARE(meta->topLevelItem(0)->child(0)->text(0), QString("6"));
        }
        // Chosen again from the tree read anew: the stored bundle, 6 × 00.0020 and 00.0010.
        DialogDriver fresh({fillAndOk({{"Datum", "02.11.2026"}})});
        w.moveMetatarif(meta->topLevelItem(0));
        waitFor(fresh);
        QCOMPARE(grid->numRows(), 2);
        QCOMPARE(grid->cellText(0, Quantity), QString("6"));
        QCOMPARE(stored(f, "pos_nr").size(), 2);
    }

    // A bundle that lists a percentage supplement before its main service: the supplement counts
    // the main service of its date wherever the bundle lists it, and the bundle is taken whole.
    void metatariffSupplementListedFirst()
    {
        SampleFolder f;
        Setup s;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        QVERIFY(f.insert("tariffs/tarmed_KVG.db", "LEISTUNG",
                         {"LNR", "LEISTUNG_TYP", "TP_AL", "TP_TL", "F_AL", "F_TL", "GUELTIG_VON", "GUELTIG_BIS"},
                         {{"00.9999", "Z", "50", "20", "1", "1", "20180101", "99991231"}}));
        QVERIFY(f.insert("tariffs/tarmed_KVG.db", "LEISTUNG_TEXT",
                         {"LNR", "SPRACHE", "BEZ_255", "GUELTIG_VON", "GUELTIG_BIS"},
                         {{"00.9999", "D", "+ 50 % Zuschlag", "20180101", "99991231"}}));
        QVERIFY(f.insert("tariffs/tariffs.db", "CODE_LISTS", {"CODE", "LIST_TYP"}, {{"00.9999", "tarmed"}}));
        QVERIFY(f.insertPractice("metatitel_vesk", {"nr", "text"}, {{"9", "Mit Zuschlag"}}));
        QVERIFY(f.insertPractice("metatarife_2_vesk", {"metaNr", "anz", "nr", "text", "liste", "bezif"},
                                 {{"9", "1", "00.9999", "+ 50 % Zuschlag", "TarM", ""},
                                  {"9", "1", "00.0010", "Konsultation", "TarM", ""}}));
        {
            PIniFile ini(f.file("vesk.ini"));
            ini.setGroup("Validatoren");
            ini.writeEntry("VESK", "Aus");
            QVERIFY(ini.save());
        }
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        PDataTree *meta = w.metaTreeWidget();
        QCOMPARE(meta->topLevelItemCount(), 1);
        DialogDriver driver({fillAndOk({{"Datum", "02.11.2026"}})});
        w.moveMetatarif(meta->topLevelItem(0));
        waitFor(driver);
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (qobject_cast<ValidationReportWindow *>(top))
                delete top;
        }
        QVERIFY2(s.notices.isEmpty(), qPrintable(s.notices.join('\n')));
        PDataList *grid = w.gridWidget();
        QCOMPARE(grid->numRows(), 2);
        QStringList numbers;
        for (int r = 0; r < grid->numRows(); ++r) {
            numbers << grid->cellText(r, Number);
            if (grid->cellText(r, Number) == QLatin1String("00.9999")) {
                // 50 % of AL 10.42, 20 % of TL 8.19 of the consultation of its date.
                QCOMPARE(grid->cellText(r, TpAl), QString("5.21"));
                QCOMPARE(grid->cellText(r, TpTl), QString("1.64"));
                QVERIFY(amountOf(grid->cellText(r, Total)) > 0);
            }
        }
        numbers.sort();
        QCOMPARE(numbers, QStringList({"00.0010", "00.9999"}));
    }
};

VESK_TEST(TestAddPositions)
#include "tst_addpositions.moc"
