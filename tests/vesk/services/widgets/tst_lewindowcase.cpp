// The service window works on its own case: a case chosen elsewhere meanwhile, services brought
// back by undoing an invoice and the rows of an invoice under change are never overwritten by it.
#include "../core/servicefixture.h"
#include "../dialogs/dialogdriver.h"
#include "billingsettings.h"
#include "casedeletions.h"
#include "casestate.h"
#include "dialoginput.h"
#include "dialoglist.h"
#include "invoicerun.h"
#include "invoiceundo.h"
#include "lewindow.h"
#include "listboxes.h"
#include "pbutton.h"
#include "pdatalist.h"
#include "pinifile.h"
#include "plistedit.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "samplefolder.h"
#include "serviceexchangeui.h"
#include "servicegrid.h"
#include "servicewindowtyping.h"
#include "tarmedchoice.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QInputDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

namespace {

using namespace ServiceColumn;

const QStringList twoCaseColumns = {"i",        "k_nr",  "k_f_nr",  "datum", "anzahl",  "pos_nr",
                                    "pos_text", "liste", "session", "th_nr", "pflicht", "total"};

QList<QStringList> caseRowsOf(SampleFolder &f, const QString &table, const QString &patient,
                              const QString &columns)
{
    PSQLiteDatabase db(f.file("praxis.db"));
    db.open();
    db.exec("SELECT " + columns + " FROM " + table
                + " WHERE k_nr = ? AND k_f_nr = '1' ORDER BY pos_nr, CAST(i AS INTEGER);",
            {patient});
    const QList<QStringList> rows = db.rows();
    db.close();
    return rows;
}

// Case 1/1 with two open TARMED rows and case 2/1 (another patient) with one, whose keys
// are the same as those of case 1/1.
bool prepareTwoCases(SampleFolder &f)
{
    return f.isValid() && prepareServiceCase(f)
           && f.insertPractice("patienten_1_vesk",
                               {"nr", "f_nr", "name", "vorname", "zahl_gesetz", "sprache"},
                               {{"2", "1", "Beispiel", "Bea", "0", "D"}})
           && f.insertPractice(
               "rechpos_1_vesk", twoCaseColumns,
               {{"1", "1", "1", "20261102", "1", "00.0010", "x", "TarM", "1", "7", "", "10.00"},
                {"2", "1", "1", "20261102", "2", "00.0020", "y", "TarM", "1", "7", "", "20.00"},
                {"1", "2", "1", "20261103", "4", "00.0030", "z", "TarM", "1", "8", "", "30.00"}});
}

// What the patient list's case menu does when a case is chosen there.
void chooseCaseInPatientList(const QString &patient, const QString &caseNr)
{
    currentPatientNr = patient;
    currentCaseNr = caseNr;
}

QAction *caseMenuAction(QMenu *menu, const QStringList &path)
{
    QMenu *m = menu;
    for (int k = 0; m && k < path.size(); ++k) {
        QAction *found = nullptr;
        for (QAction *a : m->actions())
            found = a->text() == path.at(k) ? a : found;
        if (!found || k + 1 == path.size())
            return found;
        m = found->menu();
    }
    return nullptr;
}

void caseMenuTrigger(LEwindow &w, const QStringList &path)
{
    w.LEpopup(0, 0, QPoint(10, 10));
    QMenu *menu = w.findChild<QMenu *>("LEpopup");
    QVERIFY(menu);
    QAction *a = caseMenuAction(menu, path);
    QVERIFY(a);
    a->trigger();
    for (QMenu *m : w.findChildren<QMenu *>("LEpopup"))
        delete m;
}

void caseTypeQuantity(LEwindow &w, int row, const QString &text)
{
    w.edit(row, Quantity, 1, QPoint());
    auto *line = qobject_cast<QLineEdit *>(w.cellEditor());
    QVERIFY(line);
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClicks(line, text);
    QTest::keyClick(w.cellEditor(), Qt::Key_Tab);
}

} // namespace

class TestLEwindowCase : public QObject
{
    Q_OBJECT

private slots:

    // Another case chosen in the patient list while the window is open: typing, group changes,
    // deleting and pasting in the window change only the window's case.
    void ownCaseAfterOtherCaseChosen()
    {
        SampleFolder f;
        QVERIFY(prepareTwoCases(f));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QVERIFY(showServiceWindow(w));
        PDataList *grid = w.gridWidget();
        QCOMPARE(grid->numRows(), 2);
        chooseCaseInPatientList("2", "1");
        const QList<QStringList> other = caseRowsOf(f, "rechpos_1_vesk", "2", "*");
        QCOMPARE(other.size(), 1);

        caseTypeQuantity(w, 0, "3");
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "1", "CAST(anzahl AS INTEGER),pos_nr"),
                 (QList<QStringList>{{"3", "00.0010"}, {"2", "00.0020"}}));
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "2", "*"), other);

        grid->clearSelection();
        grid->selectRow(0);
        grid->selectRow(1);
        caseMenuTrigger(w, {"Setzen/ändern", "Leistung", "Nichtpflicht"});
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "1", "pflicht"),
                 (QList<QStringList>{{"#"}, {"#"}}));
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "2", "*"), other);

        grid->clearSelection();
        grid->selectRow(0);
        grid->selectRow(1);
        caseMenuTrigger(w, {"Delegierten Therapeuten", "Entfernen "});
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "1", "COALESCE(th_nr, '')"),
                 (QList<QStringList>{{""}, {""}}));
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "2", "*"), other);

        // Copy the first row and paste it into the case, a day later (the case holds it on its
        // own day, and a paste never adds a service the case holds).
        grid->clearSelection();
        grid->selectRow(0);
        w.exportLEtoClipboard();
        QApplication::clipboard()->setText(QApplication::clipboard()->text().replace("02.11.2026", "03.11.2026"));
        w.addLEfromClipboard();
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "1", "pos_nr"),
                 (QList<QStringList>{{"00.0010"}, {"00.0010"}, {"00.0020"}}));
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "2", "*"), other);

        // Delete the pasted row ("Ja").
        grid->clearSelection();
        grid->selectRow(2);
        DialogDriver driver({clickButton("Ja")});
        caseMenuTrigger(w, {"Löschen"});
        QTRY_COMPARE(driver.pending(), 0);
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "1", "pos_nr"),
                 (QList<QStringList>{{"00.0010"}, {"00.0020"}}));
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "2", "*"), other);
        QCOMPARE(w.patientNr(), QString("1"));
        QVERIFY(w.windowTitle().contains("Nr 1, Fall 1"));
    }

    // The window's case is deleted and its number given to a new patient: what is typed or
    // pasted into the window afterwards is never stored, neither under the new patient nor
    // without a patient.
    void deletedCaseStoresNothing()
    {
        SampleFolder f;
        QVERIFY(prepareTwoCases(f));
        QVERIFY(f.exec("praxis.db", "DELETE FROM rechpos_1_vesk WHERE k_nr = '2';"));
        TarmedChoice choice;
        LEwindow first(nullptr, "1", "1", "childLEWspace");
        first.gridWidget()->selectRow(0);
        first.exportLEtoClipboard();
        LEwindow w(nullptr, "2", "1", "childLEWspace");
        QVERIFY(w.windowTitle().contains("Beispiel"));

        QVERIFY(f.exec("praxis.db", "DELETE FROM patienten_1_vesk WHERE nr = '2';"));
        CaseDeletions::record("2", "1");
        f.notices.clear();
        w.addLEfromClipboard();
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "2", "pos_nr"), QList<QStringList>());
        QVERIFY(f.exec("praxis.db", "INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname) VALUES "
                               "('2','1','Neu','Nina');"));
        w.addLEfromClipboard();
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "2", "pos_nr"), QList<QStringList>());
        bool told = false;
        for (const Messages::Notice &n : f.notices)
            told = told || n.text.contains("(Pat.-Nr 2, Fall-Nr 1) wurde gelöscht");
        QVERIFY(told);
        // A window opened on Nina's case stores her services.
        LEwindow nina(nullptr, "2", "1", "childLEWspace");
        nina.addLEfromClipboard();
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "2", "pos_nr"), QList<QStringList>({{"00.0010"}}));
    }

    // The case is deleted at another workstation (recorded in the database only) and its number
    // given to a new patient: the window still open on it here stores nothing.
    void caseDeletedElsewhereStoresNothing()
    {
        SampleFolder f;
        QVERIFY(prepareTwoCases(f));
        QVERIFY(f.exec("praxis.db", "DELETE FROM rechpos_1_vesk WHERE k_nr = '2';"));
        TarmedChoice choice;
        LEwindow first(nullptr, "1", "1", "childLEWspace");
        first.gridWidget()->selectRow(0);
        first.exportLEtoClipboard();
        PSQLiteDatabase earlier(f.file("praxis.db"));
        QVERIFY(earlier.open() && CaseDeletions::recordIn(earlier, "2", "1")); // an older deletion
        earlier.close();
        LEwindow w(nullptr, "2", "1", "childLEWspace");
        PSQLiteDatabase other(f.file("praxis.db"));
        QVERIFY(other.open());
        QVERIFY(CaseDeletions::recordIn(other, " 2", "1 "));
        other.close();
        QVERIFY(f.exec("praxis.db", "DELETE FROM patienten_1_vesk WHERE nr = '2';"));
        QVERIFY(f.exec("praxis.db", "INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname) VALUES "
                               "('2','1','Neu','Nina');"));
        f.notices.clear();
        w.addLEfromClipboard();
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "2", "pos_nr"), QList<QStringList>());
        bool told = false;
        for (const Messages::Notice &n : f.notices)
            told = told || n.text.contains("(Pat.-Nr 2, Fall-Nr 1) wurde gelöscht");
        QVERIFY(told);
        LEwindow nina(nullptr, "2", "1", "childLEWspace");
        nina.addLEfromClipboard();
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "2", "pos_nr"), QList<QStringList>({{"00.0010"}}));
    }

    // A services file of another practice names its patients by that practice's numbers: the
    // question before its services are added names the persons here they would go to, and
    // declined, nothing is stored.
    void otherPracticesFileNamesThePersonsHere()
    {
        SampleFolder f;
        QVERIFY(prepareTwoCases(f));
        TarmedChoice choice;
        const QString path = f.file("andere_praxis.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Datum/Zeit yyyyMMddhhmmss\t20261201080000\tVESK Version\t1.070.08\r\n"
                   "Rechnungssteller: \t7601000099999\t\tAndere\tPraxis\r\n"
                   "Leistungserbringer: \t\t\t\t\r\n"
                   "i\tk_nr\tk_f_nr\tdatum\tanzahl\tpos_nr\tliste\tsession\tkoerper\tbezif\r\n"
                   "1\t2\t1\t20261110\t1\t00.0010\tTarM\t1\t\t\r\n");
        file.close();
        QString question;
        ServiceExchangeUi::setAsker([&question](const QString &, const QString &text) {
            question += text;
            return false;
        });
        ServiceExchangeUi::setFileAsker([path](const QString &, bool) { return path; });
        ServiceExchangeUi::importFromFile(nullptr, QString(), QString());
        ServiceExchangeUi::setFileAsker({});
        ServiceExchangeUi::setAsker({});
        QVERIFY2(question.contains("nicht vom Rechnungssteller")
                     && question.contains("Pat.-Nr 2, Fall 1: hier Beispiel Bea"),
                 qPrintable(question));
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "2", "pos_nr"), QList<QStringList>({{"00.0030"}}));
    }

    // The case is deleted (here, or at another workstation while the file is being chosen) and
    // its number given to Nina: adding services from a file, choosing the language or opening the
    // patient data from the old window touch nothing of hers.
    void deletedCaseFileImportStoresNothing()
    {
        SampleFolder f;
        QVERIFY(prepareTwoCases(f));
        TarmedChoice choice;
        const QString path = f.file("leistungen.txt");
        ServiceExchangeUi::setAsker([](const QString &, const QString &) { return true; });
        ServiceExchangeUi::setFileAsker([path](const QString &, bool) { return path; });
        {
            LEwindow walter(nullptr, "2", "1", "childLEWspace");
            walter.exportLEtoFile();
        }
        QVERIFY(QFileInfo::exists(path));
        QVERIFY(f.exec("praxis.db", "DELETE FROM rechpos_1_vesk WHERE k_nr = '2';"));
        const auto giveNumberToNina = [&f] {
            QVERIFY(f.exec("praxis.db", "DELETE FROM patienten_1_vesk WHERE nr = '2';"));
            QVERIFY(f.exec("praxis.db", "INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,sprache) "
                                        "VALUES ('2','1','Neu','Nina','D');"));
        };
        const auto told = [&f] {
            for (const Messages::Notice &n : f.notices) {
                if (n.text.contains("(Pat.-Nr 2, Fall-Nr 1) wurde gelöscht"))
                    return true;
            }
            return false;
        };

        // Deleted in this program before the import.
        {
            LEwindow w(nullptr, "2", "1", "childLEWspace");
            CaseDeletions::record("2", "1");
            giveNumberToNina();
            f.notices.clear();
            w.addLEfromFile();
            QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "2", "pos_nr"), QList<QStringList>());
            QVERIFY(told());
            f.notices.clear();
            w.addWinLEfromFile();
            QCOMPARE(w.gridWidget()->numRows(), 0);
            QVERIFY(told());
            f.notices.clear();
            QComboBox *language = w.languageComboBox();
            QVERIFY(language);
            const int french = language->findText("français");
            QVERIFY(french >= 0);
            language->setCurrentIndex(french);
            emit language->textActivated("français");
            PSQLiteDatabase db(f.file("praxis.db"));
            QVERIFY(db.open());
            db.exec("SELECT sprache FROM patienten_1_vesk WHERE nr = '2';");
            QCOMPARE(db.rows(), QList<QStringList>({{"D"}}));
            db.close();
            QVERIFY(told());
        }

        // Deleted at another workstation while the file is being chosen.
        LEwindow w(nullptr, "2", "1", "childLEWspace");
        ServiceExchangeUi::setFileAsker([path, &f](const QString &, bool) {
            PSQLiteDatabase other(f.file("praxis.db"));
            if (other.open())
                CaseDeletions::recordIn(other, "2", "1");
            other.close();
            return path;
        });
        f.notices.clear();
        w.addLEfromFile();
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "2", "pos_nr"), QList<QStringList>());
        QVERIFY(told());
        ServiceExchangeUi::setFileAsker([path](const QString &, bool) { return path; });
        // A window opened on Nina's case adds the file to her case.
        LEwindow nina(nullptr, "2", "1", "childLEWspace");
        nina.addLEfromFile();
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "2", "pos_nr"), QList<QStringList>({{"00.0030"}}));
        // ... and keeps her language.
        emit nina.languageComboBox()->textActivated("français");
        PSQLiteDatabase db(f.file("praxis.db"));
        QVERIFY(db.open());
        db.exec("SELECT sprache FROM patienten_1_vesk WHERE nr = '2';");
        QCOMPARE(db.rows(), QList<QStringList>({{"français"}}));
        db.close();
        ServiceExchangeUi::setFileAsker({});
        ServiceExchangeUi::setAsker({});
    }

    // Opening and closing the window stores the rows as they were: a row keeps the tax-point
    // value it was priced with (today's table says 0.89) beside its total, and a text longer
    // than the first text column keeps its tail, also through the save of a change elsewhere.
    void openingKeepsStoredRows()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        const QString longText = QString(250, QLatin1Char('a'));
        const QStringList columns = {"i",    "k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "pos_text",
                                     "pos_text2", "liste", "session", "th_nr", "tpal", "tptl", "tpw",
                                     "tpw_tl", "total", "mwst"};
        QVERIFY(f.insertPractice(
            "rechpos_1_vesk", columns,
            {{"1", "1", "1", "20261102", "1", "00.0010", "Konsultation", "", "TarM", "1", "7", "10.42",
              "8.19", "0.85", "0.85", "15.82", "0.00"},
             {"2", "1", "1", "20261103", "1", "00.0020", longText, "Schwanz des Textes", "TarM", "1",
              "7", "5.00", "5.00", "0.85", "0.85", "8.50", "0.00"}}));
        const QList<QStringList> before = caseRowsOf(f, "rechpos_1_vesk", "1", "*");
        {
            TarmedChoice choice;
            LEwindow w(nullptr, "1", "1", "childLEWspace");
            QVERIFY(showServiceWindow(w));
            QCOMPARE(w.gridWidget()->numRows(), 2);
            QCOMPARE(w.gridWidget()->cellText(0, TpwAl), QString("0.85"));
            QCOMPARE(w.gridWidget()->cellText(1, Text), longText + "Schwanz des Textes");
        }
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "1", "*"), before);

        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QVERIFY(showServiceWindow(w));
        // Only the row the user changes is priced again, at today's value.
        caseTypeQuantity(w, 0, "2");
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "1", "anzahl,pos_text,pos_text2,tpw,total"),
                 (QList<QStringList>{{"2", "Konsultation, erste 5 Min. (Grundkonsultation)", "", "0.89", "33.13"},
                                     {"1", longText, "Schwanz des Textes", "0.85", "8.50"}}));
    }

    // An invoice of the case is undone while the window is open: the services it gives back
    // survive the window's next save, which refuses and reloads; the main window's refresh of
    // the undone cases shows them at once and leaves windows of other cases alone.
    void undoneInvoiceSurvivesSave()
    {
        SampleFolder f;
        QVERIFY(prepareTwoCases(f));
        QVERIFY(f.insertPractice("r_vesk", {"nr", "pat_nr", "pat_fallnr"}, {{"500", "1", "1"}}));
        QVERIFY(
            f.insertPractice("r_patienten_1_vesk", {"r_nr", "nr", "f_nr"}, {{"500", "1", "1"}}));
        QVERIFY(f.insertPractice("r_rechpos_1_vesk", QStringList(twoCaseColumns) << "r_nr",
                                 {{"3", "1", "1", "20261001", "1", "00.0050", "w", "TarM", "1", "7",
                                   "", "5.00", "500"}}));
        TarmedChoice choice;
        QWidget top;
        auto *otherWindow = new LEwindow(&top, "2", "1", "childLEWspace");
        auto *w = new LEwindow(&top, "1", "1", "childLEWspace");
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        otherWindow->gridWidget()->setCellText(0, Text, "not reloaded");

        PSQLiteDatabase db(f.file("praxis.db"));
        QVERIFY(db.open());
        const InvoiceUndo::Result undone = InvoiceUndo::undo(&db, {500});
        db.close();
        QVERIFY(undone.ok);
        QCOMPARE(undone.cases, QStringList{"1_1"});
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "1", "pos_nr").size(), 3);

        // The stale grid is saved: the restored row stays, the window says so and reloads; the
        // typed quantity stays in its own row, not stored yet.
        caseTypeQuantity(*w, 0, "5");
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "1", "CAST(anzahl AS INTEGER),pos_nr"),
                 (QList<QStringList>{{"1", "00.0010"}, {"2", "00.0020"}, {"1", "00.0050"}}));
        QVERIFY(f.noticeContains("inzwischen an anderer Stelle geändert"));
        QCOMPARE(w->gridWidget()->numRows(), 3);
        // After the reload the window saves again (the grid is in date order now).
        QCOMPARE(w->gridWidget()->cellText(1, Number), QString("00.0010"));
        QCOMPARE(w->gridWidget()->cellText(1, Quantity), QString("5"));
        caseTypeQuantity(*w, 1, "5");
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "1", "CAST(anzahl AS INTEGER),pos_nr"),
                 (QList<QStringList>{{"5", "00.0010"}, {"2", "00.0020"}, {"1", "00.0050"}}));

        // Rows given back while the window shows the case: the refresh of the undone cases.
        QVERIFY(f.exec(
            "praxis.db",
            "INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,pos_text,liste,"
            "session,total) VALUES ('9','1','1','20261002','1','00.0060','v','TarM','1','6.00');"));
        LEwindow::refreshCases(&top, undone.cases);
        QCOMPARE(w->gridWidget()->numRows(), 4);
        QCOMPARE(otherWindow->gridWidget()->cellText(0, Text), QString("not reloaded"));
        f.notices.clear();
        caseTypeQuantity(*w, 0, "6");
        QVERIFY(!f.noticeContains("inzwischen an anderer Stelle geändert"));
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "1", "pos_nr").size(), 4);
    }

    // A service added to the case elsewhere while a row is typed: the refused save reloads the
    // case, the typed date stays in its own row, the editor goes on there, and the next save
    // stores the typing into that row and leaves the other service as it was.
    void refusedSaveKeepsEditorOnItsRow()
    {
        SampleFolder f;
        QVERIFY(prepareTwoCases(f));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QVERIFY(showServiceWindow(w));
        PDataList *grid = w.gridWidget();
        QCOMPARE(grid->numRows(), 2);
        QVERIFY(f.insertPractice(
            "rechpos_1_vesk", twoCaseColumns,
            {{"3", "1", "1", "20261101", "1", "00.0010", "other", "TarM", "1", "7", "", "9.00"}}));

        w.edit(1, Date, 1, QPoint());
        auto *line = qobject_cast<QLineEdit *>(w.cellEditor());
        QVERIFY(line);
        line->selectAll();
        QTest::keyClicks(line, "04.11.2026");
        QTest::keyClick(line, Qt::Key_Tab);
        QVERIFY(f.noticeContains("inzwischen an anderer Stelle geändert"));
        QCOMPARE(grid->numRows(), 3);
        // The editor is open in the row typed into, which still shows the typed date.
        line = qobject_cast<QLineEdit *>(w.cellEditor());
        QVERIFY(line);
        const int row = grid->findLine(Date, "04.11.2026");
        QVERIFY(row >= 0);
        QCOMPARE(grid->cellText(row, Number), QString("00.0020"));
        QCOMPARE(qobject_cast<QLineEdit *>(grid->indexWidget(grid->model()->index(row, Quantity + 2))), line);
        QCOMPARE(grid->cellText(grid->findLine(Text, "other"), Quantity), QString("1"));
        line->selectAll();
        QTest::keyClicks(line, "3");
        QTest::keyClick(line, Qt::Key_Tab);
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "1", "datum,CAST(anzahl AS INTEGER),pos_nr"),
                 (QList<QStringList>{{"20261101", "1", "00.0010"},
                                     {"20261102", "1", "00.0010"},
                                     {"20261104", "3", "00.0020"}}));
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "1", "pos_text").value(0), QStringList{"other"});
    }

    // A new service typed while the case changes elsewhere: its date and count were never
    // stored, so the refused save keeps the whole row as typing (it is no stored service changed
    // elsewhere); closing while a save of it is refused again asks, and "Abbrechen" keeps it.
    void newRowKeptWhenSaveRefused()
    {
        SampleFolder f;
        QVERIFY(prepareTwoCases(f));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QVERIFY(showServiceWindow(w));
        PDataList *grid = w.gridWidget();
        QCOMPARE(grid->numRows(), 2);
        const auto type = [&w](const QString &text) {
            auto *line = qobject_cast<QLineEdit *>(w.cellEditor());
            QVERIFY(line);
            line->selectAll();
            QTest::keyClick(line, Qt::Key_Delete);
            QTest::keyClicks(line, text);
        };
        w.editNew();
        type("04.11.2026");
        QTest::keyClick(w.cellEditor(), Qt::Key_Tab);
        type("2");
        QTest::keyClick(w.cellEditor(), Qt::Key_Tab);
        // Another workstation adds a service to the case while the position is typed.
        QVERIFY(f.insertPractice(
            "rechpos_1_vesk", twoCaseColumns,
            {{"3", "1", "1", "20261101", "1", "00.0010", "other", "TarM", "1", "7", "", "9.00"}}));
        type("00.0030");
        QTest::keyClick(w.cellEditor(), Qt::Key_Tab);
        QVERIFY(f.noticeContains("inzwischen an anderer Stelle geändert"));
        QVERIFY(!f.noticeContains("Nicht übernommen"));
        const auto typedRow = [grid] {
            for (int r = 0; r < grid->numRows(); ++r) {
                if (grid->cellText(r, Number) == "00.0030" && grid->cellText(r, Date) == "04.11.2026"
                    && grid->cellText(r, Quantity) == "2")
                    return r;
            }
            return -1;
        };
        QVERIFY(typedRow() >= 0);
        QVERIFY(grid->findLine(Text, "other") >= 0);

        // Changed elsewhere once more: the save on close is refused again and asks.
        QVERIFY(f.exec("praxis.db", "UPDATE rechpos_1_vesk SET pos_text = 'again' WHERE pos_text = 'other';"));
        QStringList asked;
        ListBoxes::setAsker([&](const ListBoxes::Box &b) {
            asked << b.text;
            return 2; // "Abbrechen"
        });
        const bool closed = w.close();
        ListBoxes::setAsker({});
        QVERIFY(!closed);
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.first().contains("noch nicht gespeichert"));
        QVERIFY(typedRow() >= 0);
        // The next save stores it beside the service added elsewhere.
        w.saveAllRows();
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "1", "datum,CAST(anzahl AS INTEGER),pos_nr,pos_text").size(), 4);
        QVERIFY(caseRowsOf(f, "rechpos_1_vesk", "1", "datum,CAST(anzahl AS INTEGER),pos_nr")
                    .contains(QStringList({"20261104", "2", "00.0030"})));
        QVERIFY(caseRowsOf(f, "rechpos_1_vesk", "1", "pos_text").contains(QStringList{"again"}));
    }

    // The window's case 2/1 is deleted elsewhere and the number given to Bruno; choosing Bruno's
    // case with "Patient auswählen" loads a live case: what is added to it is stored under him.
    void chosenCaseIsNoDeletedCase()
    {
        SampleFolder f;
        QVERIFY(prepareTwoCases(f));
        QVERIFY(f.exec("praxis.db", "DELETE FROM rechpos_1_vesk WHERE k_nr = '2';"));
        TarmedChoice choice;
        LEwindow w(nullptr, "2", "1", "childLEWspace");
        {
            LEwindow first(nullptr, "1", "1", "childLEWspace");
            first.gridWidget()->selectRow(0);
            first.exportLEtoClipboard();
        }
        PSQLiteDatabase other(f.file("praxis.db"));
        QVERIFY(other.open());
        QVERIFY(CaseDeletions::recordIn(other, "2", "1"));
        other.close();
        QVERIFY(f.exec("praxis.db", "DELETE FROM patienten_1_vesk WHERE nr = '2';"));
        QVERIFY(f.exec("praxis.db", "INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname) VALUES "
                                    "('2','1','Brun','Bruno');"));
        int passes = 0;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto *d = qobject_cast<dialogList *>(QApplication::activeModalWidget());
            if (!d)
                return;
            ++passes;
            PListEdit *list = d->list;
            if (list->findLine(0, "2") < 0) {
                d->button2->click(); // "Alle Pat."
                return;
            }
            list->setCurrentLine(list->findLine(0, "2"));
            QTest::keyClick(list, Qt::Key_Return);
        });
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        driver.start(20);
        QTest::keyClick(w.gridWidget(), Qt::Key_W, Qt::ControlModifier);
        driver.stop();
        QVERIFY(passes > 0);
        QVERIFY(w.windowTitle().contains("Bruno"));
        f.notices.clear();
        w.addLEfromClipboard();
        QVERIFY(!f.noticeContains("wurde gelöscht"));
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "2", "pos_nr"), QList<QStringList>({{"00.0010"}}));
    }

    // Every write of the window over the case's stored rows, after another workstation changed
    // one of them: nothing is written over it, the window says so and shows it, and what the
    // window typed is stored with its next save beside the change made elsewhere.
    void windowWritesKeepChangesMadeElsewhere_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *p : {"save", "session", "npl", "therapist", "paste", "delete"})
            QTest::newRow(p) << QString(p);
    }

    void windowWritesKeepChangesMadeElsewhere()
    {
        QFETCH(QString, path);
        SampleFolder f;
        QVERIFY(prepareTwoCases(f));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QVERIFY(showServiceWindow(w));
        PDataList *grid = w.gridWidget();
        grid->clearSelection();
        grid->selectRow(0);
        w.exportLEtoClipboard();
        QVERIFY(f.exec("praxis.db", "UPDATE rechpos_1_vesk SET pos_text = 'elsewhere' WHERE "
                                    "k_nr = '1' AND pos_nr = '00.0020';"));
        f.notices.clear();
        if (path == "save") {
            caseTypeQuantity(w, 0, "3");
        } else if (path == "session") {
            DialogDriver driver({[](QWidget *d) {
                auto *input = qobject_cast<QInputDialog *>(d);
                QVERIFY(input);
                input->setIntValue(2);
                input->accept();
            }});
            caseMenuTrigger(w, {"Setzen/ändern", "Session"});
        } else if (path == "npl") {
            caseMenuTrigger(w, {"Setzen/ändern", "Leistung", "Nichtpflicht"});
        } else if (path == "therapist") {
            caseMenuTrigger(w, {"Delegierten Therapeuten", "Entfernen "});
        } else if (path == "paste") {
            w.addLEfromClipboard();
        } else {
            DialogDriver driver({clickButton("Ja")});
            caseMenuTrigger(w, {"Löschen"});
        }
        QVERIFY(f.noticeContains("an anderer Stelle geändert"));
        QVERIFY(grid->findLine(Text, "elsewhere") >= 0);
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "1", "pos_nr,pos_text").value(1),
                 (QStringList{"00.0020", "elsewhere"}));
        w.saveAllRows();
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "1", "pos_nr,pos_text").value(1),
                 (QStringList{"00.0020", "elsewhere"}));
    }

    // The case changed elsewhere while the window asks whether to delete a service: "Ja" deletes
    // nothing over the change, the window reloads, and its next save keeps the change.
    void deleteAfterChangeDuringQuestionKeepsIt()
    {
        SampleFolder f;
        QVERIFY(prepareTwoCases(f));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QVERIFY(showServiceWindow(w));
        PDataList *grid = w.gridWidget();
        grid->clearSelection();
        grid->selectRow(grid->findLine(Number, "00.0020"));
        bool changed = false;
        DialogDriver driver({[&](QWidget *box) {
            changed = f.exec("praxis.db", "UPDATE rechpos_1_vesk SET anzahl = '5' WHERE k_nr = '1' "
                                          "AND pos_nr = '00.0010';");
            clickButton("Ja")(box);
        }});
        caseMenuTrigger(w, {"Löschen"});
        QTRY_COMPARE(driver.pending(), 0);
        QVERIFY(changed);
        QVERIFY(f.noticeContains("an anderer Stelle geändert"));
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "1", "CAST(anzahl AS INTEGER),pos_nr"),
                 (QList<QStringList>{{"5", "00.0010"}, {"2", "00.0020"}}));
        QCOMPARE(grid->cellText(grid->findLine(Number, "00.0010"), Quantity), QString("5"));
        w.saveAllRows();
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "1", "CAST(anzahl AS INTEGER),pos_nr"),
                 (QList<QStringList>{{"5", "00.0010"}, {"2", "00.0020"}}));
    }

    // A stored service corrected here while it was billed, changed or deleted elsewhere: the
    // refused save names it and the correction never becomes a further service, neither with the
    // next Tab nor with the next save.
    void correctedServiceChangedElsewhereIsNotAdded_data()
    {
        QTest::addColumn<QStringList>("elsewhere");
        QTest::addColumn<QList<QStringList>>("openAfter");
        QTest::newRow("billed") << QStringList{
            "INSERT INTO r_vesk (nr, pat_nr, pat_fallnr) VALUES ('7', '1', '1');",
            "INSERT INTO r_rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,pos_text,liste,session,"
            "th_nr,pflicht,total,r_nr) SELECT i,k_nr,k_f_nr,datum,anzahl,pos_nr,pos_text,liste,session,"
            "th_nr,pflicht,total,'7' FROM rechpos_1_vesk WHERE k_nr='1';",
            "DELETE FROM rechpos_1_vesk WHERE k_nr='1';"} << QList<QStringList>{};
        QTest::newRow("quantity") << QStringList{
            "UPDATE rechpos_1_vesk SET anzahl='2' WHERE k_nr='1' AND pos_nr='00.0010';"}
                                  << QList<QStringList>{{"20261102", "2", "00.0010"},
                                                        {"20261102", "2", "00.0020"}};
        QTest::newRow("deleted") << QStringList{
            "DELETE FROM rechpos_1_vesk WHERE k_nr='1' AND pos_nr='00.0010';"}
                                 << QList<QStringList>{{"20261102", "2", "00.0020"}};
    }

    void correctedServiceChangedElsewhereIsNotAdded()
    {
        QFETCH(QStringList, elsewhere);
        QFETCH(QList<QStringList>, openAfter);
        SampleFolder f;
        QVERIFY(prepareTwoCases(f));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QVERIFY(showServiceWindow(w));
        for (const QString &sql : elsewhere)
            QVERIFY(f.exec("praxis.db", sql));
        PDataList *grid = w.gridWidget();
        w.edit(grid->findLine(Number, "00.0010"), Date, 1, QPoint());
        auto *line = qobject_cast<QLineEdit *>(w.cellEditor());
        QVERIFY(line);
        line->selectAll();
        QTest::keyClicks(line, "05.11.2026");
        QTest::keyClick(line, Qt::Key_Tab);
        QVERIFY(f.noticeContains("Nicht übernommen"));
        QVERIFY(f.noticeContains("02.11.2026 00.0010 (eingegeben: Datum 05.11.2026"));
        // No editor was opened in another service: further keys type nowhere.
        for (int k = 0; k < 2 && w.cellEditor(); ++k) {
            QCOMPARE(grid->cellText(grid->currentRow(), Date), QString("05.11.2026"));
            QTest::keyClick(w.cellEditor(), Qt::Key_Tab);
        }
        QStringList asked;
        ListBoxes::setAsker([&](const ListBoxes::Box &b) {
            asked << b.text;
            return 1;
        });
        const bool closed = w.close();
        ListBoxes::setAsker({});
        QVERIFY(closed);
        QCOMPARE(asked, QStringList());
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "1", "datum,CAST(anzahl AS INTEGER),pos_nr"), openAfter);
    }

    // "Rech. stellen" after an invoice of the case was undone while the window was open: no
    // invoice is made, the services given back stay, and the window says so and reloads them.
    void staleInvoiceRunReloads()
    {
        SampleFolder f;
        QVERIFY(prepareTwoCases(f));
        PIniFile ini(veskIniPath());
        ini.setGroup("Validatoren");
        ini.writeEntry("VESK", "Aus");
        QVERIFY(ini.save());
        QVERIFY(f.insertPractice("r_vesk", {"nr", "pat_nr", "pat_fallnr"}, {{"500", "1", "1"}}));
        QVERIFY(f.insertPractice("r_rechpos_1_vesk", QStringList(twoCaseColumns) << "r_nr",
                                 {{"3", "1", "1", "20261001", "1", "00.0050", "w", "TarM", "1", "7",
                                   "", "5.00", "500"}}));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QVERIFY(showServiceWindow(w));
        PSQLiteDatabase db(f.file("praxis.db"));
        QVERIFY(db.open());
        QVERIFY(InvoiceUndo::undo(&db, {500}).ok);
        db.close();

        QStringList boxes;
        ListBoxes::setAsker([&](const ListBoxes::Box &b) {
            boxes << b.text;
            return 1;
        });
        InvoiceRun::setDialogRunner([](dialogInput *) { return true; });
        w.gridWidget()->selectRow(0);
        w.gridWidget()->selectRow(1);
        QTest::mouseClick(w.invoiceButton(), Qt::LeftButton);
        InvoiceRun::setDialogRunner({});
        ListBoxes::setAsker({});
        QCOMPARE(boxes, QStringList());
        QVERIFY(f.noticeContains("Die Rechnung 1 wurde nicht erstellt"));
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "1", "pos_nr"),
                 (QList<QStringList>{{"00.0010"}, {"00.0020"}, {"00.0050"}}));
        QCOMPARE(f.practiceRows("SELECT COUNT(*) FROM r_pdf_vesk;"), QList<QStringList>{{"0"}});
        QCOMPARE(w.gridWidget()->numRows(), 3);
        for (int r = 0; r < 3; ++r)
            QCOMPARE(w.gridWidget()->cellText(r, Invoice), QString());
    }

    // The case saved elsewhere with another law and language while its window is open: every
    // path of the window that prices or bills takes the case as it is stored now.
    void caseSavedElsewhereDecidesLawAndLanguage_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("count changed") << "count";
        QTest::newRow("Rech. stellen") << "invoice";
    }
    void caseSavedElsewhereDecidesLawAndLanguage()
    {
        QFETCH(QString, path);
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        QVERIFY(f.insertPractice("tpw_uvg_vesk", {"wert", "datum_von", "datum_bis", "nr"},
                                 {{"0.86", "20200101", "99999999", "1"}}));
        QVERIFY(f.insertPractice(
            "rechpos_1_vesk", {"i", "k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "pos_text", "liste", "session"},
            {{"1", "1", "1", "20261102", "1", "00.0010", "x", "TarM", "1"}}));
        PIniFile ini(veskIniPath());
        ini.setGroup("Validatoren");
        ini.writeEntry("VESK", "Aus");
        QVERIFY(ini.save());
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QVERIFY(showServiceWindow(w));
        QCOMPARE(w.languageComboBox()->currentText(), QString("deutsch"));

        QVERIFY(f.exec("praxis.db",
                       "UPDATE patienten_1_vesk SET zahl_gesetz = '1', sprache = 'F' WHERE nr = '1';"));
        if (path == QLatin1String("count")) {
            caseTypeQuantity(w, 0, "2");
            const QList<QStringList> stored
                = caseRowsOf(f, "rechpos_1_vesk", "1", "anzahl, tpw, pos_text");
            QCOMPARE(stored.size(), 1);
            QCOMPARE(stored.first().mid(0, 2), (QStringList{"2", "0.86"}));
            QCOMPARE(stored.first().at(2),
                     QString("Consultation, première période de 5 min (consultation de base)"));
        } else {
            ListBoxes::setAsker([](const ListBoxes::Box &) { return 1; });
            InvoiceRun::setDialogRunner([](dialogInput *) { return true; });
            w.gridWidget()->selectRow(0);
            QTest::mouseClick(w.invoiceButton(), Qt::LeftButton);
            InvoiceRun::setDialogRunner({});
            ListBoxes::setAsker({});
            QCOMPARE(f.practiceRows("SELECT sprache FROM r_patienten_1_vesk;"),
                     QList<QStringList>{{"français"}});
        }
        QCOMPARE(w.languageComboBox()->currentText(), QString("français"));
        QVERIFY(w.windowTitle().contains("Gesetz: UVG"));
    }

    // A language the database does not take (another workstation holds it locked) is not shown
    // as chosen: the choice goes back to the language it showed, also when the lock keeps the
    // case from being read again, and the user is told.
    void languageNotStoredIsSaid_data()
    {
        QTest::addColumn<QString>("caseLanguage");
        QTest::newRow("deutsch") << "deutsch";
        QTest::newRow("italiano") << "italiano";
    }
    void languageNotStoredIsSaid()
    {
        QFETCH(QString, caseLanguage);
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        {
            PSQLiteDatabase db(f.file("praxis.db"));
            QVERIFY(db.open());
            db.exec(QStringLiteral("UPDATE patienten_1_vesk SET sprache = ?;"), {caseLanguage});
            QCOMPARE(db.lastError(), QString());
            db.close();
        }
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QVERIFY(showServiceWindow(w));
        QCOMPARE(w.languageComboBox()->currentText(), caseLanguage);
        const QList<QStringList> before
            = f.practiceRows("SELECT sprache FROM patienten_1_vesk WHERE nr = '1' AND f_nr = '1';");
        PSQLiteDatabase other(f.file("praxis.db"));
        QVERIFY(other.open());
        other.exec(QStringLiteral("BEGIN EXCLUSIVE;"));
        QCOMPARE(other.lastError(), QString());
        f.notices.clear();
        w.languageComboBox()->setCurrentText("français");
        emit w.languageComboBox()->textActivated("français");
        other.exec(QStringLiteral("ROLLBACK;"));
        other.close();
        QCOMPARE(w.languageComboBox()->currentText(), caseLanguage);
        bool told = false;
        for (const Messages::Notice &n : f.notices)
            told = told || n.text.contains("Sprache des Falls wurde nicht gespeichert");
        QVERIFY(told);
        QCOMPARE(f.practiceRows("SELECT sprache FROM patienten_1_vesk WHERE nr = '1' AND f_nr = '1';"),
                 before);
    }

    // The language changed in the case form elsewhere while the window shows the old one: the
    // window's choice does not write over it unseen; it names the language stored now and shows
    // it, and a choice made after that is stored.
    void languageChangedElsewhereIsNotWrittenOver()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QVERIFY(showServiceWindow(w));
        QCOMPARE(w.languageComboBox()->currentText(), QString("deutsch"));
        QVERIFY(f.exec("praxis.db", "UPDATE patienten_1_vesk SET sprache = 'F' WHERE nr = '1' AND f_nr = '1';"));
        f.notices.clear();
        w.languageComboBox()->setCurrentText("italiano");
        emit w.languageComboBox()->textActivated("italiano");
        QCOMPARE(f.practiceRows("SELECT sprache FROM patienten_1_vesk WHERE nr = '1' AND f_nr = '1';"),
                 QList<QStringList>{{"F"}});
        QCOMPARE(w.languageComboBox()->currentText(), QString("français"));
        bool told = false;
        for (const Messages::Notice &n : f.notices)
            told = told || n.text.contains("(Pat.-Nr 1, Fall-Nr 1) wurde inzwischen anderswo auf «français» geändert");
        QVERIFY(told);

        w.languageComboBox()->setCurrentText("italiano");
        emit w.languageComboBox()->textActivated("italiano");
        QCOMPARE(f.practiceRows("SELECT sprache FROM patienten_1_vesk WHERE nr = '1' AND f_nr = '1';"),
                 QList<QStringList>{{"italiano"}});
        QCOMPARE(w.languageComboBox()->currentText(), QString("italiano"));
    }

    // Changing an invoice: the grid holds the invoice's rows, whose keys are those of open
    // services of the case. Group changes and the delegated therapist leave the open services
    // as they are and stay in the grid for the invoice made anew.
    // An invoice under change shows a long text whole, its stored tail included: the invoice
    // made anew stores both parts again.
    void changeModeShowsLongTextWhole()
    {
        SampleFolder f;
        QVERIFY(prepareTwoCases(f));
        QVERIFY(f.insertPractice("r_vesk", {"nr", "pat_nr", "pat_fallnr"}, {{"500", "1", "1"}}));
        const QString longText = QString(250, QLatin1Char('b'));
        QVERIFY(f.insertPractice("r_rechpos_1_vesk",
                                 {"i", "k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "pos_text", "pos_text2",
                                  "liste", "session", "total", "r_nr"},
                                 {{"1", "1", "1", "20261001", "1", "99.9999", longText, "Ende", "TarM", "1", "5.00",
                                   "500"}}));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QVERIFY(showServiceWindow(w));
        w.billDefChange("500");
        QVERIFY(w.isChangeMode());
        QCOMPARE(w.gridWidget()->numRows(), 1);
        QCOMPARE(w.gridWidget()->cellText(0, Text), longText + "Ende");
    }

    // Typing in an invoice under change ("Rech. ändern") is not stored until the invoice is made
    // anew: "Zurück" and closing ask, "Abbrechen" keeps the window in change mode with the typing.
    void changeModeEditsAreAskedFor()
    {
        SampleFolder f;
        QVERIFY(prepareTwoCases(f));
        QVERIFY(f.insertPractice("r_vesk", {"nr", "pat_nr", "pat_fallnr"}, {{"5", "1", "1"}}));
        QVERIFY(f.insertPractice(
            "r_rechpos_1_vesk", QStringList(twoCaseColumns) << "r_nr",
            {{"1", "1", "1", "20261001", "1", "00.0050", "w", "TarM", "1", "5", "", "5.00", "5"}}));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QVERIFY(showServiceWindow(w));
        w.billDefChange("5");
        QVERIFY(w.isChangeMode());
        QVERIFY(!w.hasUnsavedWork());
        QStringList questions;
        QList<int> answers{1, 1, 0};
        ListBoxes::setAsker([&](const ListBoxes::Box &b) {
            questions << b.text;
            return answers.isEmpty() ? 1 : answers.takeFirst();
        });
        caseTypeQuantity(w, 0, "3");
        w.billDefChange();
        QCOMPARE(questions.size(), 1);
        QVERIFY(questions.at(0).contains("Rechnung 5"));
        QVERIFY(w.isChangeMode());
        QCOMPARE(w.gridWidget()->cellText(0, Quantity), QString("3"));
        QVERIFY(!w.close());
        QCOMPARE(questions.size(), 2);
        QVERIFY(w.isChangeMode());
        QVERIFY(w.close());
        QCOMPARE(questions.size(), 3);
        ListBoxes::setAsker({});
    }

    // A row taken off an invoice under change is billed no more once the invoice is made anew,
    // and is an open service of the case again; "Zurück" before that keeps the invoice whole.
    void changeModeTakenOffRowBecomesOpenAgain()
    {
        SampleFolder f;
        QVERIFY(prepareTwoCases(f));
        PIniFile ini(veskIniPath());
        ini.setGroup("Validatoren");
        ini.writeEntry("VESK", "Aus");
        QVERIFY(ini.save());
        QVERIFY(f.insertPractice("therapeuten_1_vesk", {"nr", "ean", "name", "vorname", "ort"},
                                 {{"1", "7601000000002", "Beispiel", "Hans", "Bern"}}));
        QVERIFY(f.insertPractice("zahler_2_vesk", {"nr", "ean", "firma_bez", "ort"},
                                 {{"30001", "7601003900001", "Beispiel Kasse", "Bern"}}));
        QVERIFY(f.insertPractice("r_vesk", {"nr", "pat_nr", "pat_fallnr", "gesamt_betrag"},
                                 {{"500", "1", "1", "11.00"}}));
        QVERIFY(f.insertPractice(
            "r_rechpos_1_vesk", QStringList(twoCaseColumns) << "r_nr",
            {{"1", "1", "1", "20261001", "1", "00.0050", "w", "TarM", "1", "7", "", "5.00", "500"},
             {"2", "1", "1", "20261001", "1", "00.0060", "v", "TarM", "1", "7", "", "6.00",
              "500"}}));
        const QList<QStringList> archived = caseRowsOf(f, "r_rechpos_1_vesk", "1", "*");
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QVERIFY(showServiceWindow(w));
        PDataList *grid = w.gridWidget();
        QStringList boxes;
        ListBoxes::setAsker([&](const ListBoxes::Box &b) {
            boxes << b.text;
            return 0;
        });
        const auto takeOff = [&](const QString &number) {
            grid->clearSelection();
            grid->selectRow(grid->findLine(Number, number));
            QTest::keyClick(grid->viewport(), Qt::Key_Delete);
        };

        w.billDefChange("500");
        takeOff("00.0060");
        QCOMPARE(grid->numRows(), 1);
        QVERIFY(boxes.value(0).contains("wieder bei den offenen Leistungen"));
        // "Zurück" and "Verwerfen": the invoice keeps both rows, nothing is open in addition.
        QTest::mouseClick(w.changeButton(), Qt::LeftButton);
        QVERIFY(!w.isChangeMode());
        QCOMPARE(caseRowsOf(f, "r_rechpos_1_vesk", "1", "*"), archived);
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "1", "pos_nr"),
                 (QList<QStringList>{{"00.0010"}, {"00.0020"}}));

        w.billDefChange("500");
        takeOff("00.0060");
        InvoiceRun::setDialogRunner([](dialogInput *) { return true; });
        QTest::mouseClick(w.invoiceButton(), Qt::LeftButton);
        InvoiceRun::setDialogRunner({});
        ListBoxes::setAsker({});
        QVERIFY2(!w.isChangeMode(), qPrintable(boxes.join('|')));
        QCOMPARE(caseRowsOf(f, "r_rechpos_1_vesk", "1", "pos_nr,total,r_nr"),
                 (QList<QStringList>{{"00.0050", "5.00", "500"}}));
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "1", "pos_nr,pos_text,total,r_nr"),
                 (QList<QStringList>{{"00.0010", "x", "10.00", ""},
                                     {"00.0020", "y", "20.00", ""},
                                     {"00.0060", "v", "6.00", ""}}));
        QCOMPARE(grid->numRows(), 3);
    }

    // Every reload asked for from outside (a form of the case saved, the settings, an invoice
    // undone) settles the window's work first: "Abbrechen" keeps the typing or the invoice under
    // change and the grid as it is; "Nein" / "Verwerfen" reloads the case's open services.
    void reloadFromOutsideSettlesFirst_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<bool>("changeMode");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("kept");
        QTest::newRow("form saved, typing, Abbrechen") << "slot" << false << 2 << true;
        QTest::newRow("invoice undone, typing, Nein") << "cases" << false << 1 << false;
        QTest::newRow("settings, invoice change, Abbrechen") << "slot" << true << 1 << true;
        QTest::newRow("invoice undone, invoice change, Verwerfen") << "cases" << true << 0 << false;
    }

    void reloadFromOutsideSettlesFirst()
    {
        QFETCH(QString, trigger);
        QFETCH(bool, changeMode);
        QFETCH(int, answer);
        QFETCH(bool, kept);
        SampleFolder f;
        QVERIFY(prepareTwoCases(f));
        QVERIFY(f.insertPractice("r_vesk", {"nr", "pat_nr", "pat_fallnr"}, {{"5", "1", "1"}}));
        QVERIFY(f.insertPractice(
            "r_rechpos_1_vesk", QStringList(twoCaseColumns) << "r_nr",
            {{"1", "1", "1", "20261001", "1", "00.0050", "w", "TarM", "1", "5", "", "5.00", "5"}}));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QVERIFY(showServiceWindow(w));
        PDataList *grid = w.gridWidget();
        if (changeMode) {
            w.billDefChange("5");
            QVERIFY(w.isChangeMode());
            caseTypeQuantity(w, 0, "3");
        } else {
            // Typed, the editor still open.
            w.edit(0, Quantity, 1, QPoint());
            auto *line = qobject_cast<QLineEdit *>(w.cellEditor());
            QVERIFY(line);
            line->selectAll();
            QTest::keyClicks(line, "3");
        }
        QStringList questions;
        ListBoxes::setAsker([&](const ListBoxes::Box &b) {
            questions << b.text;
            return answer;
        });
        if (trigger == "slot")
            QVERIFY(QMetaObject::invokeMethod(&w, "kundeRefresh"));
        else
            LEwindow::refreshCases(&w, {"1_1"});
        ListBoxes::setAsker({});
        QCOMPARE(questions.size(), 1);
        QCOMPARE(w.isChangeMode(), changeMode && kept);
        QCOMPARE(grid->cellText(0, Quantity), QString(kept ? "3" : "1"));
        QCOMPARE(grid->cellText(0, Number), QString(changeMode && kept ? "00.0050" : "00.0010"));
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "1", "CAST(anzahl AS INTEGER),pos_nr"),
                 (QList<QStringList>{{"1", "00.0010"}, {"2", "00.0020"}}));
    }

    // A services file read into an invoice under change and given up with "Zurück" /
    // "Verwerfen" is not recorded as read by the next save of the case.
    void fileGivenUpIsNotRecorded()
    {
        SampleFolder f;
        QVERIFY(prepareTwoCases(f));
        QVERIFY(f.insertPractice("r_vesk", {"nr", "pat_nr", "pat_fallnr"}, {{"5", "1", "1"}}));
        QVERIFY(f.insertPractice(
            "r_rechpos_1_vesk", QStringList(twoCaseColumns) << "r_nr",
            {{"1", "1", "1", "20261001", "1", "00.0050", "w", "TarM", "1", "5", "", "5.00", "5"}}));
        TarmedChoice choice;
        const QString path = f.file("leistungen.txt");
        ServiceExchangeUi::setFileAsker([path](const QString &, bool) { return path; });
        ServiceExchangeUi::setAsker([](const QString &, const QString &) { return true; });
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QVERIFY(showServiceWindow(w));
        w.exportLEtoFile();
        // The file names a patient's services: its owner's only.
        QCOMPARE(int(QFileInfo(path).permissions()
                     & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                        | QFileDevice::WriteOther)),
                 0);
        QFile exported(path);
        QVERIFY(exported.open(QIODevice::ReadOnly));
        QByteArray later = exported.readAll();
        exported.close();
        later.replace("\t20261102\t", "\t20261109\t");
        QVERIFY(f.write("leistungen.txt", later));
        w.billDefChange("5");
        w.addWinLEfromFile();
        QVERIFY(w.gridWidget()->numRows() > 1);
        ListBoxes::setAsker([](const ListBoxes::Box &) { return 0; }); // "Verwerfen"
        w.billDefChange();
        ListBoxes::setAsker({});
        QVERIFY(!w.isChangeMode());
        caseTypeQuantity(w, 0, "4");
        ServiceExchangeUi::setFileAsker(nullptr);
        ServiceExchangeUi::setAsker(nullptr);
        QCOMPARE(f.practiceRows("SELECT fall FROM le_importe_vesk WHERE art = 'I';"), QList<QStringList>());
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "1", "datum,CAST(anzahl AS INTEGER),pos_nr"),
                 (QList<QStringList>{{"20261102", "4", "00.0010"}, {"20261102", "2", "00.0020"}}));
    }

    // «Verwerfen» of an invoice under change, asked by "Patient auswählen", shows the invoice as
    // stored again: after the chooser is closed with "Abbrechen" the window is still in change
    // mode with nothing unsaved, and the next "Rech. stellen" bills the invoice unchanged.
    void changeModeDiscardShowsInvoiceAsStored_data()
    {
        QTest::addColumn<bool>("takeOff");
        QTest::newRow("count typed 2 -> 5") << false;
        QTest::newRow("row taken off") << true;
    }

    void changeModeDiscardShowsInvoiceAsStored()
    {
        QFETCH(bool, takeOff);
        SampleFolder f;
        QVERIFY(prepareTwoCases(f));
        PIniFile ini(veskIniPath());
        ini.setGroup("Validatoren");
        ini.writeEntry("VESK", "Aus");
        QVERIFY(ini.save());
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QVERIFY(showServiceWindow(w));
        PDataList *grid = w.gridWidget();
        QStringList boxes;
        ListBoxes::setAsker([&](const ListBoxes::Box &b) {
            boxes << b.text;
            return 0;
        });
        InvoiceRun::setDialogRunner([](dialogInput *) { return true; });
        QTest::mouseClick(w.invoiceButton(), Qt::LeftButton);
        const QString invoiced = "SELECT r_nr,pos_nr,anzahl,total FROM r_rechpos_1_vesk "
                                 "WHERE k_nr = '1' ORDER BY pos_nr;";
        const QList<QStringList> stored = f.practiceRows(invoiced);
        QCOMPARE(stored, (QList<QStringList>{{"1", "00.0010", "1", "10.00"},
                                             {"1", "00.0020", "2", "20.00"}}));

        w.billDefChange("1");
        QVERIFY(w.isChangeMode());
        const QList<QStringList> opened = w.gridRows();
        if (takeOff) {
            // 00.0020 goes off the invoice only with its 00.0010: both are taken off.
            grid->clearSelection();
            grid->selectAllRows();
            QVERIFY(QMetaObject::invokeMethod(&w, "posDelete"));
            QCOMPARE(grid->numRows(), 0);
        } else {
            caseTypeQuantity(w, grid->findLine(Number, "00.0020"), "5");
            QCOMPARE(grid->cellText(grid->findLine(Number, "00.0020"), Quantity), QString("5"));
        }
        QVERIFY(w.hasUnsavedWork());

        // "Patient auswählen": «Verwerfen», then the chooser is closed with "Abbrechen".
        boxes.clear();
        DialogDriver chooser({[](QWidget *d) { qobject_cast<QDialog *>(d)->reject(); }});
        w.kundeChoose();
        QCOMPARE(chooser.pending(), 0);
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes.first().contains("verworfen"));
        QVERIFY(w.isChangeMode());
        QCOMPARE(w.gridRows(), opened);
        QVERIFY(w.changeTakenOffRows().isEmpty());
        QVERIFY(!w.hasUnsavedWork());


        QTest::mouseClick(w.invoiceButton(), Qt::LeftButton);
        InvoiceRun::setDialogRunner({});
        ListBoxes::setAsker({});
        QVERIFY2(!w.isChangeMode(), qPrintable(boxes.join('|')));
        QCOMPARE(f.practiceRows(invoiced), stored);
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "1", "pos_nr"), QList<QStringList>());
    }

    // A remake refused because the invoice changed since "Rech. ändern" (a part payment booked,
    // its copy corrected while the options dialog was open) asks whether to give up the changes:
    // "Abbrechen" keeps the typing and the change mode, «Verwerfen» loads the case anew.
    void refusedRemakeAsksBeforeDroppingChanges_data()
    {
        QTest::addColumn<bool>("payment");
        QTest::addColumn<int>("answer");
        QTest::newRow("copy corrected, Abbrechen") << false << 1;
        QTest::newRow("part payment, Abbrechen") << true << 1;
        QTest::newRow("part payment, Verwerfen") << true << 0;
    }

    void refusedRemakeAsksBeforeDroppingChanges()
    {
        QFETCH(bool, payment);
        QFETCH(int, answer);
        SampleFolder f;
        QVERIFY(prepareTwoCases(f));
        PIniFile ini(veskIniPath());
        ini.setGroup("Validatoren");
        ini.writeEntry("VESK", "Aus");
        QVERIFY(ini.save());
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QVERIFY(showServiceWindow(w));
        PDataList *grid = w.gridWidget();
        InvoiceRun::setDialogRunner([](dialogInput *) { return true; });
        QTest::mouseClick(w.invoiceButton(), Qt::LeftButton);
        const QString invoiced = "SELECT r_nr,pos_nr,anzahl,total FROM r_rechpos_1_vesk "
                                 "WHERE k_nr = '1' ORDER BY pos_nr;";
        const QList<QStringList> stored = f.practiceRows(invoiced);
        QCOMPARE(stored.size(), 2);

        w.billDefChange("1");
        QVERIFY(w.isChangeMode());
        caseTypeQuantity(w, grid->findLine(Number, "00.0020"), "5");
        QStringList questions;
        ListBoxes::setAsker([&](const ListBoxes::Box &b) {
            questions << b.text;
            return b.buttons.size() > answer ? answer : 0;
        });
        if (payment) {
            QVERIFY(f.exec("praxis.db", "UPDATE r_vesk SET bezahlt_betrag = '10.00' WHERE nr = 1;"));
        } else {
            InvoiceRun::setDialogRunner([&f](dialogInput *) {
                return f.exec("praxis.db", "UPDATE r_patienten_1_vesk SET gesetz_nr = "
                                           "'756.1111.2222.33' WHERE r_nr = 1;");
            });
        }
        QTest::mouseClick(w.invoiceButton(), Qt::LeftButton);
        InvoiceRun::setDialogRunner({});
        ListBoxes::setAsker({});
        QCOMPARE(questions.size(), 1);
        QVERIFY(questions.first().contains("verworfen"));
        QCOMPARE(f.practiceRows(invoiced), stored);
        QCOMPARE(w.isChangeMode(), answer == 1);
        if (answer == 1) {
            QCOMPARE(grid->numRows(), 2);
            QCOMPARE(grid->cellText(grid->findLine(Number, "00.0020"), Quantity), QString("5"));
            QVERIFY(w.hasUnsavedWork());
            QVERIFY(f.noticeContains("bleiben im Fenster"));
            QVERIFY(!f.noticeContains("werden neu geladen"));
        } else {
            QCOMPARE(grid->findLine(Number, "00.0020"), -1);
            QVERIFY(!w.hasUnsavedWork());
        }
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "1", "pos_nr"), QList<QStringList>());
    }

    // The rows of an invoice under change count as opened only where the invoice is read
    // ("Rech. ändern") or made anew: a path that gives up the changes shows the invoice again
    // instead of taking what the grid holds as the invoice (the discard would then bill it).
    void changeOpenedRowsTakenOnlyWhenInvoiceLoaded()
    {
        const QDir dir(TestSupport::sourceDir() + "/vesk/services/widgets");
        const QStringList files = dir.entryList({"lewindow*.cpp", "lewindow*.h"}, QDir::Files);
        QVERIFY(files.size() > 3);
        static const QRegularExpression assignment(R"(\bm_changeOpenedRows\s*=(?!=))");
        static const QRegularExpression definition(R"(^[^\s#/][^;\n]*\bLEwindow::(\w+)\s*\()",
                                                   QRegularExpression::MultilineOption);
        QStringList takers;
        for (const QString &name : files) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            for (auto it = assignment.globalMatch(text); it.hasNext();) {
                const int at = it.next().capturedStart();
                QString function = "(outside a function)";
                for (auto defs = definition.globalMatch(text); defs.hasNext();) {
                    const auto def = defs.next();
                    if (def.capturedStart() > at)
                        break;
                    function = def.captured(1);
                }
                takers << name + ":" + function;
            }
        }
        takers.sort();
        QCOMPARE(takers, (QStringList{"lewindow_positions.cpp:billDefChange",
                                      "lewindow_rows.cpp:changeStored"}));
    }

    void changeModeLeavesOpenServices()
    {
        SampleFolder f;
        QVERIFY(prepareTwoCases(f));
        QVERIFY(f.insertPractice("r_vesk", {"nr", "pat_nr", "pat_fallnr"}, {{"500", "1", "1"}}));
        QVERIFY(f.insertPractice(
            "r_rechpos_1_vesk", QStringList(twoCaseColumns) << "r_nr",
            {{"1", "1", "1", "20261001", "1", "00.0050", "w", "TarM", "1", "5", "", "5.00", "500"},
             {"2", "1", "1", "20261001", "1", "00.0060", "v", "TarM", "1", "5", "", "6.00",
              "500"}}));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QVERIFY(showServiceWindow(w));
        const QList<QStringList> open = caseRowsOf(f, "rechpos_1_vesk", "1", "*");
        const QList<QStringList> archived = caseRowsOf(f, "r_rechpos_1_vesk", "1", "*");
        w.billDefChange("500");
        QVERIFY(w.isChangeMode());
        PDataList *grid = w.gridWidget();
        QCOMPARE(grid->numRows(), 2);
        QCOMPARE(grid->cellText(0, Number), QString("00.0050"));

        grid->clearSelection();
        grid->selectRow(0);
        grid->selectRow(1);
        caseMenuTrigger(w, {"Setzen/ändern", "Leistung", "Nichtpflicht"});
        caseMenuTrigger(w, {"Delegierten Therapeuten", "Entfernen "});
        QCOMPARE(caseRowsOf(f, "rechpos_1_vesk", "1", "*"), open);
        QCOMPARE(caseRowsOf(f, "r_rechpos_1_vesk", "1", "*"), archived);
        QCOMPARE(grid->cellText(0, Npl), QString("#"));
        QCOMPARE(grid->cellText(1, Npl), QString("#"));
        QVERIFY(grid->cellText(0, Therapist).isEmpty());
        QVERIFY(grid->cellText(1, Therapist).isEmpty());

        // Deleting a row of the invoice under change asks first: "Nein" keeps it.
        QStringList boxes;
        int answer = 1;
        ListBoxes::setAsker([&](const ListBoxes::Box &b) {
            boxes << b.text;
            return answer;
        });
        grid->clearSelection();
        grid->selectRow(0);
        QVERIFY(QMetaObject::invokeMethod(&w, "posDelete"));
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes.first().contains(QStringLiteral("wieder bei den offenen Leistungen")));
        QCOMPARE(grid->numRows(), 2);
        answer = 0;
        QVERIFY(QMetaObject::invokeMethod(&w, "posDelete"));
        ListBoxes::setAsker({});
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(grid->numRows(), 1);
    }
};

VESK_TEST(TestLEwindowCase)
#include "tst_lewindowcase.moc"
