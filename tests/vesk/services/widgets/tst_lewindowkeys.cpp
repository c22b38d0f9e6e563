// Every open service keeps a key of its own in its case, whichever path stored it: after a
// partial invoice made in the service window, after an undo while the window is open and after
// the day clinic's flat rates, a change or a deletion the window makes on one row reaches that
// row alone.
#include "../core/servicefixture.h"
#include "../dialogs/dialogdriver.h"
#include "dayclinicservices.h"
#include "dialoginput.h"
#include "invoicerun.h"
#include "invoiceundo.h"
#include "lewindow.h"
#include "listboxes.h"
#include "pdatalist.h"
#include "pinputlines.h"
#include "pinifile.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "samplefolder.h"
#include "servicegrid.h"
#include "tarmedchoice.h"
#include "testregistry.h"

#include <QInputDialog>
#include <QMenu>
#include <QtTest>

namespace {

using namespace ServiceColumn;

// The order of the values in every rechpos row inserted below. i, the key this test is about,
// comes first; pflicht is not among them, so the fixture rows start without a value there.
const QStringList kKeyColumns = {"i",        "k_nr",  "k_f_nr",  "datum", "anzahl", "pos_nr",
                              "pos_text", "liste", "session", "th_nr", "total"};

// datum, pos_nr, pflicht, session, th_nr of the open services of case 1/1.
QList<QStringList> keyedOpenRows(SampleFolder &f)
{
    // COALESCE turns NULL into an empty text, so a field never filled and one emptied later
    // compare alike. The key i is left out of the result. The sort uses datum and pos_nr, which no
    // step below changes, so a row keeps its index until one is deleted.
    return f.practiceRows("SELECT datum,pos_nr,COALESCE(pflicht,''),session,COALESCE(th_nr,'') "
                          "FROM rechpos_1_vesk WHERE k_nr = 1 AND k_f_nr = 1 ORDER BY datum,pos_nr;");
}

// The case, a therapist, its payer, no validator run.
bool prepareKeyCase(SampleFolder &f)
{
    // The checks stop at the first failure, so the inserts run only once the service case is in
    // place. Therapist 7 is the th_nr that the invoice and undo rows carry.
    if (!f.isValid() || !prepareServiceCase(f)
        || !f.insertPractice("therapeuten_1_vesk", {"nr", "ean", "name", "vorname", "ort"},
                             {{"7", "7601000000002", "Beispiel", "Hans", "Bern"}})
        || !f.insertPractice("zahler_2_vesk", {"nr", "ean", "firma_bez", "ort"},
                             {{"30001", "7601003900001", "Beispiel Kasse", "Bern"}}))
        return false;
    // The result of save() is the function's result, so a setting that could not be written stops
    // the test at its first QVERIFY.
    PIniFile ini(veskIniPath());
    ini.setGroup("Validatoren");
    ini.writeEntry("VESK", "Aus");
    return ini.save();
}

// Walks a menu path one text per level: "Setzen/ändern>Leistung>Nichtpflicht" enters two submenus
// and returns the action of the third part. The texts must match exactly, and a missing part gives
// nullptr.
QAction *keyMenuAction(QMenu *menu, const QString &path)
{
    QMenu *m = menu;
    const QStringList parts = path.split('>');
    for (int k = 0; m && k < parts.size(); ++k) {
        QAction *found = nullptr;
        // There is no early exit, so of several actions with the same text the last one counts.
        for (QAction *a : m->actions())
            found = a->text() == parts.at(k) ? a : found;
        if (!found || k + 1 == parts.size())
            return found;
        // An action without a submenu gives a null menu here; the loop then ends and the result is
        // nullptr.
        m = found->menu();
    }
    return nullptr;
}

// Selects the grid row of that date (yyyyMMdd) and position alone; its index, -1 when none.
int selectKeyRow(LEwindow &w, const QString &day, const QString &position)
{
    PDataList *grid = w.gridWidget();
    // The old selection goes first, so that the steps which work on the selection meet one row, or
    // none when nothing matches.
    grid->clearSelection();
    // The grid shows dates the Swiss way: "20261104" from the database is looked up as
    // "04.11.2026".
    const QString shown = QDate::fromString(day, "yyyyMMdd").toString("dd.MM.yyyy");
    for (int r = 0; r < grid->numRows(); ++r) {
        if (grid->cellText(r, Number) == position && grid->cellText(r, Date) == shown) {
            grid->selectRow(r);
            return r;
        }
    }
    return -1;
}

} // namespace

class TestLEwindowKeys : public QObject
{
    Q_OBJECT

private slots:
    // The path text picks the branch that builds the rows; whatever is neither "invoice" nor
    // "undo" runs the day clinic branch.
    void changeReachesItsOwnRow_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("partial invoice") << "invoice";
        QTest::newRow("undo") << "undo";
        QTest::newRow("day clinic") << "dayclinic";
    }
    void changeReachesItsOwnRow()
    {
        QFETCH(QString, path);
        SampleFolder f;
        QVERIFY(prepareKeyCase(f));
        TarmedChoice choice;
        QWidget top;
        LEwindow *w = nullptr;
        QString day, position; // the row changed
        // A lambda because each path needs the window at another moment: before the invoice,
        // before the undo, but after the day clinic has saved.
        const auto open = [&] {
            w = new LEwindow(&top, "1", "1", "childLEWspace");
            top.show();
            QVERIFY(QTest::qWaitForWindowExposed(&top));
        };

        if (path == QLatin1String("invoice")) {
            // Three open rows; only the first is billed, the consultation of the day before (a
            // partial invoice bills a day's supplement positions with their main or not at all).
            QVERIFY(f.insertPractice(
                "rechpos_1_vesk", kKeyColumns,
                {{"1", "1", "1", "20261101", "1", "00.0010", "x", "TarM", "1", "7", "10.00"},
                 {"2", "1", "1", "20261102", "1", "00.0020", "y", "TarM", "1", "7", "20.00"},
                 {"3", "1", "1", "20261102", "1", "00.0030", "z", "TarM", "1", "7", "30.00"}}));
            open();
            QVERIFY(selectKeyRow(*w, "20261101", "00.0010") >= 0);
            // Both hooks must be in place before the click, as the invoice run asks its questions
            // while mouseClick is still at work. They are static and would outlive this data row,
            // so they are reset right after it.
            ListBoxes::setAsker([](const ListBoxes::Box &) { return 0; });
            InvoiceRun::setDialogRunner([](dialogInput *dlg) {
                dlg->inputLines->setText(QStringLiteral("auswahl"),
                                         QStringLiteral("Markierte Position"));
                return true;
            });
            QTest::mouseClick(w->invoiceButton(), Qt::LeftButton);
            InvoiceRun::setDialogRunner({});
            ListBoxes::setAsker({});
            QCOMPARE(f.practiceRows("SELECT pos_nr FROM r_rechpos_1_vesk;"),
                     QList<QStringList>{{"00.0010"}});
            // One of three rows was billed, and the window that made the invoice must show the two
            // left without being reopened.
            QCOMPARE(w->gridWidget()->numRows(), 2);
            // The target shares its date with 00.0030, so a change that reached too far would show
            // in that neighbour.
            day = "20261102";
            position = "00.0020";
        } else if (path == QLatin1String("undo")) {
            // Invoice 500 of 00.0050 / 00.0060, archived under keys the open rows hold too.
            QVERIFY(f.insertPractice(
                "rechpos_1_vesk", kKeyColumns,
                {{"1", "1", "1", "20261102", "1", "00.0010", "x", "TarM", "1", "7", "10.00"},
                 {"2", "1", "1", "20261102", "1", "00.0030", "y", "TarM", "1", "7", "30.00"}}));
            QVERIFY(f.insertPractice("r_vesk", {"nr", "pat_nr", "pat_fallnr"}, {{"500", "1", "1"}}));
            QVERIFY(f.insertPractice("r_patienten_1_vesk", {"r_nr", "nr", "f_nr"},
                                     {{"500", "1", "1"}}));
            QVERIFY(f.insertPractice(
                "r_rechpos_1_vesk", QStringList(kKeyColumns) << "r_nr",
                {{"1", "1", "1", "20261001", "1", "00.0050", "w", "TarM", "1", "7", "5.00", "500"},
                 {"2", "1", "1", "20261001", "1", "00.0060", "v", "TarM", "1", "7", "6.00", "500"}}));
            open();
            PSQLiteDatabase db(f.file("praxis.db"));
            QVERIFY(db.open());
            const InvoiceUndo::Result undone = InvoiceUndo::undo(&db, {500});
            db.close();
            QVERIFY2(undone.ok, qPrintable(undone.error + ' ' + undone.detail));
            // The undo worked on the database through its own connection; the open window learns
            // of it through the cases the result names. Two open rows and two restored ones make
            // four.
            LEwindow::refreshCases(&top, undone.cases);
            QCOMPARE(w->gridWidget()->numRows(), 4);
            // This row was stored with key 2, the same key the archived 00.0060 had. Had the undo
            // put that key back unchanged, both rows would now answer to it.
            day = "20261102";
            position = "00.0030";
        } else {
            // Two medicaments of Monday; the day clinic adds Tuesday (full) and Wednesday (half).
            QVERIFY(f.insertPractice(
                "rechpos_1_vesk", kKeyColumns,
                {{"1", "1", "1", "20261102", "1", "7680000000011", "Medikament A", "Medi", "1",
                  "", "20.00"},
                 {"2", "1", "1", "20261102", "1", "7680000000028", "Medikament B", "Medi", "1",
                  "", "78.00"}}));
            PSQLiteDatabase db(f.file("praxis.db"));
            QVERIFY(db.open());
            const DayClinic::Period period = DayClinic::Period::of(QDate(2026, 11, 2));
            const DayClinic::Loaded loaded = DayClinic::load(&db, period);
            // A copy, because save() also takes the loaded state: the half days are set in rows
            // while loaded stays as it was read.
            QList<DayClinic::GridRow> rows = loaded.rows;
            QCOMPARE(rows.size(), 1);
            // Two entries a day, counted from Monday: 0 and 1 are Monday, 2 and 3 Tuesday, 4
            // Wednesday morning.
            rows[0].halfDays[2] = rows[0].halfDays[3] = true; // Tuesday
            rows[0].halfDays[4] = true;                       // Wednesday morning
            const DayClinic::SaveResult saved = DayClinic::save(&db, period, rows, &loaded);
            db.close();
            QVERIFY2(saved.ok, qPrintable(saved.report()));
            open();
            // Two medicaments, one row for the full Tuesday and one for the half Wednesday.
            QCOMPARE(w->gridWidget()->numRows(), 4);
            day = "20261104";
            position = "Halbtags";
        }
        // Counts the keys that occur more than once within a case. It runs before the window
        // changes anything, so a duplicate is blamed on the path that stored the rows.
        QCOMPARE(f.practiceRows("SELECT COUNT(*) FROM (SELECT 1 FROM rechpos_1_vesk "
                                "GROUP BY k_nr,k_f_nr,i HAVING COUNT(*) > 1);"),
                 QList<QStringList>{{"0"}});

        // A snapshot of all open rows. Each step below changes one cell of it, or removes one row,
        // and compares the whole list, so a side effect on another row fails as surely as a
        // missing change.
        QList<QStringList> expected = keyedOpenRows(f);
        int target = -1;
        for (int r = 0; r < expected.size(); ++r)
            target = expected.at(r).value(0) == day && expected.at(r).value(1) == position ? r : target;
        QVERIFY(target >= 0);

        // "Nichtpflicht" from the grid's menu.
        QVERIFY(selectKeyRow(*w, day, position) >= 0);
        w->LEpopup(0, 0, QPoint(10, 10));
        QMenu *menu = w->findChild<QMenu *>("LEpopup");
        QVERIFY(menu);
        QAction *npl = keyMenuAction(menu, "Setzen/ändern>Leistung>Nichtpflicht");
        QVERIFY(npl);
        npl->trigger();
        for (QMenu *m : w->findChildren<QMenu *>("LEpopup"))
            delete m;
        // Index 2 is pflicht in the order keyedOpenRows() selects; 3 is session and 4 th_nr in the
        // steps that follow.
        expected[target][2] = "#";
        QCOMPARE(keyedOpenRows(f), expected);

        // Sitzung 2.
        QVERIFY(selectKeyRow(*w, day, position) >= 0);
        // The driver has to exist before changeSession(), which does not return until its input
        // dialog is closed. That pending() is 0 afterwards proves the dialog really appeared.
        DialogDriver driver({[](QWidget *d) {
            auto *input = qobject_cast<QInputDialog *>(d);
            QVERIFY(input);
            input->setIntValue(2);
            input->accept();
        }});
        w->changeSession();
        QCOMPARE(driver.pending(), 0);
        expected[target][3] = "2";
        QCOMPARE(keyedOpenRows(f), expected);

        // The delegated therapist removed.
        QVERIFY(selectKeyRow(*w, day, position) >= 0);
        w->removeDelegTh();
        expected[target][4] = "";
        QCOMPARE(keyedOpenRows(f), expected);

        // The Delete key, "Ja": that row goes, and only that one.
        QVERIFY(selectKeyRow(*w, day, position) >= 0);
        {
            DialogDriver confirm({clickButton("Ja", QStringLiteral("wirklich definitiv löschen?"))});
            QTest::keyClick(w->gridWidget(), Qt::Key_Delete);
            // Waits for the confirmation to be answered while events go on being processed, and
            // keeps the driver alive until then.
            QTRY_COMPARE(confirm.pending(), 0);
        }
        // From here on target no longer points to the row; the remaining rows must still hold what
        // they held before.
        expected.removeAt(target);
        QCOMPARE(keyedOpenRows(f), expected);
    }
};

VESK_TEST(TestLEwindowKeys)
#include "tst_lewindowkeys.moc"
