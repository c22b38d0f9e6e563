// The service window asks about a typed date more than a year ahead or before the patient's
// birth and about an unusually high count before it takes them, and names a position the case
// holds already on that day (open or on an invoice that counts), as the many-patient entry does.
#include "../core/servicefixture.h"
#include "basetext.h"
#include "lewindow.h"
#include "answeredquestions.h"
#include "listboxes.h"
#include "pdatalist.h"
#include "samplefolder.h"
#include "servicegrid.h"
#include "servicewindowtyping.h"
#include "tarmedchoice.h"
#include "testregistry.h"

#include <QtTest>

using namespace ServiceColumn;

namespace {

// Case 1/1 (Anna Muster, born 12.03.1970) with 00.0010 open on 02.11.2026, billed on invoice 12
// on 03.11.2026 and on the cancelled invoice 13 on 04.11.2026.
bool prepareChecks(SampleFolder &f)
{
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

class TestLEwindowEntryChecks : public QObject
{
    Q_OBJECT

private slots:
    // A value typed into the date or count cell of the stored row: an unusual one is asked about,
    // "Ja" stores it, "Nein" leaves the row as it was; an ordinary one asks nothing.
    void typedValuesAreAskedAbout_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("stored");
        const QString ahead = "Das Datum 02.11.2062 liegt mehr als ein Jahr in der Zukunft.\n\n"
                              "Soll die Leistung mit diesem Datum erfasst werden?";
        QTest::newRow("2062, Nein") << int(Date) << "02.11.2062"
                                    << "Nein" << ahead << "20261102|1";
        QTest::newRow("2062, Ja") << int(Date) << "02.11.2062"
                                  << "Ja" << ahead << "20621102|1";
        QTest::newRow("before the birth")
            << int(Date) << "02.11.1926"
            << "Nein"
            << "Das Datum 02.11.1926 liegt vor der Geburt des Patienten (12.03.1970)."
            << "20261102|1";
        QTest::newRow("an ordinary date") << int(Date) << "05.11.2026"
                                          << "Ja"
                                          << ""
                                          << "20261105|1";
        QTest::newRow("count 999999, Nein")
            << int(Quantity) << "999999"
            << "Nein"
            << "Die Anzahl 999999 für 00.0010 ist ungewöhnlich hoch (mehr als 100)."
            << "20261102|1";
        QTest::newRow("count 150, Ja") << int(Quantity) << "150"
                                       << "Ja"
                                       << "Die Anzahl 150 für 00.0010"
                                       << "20261102|150";
        QTest::newRow("count 100") << int(Quantity) << "100"
                                   << "Ja"
                                   << ""
                                   << "20261102|100";
    }
    void typedValuesAreAskedAbout()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, answer);
        QFETCH(QString, asked);
        QFETCH(QString, stored);
        SampleFolder f;
        QVERIFY(prepareChecks(f));
        TarmedChoice choice;
        LEwindow w(nullptr, "1", "1", "childLEWspace");
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.gridWidget()->numRows(), 1);
        AnsweredQuestions answers(answer);
        w.edit(0, column, 1, QPoint());
        QVERIFY(ServiceWindowTyping::type(w, typed));
        QTest::keyClick(w.cellEditor(), Qt::Key_Return);
        if (asked.isEmpty()) {
            QVERIFY2(answers.asked.isEmpty(), qPrintable(answers.asked.join('|')));
        } else {
            QVERIFY2(answers.asked.size() == 1 && answers.asked.at(0).contains(asked),
                     qPrintable(answers.asked.join("\n----\n")));
        }
        const QList<QStringList> rows = f.practiceRows("SELECT datum,anzahl FROM rechpos_1_vesk");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).join('|'), stored);
    }

    // A position typed into a new row on a day the case holds it already, open or billed on an
    // invoice that counts, is named; on a cancelled invoice's day or another day nothing is said.
    void positionHeldOnThatDayIsNamed_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("named");
        QTest::addColumn<bool>("markedV"); // the open rows marked "V" for a run first
        QTest::newRow("open")
            << "02.11.2026"
            << "00.0010 vom 02.11.2026 ist bei diesem Fall bereits erfasst: offen (Anzahl 1)." << false;
        QTest::newRow("open, marked V")
            << "02.11.2026"
            << "00.0010 vom 02.11.2026 ist bei diesem Fall bereits erfasst: offen (Anzahl 1)." << true;
        QTest::newRow("billed")
            << "03.11.2026"
            << "00.0010 vom 03.11.2026 ist bei diesem Fall bereits erfasst: verrechnet mit "
               "Rechnung 12 (Anzahl 1)." << false;
        QTest::newRow("cancelled invoice") << "04.11.2026"
                                           << "" << false;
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
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (int r = 0; markedV && r < w.gridWidget()->numRows(); ++r)
            w.gridWidget()->setCellText(r, Invoice, "V");
        AnsweredQuestions answers("Ja");
        w.edit(-1, Date, 1, QPoint());
        using ServiceWindowTyping::tab;
        using ServiceWindowTyping::type;
        QVERIFY(type(w, date) && tab(w) && type(w, "1") && tab(w) && type(w, "00.0010") && tab(w));
        QCOMPARE(f.practiceRows("SELECT COUNT(*) FROM rechpos_1_vesk WHERE datum = ?",
                                {dateToStored(date)}),
                 (QList<QStringList>{{date == "02.11.2026" ? "2" : "1"}}));
        QStringList said;
        for (const Messages::Notice &n : f.notices)
            said << n.text;
        if (named.isEmpty())
            QVERIFY2(!said.join('|').contains("bereits erfasst"), qPrintable(said.join('|')));
        else
            QVERIFY2(said.join('|').contains(named), qPrintable(said.join('|')));
        QVERIFY2(answers.asked.isEmpty(), qPrintable(answers.asked.join('|')));
    }
};

VESK_TEST(TestLEwindowEntryChecks)
#include "tst_lewindowentrychecks.moc"
