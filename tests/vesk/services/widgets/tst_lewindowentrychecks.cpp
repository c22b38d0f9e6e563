// The service window asks about a typed date more than a year ahead or before the patient's
// birth and about an unusually high count before it takes them, and names a position the case
// holds already on that day (open or on an invoice that counts), as the many-patient entry does.
#include "../core/servicefixture.h"
#include "../dialogs/dialogdriver.h"
#include "basetext.h"
#include "lewindow.h"
#include "answeredquestions.h"
#include "listboxes.h"
#include "pdatalist.h"
#include "psqlitedatabase.h"
#include "samplefolder.h"
#include "servicegrid.h"
#include "servicewindowtyping.h"
#include "tarmedchoice.h"
#include "testregistry.h"

#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QtTest>

using namespace ServiceColumn;

namespace {

// Case 1/1 (Anna Muster, born 12.03.1970) with 00.0010 open on 02.11.2026, billed on invoice 12
// on 03.11.2026 and on the cancelled invoice 13 on 04.11.2026.
bool prepareChecks(SampleFolder &f)
{
    // The steps are chained with &&, so the first failure stops the rest and a single false tells
    // the test that its case is incomplete. Dates are stored as yyyymmdd, so 12.03.1970 is written
    // as 19700312. Both billed rows look alike; only the storno value of their invoice, empty for
    // 12 and "1" for 13, makes the first count and the second not.
    return f.isValid() && prepareServiceCase(f)
           && f.exec("praxis.db", "UPDATE patienten_1_vesk SET geb = '19700312' WHERE nr = '1';")
           && f.insertPractice(
               "rechpos_1_vesk",
               {"i", "k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "pos_text", "liste", "session"},
               {{"1", "1", "1", "20261102", "1", "00.0010", "Konsultation", "TarM", "1"}})
           && f.insertPractice("r_rechpos_1_vesk",
                               {"k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "r_nr"},
                               {{"1", "1", "20261103", "1", "00.0010", "12"},
                                {"1", "1", "20261104", "1", "00.0010", "13"}})
           && f.insertPractice("r_vesk", {"nr", "storno"}, {{"12", ""}, {"13", "1"}});
}

} // namespace

// Each test builds its own sample folder, tariff choice and window, so no rows, notices or answers
// carry over between data rows. The order inside a test matters: the database is filled before the
// window is shown, and the answering and dialog helpers exist before the action that raises a
// question or opens a dialog. Results are then read back from the database, not just from the
// grid.
class TestLEwindowEntryChecks : public QObject
{
    Q_OBJECT

private slots:
    // A value typed into the date or count cell of the stored row: an unusual one is asked about,
    // "Ja" stores it, "Nein" leaves the row as it was; an ordinary one asks nothing.
    void typedValuesAreAskedAbout_data()
    {
        QTest::addColumn<QString>("path"); // "typed" into the cell, or "Daten ändern"
        // A grid column constant, cast to int so that it can travel through the data table; the
        // dialog path turns it back into the field label "Datum" or "Anzahl".
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("answer");
        // Text that the single question must contain; an empty string means that no question may
        // appear at all.
        QTest::addColumn<QString>("asked");
        // The date and count of the one stored row afterwards, joined as in "20261102|1".
        QTest::addColumn<QString>("stored");
        const QString ahead = "Das Datum 02.11.2062 liegt mehr als ein Jahr in der Zukunft.\n\n"
                              "Soll die Leistung mit diesem Datum erfasst werden?";
        // Both ways of changing a row get the same seven cases, so the checks cannot hold for the
        // cell editor and be missing from the dialog, or the other way round.
        for (const char *name : {"typed", "Daten ändern"}) {
            const QString path = QString::fromUtf8(name);
            // Keeps the data row names distinct between the two paths.
            const QString suffix = path == "typed" ? QString() : ", Daten ändern";
            QTest::newRow(qPrintable("2062, Nein" + suffix)) << path << int(Date) << "02.11.2062"
                                                             << "Nein" << ahead << "20261102|1";
            QTest::newRow(qPrintable("2062, Ja" + suffix)) << path << int(Date) << "02.11.2062"
                                                           << "Ja" << ahead << "20621102|1";
            QTest::newRow(qPrintable("before the birth" + suffix))
                << path << int(Date) << "02.11.1926"
                << "Nein"
                << "Das Datum 02.11.1926 liegt vor der Geburt des Patienten (12.03.1970)."
                << "20261102|1";
            // No question is expected here, so the answer "Ja" has no part in the result.
            QTest::newRow(qPrintable("an ordinary date" + suffix)) << path << int(Date) << "05.11.2026"
                                                                   << "Ja"
                                                                   << ""
                                                                   << "20261105|1";
            QTest::newRow(qPrintable("count 999999, Nein" + suffix))
                << path << int(Quantity) << "999999"
                << "Nein"
                << "Die Anzahl 999999 für 00.0010 ist ungewöhnlich hoch (mehr als 100)."
                << "20261102|1";
            // Just the start of the question is given, which is enough because the test looks for
            // it as a part of the text.
            QTest::newRow(qPrintable("count 150, Ja" + suffix)) << path << int(Quantity) << "150"
                                                                << "Ja"
                                                                << "Die Anzahl 150 für 00.0010"
                                                                << "20261102|150";
            // The limit itself: 100 is not more than 100, so it is stored without a question,
            // while 150 above is asked about.
            QTest::newRow(qPrintable("count 100" + suffix)) << path << int(Quantity) << "100"
                                                            << "Ja"
                                                            << ""
                                                            << "20261102|100";
        }
    }
    void typedValuesAreAskedAbout()
    {
        QFETCH(QString, path);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, answer);
        QFETCH(QString, asked);
        QFETCH(QString, stored);
        SampleFolder f;
        QVERIFY(prepareChecks(f));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QVERIFY(showServiceWindow(w));
        QCOMPARE(w.gridWidget()->numRows(), 1);
        // Has to exist before the edit, because the question comes up while the key press or
        // change() below is still running. It gives the row's answer and records each question in
        // asked.
        AnsweredQuestions answers(answer);
        if (path == "typed") {
            // Opens the cell editor on the stored row; the typed value is taken when Return is
            // pressed, and that is when the check is due.
            w.edit(0, column, 1, QPoint());
            QVERIFY(ServiceWindowTyping::type(w, typed));
            QTest::keyClick(w.cellEditor(), Qt::Key_Return);
        } else {
            w.gridWidget()->selectRow(0);
            // The driver is set up before change() is called, so that it can fill in the dialog
            // and confirm it with OK while change() is running. Nothing pending afterwards shows
            // that the dialog did open and was dealt with.
            DialogDriver driver({fillAndOk({{column == Date ? "Datum" : "Anzahl", typed}})});
            w.change();
            QCOMPARE(driver.pending(), 0);
        }
        if (asked.isEmpty()) {
            QVERIFY2(answers.asked.isEmpty(), qPrintable(answers.asked.join('|')));
        } else {
            // Exactly one question is allowed: being asked twice about the same value fails just
            // as a wrong text does.
            QVERIFY2(answers.asked.size() == 1 && answers.asked.at(0).contains(asked),
                     qPrintable(answers.asked.join("\n----\n")));
        }
        // Reading the table shows what was really saved. One row must remain, so a change that
        // added a second row instead of updating the first would fail here.
        const QList<QStringList> rows = f.practiceRows("SELECT datum,anzahl FROM rechpos_1_vesk");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).join('|'), stored);
    }

    // A position typed into a new row on a day the case holds it already, open or billed on an
    // invoice that counts, is named; on a cancelled invoice's day or another day nothing is said.
    void positionHeldOnThatDayIsNamed_data()
    {
        QTest::addColumn<QString>("date");
        // The notice expected for the position, or an empty string when nothing may be said about
        // it.
        QTest::addColumn<QString>("named");
        QTest::addColumn<bool>("markedV"); // the open rows marked "V" for a run first
        QTest::newRow("open")
            << "02.11.2026"
            << "00.0010 vom 02.11.2026 ist bei diesem Fall bereits erfasst: offen (Anzahl 1)." << false;
        // The mark must not hide the row: it is still named as open, with the same text as without
        // the mark.
        QTest::newRow("open, marked V")
            << "02.11.2026"
            << "00.0010 vom 02.11.2026 ist bei diesem Fall bereits erfasst: offen (Anzahl 1)." << true;
        // This day has no open row, so the notice has to come from the billed rows and name their
        // invoice.
        QTest::newRow("billed")
            << "03.11.2026"
            << "00.0010 vom 03.11.2026 ist bei diesem Fall bereits erfasst: verrechnet mit "
               "Rechnung 12 (Anzahl 1)." << false;
        QTest::newRow("cancelled invoice") << "04.11.2026"
                                           << "" << false;
        // The case holds nothing on this day, neither open nor billed, which gives the plain
        // counterpart to the cancelled invoice.
        QTest::newRow("another day") << "05.11.2026"
                                     << "" << false;
    }
    void positionHeldOnThatDayIsNamed()
    {
        QFETCH(QString, date);
        QFETCH(QString, named);
        QFETCH(bool, markedV);
        SampleFolder f;
        QVERIFY(prepareChecks(f));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QVERIFY(showServiceWindow(w));
        // The flag is part of the loop condition, so without it no cell is touched. The mark is
        // set before the new row is begun and is therefore in place when the position is checked.
        for (int r = 0; markedV && r < w.gridWidget()->numRows(); ++r)
            w.gridWidget()->setCellText(r, Invoice, "V");
        AnsweredQuestions answers("Ja");
        // Row -1 starts a new row instead of editing a stored one.
        w.edit(-1, Date, 1, QPoint());
        using ServiceWindowTyping::tab;
        using ServiceWindowTyping::type;
        // The fields are filled in the order date, count, position, with a tab after each; the
        // last tab leaves the position field and completes the entry. The && stops at the first
        // step that fails, so no text ends up in the wrong field.
        QVERIFY(type(w, date) && tab(w) && type(w, "1") && tab(w) && type(w, "00.0010") && tab(w));
        // The notice does not block the entry: the new row is stored in each case. On 02.11.2026
        // it joins the open row already there, giving 2; on the other days it is the only one,
        // giving 1, because billed rows are in another table and are not counted here.
        QCOMPARE(f.practiceRows("SELECT COUNT(*) FROM rechpos_1_vesk WHERE datum = ?",
                                {dateToStored(date)}),
                 (QList<QStringList>{{date == "02.11.2026" ? "2" : "1"}}));
        QStringList said;
        for (const Messages::Notice &n : f.notices)
            said << n.text;
        // Just the wording of this notice is ruled out, so other notices may appear without
        // failing the test.
        if (named.isEmpty())
            QVERIFY2(!said.join('|').contains("bereits erfasst"), qPrintable(said.join('|')));
        else
            QVERIFY2(said.join('|').contains(named), qPrintable(said.join('|')));
        // A position already held is reported as a notice and never as a question, so nothing may
        // have been asked.
        QVERIFY2(answers.asked.isEmpty(), qPrintable(answers.asked.join('|')));
    }

    // Pasted rows of a date typing asks about are named in the paste's one question: left out
    // unless the user chooses them.
    void aPasteAsksAboutItsDates_data()
    {
        QTest::addColumn<QString>("answer");
        // Rows in the table after the paste, including the one stored beforehand: 1 when both
        // pasted rows are left out, 1 + 2 = 3 when they are taken.
        QTest::addColumn<int>("stored");
        QTest::newRow("left out") << "Nichts einfügen" << 1;
        QTest::newRow("chosen") << "Die genannten trotzdem einfügen" << 3;
    }
    void aPasteAsksAboutItsDates()
    {
        QFETCH(QString, answer);
        QFETCH(int, stored);
        SampleFolder f;
        QVERIFY(prepareChecks(f));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QVERIFY(showServiceWindow(w));
        // One header line and two rows, separated by tabs and ended by CRLF. Each line has nine
        // fields; the leading and trailing tabs stand for empty ones and must stay, or the values
        // would shift under the wrong headings.
        QApplication::clipboard()->setText("Therapeut-Nr\tNPL\tDatum\tAnzahl\tPosition-Nr\tListentyp\tSession\t"
                                           "Koerperseite\tBezugsziffer\r\n"
                                           "\t\t02.11.2062\t1\t00.0010\tTarM\t1\t\t\r\n"
                                           "\t\t02.11.2062\t1\t00.0020\tTarM\t1\t\t\r\n");
        AnsweredQuestions answers(answer);
        w.addLEfromClipboard();
        // Two rows have the unusual date, yet the user is asked once for the whole paste.
        QCOMPARE(answers.asked.size(), 1);
        QVERIFY2(answers.asked.first().contains("Das Datum 02.11.2062 liegt mehr als ein Jahr in der Zukunft."),
                 qPrintable(answers.asked.first()));
        QCOMPARE(f.practiceRows("SELECT i FROM rechpos_1_vesk").size(), stored);
        // The grid has to show the same number of rows as the table holds, whichever answer was
        // given.
        QCOMPARE(w.gridWidget()->numRows(), stored);
    }

    // "Daten ändern" while another program holds the database stores nothing, says the database
    // is locked before it asks or prices anything, and leaves the row as it was.
    void aChangeUnderLockSaysSo()
    {
        SampleFolder f;
        QVERIFY(prepareChecks(f));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QVERIFY(showServiceWindow(w));
        QCOMPARE(w.gridWidget()->numRows(), 1);
        AnsweredQuestions answers("Ja");
        // A second connection to the same file plays the part of the other program.
        PSQLiteDatabase other(f.file("praxis.db"));
        QVERIFY(other.open());
        // An exclusive SQLite transaction keeps other connections from writing until it ends. The
        // error check that follows makes sure the lock was really obtained; without it the change
        // would simply go through.
        other.exec(QStringLiteral("BEGIN EXCLUSIVE;"));
        QCOMPARE(other.lastError(), QString());
        // Drops what was said while the window opened, so that the lock message found below must
        // come from the change.
        f.notices.clear();
        w.gridWidget()->selectRow(0);
        {
            DialogDriver driver({fillAndOk({{"Anzahl", "2"}})});
            w.change();
            QCOMPARE(driver.pending(), 0);
        }
        // Checked while the lock is still held: the grid must not show the 2 from the dialog when
        // it could not be stored.
        QCOMPARE(w.gridWidget()->cellText(0, Quantity), QString("1"));
        // The lock has to be released before the table is read below, since that read goes to the
        // same database file.
        other.exec(QStringLiteral("ROLLBACK;"));
        other.close();
        QStringList said;
        for (const Messages::Notice &n : f.notices)
            said << n.text;
        QVERIFY2(said.join('|').contains("Die Datenbank ist gesperrt"), qPrintable(said.join('|')));
        QCOMPARE(f.practiceRows("SELECT datum,anzahl FROM rechpos_1_vesk"), (QList<QStringList>{{"20261102", "1"}}));
    }

    // A row moved to another day, typed or with "Daten ändern": what its new day holds of its
    // position is named, and so is a catalogue supplement its move leaves behind without its
    // main service (00.0020 refers to 00.0010); a supplement moved away leaves nothing behind.
    void aMovedRowNamesItsNewDayAndWhatItLeaves_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("moved");
        QTest::addColumn<QStringList>("named");
        // Texts that may not appear in any notice.
        QTest::addColumn<QStringList>("notNamed");
        // Concerns the day the row moves to: 03.11.2026 already has 00.0010 on invoice 12.
        const QString billed = "00.0010 vom 03.11.2026 ist bei diesem Fall bereits erfasst: verrechnet mit "
                               "Rechnung 12 (Anzahl 1).";
        // Concerns the day the row leaves: 00.0020 would stay on 02.11.2026 after its main service
        // has gone.
        const QString behind = "00.0020 vom 02.11.2026 bleibt ohne seine Bezugsleistung 00.0010 an jenem Tag "
                               "zurück";
        for (const char *name : {"typed", "Daten ändern"}) {
            const QString path = QString::fromUtf8(name);
            // Moving the main service triggers both notices at once, one for each of the two days.
            QTest::newRow(qPrintable("main, " + path))
                << path << "00.0010" << QStringList{billed, behind} << QStringList();
            // Here 03.11.2026 holds no 00.0020, and the 00.0010 that stays on 02.11.2026 does not
            // depend on the supplement, so neither notice applies.
            QTest::newRow(qPrintable("supplement, " + path))
                << path << "00.0020" << QStringList() << QStringList{"bleibt ohne", "bereits erfasst"};
        }
    }
    void aMovedRowNamesItsNewDayAndWhatItLeaves()
    {
        QFETCH(QString, path);
        QFETCH(QString, moved);
        QFETCH(QStringList, named);
        QFETCH(QStringList, notNamed);
        SampleFolder f;
        QVERIFY(prepareChecks(f));
        // Puts the supplement on the same day and in the same session as the open 00.0010, so that
        // moving either row separates the pair.
        QVERIFY(f.insertPractice(
            "rechpos_1_vesk", {"i", "k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "pos_text", "liste", "session"},
            {{"2", "1", "1", "20261102", "1", "00.0020", "Konsultation, weitere 5 Min.", "TarM", "1"}}));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QVERIFY(showServiceWindow(w));
        // The row is looked up by its position number, so the test does not depend on how the grid
        // sorts the two. It stays -1 when nothing matches, which the check after the loop catches
        // before the index is used.
        int row = -1;
        for (int r = 0; r < w.gridWidget()->numRows(); ++r) {
            if (w.gridWidget()->cellText(r, Number) == moved)
                row = r;
        }
        QVERIFY(row >= 0);
        AnsweredQuestions answers("Ja");
        f.notices.clear();
        if (path == "typed") {
            w.edit(row, Date, 1, QPoint());
            QVERIFY(ServiceWindowTyping::type(w, "03.11.2026"));
            QTest::keyClick(w.cellEditor(), Qt::Key_Return);
        } else {
            w.gridWidget()->selectRow(row);
            DialogDriver driver({fillAndOk({{"Datum", "03.11.2026"}})});
            w.change();
            QCOMPARE(driver.pending(), 0);
        }
        // A single row with the new date shows that the position was moved and not copied. The
        // notices above only inform; they do not stop the move.
        QCOMPARE(f.practiceRows("SELECT datum FROM rechpos_1_vesk WHERE pos_nr = ?", {moved}),
                 (QList<QStringList>{{"20261103"}}));
        QStringList said;
        for (const Messages::Notice &n : f.notices)
            said << n.text;
        for (const QString &text : named)
            QVERIFY2(said.join('|').contains(text), qPrintable(said.join('|')));
        for (const QString &text : notNamed)
            QVERIFY2(!said.join('|').contains(text), qPrintable(said.join('|')));
    }

    // A day bills one day-clinic flat rate at most: a flat rate moved (typed or with "Daten
    // ändern") onto a day that holds one, open or billed on an invoice that counts, counted
    // twice, or added from the own tariffs as a new row on such a day is refused by name and the
    // rows stay as they were. A day whose flat rate is on a cancelled invoice is free.
    void aDayHoldsOneFlatRate_data()
    {
        QTest::addColumn<QString>("path"); // "typed", "Daten ändern" or "new row" (own tariffs)
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("named"); // "" when the change is taken
        // All open rows afterwards as "date position count", in date order.
        QTest::addColumn<QStringList>("stored");
        const QStringList asBefore{"20260112 Ganztags 1", "20260113 Ganztags (+) 1"};
        const QString rule = "Ein Tag wird mit höchstens einer Tagespauschale verrechnet.";
        for (const char *name : {"typed", "Daten ändern"}) {
            const QString path = QString::fromUtf8(name);
            // The two rates have different numbers, Ganztags and Ganztags (+), and still exclude
            // each other: the rule is about the kind of service, not about the same position
            // appearing twice.
            QTest::newRow(qPrintable("onto an open one, " + path))
                << path << int(Date) << "13.01.2026"
                << "Ganztags vom 13.01.2026: an diesem Tag ist bereits die Tagespauschale Ganztags (+) (offen) "
                   "erfasst. " + rule
                << asBefore;
            // The open rows leave 14.01.2026 free; the refusal comes from the billed Halbtags
            // alone.
            QTest::newRow(qPrintable("onto a billed one, " + path))
                << path << int(Date) << "14.01.2026"
                << "Ganztags vom 14.01.2026: an diesem Tag ist bereits die Tagespauschale Halbtags (verrechnet "
                   "mit Rechnung 12) erfasst."
                << asBefore;
            // The moved row goes from 12.01. to 15.01.2026 and so comes after the one of 13.01. in
            // the expected list.
            QTest::newRow(qPrintable("onto a cancelled invoice's day, " + path))
                << path << int(Date) << "15.01.2026" << ""
                << QStringList{"20260113 Ganztags (+) 1", "20260115 Ganztags 1"};
            // No second row is involved here: a count of 2 on one row already means two flat rates
            // on its day.
            QTest::newRow(qPrintable("counted twice, " + path))
                << path << int(Quantity) << "2" << "Ganztags vom 12.01.2026 mit der Anzahl 2" << asBefore;
        }
        QTest::newRow("new row on a held day")
            << "new row" << int(Date) << "13.01.2026"
            << "Ganztags vom 13.01.2026: an diesem Tag ist bereits die Tagespauschale Ganztags (+) (offen) erfasst."
            << asBefore;
        // The added row is a third one beside the two existing rows, which stay unchanged.
        QTest::newRow("new row on a free day")
            << "new row" << int(Date) << "16.01.2026" << ""
            << QStringList{"20260112 Ganztags 1", "20260113 Ganztags (+) 1", "20260116 Ganztags 1"};
    }
    void aDayHoldsOneFlatRate()
    {
        QFETCH(QString, path);
        QFETCH(int, column);
        QFETCH(QString, value);
        QFETCH(QString, named);
        QFETCH(QStringList, stored);
        SampleFolder f;
        // Uses the bare service case instead of prepareChecks, because this test brings its own
        // open rows, billed rows and invoices with the same numbers.
        QVERIFY(f.isValid() && prepareServiceCase(f));
        const QStringList columns{"i", "k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "pos_text", "preis",
                                  "total", "tpw", "liste", "session", "mwst"};
        QVERIFY(f.insertPractice("rechpos_1_vesk", columns,
                                 {{"1", "1", "1", "20260112", "1", "Ganztags", "Tagespauschale", "72.00", "72.00",
                                   "1", "Talt", "1", "0.000"},
                                  {"2", "1", "1", "20260113", "1", "Ganztags (+)", "Tagespauschale", "95.00",
                                   "95.00", "1", "Talt", "1", "0.000"}}));
        // Two billed days that differ in their invoice: 14.01.2026 is on invoice 12, which counts,
        // and 15.01.2026 on invoice 13, which is cancelled.
        QVERIFY(f.insertPractice("r_rechpos_1_vesk", {"k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "liste", "r_nr"},
                                 {{"1", "1", "20260114", "1", "Halbtags", "Talt", "12"},
                                  {"1", "1", "20260115", "1", "Ganztags", "Talt", "13"}}));
        QVERIFY(f.insertPractice("r_vesk", {"nr", "storno"}, {{"12", ""}, {"13", "1"}}));
        // The practice keeps the flat rate as an own tariff too, so that it can be added by hand.
        QVERIFY(f.insertPractice("tarife_vesk", {"nr", "text", "tp", "sfr"},
                                 {{"Ganztags", "Tagespauschale", "", "72.00"}}));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        QVERIFY(showServiceWindow(w));
        int row = -1;
        for (int r = 0; r < w.gridWidget()->numRows(); ++r) {
            // The whole number is compared, so "Ganztags (+)" is not mistaken for "Ganztags".
            if (w.gridWidget()->cellText(r, Number) == "Ganztags")
                row = r;
        }
        QVERIFY(row >= 0);
        // Any question would be answered with "Ja", so when a refused case leaves the rows
        // unchanged, that cannot be due to a declined question.
        AnsweredQuestions answers("Ja");
        f.notices.clear();
        if (path == "typed") {
            w.edit(row, column, 1, QPoint());
            QVERIFY(ServiceWindowTyping::type(w, value));
            QTest::keyClick(w.cellEditor(), Qt::Key_Return);
        } else if (path == "Daten ändern") {
            w.gridWidget()->selectRow(row);
            DialogDriver driver({fillAndOk({{column == Date ? "Datum" : "Anzahl", value}})});
            w.change();
            QCOMPARE(driver.pending(), 0);
        } else {
            // Added from the list of own tariffs with its date.
            PDataList *list = w.ownTariffList();
            // With one tariff in the list, row 0 below is certain to be the flat rate.
            QCOMPARE(list->numRows(), 1);
            list->selectionModel()->select(list->model()->index(0, 2),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
            // Makes the entry current as well as selected; NoUpdate leaves the selection made just
            // before as it is.
            list->selectionModel()->setCurrentIndex(list->model()->index(0, 2), QItemSelectionModel::NoUpdate);
            // The date and the count are entered in the dialog that moveTarif() opens, so the day
            // is known only then and the refusal has to come after the dialog is confirmed.
            DialogDriver driver({fillAndOk({{"Datum", value}, {"Anzahl", "1"}})});
            w.moveTarif();
            QCOMPARE(driver.pending(), 0);
        }
        QStringList said;
        for (const Messages::Notice &n : f.notices)
            said << n.text;
        // When the change is taken, no notice may mention a flat rate at all; otherwise the
        // refusal must name the position, the day and what stands in the way.
        if (named.isEmpty())
            QVERIFY2(!said.join('|').contains("Tagespauschale"), qPrintable(said.join('|')));
        else
            QVERIFY2(said.join('|').contains(named), qPrintable(said.join('|')));
        QStringList now;
        // Sorted by date so that the comparison does not depend on the order in which rows were
        // stored.
        for (const QStringList &r :
             f.practiceRows("SELECT datum,pos_nr,anzahl FROM rechpos_1_vesk ORDER BY datum"))
            now << r.join(' ');
        QCOMPARE(now, stored);
    }
};

// The class is declared in a .cpp file, so the moc output has to be included below it for its
// slots to be found and run.
VESK_TEST(TestLEwindowEntryChecks)
#include "tst_lewindowentrychecks.moc"
