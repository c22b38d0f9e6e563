// Saving the many-patient grid's rows as open services, loading its case lists and the overview
// of a case, on a real practice database and the sample TARMED catalogues.
#include "../core/servicefixture.h"
#include "billingsettings.h"
#include "casestore.h"
#include "manyentrystore.h"
#include "positionrow.h"
#include "practiceglobals.h"
#include "rowcalculation.h"
#include "psqlitedatabase.h"
#include "samplefolder.h"
#include "servicegrid.h"
#include "testregistry.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QtTest>

using ManyEntry::EntryRow;

namespace {

// Builds a grid row as a user would have typed it: case number 1 and the name Muster Anna are
// fixed, the date is yyyyMMdd text and the count stays raw text so that unreadable counts can be
// passed on. The fields written, newEntry and caseDeleted keep their defaults; a test that saves a
// row a second time as the same grid line sets them itself.
EntryRow entry(int line, const QString &nr, const QString &date, const QString &position, const QString &count)
{
    // The line number is the key under which the result reports a row: writtenRows, refusedLines
    // and the "N. Zeile" texts refer to it, not to the row's index in the list.
    EntryRow e;
    e.line = line;
    e.patientNr = nr;
    e.caseNr = "1";
    e.name = "Muster";
    e.firstName = "Anna";
    e.date = date;
    e.position = position;
    e.count = count;
    return e;
}

// Saves over a connection of its own and closes it before returning, so a following practiceRows
// or exec on the folder sees the finished state. The result is returned by value and stays usable
// after the connection is gone. Tests that need several saves on one connection call saveRows
// directly.
ManyEntry::SaveResult save(SampleFolder &f, const QList<EntryRow> &rows)
{
    PSQLiteDatabase db(f.file("praxis.db"));
    db.open();
    // The folder is passed with a trailing slash, the form used by each call of saveRows here.
    const ManyEntry::SaveResult r = ManyEntry::saveRows(db, f.path() + "/", rows);
    db.close();
    return r;
}

// Creates patients 1 to count, each with the single case 1, an empty leaving date and the given
// law. The default law "0" has its positions looked up in the KVG catalogue; a case with "1" is
// checked against the UVG one.
bool addPatients(SampleFolder &f, int count, const QString &law = "0")
{
    QList<QStringList> rows;
    // Numbering starts at 1 so that entry(i, QString::number(i), ...) finds its patient. The name
    // is padded to four digits, for example Name0007, which makes the order by name equal to the
    // order by number.
    for (int i = 1; i <= count; ++i)
        rows << QStringList{QString::number(i), "1", QString("Name%1").arg(i, 4, 10, QChar('0')), "Vorname", law, ""};
    return f.insertPractice("patienten_1_vesk", {"nr", "f_nr", "name", "vorname", "zahl_gesetz", "austritt"}, rows);
}

} // namespace

// Tests that touch the database build their own SampleFolder, so no stored row carries over from
// one to the next. What does carry over are the globals billingValues and reductionFactorSwitch: a
// test that changes one keeps the old value and puts it back. A slot ending in _data supplies the
// table for the slot of the same name, and Qt Test runs that slot once per table row.
class TestManyEntryStore : public QObject
{
    Q_OBJECT
private slots:
    // The service texts are stored in the language of each row's case, whatever language the
    // catalogue lists show.
    void textsInTheLanguageOfTheCase()
    {
        // The patients are inserted here and not with addPatients, because that helper does not
        // write the language column this test depends on.
        SampleFolder f;
        QVERIFY(f.isValid());
        QVERIFY(f.insertPractice("patienten_1_vesk",
                                 {"nr", "f_nr", "name", "vorname", "zahl_gesetz", "austritt", "sprache"},
                                 {{"1", "1", "Muster", "Anna", "0", "", "deutsch"},
                                  {"2", "1", "Dupont", "Marie", "0", "", "français"}}));
        // Both rows have the same date, position and count, so a difference between the stored
        // texts can only come from the patient's case.
        const ManyEntry::SaveResult r = save(f, {entry(1, "1", "20240115", "00.0010", "1"),
                                                 entry(2, "2", "20240115", "00.0010", "1")});
        QVERIFY(r.committed && !r.errorReported);
        // Ordering by patient number puts the German case first and the French one second, which
        // the two comparisons by index rely on.
        const QList<QStringList> texts
            = f.practiceRows("SELECT k_nr,pos_text FROM rechpos_1_vesk ORDER BY k_nr");
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts.at(0).at(1), QString("Konsultation, erste 5 Min. (Grundkonsultation)"));
        QCOMPARE(texts.at(1).at(1),
                 QString("Consultation, première période de 5 min (consultation de base)"));
    }

    // A percentage supplement entered here bills what the service window's direct fill gives it:
    // its share of the tax points of the case's services above it on its date. One with no
    // service to refer to on its date is refused by name, never stored at 0.00.
    void percentSupplementIsPricedFromTheServicesAbove()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        // billingValues is shared by the whole process. The test's own values stay in force until
        // directFillRow has priced the typed row as well, because the stored and the typed amounts
        // are only comparable when both were computed with the same values.
        const QStringList savedValues = billingValues;
        billingValues = QStringList{"0", "0.89", "8.1", "0", "0", "0", "0", "1", "1", "1"};
        const ManyEntry::SaveResult r = save(f, {entry(1, "1", "20240115", "00.0010", "2"),
                                                 entry(2, "1", "20240115", "00.9999", "1"),
                                                 entry(3, "1", "20240116", "00.9999", "1")});
        QVERIFY(r.committed);
        QCOMPARE(r.refusedLines, QList<int>{3});
        QVERIFY2(r.paragraphs.join(' ').contains("3. Zeile: Der Zuschlag '00.9999' bezieht sich auf keine "
                                                 "Tarmed-Leistung dieses Falls vom 16.01.2024"),
                 qPrintable(r.paragraphs.join('\n')));

        PSQLiteDatabase db(f.file("praxis.db"));
        QVERIFY(db.open());
        const QList<ServicePosition> stored = loadCasePositions(db, "1", "1");
        db.close();
        // Two of three rows are in the table, which shows that the refused supplement left no row
        // behind, not even one without an amount.
        QCOMPARE(stored.size(), 2);
        const PricingContext context{"D", "KVG", false};
        // Both rows go into one call because the supplement's amount is derived from the main
        // service beside it; billed alone it would have nothing to refer to.
        const QList<QStringList> billed
            = billedRows({storedGridRow(stored.at(0)), storedGridRow(stored.at(1))}, context);
        const QStringList main = billed.at(0);
        const QStringList supplement = billed.at(1);
        QCOMPARE(supplement.value(ServiceColumn::Number), QString("00.9999"));

        // The same supplement typed into the service window below the main service.
        QList<QStringList> window{main, QStringList()};
        // The row must have its full number of empty cells before a column is assigned, since
        // indexing a QStringList past its end is not allowed.
        window[1] = QVector<QString>(ServiceColumn::Count).toList();
        // The grid works with dates as dd.MM.yyyy while the entry rows hold yyyyMMdd. Both
        // spellings here mean the same day as the main service in row 0.
        window[1][ServiceColumn::Date] = "15.01.2024";
        // Index 1 is the supplement's row, directly below the main service at index 0, so the
        // direct fill finds the same basis as the save did.
        QVERIFY(directFillRow(window, 1, "00.9999", "D", "1", "1", "KVG"));
        billingValues = savedValues;
        const QStringList typed = window.at(1);
        // Guards the loop below: two empty or zero totals would compare equal and hide a
        // supplement that was not priced at all.
        QVERIFY2(amountOf(supplement.value(ServiceColumn::Total)) > 0, qPrintable(supplement.join('|')));
        // The cells are compared as amounts and not as text, so a different number of decimals in
        // the two paths does not count as a difference.
        for (int column : {ServiceColumn::Quantity, ServiceColumn::TpAl, ServiceColumn::TpTl, ServiceColumn::Total,
                           ServiceColumn::Vat})
            QCOMPARE(amountOf(supplement.value(column)), amountOf(typed.value(column)));
    }

    // A saved line corrected to the percentage supplement is priced as a new line is (its share
    // of the services above it: 13.18), never stored at 0.00 or at the old position's amount. Two
    // lines of one patient, date and position in one save: the second is refused by name, never
    // stored over the first while the report says both were imported.
    void correctedAndRepeatedLinesAreStoredAsReported()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        const QStringList savedValues = billingValues;
        billingValues = QStringList{"0.800", "0.890", "8.100", "2.600", "0.000", "0.000", "0.000", "1.000", "1.000", "1.000"};
        // One connection stays open over the three saves and the reads between them, so each save
        // has to leave it usable for the next.
        PSQLiteDatabase db(f.file("praxis.db"));
        QVERIFY(db.open());
        QList<EntryRow> rows{entry(1, "1", "20240115", "00.0010", "2"), entry(2, "1", "20240115", "00.0020", "1")};
        ManyEntry::SaveResult r = ManyEntry::saveRows(db, f.path() + "/", rows);
        QVERIFY(r.committed && r.refusedLines.isEmpty());
        rows[0].written = r.writtenRows.value(1);
        rows[1].written = r.writtenRows.value(2);
        rows[1].position = "00.9999";
        r = ManyEntry::saveRows(db, f.path() + "/", rows);
        QVERIFY2(r.committed && r.refusedLines.isEmpty(), qPrintable(r.paragraphs.join('\n')));
        const PricingContext context{"D", "KVG", false};
        QList<QStringList> stored;
        // The stored rows are converted to grid rows first and billed together afterwards, as the
        // supplement's total depends on the main service in the same list.
        for (const ServicePosition &p : loadCasePositions(db, "1", "1"))
            stored << storedGridRow(p);
        const QList<QStringList> billed = billedRows(stored, context);
        // Still two services: the correction changed the row of 00.0020 and did not add a third.
        QCOMPARE(billed.size(), 2);
        QCOMPARE(billed.at(1).value(ServiceColumn::Number), QString("00.9999"));
        // The main service counts twice with 10.42 AL and 8.19 TL points. Half of 20.84 is 10.42
        // and a fifth of 16.38 is 3.28; at 0.89 these give 9.27 and 2.92, together 12.19, and with
        // 8.1 % tax 13.18.
        QCOMPARE(billed.at(1).value(ServiceColumn::Total), QString("13.18"));

        // The two lines differ only in their count, 2 against 1, so the count found in the table
        // afterwards tells which of them was stored.
        r = ManyEntry::saveRows(db, f.path() + "/", {entry(1, "1", "20240116", "00.0010", "2"),
                                                      entry(2, "1", "20240116", "00.0010", "1")});
        QCOMPARE(r.refusedLines, QList<int>{2});
        QVERIFY2(r.paragraphs.join(' ').contains("2. Zeile: Die 1. Zeile hat denselben Patienten, dasselbe Datum "
                                                 "und dieselbe Position"),
                 qPrintable(r.paragraphs.join('\n')));
        db.exec("SELECT anzahl FROM rechpos_1_vesk WHERE datum = '20240116';");
        // Exactly one row with count 2 means the first line won and the second neither replaced
        // it, nor was added to it, nor stands beside it.
        QCOMPARE(db.rows(), QList<QStringList>{QStringList{"2"}});
        db.close();
        billingValues = savedValues;
    }

    // A percentage supplement here follows the one rule of the service window: its share of the
    // main services of its date wherever the window lists them (it sorts 00.9999 between 00.0010
    // and 39.0010), priced in the same step as a change of its main, stored with the count 1 it
    // bills and said so; one left without its main is set to 0.00 and named, never billed alone.
    // Stored before: 00.0010 (x1 17.90 or x2 35.81), 39.0010 81.47, the supplement priced from them.
    void aSupplementFollowsItsMainServices_data()
    {
        // The column stored is a label that the test turns into prepared rows; a new label needs a
        // branch there. The column typed is a position and a count separated by a blank, after
        // lists the expected rows as position|count|total, and said holds the report fragments
        // separated by '|'.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("said");
        // 50 % of AL (10.42 + 6.25), 20 % of TL (8.19 + 78.43): 7.42 + 15.41 + 8.1 % = 24.68.
        QTest::newRow("entered after both mains, count 2 typed")
            << "00.0010 1, 39.0010 1" << "00.9999 2"
            << QStringList{"00.0010|1|17.90", "00.9999|1|24.68", "39.0010|1|81.47"}
            << "1 x 00.9999|mit Anzahl 1 statt 2 gespeichert";
        // With the main service's count halved, the supplement halves too: 5.21 AL and 1.64 TL
        // points at 0.89 give 6.10, and with 8.1 % tax 6.59 in place of 13.18.
        QTest::newRow("main corrected from 2 to 1")
            << "00.0010 2, supplement 13.18" << "00.0010 1"
            << QStringList{"00.0010|1|17.90", "00.9999|1|6.59"} << "1 x 00.0010";
        // 39.0010 is 81.46 here because the save prices it itself: 5.56 + 69.80 = 75.36, plus 8.1
        // %. In the first case 81.47 is the amount inserted beforehand, which the save leaves
        // alone.
        QTest::newRow("a second main added that day")
            << "00.0010 1, supplement 6.59" << "39.0010 1"
            << QStringList{"00.0010|1|17.90", "00.9999|1|24.68", "39.0010|1|81.46"} << "1 x 39.0010";
        // Deleting the main service does not delete the supplement. It stays as a row with count 1
        // and total 0.00, and the report names it although no line of the grid is refused.
        QTest::newRow("main deleted with count 0")
            << "00.0010 2, supplement 13.18" << "00.0010 0" << QStringList{"00.9999|1|0.00"}
            << "Der Zuschlag '00.9999' bezieht sich auf keine Tarmed-Leistung dieses Falls vom 20.12.2024";
    }

    // Prepares the services of one day, saves a single typed line over them and compares the whole
    // table afterwards. The typed line carries no link to a stored service, so the save has to
    // find what it changes by patient, date and position.
    void aSupplementFollowsItsMainServices()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(QStringList, after);
        QFETCH(QString, said);
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        const QStringList savedValues = billingValues;
        billingValues = QStringList{"0.800", "0.890", "8.100", "2.600", "0.000", "0.000", "0.000", "1.000", "1.000", "1.000"};
        // The prepared rows carry points, point values, factors and tax as well as the total, so
        // they look like services that were already priced when the new line arrives.
        const QStringList columns{"i", "k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "pos_text", "tpal", "tptl", "tpw",
                                  "tpw_tl", "total", "liste", "session", "is_al", "is_tl", "mwst", "koerper", "bezif"};
        // Keeps what the three prepared sets share in one place: patient 1, case 1, the day
        // 20.12.2024, the point value 0.89 and the tax rate. Only the number i, count, position,
        // points and total vary.
        const auto row = [](const QString &i, const QString &count, const QString &number, const QString &al,
                            const QString &tl, const QString &total) {
            return QStringList{i, "1", "1", "20241220", count, number, "", al, tl, "0.89", "0.89", total, "TarM", "1",
                               "1", "1", "8.100", "", ""};
        };
        QList<QStringList> rows;
        // The points of a main service are stored per unit: 00.0010 has 10.42 and 8.19 with count
        // 1 and with count 2, and only its total doubles from 17.90 to 35.81. The supplement's
        // points are its computed share and differ between the sets.
        if (stored == QLatin1String("00.0010 1, 39.0010 1"))
            rows = {row("1", "1", "00.0010", "10.42", "8.19", "17.90"), row("2", "1", "39.0010", "6.25", "78.43", "81.47")};
        else if (stored == QLatin1String("00.0010 2, supplement 13.18"))
            rows = {row("1", "2", "00.0010", "10.42", "8.19", "35.81"), row("2", "1", "00.9999", "10.42", "3.28", "13.18")};
        else
            rows = {row("1", "1", "00.0010", "10.42", "8.19", "17.90"), row("2", "1", "00.9999", "5.21", "1.64", "6.59")};
        QVERIFY(f.insertPractice("rechpos_1_vesk", columns, rows));
        const QStringList entered = typed.split(' ');
        const ManyEntry::SaveResult r = save(f, {entry(1, "1", "20241220", entered.at(0), entered.at(1))});
        // The save is the last step that prices something; what follows only reads stored values.
        // Restoring here also keeps a failing check below from leaving the changed values to other
        // tests.
        billingValues = savedValues;
        // The report contains markup inside its sentences. Removing the tags lets the expected
        // fragments be written as plain running text.
        const QString report = r.paragraphs.join(' ').remove(QRegularExpression("<[^>]*>"));
        QVERIFY2(r.committed && r.refusedLines.isEmpty(), qPrintable(report));
        for (const QString &part : said.split('|'))
            QVERIFY2(report.contains(part), qPrintable(report));
        // Sorting by position puts 00.9999 between 00.0010 and 39.0010, which is the order the
        // expected lists are written in.
        const QList<QStringList> now = f.practiceRows("SELECT pos_nr,anzahl,total FROM rechpos_1_vesk ORDER BY pos_nr");
        QStringList shown;
        for (const QStringList &r : now)
            shown << r.join('|');
        QCOMPARE(shown, after);
    }

    // Checks a large save twice: first that each of 500 patients receives its own service with the
    // right fields, then that sending the same rows again without any link to the stored ones is
    // recognised as a repetition.
    void fiveHundredRowsSavedAndReadBack()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && addPatients(f, 500));
        QList<EntryRow> rows;
        // Each third row has count 2, so counts that slipped to a neighbouring patient would show
        // up in the comparison below.
        for (int i = 1; i <= 500; ++i)
            rows << entry(i, QString::number(i), "20240115", "00.0010", i % 3 == 0 ? "2" : "1");
        const ManyEntry::SaveResult r = save(f, rows);
        QVERIFY(r.committed && r.rowSaved && r.lastInsertOk && !r.errorReported);
        QCOMPARE(r.insertCount, 500);
        QCOMPARE(r.savedCount, 500);
        QVERIFY(r.refusedLines.isEmpty());
        // The later comparison with i + 1 relies on k_nr being sorted as a number; sorted as text,
        // patient 10 would come before patient 2.
        const QList<QStringList> stored = f.practiceRows(
            "SELECT "
            "k_nr,k_f_nr,i,datum,anzahl,pos_nr,liste,session,koerper,bezif,pos_text,pos_text2 "
            "FROM rechpos_1_vesk ORDER BY k_nr");
        QCOMPARE(stored.size(), 500);
        for (int i = 0; i < 500; ++i) {
            const QStringList &s = stored.at(i);
            QCOMPARE(s.at(0), QString::number(i + 1));
            // The middle cell is the service number i. It is 1 for each patient because the
            // numbering runs per case and not across the whole save.
            QCOMPARE(s.mid(1, 3), (QStringList{"1", "1", "20240115"}));
            QCOMPARE(s.at(4), (i + 1) % 3 == 0 ? QString("2") : QString("1"));
            // A service entered here gets list TarM and session 1, and body side and reference are
            // empty text.
            QCOMPARE(s.mid(5, 5), (QStringList{"00.0010", "TarM", "1", "", ""}));
            QCOMPARE(s.at(10), QString("Konsultation, erste 5 Min. (Grundkonsultation)"));
            // The second text column stays empty as long as the text fits into the first;
            // numbersTextsAndCatalogueOfTheLaw covers the longer case.
            QCOMPARE(s.at(11), QString());
        }
        // The last paragraph belongs to the last grid line, so the report follows the order of the
        // rows.
        QVERIFY(r.paragraphs.last().contains("500. Zeile importiert: "));

        // The same grid again: every row is reported as stored, nothing changes.
        const ManyEntry::SaveResult again = save(f, rows);
        // A repetition counts as an error for the report and nothing is attempted on the table,
        // hence an insertCount of 0 and not 500.
        QVERIFY(!again.rowSaved && again.errorReported);
        QCOMPARE(again.insertCount, 0);
        QVERIFY(again.paragraphs.join("").contains("17. Zeile: bereits gespeichert worden."));
        QCOMPARE(f.practiceRows("SELECT COUNT(*) FROM rechpos_1_vesk").value(0).value(0),
                 QString("500"));
    }

    void rowErrors_data()
    {
        QTest::addColumn<QString>("nr");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("only a date") << "1" << "20240115" << "" << ""
                                     << QStringList{"4. Zeile: Positionsnummer fehlt", "4. Zeile: Anzahl fehlt"};
        // An empty date gets the same message as an impossible one, whereas a missing position and
        // a missing count have messages of their own.
        QTest::newRow("only a count") << "1" << "" << "" << "2"
                                      << QStringList{"4. Zeile: Datum unkorrekt", "4. Zeile: Positionsnummer fehlt"};
        // The text has the right form and eight digits, so only a check against the calendar can
        // refuse it.
        QTest::newRow("31 February") << "1" << "20070231" << "00.0010" << "1" << QStringList{"4. Zeile: Datum unkorrekt"};
        QTest::newRow("count abc") << "1" << "20240115" << "00.0010" << "abc"
                                   << QStringList{"4. Zeile: Anzahl unkorrekt ('abc' ist keine ganze Zahl)"};
        QTest::newRow("count -1") << "1" << "20240115" << "00.0010" << "-1"
                                  << QStringList{"4. Zeile: Anzahl unkorrekt ('-1' ist keine ganze Zahl)"};
        // A letter typed for a digit is no count: never read as 0, which would delete.
        QTest::newRow("count l") << "1" << "20240115" << "00.0010" << "l"
                                 << QStringList{"4. Zeile: Anzahl unkorrekt ('l' ist keine ganze Zahl)"};
        QTest::newRow("count 2,5") << "1" << "20240115" << "00.0010" << "2,5"
                                   << QStringList{"4. Zeile: Anzahl unkorrekt ('2,5' ist keine ganze Zahl)"};
        // The database of this test holds patient 1 only, so number 7 has no case.
        QTest::newRow("unknown case") << "7" << "20240115" << "00.0010" << "1"
                                      << QStringList{"4. Zeile: Patient mit dieser Nummer/Fallnummer gibt es nicht"};
        // The quotes must stay part of the searched value, which then matches no patient. Read as
        // SQL, the condition would be true and match patient 1.
        QTest::newRow("quote in number") << "1' OR '1'='1" << "20240115" << "00.0010" << "1"
                                         << QStringList{"4. Zeile: Patient mit dieser Nummer/Fallnummer gibt es nicht"};
        QTest::newRow("unknown position") << "1" << "20240115" << "99.9999" << "1"
                                          << QStringList{"4. Zeile: die Tarmedposition '99.9999 mit Datum '15.01.2024' gibt es nicht."};
        // 00.0010 exists in the catalogue, as the other tests show, but not for this day. The
        // lookup depends on the date of the row and not only on the number.
        QTest::newRow("not valid then") << "1" << "20030115" << "00.0010" << "1"
                                        << QStringList{"4. Zeile: die Tarmedposition '00.0010 mit Datum '15.01.2003' gibt es nicht."};
    }

    // Saves one faulty row and compares the whole report, markup included, so an additional or a
    // missing paragraph fails as well. The table must stay empty in each case.
    void rowErrors()
    {
        QFETCH(QString, nr);
        QFETCH(QString, date);
        QFETCH(QString, position);
        QFETCH(QString, count);
        QFETCH(QStringList, errors);
        SampleFolder f;
        QVERIFY(f.isValid() && addPatients(f, 1));
        const ManyEntry::SaveResult r = save(f, {entry(4, nr, date, position, count)});
        QVERIFY(r.errorReported && !r.rowSaved);
        QCOMPARE(r.insertCount, 0);
        QCOMPARE(r.savedCount, 0);
        // The refused number is the line given to entry, 4, although the row is the first and only
        // one in the list.
        QCOMPARE(r.refusedLines, QList<int>{4});
        // The heading appears once, before the first error, and each error then becomes a
        // paragraph of its own with the same introduction.
        QStringList expected{"<table><tr><td bgcolor='#ffcccc'><u>Nicht</u> gespeichert wurden folgende Zeilen:<td></tr></table>"};
        for (const QString &e : errors)
            expected << "<b>Die Leistung der 4. Zeile wurde <u>nicht</u> importiert, Fehler:</b>" + e;
        QCOMPARE(r.paragraphs, expected);
        QCOMPARE(f.practiceRows("SELECT COUNT(*) FROM rechpos_1_vesk").value(0).value(0),
                 QString("0"));
    }

    // Walks through count 0 on one set of services: refused while two match, deleting exactly one
    // when one matches, and reporting no deletion when none does. It ends with a count above 0
    // that replaces a stored service.
    void countZeroDeletesExactlyItsServices()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && addPatients(f, 2));
        // The rows around the target each differ from it in one part of the key: i 3 in the
        // position, i 4 in the day, i 5 in the session, and the last one in the patient. Services
        // 1 and 2 differ only in their count, which is not part of the key.
        QVERIFY(f.insertPractice("rechpos_1_vesk", {"i", "k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "liste", "session", "koerper", "bezif"},
                                 {{"1", "1", "1", "20240115", "2", "00.0010", "TarM", "1", "", ""},
                                  {"2", "1", "1", "20240115", "5", "00.0010", "TarM", "1", "", ""},
                                  {"3", "1", "1", "20240115", "1", "00.0020", "TarM", "1", "", ""},
                                  {"4", "1", "1", "20240116", "1", "00.0010", "TarM", "1", "", ""},
                                  {"5", "1", "1", "20240115", "1", "00.0010", "TarM", "2", "", ""},
                                  {"1", "2", "1", "20240115", "1", "00.0010", "TarM", "1", "", ""}}));
        // Two services share the row's key: neither is deleted on a guess.
        const ManyEntry::SaveResult both = save(f, {entry(3, "1", "20240115", "00.0010", "0")});
        QVERIFY2(both.paragraphs.join("\n").contains("3. Zeile: Es gibt 2 gespeicherte Leistungen mit diesem Datum "
                                                      "und dieser Position; bitte im Leistungsfenster ändern."),
                 qPrintable(both.paragraphs.join("\n")));
        // All six prepared rows are still there after the refusal.
        QCOMPARE(f.practiceRows("SELECT COUNT(*) FROM rechpos_1_vesk"), (QList<QStringList>{{"6"}}));
        // Removing the second match makes the key unique, so the same grid row that was refused a
        // moment ago can now delete.
        QVERIFY(f.exec("praxis.db", "DELETE FROM rechpos_1_vesk WHERE k_nr = '1' AND i = '2';"));
        const ManyEntry::SaveResult r = save(f, {entry(3, "1", "20240115", "00.0010", "0")});
        QCOMPARE(r.paragraphs, QStringList{"<font color=#883333><b>Die Leistungen '00.0010' vom 15.01.2024 vom Patient der "
                                           "3. Zeile wurden gelöscht.</b></font>"});
        QCOMPARE(r.insertCount, 0);
        // A deletion leaves an entry for the line that is set but has rowid 0. This distinguishes
        // a line whose service was deleted from one that has not been saved, and a later save
        // needs the difference.
        QVERIFY(r.writtenRows.value(3).isSet());
        QCOMPARE(r.writtenRows.value(3).rowid, 0);
        // Service 1 of patient 1 is gone, and the neighbours in position, day, session and patient
        // remain.
        QCOMPARE(f.practiceRows("SELECT k_nr,i FROM rechpos_1_vesk ORDER BY k_nr,i"),
                 (QList<QStringList>{{"1", "3"}, {"1", "4"}, {"1", "5"}, {"2", "1"}}));

        // Count 0 where nothing is stored says that nothing was deleted, never that it was; count 3
        // replaces a count 2 with the next i.
        const ManyEntry::SaveResult none = save(f, {entry(1, "2", "20240301", "00.0010", "0")});
        QVERIFY2(none.paragraphs.value(0).contains("ist bei diesem Patienten nicht gespeichert; es wurde nichts gelöscht."),
                 qPrintable(none.paragraphs.join("\n")));
        // A deletion that found nothing does not count as a saved line.
        QCOMPARE(none.savedCount, 0);
        QVERIFY(f.insertPractice("rechpos_1_vesk", {"i", "k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "liste", "session", "koerper", "bezif"},
                                 {{"9", "2", "1", "20240120", "2", "00.0010", "TarM", "1", "", ""}}));
        // The blank before the 3 is deliberate: a count is read without the blanks around it.
        const ManyEntry::SaveResult replaced = save(f, {entry(1, "2", "20240120", "00.0010", " 3")});
        QVERIFY2(replaced.rowSaved, qPrintable(replaced.paragraphs.join("\n")));
        // The service still has its number 9 and is the only one of that day, so the new count
        // went to the existing service and no second one was added.
        QCOMPARE(f.practiceRows(
                     "SELECT i,anzahl FROM rechpos_1_vesk WHERE k_nr = 2 AND datum = '20240120'"),
                 (QList<QStringList>{{"9", "3"}}));
    }

    // A row whose case was deleted after the grid was filled stores nothing, even when a new
    // patient holds the number by now.
    void rowOfDeletedCaseRefused()
    {
        // Patient 1 exists and the row is complete and valid, so caseDeleted alone can be the
        // reason for refusing it. Looking up the patient number would not be enough.
        SampleFolder f;
        QVERIFY(f.isValid() && addPatients(f, 1));
        EntryRow gone = entry(1, "1", "20240115", "00.0010", "1");
        gone.caseDeleted = true;
        const ManyEntry::SaveResult r = save(f, {gone});
        QVERIFY(!r.rowSaved);
        QVERIFY2(r.paragraphs.join("\n").contains("1. Zeile: Der Fall dieser Zeile wurde gelöscht"),
                 qPrintable(r.paragraphs.join("\n")));
        QCOMPARE(f.practiceRows("SELECT COUNT(*) FROM rechpos_1_vesk"), (QList<QStringList>{{"0"}}));
    }

    // A row the service window stored, saved again with another count: the count changes and the
    // row is priced again by the catalogue as a whole (tax points, values and total agree); the
    // therapist, mark, provider and texts stay.
    void newCountKeepsTheRestOfTheRow()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && addPatients(f, 1));
        // The prepared prices, 1.00 points at 0.50, do not match the catalogue. If the save only
        // multiplied the old total, they would survive and the checks below would notice.
        QVERIFY(f.insertPractice("rechpos_1_vesk",
                                 {"i", "k_nr", "k_f_nr", "th_nr", "pflicht", "datum", "anzahl", "pos_nr", "pos_text",
                                  "tpal", "tptl", "tpw", "tpw_tl", "total", "liste", "session", "koerper", "bezif",
                                  "aus_ean"},
                                 {{"1", "1", "1", "1", "#", "20240115", "1", "00.0010", "Konsultation", "1.00", "1.00",
                                   "0.50", "0.50", "1.00", "TarM", "1", "", "", "7601000000001"}}));
        const ManyEntry::SaveResult r = save(f, {entry(1, "1", "20240115", "00.0010", "2")});
        QVERIFY2(r.rowSaved, qPrintable(r.paragraphs.join("\n")));
        // The short text "Konsultation" stays although the catalogue has a longer one for this
        // position. Together with therapist, mark and provider it shows that only the count and
        // the price fields are rewritten.
        QCOMPARE(f.practiceRows("SELECT i,th_nr,pflicht,anzahl,pos_nr,pos_text,aus_ean FROM rechpos_1_vesk"),
                 (QList<QStringList>{{"1", "1", "#", "2", "00.0010", "Konsultation", "7601000000001"}}));
        const QStringList priced = f.practiceRows("SELECT tpal,tptl,tpw,tpw_tl,total FROM rechpos_1_vesk").value(0);
        // Both the points and the point value must have changed. A new total over old factors, or
        // the reverse, would leave a row whose parts do not agree.
        QVERIFY2(priced.value(0) != "1.00" && priced.value(2) != "0.50", qPrintable(priced.join(' ')));
        // Recomputes the total from the row's own stored parts, as count times the sum of AL and
        // TL points, each at its own value. The tolerance of 0.051 leaves room for rounding in the
        // stored figures.
        const double expected = 2 * (priced.value(0).toDouble() * priced.value(2).toDouble()
                                     + priced.value(1).toDouble() * priced.value(3).toDouble());
        QVERIFY2(qAbs(priced.value(4).toDouble() - expected) < 0.051, qPrintable(priced.join(' ')));
    }

    // A stored row no catalogue prices (here: the catalogue file is gone) takes the new count at
    // its own amount per unit and keeps the tax-point value it was priced with.
    void newCountWithoutCatalogueKeepsItsValue()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && addPatients(f, 1));
        QVERIFY(f.insertPractice("rechpos_1_vesk",
                                 {"i", "k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "pos_text", "tpal", "tptl", "tpw",
                                  "tpw_tl", "total", "liste", "session", "koerper", "bezif"},
                                 {{"1", "1", "1", "20240115", "1", "00.0010", "Konsultation", "1.00", "1.00", "0.50",
                                   "0.50", "1.00", "TarM", "1", "", ""}}));
        // The removal has to succeed, because with the catalogue still present the save would
        // price the row again and the test would check the wrong path.
        QVERIFY(QFile::remove(f.file("tariffs/tarmed_KVG.db")));
        const ManyEntry::SaveResult r = save(f, {entry(1, "1", "20240115", "00.0010", "2")});
        QVERIFY2(r.rowSaved, qPrintable(r.paragraphs.join("\n")));
        // The old total of 1.00 for count 1 gives 1.00 per unit and so 2.00 for count 2. Points
        // and point values are left exactly as they were stored.
        QCOMPARE(f.practiceRows("SELECT anzahl,tpal,tptl,tpw,tpw_tl,total FROM rechpos_1_vesk"),
                 (QList<QStringList>{{"2", "1.00", "1.00", "0.50", "0.50", "2.00"}}));
    }

    // A stored service corrected to another count bills the price of its date as it was priced:
    // a row priced with the reduced AL factor keeps it when the reduction was switched off since
    // (the reduction keeps no dated history), and its new total is the catalogue's at that factor.
    void newCountKeepsTheReductionOfTheRow_data()
    {
        // The two columns are the state of the reduction switch when the stored row was priced and
        // its state when the new count is saved. Both directions are tested, since a save that
        // simply used today's switch would be wrong in each of them.
        QTest::addColumn<bool>("reducedThen");
        QTest::addColumn<bool>("reducedNow");
        QTest::newRow("reduced, switched off since") << true << false;
        QTest::newRow("not reduced, switched on since") << false << true;
    }
    // Prices the same service three times outside the save: once as the stored row, twice as the
    // result expected for count 2, and other as what today's switch would give. The save must
    // reach the second and not the third.
    void newCountKeepsTheReductionOfTheRow()
    {
        QFETCH(bool, reducedThen);
        QFETCH(bool, reducedNow);
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        QStringList once;
        // priceGridRow works on a row with the full set of columns, so the cells are created empty
        // before single ones are assigned by index.
        for (int c = 0; c < ServiceColumn::Count; ++c)
            once << QString();
        once[ServiceColumn::Date] = "15.01.2024";
        once[ServiceColumn::Quantity] = "1";
        once[ServiceColumn::Number] = "00.0010";
        once[ServiceColumn::List] = "TarM";
        QStringList twice = once;
        twice[ServiceColumn::Quantity] = "2";
        QVERIFY(priceGridRow(once, {}, {"D", "KVG", reducedThen}));
        QVERIFY(priceGridRow(twice, {}, {"D", "KVG", reducedThen}));
        QStringList other = twice;
        QVERIFY(priceGridRow(other, {}, {"D", "KVG", reducedNow}));
        // A control on the test itself: if both switch positions gave the same total, the final
        // comparison could not tell which one the save had used.
        QVERIFY2(other[ServiceColumn::Total] != twice[ServiceColumn::Total], qPrintable(other.join('|')));
        // The stored row takes its prices from once, so it is consistent with the switch of that
        // time. The cells 29 to 32 go into is_al, es_al, is_tl and es_tl; is_al is the one checked
        // again at the end.
        QVERIFY(f.insertPractice("rechpos_1_vesk",
                                 {"i", "k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "pos_text", "tpal", "tptl", "tpw",
                                  "tpw_tl", "total", "liste", "session", "koerper", "bezif", "mwst", "is_al", "es_al",
                                  "is_tl", "es_tl"},
                                 {{"1", "1", "1", "20240115", "1", "00.0010", "Konsultation", once[ServiceColumn::TpAl],
                                   once[ServiceColumn::TpTl], once[ServiceColumn::TpwAl], once[ServiceColumn::TpwTl],
                                   once[ServiceColumn::Total], "TarM", "1", "", "", once[ServiceColumn::Vat], once[29],
                                   once[30], once[31], once[32]}}));
        const bool reduction = reductionFactorSwitch;
        // The switch is global, so it is changed for the save only and put back before the checks,
        // which may leave the method early.
        reductionFactorSwitch = reducedNow;
        const ManyEntry::SaveResult r = save(f, {entry(1, "1", "20240115", "00.0010", "2")});
        reductionFactorSwitch = reduction;
        QVERIFY2(r.rowSaved, qPrintable(r.paragraphs.join("\n")));
        // The AL factor is still the one the row was priced with, and the total is that of two
        // units at this factor.
        QCOMPARE(f.practiceRows("SELECT anzahl,is_al,total FROM rechpos_1_vesk"),
                 (QList<QStringList>{{"2", once[29], twice[ServiceColumn::Total]}}));
    }

    // A new main service is stored priced with the storing workstation's reduction switch, not
    // left for whichever workstation opens the case first to price with its own.
    void newServiceIsPricedWithTheStoringSwitch_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("reduction on") << true;
        QTest::newRow("reduction off") << false;
    }
    // Compares a newly stored service with the price computed directly for the same switch
    // position. Points and total are read from the table, because a row stored without a price
    // would only get one when a case is opened.
    void newServiceIsPricedWithTheStoringSwitch()
    {
        QFETCH(bool, reduced);
        SampleFolder f;
        QVERIFY(f.isValid() && prepareServiceCase(f));
        QStringList expected;
        for (int c = 0; c < ServiceColumn::Count; ++c)
            expected << QString();
        expected[ServiceColumn::Date] = "15.01.2024";
        expected[ServiceColumn::Quantity] = "1";
        expected[ServiceColumn::Number] = "00.0010";
        expected[ServiceColumn::List] = "TarM";
        QStringList other = expected;
        QVERIFY(priceGridRow(expected, {}, {"D", "KVG", reduced}));
        QVERIFY(priceGridRow(other, {}, {"D", "KVG", !reduced}));
        // The opposite switch position has to give another total, otherwise the comparison at the
        // end would hold for either one.
        QVERIFY2(other[ServiceColumn::Total] != expected[ServiceColumn::Total], qPrintable(other.join('|')));
        const bool reduction = reductionFactorSwitch;
        // The save takes the reduction from this global and not from an argument, so it must be
        // set before the call.
        reductionFactorSwitch = reduced;
        const ManyEntry::SaveResult r = save(f, {entry(1, "1", "20240115", "00.0010", "1")});
        reductionFactorSwitch = reduction;
        QVERIFY2(r.rowSaved, qPrintable(r.paragraphs.join("\n")));
        QCOMPARE(f.practiceRows("SELECT tpal,total FROM rechpos_1_vesk"),
                 (QList<QStringList>{{expected[ServiceColumn::TpAl], expected[ServiceColumn::Total]}}));
    }

    // The many-patient entry changes only the service its row stands for: another therapist's
    // service of the same date and position stays as it is, whatever the row's count.
    void onlyTheRowsOwnServiceChanges()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && addPatients(f, 1));
        const ManyEntry::SaveResult first = save(f, {entry(4, "1", "20240115", "00.0010", "1")});
        QVERIFY2(first.rowSaved, qPrintable(first.paragraphs.join("\n")));
        const qlonglong own = first.writtenRows.value(4).rowid;
        QVERIFY(own > 0);
        // The second therapist's service has the same patient, day, position, list and session.
        // Its total of 47.43 serves as a marker: it remains only if no save prices that row again.
        QVERIFY(f.insertPractice("rechpos_1_vesk", {"i", "k_nr", "k_f_nr", "th_nr", "datum", "anzahl", "pos_nr", "liste",
                                                    "session", "koerper", "bezif", "total"},
                                 {{"7", "1", "1", "2", "20240115", "3", "00.0010", "TarM", "1", "", "", "47.43"}}));
        EntryRow again = entry(4, "1", "20240115", "00.0010", "2");
        // With the link set, the save knows which of the two matching services is meant. Without
        // it the key fits both and the row is refused, as the last part of the test shows.
        again.written = first.writtenRows.value(4);
        const ManyEntry::SaveResult second = save(f, {again});
        QVERIFY2(second.rowSaved, qPrintable(second.paragraphs.join("\n")));
        // The rowid stays the same after the new count, so the service was changed in its place
        // and the link remains valid for the next save.
        QCOMPARE(second.writtenRows.value(4).rowid, own);
        again.written = second.writtenRows.value(4);
        // The service inserted directly after the first one has the next rowid, so this order puts
        // the row's own service first.
        QCOMPARE(f.practiceRows("SELECT rowid,th_nr,anzahl FROM rechpos_1_vesk ORDER BY rowid"),
                 (QList<QStringList>{{QString::number(own), "", "2"}, {QString::number(own + 1), "2", "3"}}));
        again.count = "0";
        const ManyEntry::SaveResult gone = save(f, {again});
        QVERIFY(gone.paragraphs.value(0).contains("4. Zeile wurden gelöscht."));
        // After the deletion the link is set but has rowid 0. It must be handed on: with an empty
        // link the next save would search by key and find the other therapist's service.
        again.written = gone.writtenRows.value(4);
        QCOMPARE(f.practiceRows("SELECT th_nr,anzahl,total FROM rechpos_1_vesk"),
                 (QList<QStringList>{{"2", "3", "47.43"}}));
        // Its own service gone, the row never takes the other one for it: a new count is added.
        again.count = "1";
        const ManyEntry::SaveResult added = save(f, {again});
        QVERIFY2(added.rowSaved, qPrintable(added.paragraphs.join("\n")));
        // The added service may have no therapist stored, so NULL is shown as empty text; sorted
        // by therapist it comes before 2.
        QCOMPARE(f.practiceRows("SELECT IFNULL(th_nr, ''),anzahl FROM rechpos_1_vesk ORDER BY th_nr"),
                 (QList<QStringList>{{"", "1"}, {"2", "3"}}));
        // Removes the service just added, in either form of an empty therapist. The next insert
        // then leaves exactly two services with the same key, belonging to therapists 1 and 2.
        QVERIFY(f.exec("praxis.db", "DELETE FROM rechpos_1_vesk WHERE th_nr IS NULL OR th_nr = '';"));
        // A row of another window (no service of its own) leaves the two services of a key alone.
        QVERIFY(f.insertPractice("rechpos_1_vesk", {"i", "k_nr", "k_f_nr", "th_nr", "datum", "anzahl", "pos_nr", "liste",
                                                    "session", "koerper", "bezif", "total"},
                                 {{"8", "1", "1", "1", "20240115", "1", "00.0010", "TarM", "1", "", "", "15.81"}}));
        // This row carries no link, so only the key is left to search by, and that fits two
        // services.
        const ManyEntry::SaveResult refused = save(f, {entry(1, "1", "20240115", "00.0010", "5")});
        QVERIFY(!refused.rowSaved);
        QCOMPARE(f.practiceRows("SELECT th_nr,anzahl,total FROM rechpos_1_vesk ORDER BY th_nr"),
                 (QList<QStringList>{{"1", "1", "15.81"}, {"2", "3", "47.43"}}));
    }

    // A row corrects the service it stored only while it is the entry the user typed: a typing
    // slip in its date or position moves that service, priced again and reported as a correction.
    // A new entry on the row (the next day set with the space bar, a position set anew, the
    // fields cleared and filled again) adds a service of its own and leaves yesterday's as it is;
    // count 0 on it deletes nothing of another day, and the report names what was done.
    // Stored before: 00.0010 x1 on 12.01.2026 by grid line 2.
    void correctedRowChangesItsOwnService_data()
    {
        // newEntry separates a fresh entry from a correction of the old one. The same date and
        // position can mean either: with true, 13.01.2026 adds a service; with false, it moves the
        // one of 12.01.2026.
        QTest::addColumn<bool>("newEntry");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("ownService"); // the row still stands for the service it stored
        const QString kept = "20260112|00.0010|1";
        QTest::newRow("next day, new entry") << true << "20260113" << "00.0010" << "1"
                                             << QStringList{kept, "20260113|00.0010|1"} << "2. Zeile importiert" << false;
        QTest::newRow("next day, position set anew") << true << "20260113" << "00.0030" << "1"
                                                     << QStringList{kept, "20260113|00.0030|1"} << "2. Zeile importiert"
                                                     << false;
        QTest::newRow("same day, another position set") << true << "20260112" << "00.0030" << "1"
                                                        << QStringList{kept, "20260112|00.0030|1"}
                                                        << "2. Zeile importiert" << false;
        // As a new entry the row looks for a service on 13.01.2026 and finds none. The service of
        // the day before stays, although the row still carries the link to it.
        QTest::newRow("next day, count 0") << true << "20260113" << "00.0010" << "0" << QStringList{kept}
                                           << "2. Zeile: Die Leistung '00.0010' vom 13.01.2026 ist bei diesem "
                                              "Patienten nicht gespeichert; es wurde nichts gelöscht."
                                           << false;
        // Although this is a new entry, its day and position are those of the service the line
        // stored before. It therefore counts as a correction of that service, and no second one
        // appears beside it.
        QTest::newRow("same day, cleared and a new count") << true << "20260112" << "00.0010" << "2"
                                                           << QStringList{"20260112|00.0010|2"}
                                                           << "2. Zeile korrigiert|2 x 00.0010 (vorher 12.01.2026, 1 x 00.0010)"
                                                           << true;
        QTest::newRow("date typed over") << false << "20260113" << "00.0010" << "1"
                                         << QStringList{"20260113|00.0010|1"}
                                         << "2. Zeile korrigiert|13.01.2026|(vorher 12.01.2026, 1 x 00.0010)" << true;
        QTest::newRow("position typed over") << false << "20260112" << "00.0020" << "1"
                                             << QStringList{"20260112|00.0020|1"}
                                             << "1 x 00.0020 (vorher 12.01.2026, 1 x 00.0010)" << true;
        // The date was typed over, so the row still means its stored service. Count 0 deletes that
        // one, and the report gives its stored day, 12.01.2026, and not the typed 13.01.2026.
        QTest::newRow("date typed over, count 0") << false << "20260113" << "00.0010" << "0" << QStringList{}
                                                  << "Die Leistungen '00.0010' vom 12.01.2026 vom Patient der 2. Zeile "
                                                     "wurden gelöscht."
                                                  << false;
    }
    void correctedRowChangesItsOwnService()
    {
        QFETCH(bool, newEntry);
        QFETCH(QString, date);
        QFETCH(QString, position);
        QFETCH(QString, count);
        QFETCH(QStringList, after);
        QFETCH(QString, said);
        QFETCH(bool, ownService);
        SampleFolder f;
        QVERIFY(f.isValid() && addPatients(f, 1));
        EntryRow row = entry(2, "1", "20260112", "00.0010", "1");
        const ManyEntry::SaveResult first = save(f, {row});
        QVERIFY2(first.rowSaved, qPrintable(first.paragraphs.join("\n")));
        const qlonglong own = first.writtenRows.value(2).rowid;
        // Keeps the catalogue text of 00.0010 to recognise it later, when the service may have
        // moved to another day or position.
        const QString firstText = f.practiceRows("SELECT pos_text FROM rechpos_1_vesk").value(0).value(0);
        row.written = first.writtenRows.value(2);
        // Whether the entry is new is set on the row itself; the save cannot tell it from date and
        // position alone, since both are changed in either situation.
        row.newEntry = newEntry;
        row.date = date;
        row.position = position;
        row.count = count;
        const ManyEntry::SaveResult r = save(f, {row});
        const QString report = r.paragraphs.join(' ').remove(QRegularExpression("<[^>]*>"));
        QVERIFY2(r.committed && r.refusedLines.isEmpty(), qPrintable(report));
        for (const QString &part : said.split('|'))
            QVERIFY2(report.contains(part), qPrintable(report));
        QStringList now;
        for (const QStringList &s : f.practiceRows("SELECT datum,pos_nr,anzahl FROM rechpos_1_vesk ORDER BY datum,pos_nr"))
            now << s.join('|');
        QCOMPARE(now, after);
        // Comparing rowids shows more than the table contents do: a service deleted and inserted
        // again would look the same but would no longer be the one the line had stored.
        QCOMPARE(r.writtenRows.value(2).rowid == own, ownService);
        // Each stored service carries the text and total of its own date and position.
        for (const QStringList &s : f.practiceRows("SELECT pos_nr,pos_text,total FROM rechpos_1_vesk")) {
            // A service moved to another position must have a text, and one at 00.0010 must have
            // the text of that position.
            QVERIFY2(!s.value(1).isEmpty(), qPrintable(s.join('|')));
            QVERIFY(s.value(0) != "00.0010" || s.value(1) == firstText);
        }
        // The check below applies only where a service was added. Corrections keep the old rowid
        // and deletions report 0, so both end here.
        if (ownService || !r.writtenRows.value(2).rowid)
            return;
        QCOMPARE(r.addedCount, 1);
    }

    // A service the service window stored (its empty cells as ''), one typed into it without a
    // session, and one an older save left with NULL body side and reference are all the row's
    // services: count 0 deletes them, count 1 replaces them instead of adding a second one.
    void servicesOfTheWindowAndOlderSavesAreFound_data()
    {
        QTest::addColumn<bool>("nullColumns");
        QTest::addColumn<QString>("session");
        QTest::newRow("stored by the window") << false << "1";
        QTest::newRow("typed into the window, no session") << false << "";
        QTest::newRow("NULL body side and reference") << true << "1";
    }
    // Prepares the same service in three storage forms and then runs a replacement and a deletion
    // on it, both without a link, so that the search by key has to cope with each form.
    void servicesOfTheWindowAndOlderSavesAreFound()
    {
        QFETCH(bool, nullColumns);
        QFETCH(QString, session);
        SampleFolder f;
        QVERIFY(f.isValid() && addPatients(f, 1));
        PSQLiteDatabase db(f.file("praxis.db"));
        // The direct INSERT below names columns explicitly, so the service tables must be brought
        // to their full set of columns first.
        QVERIFY(db.open() && ensureServiceTables(db));
        db.close();
        // NULL cells can only be produced with direct SQL here. This branch writes session 1
        // itself and does not use the session column of the table.
        if (nullColumns) {
            QVERIFY(f.exec(
                "praxis.db",
                "INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,liste,session,"
                "koerper,bezif,pos_text) VALUES ('1','1','1','20240115','1','00.0010','TarM','1',"
                "NULL,NULL,'Konsultation');"));
        } else {
            // The other branch goes through the service window's own save, so its empty cells have
            // the form in which that window really stores them.
            QStringList cells;
            for (int c = 0; c < ServiceColumn::Count; ++c)
                cells << QString();
            cells[ServiceColumn::Date] = "15.01.2024";
            cells[ServiceColumn::Quantity] = "1";
            cells[ServiceColumn::Number] = "00.0010";
            cells[ServiceColumn::Text] = "Konsultation";
            cells[ServiceColumn::List] = "TarM";
            cells[ServiceColumn::Session] = session;
            QVERIFY(saveCasePositions(f.file("praxis.db"), "1", "1", {cells}, false).ok);
            // Confirms the starting point: the empty cells are stored as text and not as NULL.
            // Otherwise this branch would test the same thing as the other one.
            QCOMPARE(f.practiceRows(
                         "SELECT typeof(koerper),typeof(bezif),typeof(r_nr) FROM rechpos_1_vesk"),
                     (QList<QStringList>{{"text", "text", "text"}}));
        }
        const ManyEntry::SaveResult replaced = save(f, {entry(1, "1", "20240115", "00.0010", "2")});
        QVERIFY2(replaced.rowSaved, qPrintable(replaced.paragraphs.join("\n")));
        // A single row with count 2 means the stored service was found. Had the search missed it,
        // there would be two rows with counts 1 and 2.
        QCOMPARE(f.practiceRows("SELECT anzahl FROM rechpos_1_vesk"), (QList<QStringList>{{"2"}}));
        const ManyEntry::SaveResult deleted = save(f, {entry(1, "1", "20240115", "00.0010", "0")});
        QVERIFY(deleted.paragraphs.value(0).contains("1. Zeile wurden gelöscht."));
        QCOMPARE(f.practiceRows("SELECT COUNT(*) FROM rechpos_1_vesk"),
                 (QList<QStringList>{{"0"}}));
    }

    // Lets the database refuse one line of a save and checks that its old service survives and
    // that the line after it is still stored.
    void failedInsertKeepsTheReplacedService()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && addPatients(f, 1));
        QVERIFY(f.insertPractice("rechpos_1_vesk", {"i", "k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "liste", "session", "koerper", "bezif"},
                                 {{"1", "1", "1", "20240115", "2", "00.0010", "TarM", "1", "", ""}}));
        QVERIFY(f.exec("praxis.db", "CREATE TRIGGER refuse BEFORE UPDATE ON rechpos_1_vesk WHEN NEW.anzahl = 3 "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        const ManyEntry::SaveResult r = save(f, {entry(1, "1", "20240115", "00.0010", "3"),
                                                 entry(2, "1", "20240116", "00.0010", "1")});
        // insertCount is 2 although one line failed, so it counts attempts and not successes.
        // lastInsertOk is true because the last line went through.
        QCOMPARE(r.insertCount, 2);
        QVERIFY(r.rowSaved && r.lastInsertOk);
        // The service of the 15th still has its old count 2: a failed replacement must not cost
        // the service it was meant to replace.
        QCOMPARE(f.practiceRows("SELECT datum,anzahl FROM rechpos_1_vesk ORDER BY datum"),
                 (QList<QStringList>{{"20240115", "2"}, {"20240116", "1"}}));
    }

    // Covers in one save how a long text is split, how a count with a leading zero is stored,
    // which catalogue entries are accepted and which catalogue a case uses.
    void numbersTextsAndCatalogueOfTheLaw()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && addPatients(f, 1));
        // This patient's law is "1", unlike the "0" given by addPatients. The position added below
        // exists in the KVG catalogue only.
        QVERIFY(f.insertPractice("patienten_1_vesk", {"nr", "f_nr", "name", "zahl_gesetz"}, {{"2", "1", "Unfall", "1"}}));
        // The text has 260 characters, and the X marks the 251st. If the split moved by one place,
        // the X would end up in the wrong column or an "a" would lead the second one.
        const QString longText = QString(250, QChar('a')) + "Xbcdefghij";
        // 77.0002 is valid on the day of the entry like 77.0001, but has the type M and no text
        // row. It is expected to be refused as if it did not exist.
        QVERIFY(f.insert("tariffs/tarmed_KVG.db", "LEISTUNG", {"LNR", "LEISTUNG_TYP", "GUELTIG_VON", "GUELTIG_BIS"},
                         {{"77.0001", "HL", "20000101", "99991231"}, {"77.0002", "M", "20000101", "99991231"}}));
        QVERIFY(f.insert("tariffs/tarmed_KVG.db", "LEISTUNG_TEXT", {"LNR", "SPRACHE", "BEZ_255", "GUELTIG_VON", "GUELTIG_BIS"},
                         {{"77.0001", "D", longText, "20000101", "99991231"}}));
        const ManyEntry::SaveResult r = save(f, {entry(1, "1", "20240115", "77.0001", "1"),
                                                 entry(2, "1", "20240115", "00.0020", "02"),
                                                 entry(3, "1", "20240115", "77.0002", "1"),
                                                 entry(4, "2", "20240115", "77.0001", "1")});
        const QList<QStringList> stored
            = f.practiceRows("SELECT i,pos_nr,anzahl,pos_text,pos_text2 FROM rechpos_1_vesk WHERE "
                             "k_nr = 1 ORDER BY i");
        QCOMPARE(stored.size(), 2);
        // The first 250 characters go to pos_text and the remaining ten to pos_text2, so nothing
        // of the catalogue text is lost.
        QCOMPARE(stored.at(0), (QStringList{"1", "77.0001", "1", QString(250, QChar('a')), "Xbcdefghij"}));
        // The typed "02" is stored as 2: the count is read as a number and not copied as text.
        QCOMPARE(stored.at(1).mid(0, 3), (QStringList{"2", "00.0020", "2"}));
        QVERIFY(!stored.at(1).at(3).isEmpty());
        const QString all = r.paragraphs.join("\n");
        QVERIFY(all.contains("3. Zeile: die Tarmedposition '77.0002 mit Datum"));
        // The accident case is checked against the UVG catalogue, which does not know 77.0001.
        QVERIFY(all.contains("4. Zeile: die Tarmedposition '77.0001 mit Datum"));
    }

    // Builds a large practice with services exactly on and one day before the limits, then checks
    // the three case lists: cases in treatment, cases with recent services, and cases without
    // billed services.
    void casesToLoad()
    {
        SampleFolder f;
        QVERIFY(f.isValid());
        QList<QStringList> patients;
        for (int i = 1; i <= 1500; ++i)
            patients << QStringList{QString::number(i), "1", QString("N%1").arg(i, 4, 10, QChar('0')), "", ""};
        // Two special patients: 1501 has only the name in gname, and 1502 has a leaving date,
        // which takes him out of the lists.
        patients << QStringList{"1501", "1", "", "Aebi", ""} << QStringList{"1502", "1", "Zz", "", "20240101"};
        QVERIFY(f.insertPractice("patienten_1_vesk", {"nr", "f_nr", "name", "gname", "austritt"}, patients));
        QList<QStringList> billed;
        QList<QStringList> open;
        // Patient 5 has the latest billed service, 20.03.2007, which sets the limit for the billed
        // table. The other 1199 lie exactly on that limit, 13.02.2006.
        for (int i = 1; i <= 1200; ++i)
            billed << QStringList{QString::number(i), "1", i == 5 ? "20070320" : "20060213", "1"};
        // One day before the limit, so this patient has a billed service but not a recent one.
        billed << QStringList{"1201", "1", "20060212", "1"};
        // The open services have a limit of their own, derived from 02.05.2007: 1301 lies exactly
        // on it, 1302 one day before, and 1501 in between.
        open << QStringList{"1300", "1", "20070502"} << QStringList{"1301", "1", "20060328"}
             << QStringList{"1302", "1", "20060327"} << QStringList{"1501", "1", "20070101"};
        QVERIFY(f.insertPractice("r_rechpos_1_vesk", {"k_nr", "k_f_nr", "datum", "r_nr"}, billed));
        QVERIFY(f.insertPractice("r_vesk", {"nr", "storno"}, {{"1", ""}}));
        QVERIFY(f.insertPractice("rechpos_1_vesk", {"k_nr", "k_f_nr", "datum"}, open));
        PSQLiteDatabase db(f.file("praxis.db"));
        QVERIFY(db.open());
        const QList<QStringList> treated = ManyEntry::casesInTreatment(db);
        // Of 1502 patients the one with a leaving date is missing.
        QCOMPARE(treated.size(), 1501);
        // Aebi comes before N0001, so the list is sorted by the displayed name, for which gname
        // steps in when name is empty.
        QCOMPARE(treated.first(), (QStringList{"1501", "1", "Aebi", "", ""}));
        // 400 days are a year of 365 and another 35: from 20.03.2007 back to 20.03.2006 and on to
        // 13.02.2006.
        QCOMPARE(ManyEntry::cutOffDate("20070320"), QString("20060213"));
        QCOMPARE(ManyEntry::cutOffDate("20070502"), QString("20060328"));
        // 400 days back from each table's latest service: 1200 billed patients and two open ones.
        const QList<QStringList> recent = ManyEntry::recentCases(db);
        // The 1203 cases are patients 1 to 1200 from the billed table plus 1300, 1301 and 1501
        // from the open one. The limit day itself still counts; otherwise only a few would remain.
        QCOMPARE(recent.size(), 1203);
        QStringList numbers;
        for (const QStringList &r : recent)
            numbers << r.at(0);
        QVERIFY(numbers.contains("1501") && numbers.contains("1300") && numbers.contains("1301"));
        // Both are just one day too old for the limit of their own table, which shows that the
        // limit is not rounded or shared.
        QVERIFY(!numbers.contains("1201") && !numbers.contains("1302"));
        bool noneBilled = true;
        // Of the 1501 cases in treatment, 1 to 1201 have a billed service, which leaves 300. Open
        // services do not matter here: 1300 to 1302 and 1501 belong to the result.
        QCOMPARE(ManyEntry::unbilledCases(db, &noneBilled).size(), 1501 - 1201);
        QVERIFY(!noneBilled);
        db.exec("DELETE FROM r_rechpos_1_vesk;");
        // Without any billed service the list is empty and not complete. The flag tells this
        // situation apart from one where each case has been billed.
        QVERIFY(ManyEntry::unbilledCases(db, &noneBilled).isEmpty());
        QVERIFY(noneBilled);
        db.close();
    }

    // Checks the overview as HTML text: empty for a case without services, and otherwise heading,
    // latest dates, open services and a shortened list of billed ones.
    void overviewOfACase()
    {
        SampleFolder f;
        QVERIFY(f.isValid());
        QVERIFY(f.insertPractice("patienten_1_vesk", {"nr", "f_nr", "name", "gname", "vorname", "geb"},
                                 {{"1", "1", "", "Graf", "Eva", "19800102"}, {"2", "1", "Leer", "", "Ida", ""}}));
        PSQLiteDatabase db(f.file("praxis.db"));
        QVERIFY(db.open());
        // Patient 2 exists but has no services, so there is no heading either; the caller receives
        // an empty string.
        QCOMPARE(ManyEntry::caseOverviewHtml(db, "2", "1"), QString());

        // At 125 characters the text is just long enough to be shortened in the billed list, where
        // the first 121 characters and " ..." remain.
        const QString text125(125, QChar('t'));
        QVERIFY(f.insertPractice("rechpos_1_vesk", {"k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "pos_text", "session"},
                                 {{"1", "1", "20240110", "1", "00.0010", text125, "2"},
                                  {"1", "1", "20240301", "1", "00.0020", "neu", "1"}}));
        QList<QStringList> billed;
        // 150 consecutive days from 01.01.2020 on one invoice, 50 more than the overview shows.
        for (int i = 0; i < 150; ++i)
            billed << QStringList{"1", "1", QDate(2020, 1, 1).addDays(i).toString("yyyyMMdd"), "1", "00.0010", text125, "7"};
        // A row with a day and an invoice but no position. It is later than the other billed rows,
        // so it decides the date of the last billed service, but it must not be counted as a
        // position.
        billed << QStringList{"1", "1", "20230101", "", "", "", "8"};
        QVERIFY(f.insertPractice("r_rechpos_1_vesk", {"k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "pos_text", "r_nr"}, billed));
        QVERIFY(f.insertPractice("r_vesk", {"nr", "storno"}, {{"7", ""}, {"8", ""}}));
        const QString h = ManyEntry::caseOverviewHtml(db, "1", "1");
        db.close();
        const QString patient = "Graf Eva, geb. 02.01.1980 (Nr 1, Fall 1";
        // The patient string above stops before the closing bracket, which is added here together
        // with the end of the bold text.
        QVERIFY(h.startsWith("<br><table><tr><td colspan=5 bgcolor=#eeeeff align=left><nobr><b>" + patient + ")</b>"));
        QVERIFY(h.contains("Datum der zuletzt verrechneten Leistung: 01.01.2023"));
        QVERIFY(h.contains("Datum der zuletzt noch nicht verrechneten Leistung: 01.03.2024"));
        // Open services newest first with the Sitzung column; the 125-character text whole.
        const int newest = h.indexOf("<td>01.03.2024</td>");
        // The check for greater than 0 is needed because indexOf gives -1 for a missing text,
        // which would also be smaller than the other index.
        QVERIFY(newest > 0 && newest < h.indexOf("<td>10.01.2024</td>"));
        QVERIFY(h.contains("<td>" + text125 + "</td><td>2</td></tr>"));
        // Billed: 100 of 150 shown, cut at 124, no Sitzung column; the number-only row does not count.
        QCOMPARE(h.count("<td>" + text125.left(121) + " ...</td></tr>"), 100);
        // 150 positions less the 100 shown give 50. If the row without a position were counted,
        // the text would say 51.
        QVERIFY(h.contains("<br>und weitere 50 Positionen ...</td></tr>"));
        QVERIFY(h.endsWith("</table>"));
    }

    // A row stored as it cannot bill (the effort position 00.1345 without its points, at 0.00) is
    // named and never counted as added; the row that bills is.
    void rowsThatCannotBillAreNamed()
    {
        SampleFolder f;
        QVERIFY(f.isValid() && addPatients(f, 2));
        const QStringList savedValues = billingValues;
        billingValues = QStringList{"0.800", "0.890", "8.100", "2.600", "0.000", "0.000", "0.000", "1.000", "1.000", "1.000"};
        // Both rows are complete and name existing positions, so neither is refused. They differ
        // in whether the stored service ends up with an amount.
        const ManyEntry::SaveResult r
            = save(f, {entry(1, "1", "20241220", "00.0010", "1"), entry(2, "2", "20241220", "00.1345", "1")});
        billingValues = savedValues;
        QVERIFY2(r.committed && r.refusedLines.isEmpty(), qPrintable(r.paragraphs.join('\n')));
        // Three results are kept apart: savedCount covers both stored rows, addedCount only the
        // one that can be billed, and unbillableLines names the other by its line.
        QCOMPARE(r.savedCount, 2);
        QCOMPARE(r.addedCount, 1);
        QCOMPARE(r.unbillableLines, QList<int>{2});
        const QString said = r.paragraphs.join('\n');
        QVERIFY2(said.contains("<b>2. Zeile:</b> Die Leistung '00.1345' vom 20.12.2024 wurde gespeichert, hat aber "
                               "keinen Betrag und kann so <u>nicht</u> verrechnet werden"),
                 qPrintable(said));
        QVERIFY2(!said.contains("1. Zeile:</b>"), qPrintable(said));
        QCOMPARE(f.practiceRows("SELECT k_nr,pos_nr FROM rechpos_1_vesk ORDER BY k_nr"),
                 (QList<QStringList>{{"1", "00.0010"}, {"2", "00.1345"}}));
    }

    // Another workstation holding the database: the save names the lock at once (after the
    // connection's one wait), never reads it as a missing table, and stores nothing.
    void lockedDatabaseIsNamed_data()
    {
        // In SQLite, IMMEDIATE reserves writing while others can still read, whereas EXCLUSIVE
        // also shuts out reading. The save therefore meets the lock at different moments in the
        // two cases.
        QTest::addColumn<QString>("lock");
        QTest::newRow("writing (its transaction begun)") << "BEGIN IMMEDIATE;";
        QTest::newRow("committing (nothing readable)") << "BEGIN EXCLUSIVE;";
    }
    // A second connection holds the lock during the save and releases it afterwards. The save is
    // expected to come back with an error and an empty result, without raising the lock as a fault
    // of the rows.
    void lockedDatabaseIsNamed()
    {
        QFETCH(QString, lock);
        SampleFolder f;
        QVERIFY(f.isValid() && addPatients(f, 1));
        PSQLiteDatabase other(f.file("praxis.db"));
        QVERIFY(other.open());
        other.exec(lock);
        // Makes sure that the lock is really held; otherwise the save would simply succeed and the
        // test would fail for a misleading reason.
        QCOMPARE(other.lastError(), QString());
        QElapsedTimer waited;
        waited.start();
        const ManyEntry::SaveResult r = save(f, {entry(1, "1", "20241220", "00.0010", "1")});
        // The time is taken before the rollback and covers the save alone. The limit checked below
        // leaves room for one waiting period but not for a sum over many statements.
        const qint64 ms = waited.elapsed();
        // The lock is released before the checks, because the count at the end reads the same
        // database and would be blocked by it.
        other.exec("ROLLBACK;");
        other.close();
        QVERIFY(!r.committed);
        QVERIFY2(r.error.contains("gesperrt"), qPrintable(r.error));
        QVERIFY(r.writtenRows.isEmpty() && r.savedCount == 0);
        // One wait of the connection, not one per statement of the run.
        QVERIFY2(ms < 15000, qPrintable(QString::number(ms)));
        QCOMPARE(f.practiceRows("SELECT COUNT(*) FROM rechpos_1_vesk"), (QList<QStringList>{{"0"}}));
    }

    // What a save asks before it stores: a date more than a year ahead or before the birth, a
    // count above the usual limit, a position the case holds on that day (open, or on an invoice
    // that counts), each named by its line; what the save would not store asks nothing.
    void questionsBeforeASave_data()
    {
        // The dates are chosen around 18.12.2026, which the test passes as today. An empty kind
        // means that no question is expected.
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("count");
        QTest::addColumn<bool>("ownService");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("named");
        QTest::newRow("an ordinary row") << "20241218" << "1" << false << "" << "";
        QTest::newRow("two years ahead") << "20281218" << "1" << false << "date"
                                         << "3. Zeile (Muster Anna): Das Datum 18.12.2028 liegt mehr als ein Jahr in der Zukunft.";
        // Exactly one year ahead is still accepted; the question begins with the day after.
        QTest::newRow("a year ahead") << "20271218" << "1" << false << "" << "";
        QTest::newRow("before the birth") << "19261102" << "1" << false << "date"
                                          << "3. Zeile (Muster Anna): Das Datum 02.11.1926 liegt vor der Geburt des "
                                             "Patienten (01.01.1970).";
        QTest::newRow("count 101") << "20241218" << "101" << false << "count" << "3. Zeile (Muster Anna): 101 x 00.0010";
        // Together with the row above this fixes the limit: 100 passes without a question and 101
        // asks.
        QTest::newRow("count 100") << "20241218" << "100" << false << "" << "";
        QTest::newRow("open that day") << "20241215" << "2" << false << "held"
                                       << "3. Zeile (Muster Anna): 00.0010 vom 15.12.2024 ist bei diesem Fall bereits "
                                          "erfasst: offen (Anzahl 1).";
        QTest::newRow("billed that day") << "20241216" << "1" << false << "held"
                                         << "3. Zeile (Muster Anna): 00.0010 vom 16.12.2024 ist bei diesem Fall bereits "
                                            "erfasst: verrechnet mit Rechnung 7 (Anzahl 1).";
        // Invoice 8 is marked as cancelled, so its service does not hold the position for that day
        // and a new entry asks nothing.
        QTest::newRow("on a cancelled invoice") << "20241217" << "1" << false << "" << "";
        // The stored service is the one the row itself stands for, so a new count for it is a
        // change and not a second entry.
        QTest::newRow("the row's own service recounted") << "20241215" << "3" << true << "" << "";
        // The day would be questioned with an ordinary count, but count 0 stores nothing, so there
        // is no date to ask about.
        QTest::newRow("count 0 far ahead") << "20621102" << "0" << false << "" << "";
        QTest::newRow("no count far ahead") << "20621102" << "l" << false << "" << "";
    }
    // Prepares one open service, one on a valid invoice and one on a cancelled invoice, each on
    // its own day, and asks for a single row what a save would want confirmed. Nothing is saved
    // here.
    void questionsBeforeASave()
    {
        QFETCH(QString, date);
        QFETCH(QString, count);
        QFETCH(bool, ownService);
        QFETCH(QString, kind);
        QFETCH(QString, named);
        SampleFolder f;
        QVERIFY(f.isValid());
        QVERIFY(f.insertPractice("patienten_1_vesk", {"nr", "f_nr", "name", "vorname", "geb"},
                                 {{"1", "1", "Muster", "Anna", "19700101"}}));
        QVERIFY(f.insertPractice("rechpos_1_vesk", {"i", "k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "liste", "session"},
                                 {{"1", "1", "1", "20241215", "1", "00.0010", "TarM", "1"}}));
        QVERIFY(f.insertPractice("r_rechpos_1_vesk", {"k_nr", "k_f_nr", "datum", "anzahl", "pos_nr", "r_nr"},
                                 {{"1", "1", "20241216", "1", "00.0010", "7"}, {"1", "1", "20241217", "1", "00.0010", "8"}}));
        QVERIFY(f.insertPractice("r_vesk", {"nr", "storno"}, {{"7", ""}, {"8", "1"}}));
        EntryRow row = entry(3, "1", date, "00.0010", count);
        if (ownService) {
            // The link is put together by hand from the prepared row, since no save has taken
            // place that could have supplied it.
            row.written.rowid = f.practiceRows("SELECT rowid FROM rechpos_1_vesk").value(0).value(0).toLongLong();
            row.written.date = date;
            row.written.position = "00.0010";
            row.written.count = "1";
        }
        PSQLiteDatabase db(f.file("praxis.db"));
        QVERIFY(db.open());
        // Today is passed in as a fixed day, so the limits of the date question do not move with
        // the clock of the machine.
        const ManyEntry::SaveQuestions q = ManyEntry::saveQuestions(db, {row}, QDate(2026, 12, 18));
        db.close();
        QCOMPARE(q.error, QString());
        // Each list is compared as a whole, so a row that triggers the expected question and a
        // second one of another kind fails too.
        QCOMPARE(q.dates, kind == "date" ? QStringList{named} : QStringList());
        QCOMPARE(q.counts, kind == "count" ? QStringList{named} : QStringList());
        QCOMPARE(q.held, kind == "held" ? QStringList{named} : QStringList());
        QCOMPARE(q.dateLines.size() + q.countLines.size() + q.heldLines.size(), kind.isEmpty() ? 0 : 1);
    }

    // The one reading of a typed count: only digits are a count, only a typed zero is 0.
    void countReading_data()
    {
        // The kind is held as an int, a type Qt Test can store and print without registering the
        // enum.
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refusal");
        const QString letters = "Die Anzahl '%1' ist keine ganze Zahl; erlaubt sind 1, 2, ... und 0, die die Leistung löscht.";
        QTest::newRow("empty") << "" << int(ManyEntry::CountEntry::Empty) << ""
                               << "Bitte eine Anzahl eingeben (0 löscht die Leistung).";
        // Blanks alone are treated like an empty field and get the request to enter a count, not
        // the message about an invalid number.
        QTest::newRow("blanks") << "  " << int(ManyEntry::CountEntry::Empty) << ""
                                << "Bitte eine Anzahl eingeben (0 löscht die Leistung).";
        QTest::newRow("l for 1") << "l" << int(ManyEntry::CountEntry::Invalid) << "" << letters.arg("l");
        QTest::newRow("letters") << "abc" << int(ManyEntry::CountEntry::Invalid) << "" << letters.arg("abc");
        QTest::newRow("decimal comma") << "2,5" << int(ManyEntry::CountEntry::Invalid) << "" << letters.arg("2,5");
        QTest::newRow("sign") << "+2" << int(ManyEntry::CountEntry::Invalid) << "" << letters.arg("+2");
        // The number would still fit into a 32-bit int, so it is refused for its length and not
        // because it overflows.
        QTest::newRow("ten digits") << "1234567890" << int(ManyEntry::CountEntry::Invalid) << ""
                                    << letters.arg("1234567890");
        QTest::newRow("zero") << "0" << int(ManyEntry::CountEntry::Zero) << "0" << "";
        // Surrounding blanks and leading zeros disappear, so " 03 " is passed on as 3.
        QTest::newRow("padded") << " 03 " << int(ManyEntry::CountEntry::Whole) << "3" << "";
        QTest::newRow("large") << "999999" << int(ManyEntry::CountEntry::Whole) << "999999" << "";
    }
    // Checks the reading and the refusal text for the same input. A readable count has an empty
    // refusal, and an unreadable one has an empty text, so neither can be mistaken for the other.
    void countReading()
    {
        QFETCH(QString, input);
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        const ManyEntry::CountEntry e = ManyEntry::readCount(input);
        QCOMPARE(int(e.kind), kind);
        QCOMPARE(e.text, text);
        QCOMPARE(ManyEntry::countRefusal(input), refusal);
    }

    // Checks the grid's rules that need no database: which rows a bulk fill reaches, how rows are
    // copied through the clipboard, and which language letter is chosen.
    void gridRules()
    {
        // The entries are in the order date, position, count, and a row is neither selected nor
        // hidden unless the call says so.
        auto state = [](const QString &date, const QString &pos, const QString &count, bool selected = false,
                        bool hidden = false) {
            ManyEntry::RowState s;
            s.entries[0] = date;
            s.entries[1] = pos;
            s.entries[2] = count;
            s.selected = selected;
            s.hidden = hidden;
            return s;
        };
        // Eight empty rows with row 1 selected. The following steps change single rows of this
        // same list, so each step builds on the one before.
        QList<ManyEntry::RowState> rows;
        for (int i = 0; i < 8; ++i)
            rows << state("", "", "", i == 1);
        rows[3] = state("01.02.2024", "", "");
        rows[7] = state("01.02.2024", "", "");
        // Rows 3 and 7 have a date but no position yet, so they are filled, from the bottom up.
        // The selected row 1 is left out because it is empty while other rows already have an
        // entry.
        QCOMPARE(ManyEntry::fillTargets(rows, ManyEntry::PositionColumn), (QList<int>{7, 3}));
        rows[3] = state("", "", "");
        // Row 7 is now selected but hidden and must be skipped. With no partly filled row left,
        // the visible selected row 1 becomes the target.
        rows[7] = state("", "", "", true, true);
        QCOMPARE(ManyEntry::fillTargets(rows, ManyEntry::PositionColumn), (QList<int>{1}));
        rows[1] = state("", "", "");
        // The only selected row left is the hidden one, so there is no target.
        QVERIFY(ManyEntry::fillTargets(rows, ManyEntry::PositionColumn).isEmpty());
        // A date is never written over by the bulk rule when another entry qualifies.
        rows[2] = state("03.02.2024", "00.0010", "", true);
        rows[4] = state("", "00.0010", "");
        // Row 2 is selected but already has a date, while row 4 has a position and lacks one. Only
        // row 4 is filled.
        QCOMPARE(ManyEntry::fillTargets(rows, ManyEntry::DateColumn), (QList<int>{4}));

        QStringList entries;
        // A round trip through both clipboard functions: the trailing blank after the date does
        // not come back.
        QVERIFY(ManyEntry::parseClipboard(ManyEntry::clipboardText("01.02.2024 ", "00.0010", "2"), &entries));
        QCOMPARE(entries, (QStringList{"01.02.2024", "00.0010", "2"}));
        // The second line below the heading has one field instead of three, and the text is
        // refused as a whole.
        QVERIFY(!ManyEntry::parseClipboard("Datum\tPositionNr\tAnzahl\na\tb\tc\nx", &entries));
        // The row itself has three fields; the heading "Position" in place of "PositionNr" is
        // enough to refuse the text.
        QVERIFY(!ManyEntry::parseClipboard("Datum\tPosition\tAnzahl\na\tb\tc", &entries));
        // With the first argument true, the second text decides and the third steps in when it is
        // empty. With false, the third decides although the second is filled, which is why the
        // last line gives D and not I.
        QCOMPARE(ManyEntry::languageLetter(true, "", "français/"), QString("F"));
        QCOMPARE(ManyEntry::languageLetter(true, "Italiano", "deutsch/"), QString("I"));
        QCOMPARE(ManyEntry::languageLetter(false, "Italiano", "deutsch/"), QString("D"));
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included here, below the definition; without it the meta-object would be missing at link time.
VESK_TEST(TestManyEntryStore)
#include "tst_manyentrystore.moc"
