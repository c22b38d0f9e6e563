// The invoice generator without its window: the open-services list and the creation run on a
// database with many open cases.
#include "generatorfixture.h"
#include "billingsettings.h"
#include "casestore.h"
#include "generatorrun.h"
#include "invoiceundo.h"
#include "messagesink.h"
#include "opencases.h"
#include "pinifile.h"
#include "programfolder.h"
#include "rowcalculation.h"
#include "sampletariffbuilder.h"
#include "servicegrid.h"

#include "testregistry.h"
#include "testsupport.h"

#include <QtTest>

namespace {

// Checks the invoice generator on throwaway databases: open cases are listed, turned into invoices
// by a run and, in some tests, put back by an undo. The usual path is OpenCases::load for the
// rows, casesOf to turn chosen rows into cases, GeneratorRun::run to write them, and then SQL
// counts on the open and the archived tables. Other tests look at the request that
// GeneratorInvoice::prepare builds. testSettings starts from the stored settings and fixes three
// slip fields, so it is called once the fixture has set the program folder. The grouping and
// number-list tests need no database.
GeneratorSettings testSettings()
{
    GeneratorSettings s = GeneratorSettings::read();
    s.writer.esrParticipant = QStringLiteral("010012341");
    s.writer.slipType = QStringLiteral("04");
    s.writer.customerIdentification = QStringLiteral("123456");
    return s;
}

// The indexes are positions in the loaded list, not patient numbers, and must lie within it. The
// order of the indexes becomes the order of the cases, and an outcome's index later points into
// this new list.
QList<GeneratorCase> casesOf(PSQLiteDatabase *db, const QList<QStringList> &rows, const QList<int> &indexes)
{
    QList<GeneratorCase> cases;
    for (int i : indexes)
        cases << GeneratorCaseStore::loaded(db, rows.at(i));
    return cases;
}

} // namespace

// Qt Test runs each private slot as a test of its own, while a slot whose name ends in _data
// supplies the rows for the test of the same name. The tests that need a database build their own
// fixture, so what one of them changes does not reach the next.
class TestGeneratorCore : public QObject
{
    Q_OBJECT

private slots:
    void listShowsOneRowPerOpenCase()
    {
        GeneratorFixture f(12, 3);
        QVERIFY(f.isValid());
        // Patient 2 has no surname (gname shown), a guardian and no payer; one of its services
        // carries only a year and counts for nothing.
        QVERIFY(f.exec("UPDATE patienten_1_vesk SET name = '', gname = 'Firma AG', gar_name = 'Vogt', "
                       "zahl_firma_bez = '', zahl_nr = '' WHERE nr = 2;"));
        // The total of 99.00 is chosen to stand out: if this service were counted, the case would
        // show 136.50 instead of 37.50, and its date would disturb the first date of the period.
        QVERIFY(f.exec("INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,total,liste) VALUES (9,2,1,'2026','99.00','Medi');"));
        QList<QStringList> rows;
        QStringList therapists;
        QVERIFY(OpenCases::load(f.db(), &rows, &therapists));
        QCOMPARE(rows.size(), 12); // the patient who left is not listed
        QCOMPARE(therapists, QStringList{"Beispiel Hans, 7601000000001, Z123456"});
        const QStringList firm = rows.first(); // "Firma AG" sorts first
        // The period and the total come from the three dated services: 2 to 4 March 2026 and 3 x
        // 12.50 = 37.50.
        QCOMPARE(firm.mid(0, 8), QStringList({"2", "1", "Firma AG", "Anna", "19650302", "20260302", "20260304", "37.50"}));
        // TG follows from the gesetz_typ 0 of an even patient, JA from the guardian set above, and
        // one of the empty fields is the payer that was cleared.
        QCOMPARE(firm.mid(8), QStringList({"TG", "KVG", "Krankheit", "JA", "Zwischenrechnung", "", "",
                                           "Beispiel Hans, 7601000000001, Z123456"}));
        // Patient 1 was not changed and is the counterpart: an odd number gives TP, there is no
        // guardian, and the payer is shown with its number in brackets.
        const QStringList other = rows.at(1);
        QCOMPARE(other.value(CaseColumn::Name), QStringLiteral("Muster0001"));
        QCOMPARE(other.value(CaseColumn::Tiers), QStringLiteral("TP"));
        QCOMPARE(other.value(CaseColumn::Guardian), QStringLiteral("Nein"));
        QCOMPARE(other.value(CaseColumn::Payer), QStringLiteral("Beispiel Krankenversicherung (33000)"));
    }

    void groupingTotals()
    {
        // Fields of the long query: nr, f_nr, name, gname, vorname, geb, datum, total, codes ...,
        // liste, anzahl, pos_nr, bezif.
        auto service = [](const QString &nr, const QString &date, const QString &total) {
            return QStringList{nr, "1", "N", "", "V", "19700101", date, total, "0", "0", "0", "", "0", "", "", "",
                               "Medi", "1", "123", ""};
        };
        // The first case has its dates out of order and one empty total, so the period has to come
        // from the smallest and largest date and not from the first and last row. The third case
        // has nothing but an empty total.
        const QList<QStringList> services = {service("1", "20260315", "10.00"), service("1", "20260102", "5.5"),
                                             service("1", "20260220", ""), service("2", "20260101", "7.5"),
                                             service("3", "20260101", "")};
        // The lookup stands in for pricing a service that has no stored total, and a constant
        // answer makes its share easy to see in the sums.
        const auto lookup = [](const QString &, const QString &, const QString &, const QString &,
                               const QString &, const QString &) { return QStringLiteral("1.25"); };
        const QList<QStringList> filled = OpenCases::groupCaseRows(services, {}, lookup);
        QCOMPARE(filled.size(), 3);
        // 10.00 + 5.5 + 1.25 from the lookup = 16.75.
        QCOMPARE(filled.at(0).mid(5, 3), QStringList({"20260102", "20260315", "16.75"}));
        QCOMPARE(filled.at(1).value(CaseColumn::Total), QStringLiteral("7.5")); // a later case's text unchanged
        QCOMPARE(filled.at(2).value(CaseColumn::Total), QStringLiteral("1.25"));
        // With an empty TotalLookup there is nothing to ask for a missing price, so the first case
        // adds up to 10.00 + 5.5 = 15.50.
        const QList<QStringList> undone = OpenCases::groupCaseRows(services, {}, OpenCases::TotalLookup());
        QCOMPARE(undone.at(0).value(CaseColumn::Total), QStringLiteral("15.50")); // empty counts 0
        QCOMPARE(undone.at(2).value(CaseColumn::Total), QStringLiteral("0.00"));
    }

    void createdNumbersNormalised()
    {
        // Number 7 plays an invoice that does not exist, and 0 is no invoice number either.
        const auto exists = [](qint64 n) { return n != 7 && n != 0; };
        // The pieces end up sorted and merged: 3, 4-5 and the repeated 5 become 3-5, the reversed
        // 12-11 becomes 11-12, and x and the unknown 7 drop out. Spaces around a piece do no harm.
        QCOMPARE(OpenCases::normalisedNumbers(" 3,4-5, 9,12-11,x,7,5", exists), QStringLiteral("3-5,9,11-12"));
        QCOMPARE(OpenCases::normalisedNumbers(QString(), exists), QString());
    }

    void subsetGetsUniqueNumbersAndServicesMove()
    {
        GeneratorFixture f(12, 3);
        QVERIFY(f.isValid());
        // Invoice 2 exists already: the run skips it instead of storing a second invoice 2.
        QVERIFY(f.exec("INSERT INTO r_pdf_vesk (nr) VALUES (2);"));
        QList<QStringList> rows;
        QVERIFY(OpenCases::load(f.db(), &rows, nullptr));
        // The list is sorted by name, and the names carry the patient number with leading zeros,
        // so these rows are patients 1, 4, 6 and 12.
        const QList<GeneratorCase> cases = casesOf(f.db(), rows, {0, 3, 5, 11});
        GeneratorSettings settings = testSettings();
        // The start number is given as text. Counting from 1 meets the taken 2 after the first
        // invoice, which is why 1, 3, 4 and 5 are expected.
        settings.numberSetting = QStringLiteral("1");
        const GeneratorRun::Result r = GeneratorRun::run(f.db(), cases, settings, {});
        QVERIFY(r.refused.isEmpty());
        QCOMPARE(r.created, QList<qint64>({1, 3, 4, 5}));
        QCOMPARE(OpenCases::numbersAsRuns(r.created), QStringLiteral("1,3-5"));
        for (const GeneratorRun::Outcome &o : r.outcomes) {
            QVERIFY2(o.ok, qPrintable(o.error + o.detail));
            // The outcome is matched to its case by index, since the invoice number says nothing
            // about the patient: invoice 3 belongs to patient 4.
            const GeneratorCase &c = cases.at(o.index);
            // The services must have moved, not been copied: none is left among the open ones, and
            // all three are found under the new invoice number.
            QCOMPARE(f.count("rechpos_1_vesk", "k_nr = ?", {c.patientNr}), 0);
            QCOMPARE(f.count("r_rechpos_1_vesk", "k_nr = ? AND r_nr = ?", {c.patientNr, o.number}), 3);
            QCOMPARE(f.value("SELECT nr FROM r_patienten_1_vesk WHERE r_nr = ?;", {o.number}), c.patientNr);
            // The options it was made with, which its remake starts from.
            QCOMPARE(f.count("r_opt_vesk", "nr = ? AND pat_nr = ?", {o.number, c.patientNr}), 1);
        }
        // Just the start of the line is compared, up to the words before the dates of the
        // services. The birth date is stored as 19650302 and printed as 02.03.1965.
        QVERIFY(r.outcomes.first().reportLine.startsWith(
            (cases.first().tiersPayant() ? QStringLiteral("TP") : QStringLiteral("TG"))
            + QStringLiteral("-Rechnung Nr. 1 wurde erstellt: Anna Muster0001, geb. 02.03.1965, Leistungen vom ")));
        // Four new invoices and the one that was there before. The next check makes sure that
        // number 2 was not stored a second time.
        QCOMPARE(f.count("r_pdf_vesk"), 5);
        QCOMPARE(f.count("r_pdf_vesk", "nr = 2"), 1);
        // Eight of the twelve cases were not chosen and keep three services each, and the patient
        // who left keeps one: 25 in all.
        QCOMPARE(f.count("rechpos_1_vesk"), 3 * 8 + 1);
        QCOMPARE(f.count("r_opt_vesk"), r.outcomes.size());
        // The archive keeps the date in its storage form, year first, although the invoice itself
        // works with day.month.year.
        QCOMPARE(f.value("SELECT datum FROM r_rechpos_1_vesk WHERE r_nr = '1' ORDER BY i LIMIT 1;"),
                 QStringLiteral("20260302"));
    }

    void refusedDocumentLeavesItsCaseOpen()
    {
        GeneratorFixture f(5, 3);
        QVERIFY(f.isValid());
        // The writer refuses an invoice whose amount due is negative.
        QVERIFY(f.exec("UPDATE rechpos_1_vesk SET preis = '-500.00', tpal = '-500.00', total = '-500.00' WHERE k_nr = 3;"));
        // The snapshot is taken after the prices were changed and before the run, so it holds the
        // refused case exactly as the run finds it.
        const QList<QStringList> before = f.openServices();
        QList<QStringList> rows;
        QVERIFY(OpenCases::load(f.db(), &rows, nullptr));
        const GeneratorRun::Result r = GeneratorRun::run(f.db(), casesOf(f.db(), rows, {0, 1, 2, 3, 4}), testSettings(), {});
        QCOMPARE(r.outcomes.size(), 5);
        // Outcome 2 is patient 3, whose three services add up to -1500.00. A refusal does not end
        // the run: all five cases have an outcome.
        QVERIFY(!r.outcomes.at(2).ok);
        QVERIFY(r.outcomes.at(2).reportLine.contains("wurde <b>nicht</b> erstellt"));
        // Four numbers without a gap for five cases: patients 1 and 2 get 1 and 2, patients 4 and
        // 5 get 3 and 4.
        QCOMPARE(r.created, QList<qint64>({1, 2, 3, 4}));
        QCOMPARE(r.outcomes.at(3).number, QStringLiteral("3")); // the refused number is used by the next case
        QCOMPARE(f.count("rechpos_1_vesk", "k_nr = 3"), 3);
        // Nothing of the refused case may remain in the archive tables, neither its services nor
        // its patient row, or a half-stored invoice would stand beside the open case.
        QCOMPARE(f.count("r_rechpos_1_vesk", "k_nr = 3"), 0);
        QCOMPARE(f.count("r_patienten_1_vesk", "nr = 3"), 0);
        QCOMPARE(f.count("rechpos_1_vesk"), 3 + 1);
        QCOMPARE(f.count("r_pdf_vesk"), 4);
        QList<QStringList> left;
        // The second column is the patient number. Filtering the sorted snapshot keeps its order,
        // so the result can be compared with openServices() directly.
        for (const QStringList &row : before) {
            if (row.value(1) == QLatin1String("3") || row.value(1) == QLatin1String("1000"))
                left << row;
        }
        QCOMPARE(f.openServices(), left);
    }

    void undoRestoresTheOpenServicesExactly()
    {
        GeneratorFixture f(6, 4);
        QVERIFY(f.isValid());
        // The columns the invoice does not print (delegated therapist, reference, second text,
        // end date, EANs and roles, factors) belong to the service as much as the printed ones.
        QVERIFY(f.exec("UPDATE rechpos_1_vesk SET th_nr = 2, id_nr = 'RFE-7', "
                       "pos_text2 = 'vormitt.: 2', datumEnde = '20260331', "
                       "aus_ean = '7601000000002', ant_ean = '7601000000003', aus_rol = 'A', "
                       "ant_rol = 'B', es_al = '0.95', es_tl = '0.90', val = '1' WHERE k_nr = 3;"));
        // This snapshot includes the columns set above and is what the undo has to reproduce,
        // value for value.
        const QList<QStringList> before = f.openServices();
        QList<QStringList> rows;
        QVERIFY(OpenCases::load(f.db(), &rows, nullptr));
        const GeneratorRun::Result r = GeneratorRun::run(f.db(), casesOf(f.db(), rows, {0, 1, 2, 3, 4, 5}), testSettings(), {});
        QCOMPARE(r.created.size(), 6);
        // The one remaining service belongs to the patient who left, who is never listed and so
        // never billed.
        QCOMPARE(f.count("rechpos_1_vesk"), 1);
        // The archive is checked between the run and the undo, because the undo can restore no
        // more than what the run has stored here.
        f.db()->exec(QStringLiteral(
            "SELECT th_nr,id_nr,pos_text2,datumEnde,aus_ean,ant_ean,aus_rol,ant_rol,es_al,"
            "es_tl,val FROM r_rechpos_1_vesk WHERE k_nr = 3;"));
        QCOMPARE(f.db()->rows().size(), 4);
        for (const QStringList &archived : f.db()->rows())
            QCOMPARE(archived,
                     QStringList({"2", "RFE-7", "vormitt.: 2", "20260331", "7601000000002",
                                  "7601000000003", "A", "B", "0.95", "0.90", "1"}));
        // The undo takes all the created numbers in one call, and its success is checked first so
        // that its error text is shown instead of a bare difference in the rows.
        const InvoiceUndo::Result undone = InvoiceUndo::undo(f.db(), r.created);
        QVERIFY2(undone.ok, qPrintable(undone.error + undone.detail));
        QCOMPARE(f.openServices(), before);
        QCOMPARE(f.count("r_pdf_vesk"), 0);
        QList<QStringList> again;
        // The list is loaded anew as well: equal services should lead to the same rows, with the
        // same totals, periods and order as before the run.
        QVERIFY(OpenCases::load(f.db(), &again, nullptr));
        QCOMPARE(again, rows);
    }

    void undoKeepsTheStoredValuesWithATariffDatabase()
    {
        // With a tariff database that prices the services otherwise, the run bills every stored
        // service as it is stored; an undo gives back exactly that, and a second run and undo
        // change nothing.
        GeneratorFixture f(4, 3);
        QVERIFY(f.isValid());
        // The tariffs are built into programFolder(), which is the fixture's temporary folder by
        // now, so the fixture has to be created first.
        SampleTariffBuilder tariffs;
        QVERIFY2(tariffs.build(TestSupport::sourceDir() + QStringLiteral("/data/tariffs-sample"),
                               programFolder()),
                 qPrintable(tariffs.errorText()));
        QVERIFY(
            f.exec("UPDATE rechpos_1_vesk SET th_nr = 2, id_nr = 'RFE-7', datumEnde = '20260331', "
                   "aus_ean = '7601000000002', es_al = '0.95', val = '1' WHERE k_nr = 3;"));
        // The explicit order makes the result comparable before and after. The columns named here
        // are the ones that must survive, including those the update has just set.
        const QString kept
            = QStringLiteral("SELECT k_nr,k_f_nr,datum,session,anzahl,pos_nr,liste,th_nr,id_nr,"
                             "datumEnde,aus_ean,es_al,val FROM rechpos_1_vesk "
                             "ORDER BY k_nr,datum,i;");
        f.db()->exec(kept);
        const QList<QStringList> keptBefore = f.db()->rows();
        // Price and text are joined into one string so that a single comparison covers both.
        const QString storedPriceAndText
            = f.value("SELECT preis || '|' || pos_text FROM rechpos_1_vesk WHERE k_nr = 3 LIMIT 1;");
        const QList<QStringList> stored = f.openServices();
        // Loads the list afresh on each call, because the second round has to start from what the
        // first undo restored. A failed check in here leaves the lambda, not the test, but Qt Test
        // still counts the test as failed.
        const auto runAndUndo = [&](GeneratorRun::Result *run) {
            QList<QStringList> rows;
            QVERIFY(OpenCases::load(f.db(), &rows, nullptr));
            *run = GeneratorRun::run(f.db(), casesOf(f.db(), rows, {0, 1, 2, 3}), testSettings(), {});
            QCOMPARE(run->created.size(), 4);
            const InvoiceUndo::Result undone = InvoiceUndo::undo(f.db(), run->created);
            QVERIFY2(undone.ok, qPrintable(undone.error + undone.detail));
        };
        GeneratorRun::Result first;
        runAndUndo(&first);
        f.db()->exec(kept);
        QCOMPARE(f.db()->rows(), keptBefore);
        // The stored price and text stay (the catalogue says 2.35 and "Dafalgan Supp 150 mg 10
        // Stk").
        QCOMPARE(
            f.value("SELECT preis || '|' || pos_text FROM rechpos_1_vesk WHERE k_nr = 3 LIMIT 1;"),
            storedPriceAndText);
        // Guards the comparison above: if the stored values equalled the catalogue's, an unchanged
        // price would prove nothing.
        QVERIFY(storedPriceAndText != QLatin1String("2.35|Dafalgan Supp 150 mg 10 Stk"));
        QCOMPARE(f.openServices(), stored);
        // A second round would reveal a loss that shows up once restored services are billed
        // again.
        GeneratorRun::Result second;
        runAndUndo(&second);
        QCOMPARE(f.openServices(), stored);
    }

    void storedServiceKeepsItsVatRate()
    {
        // A medicament stored at 2.5 % is billed at 2.5 % after the rate became 3 %: the run
        // bills its stored total, 2.35 + 0.06 = 2.41, not 2.35 + 0.07 = 2.42.
        GeneratorFixture f(1, 1);
        QVERIFY(f.isValid());
        SampleTariffBuilder tariffs;
        QVERIFY2(tariffs.build(TestSupport::sourceDir() + QStringLiteral("/data/tariffs-sample"),
                               programFolder()),
                 qPrintable(tariffs.errorText()));
        // The row keeps its price of 12.50, which does not fit the total of 2.41. A total worked
        // out again from the row would therefore differ, and so would one from the catalogue at
        // the new rate.
        QVERIFY(f.exec("UPDATE rechpos_1_vesk SET mwst = '2.500', total = '2.41' WHERE k_nr = 1;"));
        // billingValues is global, so the test changes it for the duration of the run and keeps a
        // copy to put back.
        const QStringList saved = billingValues;
        // The list is filled up first, since assigning by index needs an entry that already
        // exists.
        while (billingValues.size() < 10)
            billingValues << QStringLiteral("0.000");
        billingValues[int(BillingValue::VatMedicaments)] = QStringLiteral("3.000");
        QList<QStringList> rows;
        QVERIFY(OpenCases::load(f.db(), &rows, nullptr));
        const GeneratorRun::Result run = GeneratorRun::run(f.db(), casesOf(f.db(), rows, {0}), testSettings(), {});
        // The old values go back before the results are compared, because a failed comparison
        // leaves the test at once.
        billingValues = saved;
        QCOMPARE(run.created.size(), 1);
        QCOMPARE(f.value("SELECT total || '|' || mwst FROM r_rechpos_1_vesk WHERE k_nr = 1;"),
                 QStringLiteral("2.41|2.500"));
    }

    void percentageSupplementKeepsItsPoints()
    {
        // A TARMED supplement of 25 % takes a quarter of the points of the rows above it when it
        // is entered; the catalogue holds the percentage. The run bills the points the row
        // stores, as the service window's own invoice does, not the 25 as whole points.
        GeneratorFixture f(1, 1);
        QVERIFY(f.isValid());
        // The sample tariffs are copied to a temporary folder, so the lines added below do not
        // change the sources that other tests build from.
        QTemporaryDir source;
        QVERIFY(source.isValid());
        const QDir sample(TestSupport::sourceDir() + QStringLiteral("/data/tariffs-sample"));
        for (const QString &name : sample.entryList(QDir::Files))
            QVERIFY(QFile::copy(sample.filePath(name), source.filePath(name)));
        // Succeeds when the whole line was written. The file is closed as the lambda returns, so
        // the builder finds the added line on disk.
        const auto append = [&source](const QString &name, const QByteArray &line) {
            QFile file(source.filePath(name));
            return file.open(QIODevice::Append) && file.write(line) == line.size();
        };
        QVERIFY(append(QStringLiteral("tarmed_KVG.LEISTUNG.txt"),
                       "99.0001\t00.01\t\t\tZ\t\t25\t25\t1\t1\t\t20180101\t99991231\n"));
        QVERIFY(append(QStringLiteral("tarmed_KVG.LEISTUNG_TEXT.txt"),
                       "99.0001\tD\t+ Zuschlag 25% auf den Leistungen davor\t\t\t20180101\t99991231\n"));
        SampleTariffBuilder tariffs;
        QVERIFY2(tariffs.build(source.path(), programFolder()), qPrintable(tariffs.errorText()));
        QVERIFY(f.exec("UPDATE patienten_1_vesk SET gesetz_typ = 0 WHERE nr = 1;"));
        QList<QStringList> grid;
        // The order matters: the supplement takes its share from the rows above it, so the
        // ordinary service must be filled in first.
        for (const QString &code : {QStringLiteral("00.0010"), QStringLiteral("99.0001")}) {
            QStringList row;
            // The row gets all its columns up front, because the fields are then set by index.
            while (row.size() < ServiceColumn::Count)
                row << QString();
            row[ServiceColumn::Date] = QStringLiteral("02.11.2026");
            row[ServiceColumn::Quantity] = QStringLiteral("1");
            row[ServiceColumn::Number] = code;
            grid << row;
            QVERIFY(directFillRow(grid, grid.size() - 1, code, QStringLiteral("D"), QStringLiteral("1"),
                                  QStringLiteral("1"), QStringLiteral("KVG")));
        }
        // This row, as the service window's calculation filled it in, is the yardstick for the
        // archived one.
        const QStringList supplement = grid.at(1);
        // If the points came out as 25 here, the test could not tell a quarter of the points from
        // the bare percentage.
        QVERIFY2(supplement.at(ServiceColumn::TpAl) != QLatin1String("25"),
                 qPrintable(supplement.join(QLatin1Char('|'))));
        // The grid is saved as case 1 of patient 1. The expected total counts the two grid rows
        // alone, so the fixture's medicament of 12.50 must be gone from the case after this.
        QVERIFY(saveCasePositions(f.file(), QStringLiteral("1"), QStringLiteral("1"), grid, false).ok);
        // The sum is rounded at the end, not row by row. Multiplying by 20 counts steps of 0.05:
        // 12.53 gives 250.6, rounded 251, and so 12.55.
        const double windowTotal = grid.at(0).at(ServiceColumn::Total).toDouble()
                                   + supplement.at(ServiceColumn::Total).toDouble();
        QList<QStringList> rows;
        QVERIFY(OpenCases::load(f.db(), &rows, nullptr));
        const GeneratorRun::Result run = GeneratorRun::run(f.db(), casesOf(f.db(), rows, {0}), testSettings(), {});
        QCOMPARE(run.created.size(), 1);
        // Points and total are compared as text, so a difference in the way a number is written
        // counts as well.
        QCOMPARE(f.value("SELECT tpal || '|' || tptl || '|' || total FROM r_rechpos_1_vesk "
                         "WHERE pos_nr = '99.0001';"),
                 supplement.at(ServiceColumn::TpAl) + QLatin1Char('|') + supplement.at(ServiceColumn::TpTl)
                     + QLatin1Char('|') + supplement.at(ServiceColumn::Total));
        // The invoice total is rounded to 5 Rappen.
        QCOMPARE(f.value("SELECT gesamt_betrag FROM r_vesk;").toDouble(), qRound(windowTotal * 20) / 20.0);
    }

    void cancelStopsBetweenInvoicesAndASecondRunIsRefused()
    {
        GeneratorFixture f(4, 2);
        QVERIFY(f.isValid());
        QList<QStringList> rows;
        QVERIFY(OpenCases::load(f.db(), &rows, nullptr));
        const GeneratorSettings settings = testSettings();
        QString refusedInside;
        GeneratorRun::Hooks hooks;
        // At position 1 the hook starts a second run while the first is still busy, and keeps its
        // answer. Returning false asks the run to stop, which happens at position 3, with two
        // invoices made. The lambda uses local variables by reference and must not outlive this
        // test.
        hooks.progress = [&](int position, const QString &) {
            if (position == 1)
                refusedInside = GeneratorRun::run(f.db(), casesOf(f.db(), rows, {3}), settings, {}).refused;
            return position < 3;
        };
        QVERIFY(!GeneratorRun::isRunning());
        const GeneratorRun::Result r = GeneratorRun::run(f.db(), casesOf(f.db(), rows, {0, 1, 2, 3}), settings, hooks);
        // The running mark has to be cleared after a cancelled run too, or no later run could
        // start.
        QVERIFY(!GeneratorRun::isRunning());
        QVERIFY(refusedInside.contains("bereits"));
        QVERIFY(r.cancelled);
        // What was finished before the stop stays: cancelling takes back no invoice.
        QCOMPARE(r.created, QList<qint64>({1, 2}));
        QCOMPARE(f.count("r_pdf_vesk"), 2);
        QCOMPARE(f.count("r_rechpos_1_vesk"), 4);
        // The two untouched cases keep two services each, and the patient who left keeps one: 5.
        // The case given to the inner run is still open as well.
        QCOMPARE(f.count("rechpos_1_vesk"), 2 * 2 + 1);
    }

    void invalidStartNumberRefusesTheRun()
    {
        GeneratorFixture f(2, 1);
        QVERIFY(f.isValid());
        QList<QStringList> rows;
        QVERIFY(OpenCases::load(f.db(), &rows, nullptr));
        GeneratorSettings settings = testSettings();
        // The text begins with a digit, so reading just the leading number would accept it as 5;
        // the setting has to be a number as a whole.
        settings.numberSetting = QStringLiteral("5' OR 1=1");
        const GeneratorRun::Result r = GeneratorRun::run(f.db(), casesOf(f.db(), rows, {0}), settings, {});
        // The refusal is reported for the run as a whole, in refused, and not as the outcome of a
        // single case.
        QVERIFY(r.refused.contains("Nummer"));
        QCOMPARE(f.count("r_pdf_vesk"), 0);
    }

    // The generator names the biller with the initial, the providers in full up to 27
    // characters, the payee in full up to 29, and a payee that is the biller by the biller's name.
    void therapistNamesOfTheGenerator_data()
    {
        // provider and payee are therapist numbers as text, and an empty one means that nothing
        // was chosen. The four names are expected in the order given beside the column.
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("payee");
        QTest::addColumn<QStringList>("names"); // arztName, arztLeistName, arztCopyName, arztEZName
        const QString biller = QStringLiteral("Dr. med. H. Beispiel");
        QTest::newRow("no settings")
            << QString() << QString() << QStringList({biller, biller, biller, biller});
        QTest::newRow("short names in full")
            << "3"
            << "3" << QStringList({biller, "Dr. Anna Brunner", biller, "Dr. Anna Brunner"});
        // "Dr. med. Hans-Peter Brunner-Keller" has 34 characters, over both limits, so the first
        // name shrinks to its initial in both places.
        QTest::newRow("long names shortened")
            << "2"
            << "2"
            << QStringList(
                   {biller, "Dr. med. H. Brunner-Keller", biller, "Dr. med. H. Brunner-Keller"});
        // 28 characters: over the providers' 27, within the payee's 29.
        QTest::newRow("28 characters") << "4"
                                       << "4"
                                       << QStringList({biller, "Dr. T. Aebersold-Zumstein", biller,
                                                       "Dr. Tobia Aebersold-Zumstein"});
        // "Dr. med. Hans Beispiel" has 22 characters and would fit in full, so this row shows that
        // being the biller decides before the length does. Number 1 is the therapist the fixture
        // creates.
        QTest::newRow("payee is the biller")
            << "3"
            << "1" << QStringList({biller, "Dr. Anna Brunner", biller, biller});
    }

    void therapistNamesOfTheGenerator()
    {
        QFETCH(QString, provider);
        QFETCH(QString, payee);
        QFETCH(QStringList, names);
        GeneratorFixture f(1, 1);
        QVERIFY(f.isValid());
        // Therapist 1 comes from the fixture; these three add a short name, a long one and one of
        // exactly 28 characters.
        QVERIFY(f.exec("INSERT INTO therapeuten_1_vesk (nr,titel,vorname,name) VALUES "
                       "(2,'Dr. med.','Hans-Peter','Brunner-Keller'),(3,'Dr.','Anna','Brunner'),"
                       "(4,'Dr.','Tobia','Aebersold-Zumstein');"));
        // The two choices are not passed to prepare but read from the settings file, so they have
        // to be saved before the invoice is prepared.
        PIniFile ini(veskIniPath());
        ini.setGroup(QStringLiteral("Therapeut"));
        ini.writeEntry(QStringLiteral("chefNrLe"), provider);
        ini.writeEntry(QStringLiteral("chefNrEZ"), payee);
        QVERIFY(ini.save());
        QList<QStringList> rows;
        QVERIFY(OpenCases::load(f.db(), &rows, nullptr));
        const GeneratorCase c = GeneratorCaseStore::loaded(f.db(), rows.first());
        QList<ServicePosition> positions;
        // The language is needed first, because both reading the services and preparing the
        // invoice take it. Nothing is stored here: the names are read from the prepared request.
        const QString language = GeneratorInvoice::caseLanguage(f.db(), c);
        QVERIFY(GeneratorInvoice::readServices(f.db(), c, language, &positions));
        const InvoiceWriteRequest w
            = GeneratorInvoice::prepare(f.db(), c, language, "1", positions, testSettings());
        QCOMPARE(
            QStringList({w.invoiceData.value("arztName"), w.invoiceData.value("arztLeistName"),
                         w.invoiceData.value("arztCopyName"), w.invoiceData.value("arztEZName")}),
            names);
    }

    // A wrong AHV number tells nobody anything while many invoices are made.
    void wrongAhvNumbersShowNoNotice()
    {
        GeneratorFixture f(20, 1);
        QVERIFY(f.isValid());
        QVERIFY(f.exec("UPDATE patienten_1_vesk SET gesetz_ahv = '756.1234.5678.9';"));
        QStringList notices;
        // For the length of the run, notices are collected in a list instead of being shown. The
        // former sink is kept so that it can be put back.
        const Messages::Sink old
            = Messages::setSink([&notices](const Messages::Notice &n) { notices << n.text; });
        QList<QStringList> rows;
        QVERIFY(OpenCases::load(f.db(), &rows, nullptr));
        QList<int> all;
        for (int i = 0; i < rows.size(); ++i)
            all << i;
        const GeneratorRun::Result r
            = GeneratorRun::run(f.db(), casesOf(f.db(), rows, all), testSettings(), {});
        // Put back before the comparisons, because the lambda writes to a local list and a failed
        // comparison ends the test at once.
        Messages::setSink(old);
        // All twenty invoices must exist, or an empty list of notices could simply mean that
        // nothing was done.
        QCOMPARE(r.created.size(), 20);
        QCOMPARE(notices, QStringList());
    }

    void invoiceValuesFollowTheRow()
    {
        GeneratorFixture f(1, 1);
        QVERIFY(f.isValid());
        // The doubled quote is SQL for a single one, so the stored name is O'Neill. Quotes in the
        // name and in the service text test whether values pass through the later statements
        // unharmed.
        QVERIFY(f.exec("UPDATE patienten_1_vesk SET geschlecht = '', name = 'O''Neill' WHERE nr = 1;"));
        QVERIFY(f.exec("UPDATE rechpos_1_vesk SET pflicht = '*', session = 0, datum = '20240315', "
                       "pos_text = 'Salbe ''extra''' WHERE k_nr = 1;"));
        QList<QStringList> rows;
        QVERIFY(OpenCases::load(f.db(), &rows, nullptr));
        // Law and remark are changed in the row and not in the database, as an edit in the list
        // would do. The invoice has to follow the row.
        rows[0][CaseColumn::Law] = QStringLiteral("UVG");
        rows[0][CaseColumn::Remark] = QStringLiteral("Bitte bis Ende Monat");
        GeneratorCase c = GeneratorCaseStore::loaded(f.db(), rows.first());
        QList<ServicePosition> positions;
        const QString language = GeneratorInvoice::caseLanguage(f.db(), c);
        QVERIFY(GeneratorInvoice::readServices(f.db(), c, language, &positions));
        QCOMPARE(positions.size(), 1);
        // Reading turns the stored values into those of the invoice: the date becomes
        // day.month.year, the mark * becomes #, and session 0 becomes 1.
        QCOMPARE(positions.first().datum, QStringLiteral("15.03.2024"));
        QCOMPARE(positions.first().pflicht, QStringLiteral("#"));
        QCOMPARE(positions.first().session, 1);
        const InvoiceWriteRequest w = GeneratorInvoice::prepare(f.db(), c, language, "7", positions, testSettings());
        QCOMPARE(w.lawCode, 1);
        QCOMPARE(w.invoiceData.value("patGesetzTyp"), QStringLiteral("UVG"));
        // An unknown sex stays empty and is not replaced by a default.
        QCOMPARE(w.invoiceData.value("patSex"), QString());
        QCOMPARE(w.invoiceData.value("patName"), QStringLiteral("O'Neill"));
        QCOMPARE(w.invoiceData.value("bemerkZeileZwei"), QStringLiteral("Bitte bis Ende Monat"));
        QCOMPARE(w.invoiceData.value("ReNr"), QStringLiteral("7"));
        // With a single service, the end of the treatment is that service's own date.
        QCOMPARE(w.invoiceData.value("behEnde"), QStringLiteral("15.03.2024"));
        // The same case object, with its changed law and remark, now goes through a real run to
        // check what reaches the archive.
        const GeneratorRun::Result r = GeneratorRun::run(f.db(), {c}, testSettings(), {});
        QVERIFY(r.outcomes.first().ok);
        QCOMPARE(f.value("SELECT pos_text FROM r_rechpos_1_vesk;"), QStringLiteral("Salbe 'extra'"));
        // The date is back in its storage form: 20240315 was read as 15.03.2024 and has to be
        // stored as 20240315 again.
        QCOMPARE(f.value("SELECT datum FROM r_rechpos_1_vesk;"), QStringLiteral("20240315"));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so its moc file is included by name at the end,
// after the class is complete.
VESK_TEST(TestGeneratorCore)
#include "tst_generatorcore.moc"
