// The medicament list over the sample catalogues: months, chapters, the rows by chapter and
// month, the billed medicaments (also far more than one statement can name), and the totals.
#include "medicamentlist.h"
#include "metatotals.h"
#include "psqlitedatabase.h"
#include "samplefolder.h"
#include "testregistry.h"

#include <QtTest>

namespace {

// Takes the first column, the medicament's name, of each row in loaded order, so comparing with a
// list checks the order and finds duplicates as well.
QStringList names(const MedicamentLoad &load)
{
    QStringList n;
    for (const QStringList &row : load.rows)
        n << row.value(0);
    return n;
}

// The rows in billedMedicaments follow this order: patient number and its second key, list,
// position number, billing day as yyyymmdd and invoice number, which matches nr in r_vesk.
const QStringList billedColumns = {"k_nr", "k_f_nr", "liste", "pos_nr", "datum", "r_nr"};

} // namespace

// Checks the free functions behind the medicament list. They take no path to the catalogues, so
// each test that reads files first sets up its own SampleFolder, which it may then change or
// damage. "Today" is passed in as a fixed day, so the results do not depend on the clock.
class TestMedicamentList : public QObject
{
    Q_OBJECT

private slots:
    void monthsAndChapters()
    {
        SampleFolder f;
        QVERIFY(f.isValid());
        PSQLiteDatabase db(f.file("tariffs/tariffs.db"));
        QVERIFY(db.open());
        // A month is written as the year, two spaces and the German short name; the functions
        // below parse and produce this same form.
        QCOMPARE(medicamentMonths(db), QStringList({"2020  Jan", "2023  Jan"}));
        db.close();
        QCOMPARE(medicamentMonthText("20230315"), QString("2023  Mrz"));
        // The way back gives the first of the month: 20230315 becomes "2023  Mrz" and then
        // 20230301, so the day is lost.
        QCOMPARE(medicamentMonthDate("2023  Mrz"), QString("20230301"));
        QCOMPARE(medicamentMonthDate("2021  Dez"), QString("20211201"));

        const QList<MedicamentChapter> chapters = readMedicamentChapters();
        QVERIFY(chapters.size() > 5);
        QCOMPARE(chapters.first().key, QString("01."));
        QCOMPARE(chapters.first().text, QString("Nervensystem"));
        QCOMPARE(chapters.last().text, QString("Komplementärmedizin")); // Windows code page
        // A file with only its heading line and a missing file both give an empty list.
        QVERIFY(f.write("medi_list/medi_kapitel.txt", "Kapitel\tText\n"));
        QVERIFY(readMedicamentChapters().isEmpty());
        QVERIFY(QFile::remove(f.file("medi_list/medi_kapitel.txt")));
        QVERIFY(readMedicamentChapters().isEmpty());
    }

    // The key is the number in front of the name without its trailing zero groups: "01.02.00.
    // Name" gives "01.02." and "01.00.00. Name" gives "01.", so a higher level covers the chapters
    // below it.
    void groupKeysAndHeadings_data()
    {
        QTest::addColumn<QString>("chapter");
        QTest::addColumn<QString>("key");
        QTest::newRow("three levels") << "01.02.03. Name" << "01.02.03.";
        QTest::newRow("second level zero") << "01.02.00. Name" << "01.02.";
        QTest::newRow("top level zeros") << "01.00.00. Name" << "01.";
        QTest::newRow("two groups") << "07.10. Antirheumatika" << "07.10.";
        QTest::newRow("one group") << "08. Infektionskrankheiten" << "08.";
    }
    void groupKeysAndHeadings()
    {
        QFETCH(QString, chapter);
        QFETCH(QString, key);
        QCOMPARE(medicamentGroupKey(chapter), key);
    }

    void heading()
    {
        // The heading turns the month text round, "2023  Jan" to "Jan 2023". The choice of all
        // medicaments adds nothing after it.
        QCOMPARE(medicamentHeading("2023  Jan", "Alle Medikamente"),
                 QString("<b>&nbsp;&nbsp;<font color=#500000>Medikamentenliste vom Jan 2023 </b>"));
        // For a chapter only the number follows, and it is found even with no space before the
        // name.
        QCOMPARE(medicamentHeading("2023  Jan", "07.10.Antirheumatika"),
                 QString("<b>&nbsp;&nbsp;<font color=#500000>Medikamentenliste vom Jan 2023: 07.10.</b>"));
        const QString billed = "Diesem Patienten verrechnete Medikamente und noch viel mehr Text dazu";
        // This choice is set as a table instead of the single bold line; only its beginning is
        // fixed here.
        QVERIFY(medicamentHeading("2023  Jan", billed).startsWith("<table border=0"));
    }

    void rowsByChapterAndMonth()
    {
        SampleFolder f;
        QVERIFY(f.isValid());
        const QDate today(2025, 12, 13);
        MedicamentLoad all = loadMedicaments("Alle Medikamente", "2023  Jan", "", "", today);
        QCOMPARE(all.status, MedicamentLoad::Loaded);
        QCOMPARE(all.rows.size(), 25);
        // The same medicament costs 3.75 in January 2023 and 3.90 in June 2021 below: the row
        // valid in the chosen month supplies the price in column 2.
        QCOMPARE(all.rows.at(2).value(2), QString("3.75")); // Dafalgan Tabl, price of 2023
        QCOMPARE(all.rows.at(0).size(), 9);                  // with the sort column
        MedicamentLoad old = loadMedicaments("Alle Medikamente", "2021  Jun", "", "", today);
        QCOMPARE(old.rows.at(2).value(2), QString("3.90"));
        // A month before the oldest medicament is raised to it.
        QCOMPARE(loadMedicaments("Alle Medikamente", "2010  Jan", "", "", today).date, QString("20200101"));

        const MedicamentLoad generics = loadMedicaments("Generika", "2023  Jan", "", "", today);
        QCOMPARE(generics.rows.size(), 6);
        // Column 4 carries the generic mark, so each row is checked and not just their number.
        for (const QStringList &row : generics.rows)
            QCOMPARE(row.value(4), QString("G"));
        // The order matters here: Ponstan Kaps stands before Ponstan Filmtabl, so a chapter is not
        // listed by name, unlike the billed medicaments further down.
        QCOMPARE(names(loadMedicaments("07.10. Antirheumatika", "2023  Jan", "", "", today)),
                 QStringList({"Ponstan Kaps 250 mg 12 Stk", "Ponstan Filmtabl 500 mg 12 Stk",
                              "Voltaren Dolo Drag 25 mg 10 Stk", "Irfen Filmtabl 400 mg 20 Stk",
                              "Algifor-L forte Filmtabl 400 mg 20 Stk"}));

        // An own medicament is marked by the group "Eigene" instead of a chapter number; 99991231
        // as its last day means valid for ever.
        QVERIFY(f.insert("tariffs/tariffs.db", "MEDIKAMENTE",
                         {"BEZ_D", "PREIS", "SM_NR", "GRUPPE", "DAT_VON", "DAT_BIS"},
                         {{"Eigene Salbe 50 g", "12.00", "99000001", "Eigene", "20000101", "99991231"}}));
        const MedicamentLoad own = loadMedicaments("Eigene Medikamente", "2023  Jan", "", "", today);
        QCOMPARE(names(own), QStringList({"Eigene Salbe 50 g"}));
        QVERIFY(own.keySorted);
        QVERIFY(!names(all).contains("Eigene Salbe 50 g"));

        // Today after the newest monthly list: the list shows that month, the own medicament
        // valid for ever not counting.
        QVERIFY(f.exec("tariffs/tariffs.db", "UPDATE MEDIKAMENTE SET DAT_BIS = '20241231' WHERE "
                                             "DAT_BIS = '99991231' AND GRUPPE != 'Eigene';"));
        // A homeopathic remedy, valid for ever too, says nothing of the lists' newest month.
        QVERIFY(f.insert("tariffs/tariffs.db", "MEDIKAMENTE",
                         {"BEZ_D", "PREIS", "SM_NR", "GRUPPE", "DAT_VON", "DAT_BIS"},
                         {{"Arnica D6", "8.00", "99100001", "70.01.01.", "20000101", "99991231"}}));
        // An empty month asks for the current list. Today is later than the newest list, so the
        // date falls back to 20241231; had the two rows valid for ever counted, it would not.
        const MedicamentLoad newest = loadMedicaments("Alle Medikamente", "", "", "", today);
        QCOMPARE(newest.date, QString("20241231"));
        QVERIFY(names(newest).contains("Dafalgan Supp 150 mg 10 Stk"));
    }

    void billedMedicaments()
    {
        SampleFolder f;
        QVERIFY(f.isValid());
        const QDate today(2025, 12, 13);
        // With nothing billed the status is NoneBilled, which a caller can tell from a loaded list
        // without rows.
        QCOMPARE(loadMedicaments("Alle verrechneten Medikamente", "", "", "", today).status,
                 MedicamentLoad::NoneBilled);

        // 1500 billed numbers of the last year: more than one statement may name. The two known
        // ones (a Swissmedic number and a pharmacode) come back, once each.
        QList<QStringList> billed;
        // The numbers 90000000 to 90001499 match no medicament. They only make the query too long
        // for one statement, so the parts must be put together without losing or repeating rows.
        for (int i = 0; i < 1500; ++i)
            billed.append({"7", "1", "Medi", QString::number(90000000 + i), "20250601", "1"});
        // Billed on two days, yet 47505012 (Dafalgan Tabl) may appear only once.
        billed.append({"7", "1", "Medi", "47505012", "20250601", "1"});
        billed.append({"7", "1", "Medi", "47505012", "20250602", "1"});
        // A pharmacode with a leading zero, so the number has to be handled as text.
        billed.append({"8", "1", "Medi", "0467152", "20250601", "2"});
        // Outside the year before today, so the list of all billed medicaments leaves it out,
        // while the patient's own list, which has no such limit, shows it as Ponstan Filmtabl.
        billed.append({"8", "1", "Medi", "43004016", "20201231", "2"}); // older than a year
        // Billed on a cancelled invoice only: not billed.
        billed.append({"8", "1", "Medi", "47505012", "20250603", "3"});
        QVERIFY(f.insertPractice("r_rechpos_1_vesk", billedColumns, billed));
        // An empty storno and "0" both leave the invoice valid; only invoice 3 is cancelled.
        QVERIFY(f.insertPractice("r_vesk", {"nr", "storno"}, {{"1", ""}, {"2", "0"}, {"3", "1"}}));

        const MedicamentLoad year = loadMedicaments("Alle verrechneten Medikamente", "2023  Jan", "", "", today);
        QCOMPARE(year.status, MedicamentLoad::Loaded);
        // Dafalgan comes from invoice 1 and Ponstan Kaps from the pharmacode on invoice 2, in
        // order of name.
        QCOMPARE(names(year), QStringList({"Dafalgan Tabl 500 mg 16 Stk", "Ponstan Kaps 250 mg 12 Stk"}));
        QVERIFY(year.keySorted);

        // Patient 8 with second key 1: Dafalgan is missing because this patient had it only on the
        // cancelled invoice 3.
        const MedicamentLoad patient
            = loadMedicaments("Diesem Patienten verrechnete Medikamente", "2023  Jan", "8", "1", today);
        QCOMPARE(names(patient), QStringList({"Ponstan Filmtabl 500 mg 12 Stk", "Ponstan Kaps 250 mg 12 Stk"}));
    }

    void missingDatabase()
    {
        SampleFolder f;
        QVERIFY(f.isValid());
        QVERIFY(QFile::remove(f.file("tariffs/tariffs.db")));
        QCOMPARE(loadMedicaments("Alle Medikamente", "", "", "", QDate(2025, 1, 1)).status,
                 MedicamentLoad::NoDatabase);
        // SQLite creates a missing file when it opens it, so loadMedicaments has to check first;
        // otherwise an empty database would be left behind and found the next time.
        QVERIFY(!QFileInfo::exists(f.file("tariffs/tariffs.db")));
    }

    void totals()
    {
        // Without positions only the grand total appears, with no column for the single tariffs.
        QCOMPARE(metatariffTotalHtml({}), QString("<table><tr><td><b>Gesamttotal</b>: 0.00</td></tr></table>"));
        // Equal tariffs are added up: 16.56 + 9.27 = 25.83 for Tarmed. The unreadable "x" counts
        // as 0 but keeps its MiGe column, and the unknown "Xyz" has no column though its 1.00 is
        // part of the 112.13.
        const QString filled = metatariffTotalHtml({{"TarM", "16.56"}, {"TarM", "9.27"}, {"Medi", "7.80"},
                                                    {"Lab", "2.5"}, {"MiGe", "x"}, {"Phy", "48.00"},
                                                    {"Talt", "27.00"}, {"Xyz", "1.00"}});
        QCOMPARE(filled, QString("<table><tr><td><b>Gesamttotal</b>: 112.13</td><td><b>Tarmed</b>: 25.83"
                                 "</td><td><b>Medi</b>: 7.80</td><td><b>Labor</b>: 2.50</td><td><b>MiGe</b>: "
                                 "0.00</td><td><b>Phy</b>: 48.00</td><td><b>Eigene</b>: 27.00</td></tr></table>"));
        // The cleared form differs from the total of an empty list: it shows tariff columns at
        // 0.00.
        QVERIFY(clearedTotalHtml().contains("<td><b>Material</b>: 0.00</td>"));
    }
};

VESK_TEST(TestMedicamentList)
#include "tst_medicamentlist.moc"
