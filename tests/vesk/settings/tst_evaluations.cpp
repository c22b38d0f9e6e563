// The evaluations of invoiced data on a practice database with known counts.
#include "evaluations.h"
#include "practicedatabase.h"
#include "psqlitedatabase.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QtTest>

namespace {

// One invoice: the patient row copied into it and one position on the date.
void addInvoice(PSQLiteDatabase &db, int invoice, int patient, const QString &codes,
                const QString &birth, const QString &date,
                const QString &name = QStringLiteral("Muster"))
{
    QVERIFY(
        db.exec(QStringLiteral("INSERT INTO r_patienten_1_vesk (r_nr, nr, diag_code, name, gname, "
                               "vorname, geb) VALUES (?, ?, ?, ?, 'Firma', 'Anna', ?);"),
                {invoice, patient, codes, name, birth})
        == 0);
    QVERIFY(db.lastError().isEmpty());
    db.exec(QStringLiteral(
                "INSERT INTO r_rechpos_1_vesk (r_nr, k_nr, k_f_nr, datum, tpal, total, liste) "
                "VALUES (?, ?, 1, ?, '9.57', '21.20', 'Tarmed');"),
            {invoice, patient, date});
    QVERIFY(db.lastError().isEmpty());
    db.exec(QStringLiteral("INSERT INTO r_vesk (nr, storno) VALUES (?, '');"), QVariantList{invoice});
    QVERIFY(db.lastError().isEmpty());
}

QList<QStringList> rowsStarting(const QList<QStringList> &rows, const QString &first)
{
    QList<QStringList> found;
    for (const QStringList &r : rows)
        if (r.value(0) == first)
            found << r;
    return found;
}

} // namespace

class EvaluationsTest : public QObject
{
    Q_OBJECT

private slots:
    void codesAndAgeGroups()
    {
        QCOMPARE(
            DiagnosisStatistics::codesOf(QStringLiteral("J45,  M54.5;K"), QStringLiteral(",;")),
            QStringList({"J45", "M54.5", "K"}));
        QCOMPARE(DiagnosisStatistics::codesOf(QStringLiteral(" A "), QStringLiteral(",;")),
                 QStringList());
        QCOMPARE(DiagnosisStatistics::codesOf(QStringLiteral("A,"), QStringLiteral(",;")),
                 QStringList{QStringLiteral("A,")});
        QCOMPARE(DiagnosisStatistics::ageGroup(0), QStringLiteral("0 bis 9"));
        QCOMPARE(DiagnosisStatistics::ageGroup(109), QStringLiteral("100 bis 109"));
        QCOMPARE(DiagnosisStatistics::ageGroup(112), QStringLiteral("110 bis ..."));
        QCOMPARE(DiagnosisStatistics::ageGroup(-1), QString());
    }

    // Patient 1 (age 40 in 2012) with J45 on two invoices and M54.5 on the second: each counts
    // once. Patient 2 (born 1900, age 112) with J45; patient 3 without birth date and patient 6
    // born after 2012 with J45 count under "Alter unbekannt" (not as aged 2012 or -3), so that
    // the groups add up to the total; patient 4 with a one-letter code, listed but not counted;
    // an invoice of another year is left out.
    void statisticsOnKnownCounts()
    {
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("praxis.db"));
        QVERIFY(createPracticeDatabase(file));
        PSQLiteDatabase db(file);
        QVERIFY(db.open());
        addInvoice(db, 1, 1, QStringLiteral("J45"), QStringLiteral("19720101"),
                   QStringLiteral("20120105"));
        addInvoice(db, 2, 1, QStringLiteral("J45, M54.5"), QStringLiteral("19720101"),
                   QStringLiteral("20120605"));
        addInvoice(db, 3, 2, QStringLiteral("J45"), QStringLiteral("19000101"),
                   QStringLiteral("20120301"));
        addInvoice(db, 4, 3, QStringLiteral("J45"), QString(), QStringLiteral("20120301"),
                   QString());
        addInvoice(db, 5, 4, QStringLiteral("K"), QStringLiteral("20100101"),
                   QStringLiteral("20120301"));
        addInvoice(db, 6, 5, QStringLiteral("Z99"), QStringLiteral("20000101"),
                   QStringLiteral("20110301"));
        addInvoice(db, 7, 6, QStringLiteral("J45"), QStringLiteral("20150101"),
                   QStringLiteral("20121201"), QStringLiteral("Zukunft"));
        // The year reaches SQL bound: a quote in it finds nothing and breaks nothing.
        QVERIFY(DiagnosisStatistics::queryRows(db, QStringLiteral("2012' OR '1'='1")).isEmpty());
        const QList<QStringList> query = DiagnosisStatistics::queryRows(db, QStringLiteral("2012"));
        db.close();

        const QList<QStringList> rows
            = DiagnosisStatistics::build(query, QStringLiteral("2012"), QStringLiteral(",;"));
        const QList<QStringList> j45 = rowsStarting(rows, QStringLiteral("J45"));
        QCOMPARE(j45.value(0), QStringList({"J45", "1", "40 bis 49", "", "", "2012"}));
        QCOMPARE(j45.value(1), QStringList({"J45", "1", "110 bis ...", "", "", "2012"}));
        QCOMPARE(j45.value(2), QStringList({"J45", "2", "Alter unbekannt", "", "", "2012"}));
        QCOMPARE(j45.value(3), QStringList({"J45", "4", "Alle", "", "", "2012"})); // totals section
        QCOMPARE(rowsStarting(rows, QStringLiteral("Total: ")).value(0),
                 QStringList({"Total: ", "4", "Alle", "", "", "2012"}));
        QCOMPARE(rowsStarting(rows, QStringLiteral("M54.5")).value(1),
                 QStringList({"M54.5", "1", "Alle", "", "", "2012"}));
        QVERIFY(rowsStarting(rows, QStringLiteral("Z99")).isEmpty());
        // The per-patient section lists the one-letter code and the company name for an empty name.
        const QList<QStringList> k = rowsStarting(rows, QStringLiteral("K"));
        QCOMPARE(k.size(), 1);
        QCOMPARE(k.first(), QStringList({"K", "Muster", "Anna", "4", "2", "2012"}));
        QCOMPARE(rows.at(rows.size() - 2).value(0), QStringLiteral("K"));
        QVERIFY(rows.contains(QStringList({"J45", "Firma", "Anna", "3", "", "2012"})));
        QCOMPARE(rows.last(), QStringList({"J45", "Zukunft", "Anna", "6", "", "2012"}));
    }

    void noInvoicesGiveTheFixedRowsOnly()
    {
        const QList<QStringList> rows
            = DiagnosisStatistics::build({}, QStringLiteral("2012"), QStringLiteral(",;"));
        QCOMPARE(rows.size(), 8);
        QCOMPARE(rows.at(2).value(0),
                 QStringLiteral("Auflistung der Diagnosen pro Altersgruppe vom Jahr: 2012"));
    }

    // Each value stands under its title: per month and tariff type, in that order, the first and
    // last day, the quantity, the points times the quantity and the amount.
    void billedServicesStandUnderTheirTitles()
    {
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("praxis.db"));
        QVERIFY(createPracticeDatabase(file));
        PSQLiteDatabase db(file);
        QVERIFY(db.open());
        const QList<QStringList> none = BilledServices::rows(db);
        QCOMPARE(none.size(), 1);
        QCOMPARE(none.first().join(QString()), QString());
        const QString insert = QStringLiteral(
            "INSERT INTO r_rechpos_1_vesk (r_nr, datum, anzahl, tpal, tptl, total, liste) "
            "VALUES (?, ?, ?, ?, ?, ?, ?);");
        db.exec(QStringLiteral("BEGIN;"));
        for (int i = 0; i < 120; ++i) // after the TARMED positions of March in the table
            db.exec(insert, {i, QStringLiteral("20260210"), 1, QString(), QString(),
                             QStringLiteral("21.20"), QStringLiteral("402")});
        db.exec(insert, {200, QStringLiteral("20260305"), 2, QStringLiteral("9.57"),
                         QStringLiteral("8.19"), QStringLiteral("32.15"), QStringLiteral("001")});
        db.exec(insert, {201, QStringLiteral("20260301"), 1, QStringLiteral("17.85"),
                         QStringLiteral("10.50"), QStringLiteral("25.75"), QStringLiteral("001")});
        db.exec(insert, {202, QStringLiteral("20260228"), 1, QString(), QString(),
                         QStringLiteral("1250.00"), QStringLiteral("402")});
        // Every position on an invoice that counts.
        db.exec(QStringLiteral("INSERT INTO r_vesk (nr) SELECT DISTINCT r_nr FROM r_rechpos_1_vesk;"));
        db.exec(QStringLiteral("COMMIT;"));
        const QList<QStringList> rows = BilledServices::rows(db);
        db.close();
        QCOMPARE(BilledServices::titles(),
                 QStringList({"Von", "Bis", "Typ", "Menge", "AL Punkte", "TL Punkte",
                              "AL+TL Punkte", "Total CHF"}));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0), QStringList({"10.02.2026", "28.02.2026", "402", "121", "0.00", "0.00",
                                          "0.00", "3794.00"}));
        QCOMPARE(rows.at(1), QStringList({"01.03.2026", "05.03.2026", "001", "3", "36.99",
                                          "26.88", "63.87", "57.90"}));
    }

    // Amounts are read as the program stores them: "4,82" is 4.82 (not 4.00), "1'000.00" is
    // 1000.00; a position whose invoice is no longer stored (undone) counts nowhere.
    void billedAmountsAsStored()
    {
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("praxis.db"));
        QVERIFY(createPracticeDatabase(file));
        PSQLiteDatabase db(file);
        QVERIFY(db.open());
        const QString position = QStringLiteral(
            "INSERT INTO r_rechpos_1_vesk (r_nr, datum, anzahl, tpal, tptl, total, liste) "
            "VALUES (?, '20270305', 1, '', '', ?, 'Medi');");
        db.exec(position, {1, QStringLiteral("4,82")});
        db.exec(position, {1, QStringLiteral(" 1'000.00")});
        db.exec(position, {1, QStringLiteral("0.18")});
        db.exec(position, {9, QStringLiteral("50.00")});
        db.exec(QStringLiteral("INSERT INTO r_vesk (nr, storno) VALUES (1, '');"));
        QCOMPARE(db.lastError(), QString());
        const QList<QStringList> rows = BilledServices::rows(db);
        db.close();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(7), QStringLiteral("1005.00"));
        QCOMPARE(rows.first().value(3), QStringLiteral("3"));
    }

    // A cancelled invoice keeps its archive rows; neither its services nor its diagnoses count.
    // Invoice 2 is cancelled and re-issued as invoice 3.
    void cancelledInvoicesDoNotCount()
    {
        TestSupport::TempProgramFolder folder;
        const QString file = folder.file(QStringLiteral("praxis.db"));
        QVERIFY(createPracticeDatabase(file));
        PSQLiteDatabase db(file);
        QVERIFY(db.open());
        const QString position = QStringLiteral(
            "INSERT INTO r_rechpos_1_vesk (r_nr, datum, anzahl, tpal, tptl, total, liste) "
            "VALUES (?, '20270305', ?, '', '', ?, '402');");
        db.exec(position, {1, 1, QStringLiteral("30.00")});
        db.exec(position, {1, 1, QStringLiteral("20.00")});
        db.exec(position, {2, 2, QStringLiteral("100.00")});
        db.exec(position, {3, 2, QStringLiteral("100.00")});
        const QString invoice = QStringLiteral("INSERT INTO r_vesk (nr, storno) VALUES (?, ?);");
        db.exec(invoice, {1, QString()});
        db.exec(invoice, {2, QStringLiteral("1")});
        db.exec(invoice, {3, QString()});
        QVERIFY(db.exec(QStringLiteral("INSERT INTO r_patienten_1_vesk (r_nr, nr, diag_code, name, "
                                       "vorname, geb) VALUES (2, 9, 'F32', 'Storniert', 'Eva', "
                                       "'19800101');"))
                == 0);
        QCOMPARE(db.lastError(), QString());
        const QList<QStringList> rows = BilledServices::rows(db);
        const QList<QStringList> diagnoses = DiagnosisStatistics::queryRows(db, QStringLiteral("2027"));
        db.close();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(3), QStringLiteral("4"));
        QCOMPARE(rows.first().value(7), QStringLiteral("150.00"));
        QCOMPARE(diagnoses, QList<QStringList>());
    }
};

VESK_TEST(EvaluationsTest)
#include "tst_evaluations.moc"
