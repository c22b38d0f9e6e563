// The medicament table of tariffs.db: the monthly lists through the preparation database, the
// sort order and the homeopathy transfer.
#include "buildfiles.h"
#include "medicamentbuilder.h"
#include "psqlitedatabase.h"
#include "sqliterows.h"
#include "tariffbuildfiles.h"
#include "tariffschema.h"
#include "testregistry.h"

#include <QtTest>

namespace {

// Twelve tab-separated column names, in the field order mediLine() writes. The tests rely on
// positions here: "Swissmedic-Nr." is column 2 and "Preis PUB" column 5, counted from zero. A
// column added or moved here has to be added or moved in mediLine() as well, since a list line
// with more fields than its header is refused.
const char *const mediHeader = "Hersteller\tPharmacode\tSwissmedic-Nr.\tDatum\tBezeichnung\t"
                               "Preis PUB\tLimitation\tLim-Punkte\tGruppe\tSubstanz\tGenerika\t"
                               "Selbstbehalt\n";

// Builds one list line of twelve fields matching mediHeader. The argument codes carries its own
// tab and so fills two columns, pharmacode and Swissmedic number: "125\t" gives a pharmacode with
// an empty number. The two limitation fields stay empty, and substance, generic mark and
// deductible are fixed, which is why "Stoff", "G" and "10%" turn up in the expected rows.
QString mediLine(const QString &name, const QString &price, const QString &date = "01.02.2017",
                 const QString &group = "010200", const QString &codes = "123\t456")
{
    return QStringLiteral("Firma\t") + codes + QLatin1Char('\t') + date + QLatin1Char('\t') + name + QLatin1Char('\t')
           + price + QStringLiteral("\t\t\t") + group + QStringLiteral("\tStoff\tG\t10%\n");
}

// A MEDIKAMENTE table of tariffs.db with the given names (GRUPPE "01.").
void fillMedicaments(const QString &path, const QStringList &names, const QStringList &groups = {})
{
    // QVERIFY leaves the function with a plain return when it fails, so this helper has to return
    // void.
    QVERIFY(createTariffDatabase(TariffDatabaseKind::Tariffs, path));
    PSQLiteDatabase db(path);
    QVERIFY(db.open());
    // One transaction around all inserts: the sort test fills thousands of rows, and without it
    // SQLite would commit each one separately.
    db.exec(QStringLiteral("BEGIN;"));
    // Names and groups are paired by index, and a group list that is shorter or left out falls
    // back to "01.". The fixed price is the "1.00" that the homeopathy export test expects.
    // DAT_VON, SORT_ID and the other columns are not set.
    for (int i = 0; i < names.size(); ++i)
        db.exec(QStringLiteral("INSERT INTO MEDIKAMENTE (BEZ_D,GRUPPE,PREIS) VALUES (?,?,'1.00');"),
                {names.at(i), groups.value(i, QStringLiteral("01."))});
    db.exec(QStringLiteral("COMMIT;"));
    db.close();
}

} // namespace

// Most tests run the build in its two steps: buildMedicamentPreparation() reads a folder of
// monthly lists into medi.db, then buildMedicamentTable() merges those monthly rows into price
// periods in tariffs.db. The rest check the conversion helpers, sorting and the homeopathy export
// and import directly. Qt Test pairs a slot with the one of the same name ending in _data and runs
// it once per data row. Tests that write files use a temporary folder of their own, so none
// depends on another having run. Q_OBJECT in a .cpp file needs the .moc include at the end.
class TstMedicamentBuild : public QObject
{
    Q_OBJECT

private slots:
    void lineValues();
    void groupsAndPrices_data();
    void groupsAndPrices();
    void monthlyListsIntoTheTable();
    void returningPriceOpensAPeriod();
    void swissmedicNumberWithoutZerosSameMedicament();
    void changedPharmacodeKeepsEachMonthsPrice();
    void failuresLeaveTheOldFiles();
    void cutOrPricelessLineRefused_data();
    void cutOrPricelessLineRefused();
    void listWithoutNeededColumnRefused_data();
    void listWithoutNeededColumnRefused();
    void sortKeys();
    void sortRewritesInKeyOrder();
    void homeopathyTransfer();
    void homeopathyRoundTrip();
};

void TstMedicamentBuild::lineValues()
{
    // The result is indexed by target field and holds the position of the source column. trimmed()
    // takes the line end off, which would otherwise stick to the last name. The two look-alike
    // names are appended at positions 12 and 13, so a match that is too loose would show up as 12
    // or 13 instead of 2 or 5.
    const QVector<int> targets = medicamentTargetColumns(
        QString::fromLatin1(mediHeader).trimmed().split(QLatin1Char('\t'))
        + QStringList{QStringLiteral("Preis"), QStringLiteral("Swissmedic")});
    QCOMPARE(targets.value(MediSmNr), 2);  // "Swissmedic" alone feeds nothing
    QCOMPARE(targets.value(MediPreis), 5); // "Preis" without "pub" neither
    QCOMPARE(targets.value(MediLimitation), 6);
    QCOMPARE(targets.value(MediLimitP), 7); // "lim" and "kte"
    // The line has six fields for twelve columns: the missing six come back as empty strings, not
    // as a shorter list. Blanks and the stray CR around "A" are trimmed, 31.12.2016 is turned into
    // 20161231 so that dates sort as text, and the apostrophe in the name is kept as it is.
    QCOMPARE(medicamentLineValues(targets, QStringLiteral(" A \r\tP\t1\t31.12.2016\tX'y\t12,5\n")),
             (QStringList{"A", "P", "00000001", "20161231", "X'y", "12.50", "", "", "", "", "", ""}));
    // The Swissmedic number as stored: padded to eight digits when a list drops its zeros.
    const QList<QPair<QString, QString>> numbers{{"12345", "00012345"},  {" 1234567 ", "01234567"},
                                                 {"00012345", "00012345"}, {"65432001", "65432001"},
                                                 {"0", "0"},               {"000", "000"},
                                                 {"", ""},                 {"12a45", "12a45"},
                                                 {"123456789", "123456789"}};
    // Only a number of up to eight digits with a value above zero is padded. "0" and "000" must
    // stay as they are, because padding would turn "no number" into something that looks like a
    // real one; text with letters and nine-digit numbers also pass through unchanged.
    for (const auto &n : numbers)
        QCOMPARE(normalisedSwissmedicNumber(n.first), n.second);
}

// A group code is read as three levels of two digits. Five digits are taken as six with the
// leading zero lost, so 10203 becomes 01.02.03., and levels of 00 at the end are dropped, so
// 010000 becomes 01. with its closing dot. Four digits fit no such pattern and are returned
// unchanged.
void TstMedicamentBuild::groupsAndPrices_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("price");
    QTest::newRow("five digits") << "10203"
                                 << "01.02.03."
                                 << "12.00";
    QTest::newRow("six digits") << "010203"
                                << "01.02.03."
                                << "12.00";
    QTest::newRow("last level zero") << "010200"
                                     << "01.02."
                                     << "12.00";
    QTest::newRow("two levels zero") << "010000"
                                     << "01."
                                     << "12.00";
    QTest::newRow("dotted") << "07.10.00."
                            << "07.10."
                            << "12.00";
    QTest::newRow("other") << "1234"
                           << "1234"
                           << "12.00";
}

void TstMedicamentBuild::groupsAndPrices()
{
    QFETCH(QString, input);
    QFETCH(QString, group);
    QCOMPARE(medicamentGroup(input), group);
    // An amount gets two decimals and a point, whether the list writes a comma, a point or
    // neither. Text without a digit before the point, such as ".5", is handed back untouched
    // rather than completed to an amount.
    QCOMPARE(medicamentPrice(QStringLiteral("12")), QStringLiteral("12.00"));
    QCOMPARE(medicamentPrice(QStringLiteral("12.")), QStringLiteral("12.00"));
    QCOMPARE(medicamentPrice(QStringLiteral("12,5")), QStringLiteral("12.50"));
    QCOMPARE(medicamentPrice(QStringLiteral("12.55")), QStringLiteral("12.55"));
    QCOMPARE(medicamentPrice(QStringLiteral(".5")), QStringLiteral(".5"));
    // Amounts past a thousand with separators, negative and small ones.
    QCOMPARE(medicamentPrice(QStringLiteral("1'234.5")), QStringLiteral("1234.50"));
    QCOMPARE(medicamentPrice(QStringLiteral("12'345")), QStringLiteral("12345.00"));
    QCOMPARE(medicamentPrice(QStringLiteral("1\u2019234,55")), QStringLiteral("1234.55"));
    QCOMPARE(medicamentPrice(QStringLiteral("-3.5")), QStringLiteral("-3.50"));
    QCOMPARE(medicamentPrice(QStringLiteral("0.05")), QStringLiteral("0.05"));
}

// Follows six monthly rows through both steps and compares every column of the result, so it also
// fixes how dates, groups and numbers are stored.
void TstMedicamentBuild::monthlyListsIntoTheTable()
{
    QTemporaryDir dir;
    const QString lists = dir.path() + QStringLiteral("/medi_list/");
    const QString header = QString::fromLatin1(mediHeader);
    // Aspirin: same price in January and March 2016 (not February) -> one row to 31.03.
    // Beta: price change in February 2016 -> two rows. Gamma: only the leap-year February.
    QVERIFY(writeAnsi(lists + QStringLiteral("201601.txt"),
                      header + mediLine("Aspirin", "5", "01.02.2017", "010200", "121\t451")
                          + mediLine("Beta", "7,5")));
    // Gamma carries a date that cannot be read and no Swissmedic number. Neither refuses the list:
    // both fields are stored empty.
    QVERIFY(writeAnsi(lists + QStringLiteral("201602.txt"),
                      header + mediLine("Beta", "8")
                          + mediLine("Gamma", "9", "bad", "010200", "125\t")));
    QVERIFY(writeAnsi(lists + QStringLiteral("201603.txt"),
                      header + mediLine("Aspirin", "5", "01.02.2017", "010200", "121\t451")
                          + mediLine("Beta", "8")));
    // The upper-case extension keeps this file out of the build. The preparation therefore holds
    // two rows for each of three months, six in all, ends at 20160301, and Delta appears nowhere.
    QVERIFY(writeAnsi(lists + QStringLiteral("201604.TXT"), header + mediLine("Delta", "1")));

    const QString prep = lists + QStringLiteral("medi.db");
    QString error;
    QVERIFY2(buildMedicamentPreparation(lists, prep, &error), qPrintable(error));
    QCOMPARE(sqliteRows(prep, QStringLiteral(
                                  "SELECT COUNT(*), MIN(DAT_JM), MAX(DAT_JM) FROM MEDIKAMENTE;")),
             (QList<QStringList>{{"6", "20160101", "20160301"}}));

    // Nothing in this test creates the "tariffs" subfolder, so createTariffDatabase() has to do
    // it.
    const QString tariffs = dir.path() + QStringLiteral("/tariffs/tariffs.db");
    QVERIFY(createTariffDatabase(TariffDatabaseKind::Tariffs, tariffs));
    int rows = 0;
    QVERIFY2(buildMedicamentTable(prep, tariffs, QStringLiteral("20260101120000"), &error, &rows),
             qPrintable(error));
    // The count is of the periods written, not of the monthly rows read: Aspirin's two rows become
    // one, Beta's three become two and Gamma's single row stays, so six become four.
    QCOMPARE(rows, 4);
    // SELECT * ties the expected rows to the column order of the table; a column added to
    // MEDIKAMENTE changes this comparison. A period starts on the first day of its first month and
    // ends on the last day of its last one, 29.02. for Gamma in the leap year 2016.
    QCOMPARE(sqliteRows(tariffs, QStringLiteral("SELECT * FROM MEDIKAMENTE ORDER BY BEZ_D, DAT_VON;")),
             (QList<QStringList>{{"Aspirin", "Stoff", "5.00", "121", "10%", "G", "", "", "01.02.",
                                  "00000451", "20170201", "Firma", "20160101", "20160331", "", "", ""},
                                 {"Beta", "Stoff", "7.50", "123", "10%", "G", "", "", "01.02.",
                                  "00000456", "20170201", "Firma", "20160101", "20160131", "", "", ""},
                                 {"Beta", "Stoff", "8.00", "123", "10%", "G", "", "", "01.02.",
                                  "00000456", "20170201", "Firma", "20160201", "20160331", "", "", ""},
                                 {"Gamma", "Stoff", "9.00", "125", "10%", "G", "", "", "01.02.",
                                  "", "", "Firma", "20160201", "20160229", "", "", ""}}));
    // The stamp passed to buildMedicamentTable() is stored as given, and it is the only row of its
    // table.
    QCOMPARE(
        sqliteRows(tariffs, QStringLiteral("SELECT update_datetime FROM UPDATE_TARIFFS_VESK;")),
        (QList<QStringList>{{"20260101120000"}}));
}

// A price that goes back to an earlier amount: the months between keep their own price, and
// the service date finds exactly one row in each month, also where one month's list spells the
// name differently (the medicament is the same by its numbers), while another pack of the same
// Swissmedic number keeps its own rows.
void TstMedicamentBuild::returningPriceOpensAPeriod()
{
    QTemporaryDir dir;
    const QString lists = dir.path() + QStringLiteral("/medi_list/");
    const QString header = QString::fromLatin1(mediHeader);
    QVERIFY(writeAnsi(lists + QStringLiteral("202401.txt"), header + mediLine("Valium", "10")));
    // "Valium 5mg" has the same pharmacode and number as "Valium" and continues it at a new price.
    // "Valium Tropfen" shares only the number 456; its pharmacode 124 makes it a separate
    // medicament.
    QVERIFY(writeAnsi(lists + QStringLiteral("202402.txt"), header + mediLine("Valium 5mg", "12")
                          + mediLine("Valium Tropfen", "12", "01.02.2017", "010200", "124\t456")));
    QVERIFY(writeAnsi(lists + QStringLiteral("202403.txt"), header + mediLine("Valium", "10")));
    // There is no list for April at all. With 10.00 in March and again in May the period runs on
    // across the gap, to 20240531.
    QVERIFY(writeAnsi(lists + QStringLiteral("202405.txt"), header + mediLine("Valium", "10")));
    QVERIFY(writeAnsi(lists + QStringLiteral("202406.txt"), header + mediLine("Valium", "12")));
    const QString prep = lists + QStringLiteral("medi.db");
    const QString tariffs = dir.path() + QStringLiteral("/tariffs.db");
    QVERIFY(createTariffDatabase(TariffDatabaseKind::Tariffs, tariffs));
    QString error;
    QVERIFY2(buildMedicamentPreparation(lists, prep, &error), qPrintable(error));
    QVERIFY2(buildMedicamentTable(prep, tariffs, QStringLiteral("20260101120000"), &error),
             qPrintable(error));
    // Grouping by price alone would give 10.00 from January to May and 12.00 from February to
    // June, two overlapping periods. The rows have to follow one another in time instead, each
    // price change closing the period before it.
    QCOMPARE(sqliteRows(tariffs, QStringLiteral("SELECT PREIS, DAT_VON, DAT_BIS FROM MEDIKAMENTE "
                                                "WHERE PHARMACODE = '123' ORDER BY DAT_VON;")),
             (QList<QStringList>{{"10.00", "20240101", "20240131"},
                                 {"12.00", "20240201", "20240229"},
                                 {"10.00", "20240301", "20240531"},
                                 {"12.00", "20240601", "20240630"}}));
    // The date is compared as text, which works because yyyymmdd sorts in calendar order. The
    // result must be one row: two would leave the price for 15.02.2024 open.
    QCOMPARE(sqliteRows(tariffs, QStringLiteral("SELECT PREIS FROM MEDIKAMENTE WHERE PHARMACODE = "
                                                "'123' AND DAT_VON <= '20240215' AND DAT_BIS >= "
                                                "'20240215';")),
             (QList<QStringList>{{"12.00"}}));
    // Another pack of the same Swissmedic number is a medicament of its own.
    QCOMPARE(sqliteRows(tariffs, QStringLiteral("SELECT BEZ_D, PREIS, DAT_VON, DAT_BIS FROM "
                                                "MEDIKAMENTE WHERE PHARMACODE = '124';")),
             (QList<QStringList>{{"Valium Tropfen", "12.00", "20240201", "20240229"}}));
}

// One month's list writes the Swissmedic number without its leading zeros: it is the same
// medicament, stored with them, so that a lookup by the number finds each month's one price.
void TstMedicamentBuild::swissmedicNumberWithoutZerosSameMedicament()
{
    QTemporaryDir dir;
    const QString lists = dir.path() + QStringLiteral("/medi_list/");
    const QString header = QString::fromLatin1(mediHeader);
    const QString padded = QStringLiteral("123\t00012345");
    QVERIFY(writeAnsi(lists + QStringLiteral("202401.txt"),
                      header + mediLine("Valium", "10", "01.02.2017", "010200", padded)));
    // February has a different price on purpose. If 12345 counted as another medicament, January
    // and March at 10.00 would join into one period to 20240331, and a lookup of 00012345 for
    // 15.02. would find 10.00 instead of 12.00.
    QVERIFY(writeAnsi(lists + QStringLiteral("202402.txt"),
                      header + mediLine("Valium", "12", "01.02.2017", "010200", "123\t12345")));
    QVERIFY(writeAnsi(lists + QStringLiteral("202403.txt"),
                      header + mediLine("Valium", "10", "01.02.2017", "010200", padded)));
    const QString prep = lists + QStringLiteral("medi.db");
    const QString tariffs = dir.path() + QStringLiteral("/tariffs.db");
    QVERIFY(createTariffDatabase(TariffDatabaseKind::Tariffs, tariffs));
    QString error;
    QVERIFY2(buildMedicamentPreparation(lists, prep, &error), qPrintable(error));
    QVERIFY2(buildMedicamentTable(prep, tariffs, QStringLiteral("20260101120000"), &error),
             qPrintable(error));
    // The service window looks the number up as it stands: every month is found by it.
    const QString bySmNr = QStringLiteral(
        "SELECT PREIS FROM MEDIKAMENTE WHERE SM_NR = '00012345' "
        "AND DAT_VON <= '%1' AND DAT_BIS >= '%1';");
    // arg() replaces both places of %1 with the same day, so each query asks for the period that
    // contains it. Comparing the whole result also proves that no second period overlaps.
    QCOMPARE(sqliteRows(tariffs, bySmNr.arg("20240115")), (QList<QStringList>{{"10.00"}}));
    QCOMPARE(sqliteRows(tariffs, bySmNr.arg("20240215")), (QList<QStringList>{{"12.00"}}));
    QCOMPARE(sqliteRows(tariffs, bySmNr.arg("20240315")), (QList<QStringList>{{"10.00"}}));
}

// The service window looks a medicament up by its Swissmedic number: in a month whose list gives
// it another pharmacode, that number finds this month's price only, never a period of the old
// pharmacode bridged over the month.
void TstMedicamentBuild::changedPharmacodeKeepsEachMonthsPrice()
{
    QTemporaryDir dir;
    const QString lists = dir.path() + QStringLiteral("/medi_list/");
    const QString header = QString::fromLatin1(mediHeader);
    const QString oldCode = QStringLiteral("123\t456");
    const QString newCode = QStringLiteral("999\t456");
    // Two medicaments whose Swissmedic number is "0" (none): each keeps its own period, also
    // across a month whose list misses one of them.
    const QString first = mediLine("Salbe", "5", "01.02.2017", "010200", "777\t0");
    // The number "0" is shared by both but must not link them. If it did, the second medicament's
    // February row would cut the first one's period in two.
    const QString second = mediLine("Creme", "6", "01.02.2017", "010200", "778\t0");
    QVERIFY(writeAnsi(lists + QStringLiteral("202401.txt"),
                      header + mediLine("Valium", "10", "01.02.2017", "010200", oldCode) + first
                          + second));
    // The first ointment is missing from this month, and Valium appears under pharmacode 999 with
    // its number unchanged.
    QVERIFY(writeAnsi(lists + QStringLiteral("202402.txt"),
                      header + mediLine("Valium", "12", "01.02.2017", "010200", newCode)
                          + second));
    QVERIFY(writeAnsi(lists + QStringLiteral("202403.txt"),
                      header + mediLine("Valium", "10", "01.02.2017", "010200", oldCode) + first
                          + second));
    // April has neither of the medicaments numbered "0", so both periods must end on 20240331.
    QVERIFY(writeAnsi(lists + QStringLiteral("202404.txt"),
                      header + mediLine("Valium", "10", "01.02.2017", "010200", oldCode)));
    const QString prep = lists + QStringLiteral("medi.db");
    const QString tariffs = dir.path() + QStringLiteral("/tariffs.db");
    QVERIFY(createTariffDatabase(TariffDatabaseKind::Tariffs, tariffs));
    QString error;
    QVERIFY2(buildMedicamentPreparation(lists, prep, &error), qPrintable(error));
    QVERIFY2(buildMedicamentTable(prep, tariffs, QStringLiteral("20260101120000"), &error),
             qPrintable(error));
    const QString bySmNr = QStringLiteral("SELECT PREIS FROM MEDIKAMENTE WHERE SM_NR = '00000456' AND "
                                          "DAT_VON <= '%1' AND DAT_BIS >= '%1';");
    // One price per month is expected for the number 456. January and March both have 10.00 under
    // pharmacode 123, yet February must not be bridged, because in that month the number belongs
    // to pharmacode 999 at 12.00. March and April have no such month between them.
    const QList<QPair<QString, QString>> months{{"20240115", "10.00"},
                                                {"20240215", "12.00"},
                                                {"20240315", "10.00"},
                                                {"20240415", "10.00"}};
    for (const auto &month : months) {
        QCOMPARE(sqliteRows(tariffs, bySmNr.arg(month.first)),
                 (QList<QStringList>{{month.second}}));
    }
    QCOMPARE(sqliteRows(tariffs, QStringLiteral("SELECT PREIS, DAT_VON, DAT_BIS FROM MEDIKAMENTE "
                                                "WHERE PHARMACODE = '999';")),
             (QList<QStringList>{{"12.00", "20240201", "20240229"}}));
    // Pharmacode 777 keeps a single period from January to March although February's list lacks
    // it: with the same price on both sides and no real number taken over by another pharmacode,
    // the gap is bridged.
    QCOMPARE(sqliteRows(tariffs, QStringLiteral("SELECT PHARMACODE, PREIS, DAT_VON, DAT_BIS FROM "
                                                "MEDIKAMENTE WHERE SM_NR = '0' ORDER BY "
                                                "PHARMACODE;")),
             (QList<QStringList>{{"777", "5.00", "20240101", "20240331"},
                                 {"778", "6.00", "20240101", "20240331"}}));
}

// Covers both steps in turn. Each failing call is followed, at once or at the end, by a look at
// the target, which must still hold the rows from before.
void TstMedicamentBuild::failuresLeaveTheOldFiles()
{
    QTemporaryDir dir;
    const QString lists = dir.path() + QStringLiteral("/medi_list/");
    const QString header = QString::fromLatin1(mediHeader);
    QVERIFY(writeAnsi(lists + QStringLiteral("201601.txt"), header + mediLine("Alt", "5")));
    const QString prep = lists + QStringLiteral("medi.db");
    QString error;
    QVERIFY(buildMedicamentPreparation(lists, prep, &error));

    // Step 1 builds the preparation file anew; a folder named like a list is no list.
    QVERIFY(QDir().mkpath(lists + QStringLiteral("201602.txt")));
    QVERIFY(writeAnsi(lists + QStringLiteral("201603.txt"), header + mediLine("Neu", "5")));
    // With the January list gone, "Alt" must vanish from the preparation as well. Only "Neu" is
    // left, which shows that rows of an earlier run are not carried over.
    QFile::remove(lists + QStringLiteral("201601.txt"));
    QVERIFY(buildMedicamentPreparation(lists, prep, &error));
    QCOMPARE(sqliteRows(prep, QStringLiteral("SELECT BEZ FROM MEDIKAMENTE;")),
             (QList<QStringList>{{"Neu"}}));
    // A list whose name is no month: refused, the preparation file stays.
    for (const QString &name : {QStringLiteral("x;DROP TABLE MEDIKAMENTE.txt"),
                                QStringLiteral("201613.txt"), QStringLiteral("2016.txt")}) {
        QVERIFY(writeAnsi(lists + name, header + mediLine("Falsch", "5")));
        // Emptied before each call, so that the text checked next comes from this call and not
        // from the one before.
        error.clear();
        QVERIFY2(!buildMedicamentPreparation(lists, prep, &error), qPrintable(name));
        QVERIFY2(error.contains(name), qPrintable(error));
        // Each wrong name is removed again before the next is tried; otherwise the leftover file
        // could be the one that causes the refusal.
        QVERIFY(QFile::remove(lists + name));
        QCOMPARE(sqliteRows(prep, QStringLiteral("SELECT BEZ FROM MEDIKAMENTE;")),
                 (QList<QStringList>{{"Neu"}}));
    }

    // Step 2 on a tariffs.db whose stamp table cannot be rebuilt: the old medicaments stay.
    const QString tariffs = dir.path() + QStringLiteral("/tariffs.db");
    fillMedicaments(tariffs, {QStringLiteral("Eigenes Mittel")}, {QStringLiteral("Eigene")});
    {
        // The block ends this connection before the build opens the same file.
        PSQLiteDatabase db(tariffs);
        QVERIFY(db.open());
        db.exec(QStringLiteral("DROP TABLE UPDATE_TARIFFS_VESK;"));
        // A view takes the place of the stamp table. SQLite refuses DROP TABLE on a view and,
        // without a trigger, any insert into it, so the build fails at the stamp. The medicaments
        // must then be back as they were, since new rows under an old stamp would not match.
        db.exec(
            QStringLiteral("CREATE VIEW UPDATE_TARIFFS_VESK AS SELECT '1' AS update_datetime;"));
        db.close();
    }
    QVERIFY(!buildMedicamentTable(prep, tariffs, QStringLiteral("20260101120000"), &error));
    QVERIFY(
        error.startsWith(QStringLiteral("Die Tabelle MEDIKAMENTE konnte nicht erstellt werden")));

    // Lists without a medicament (none, a header only, 0 bytes): neither step empties what is
    // there, and a list without medicaments beside good ones is refused by its name.
    QTemporaryDir emptyLists;
    // The preparation lies in the other folder and already holds "Neu". A folder without lists is
    // an error, not a build with zero rows.
    QVERIFY(!buildMedicamentPreparation(emptyLists.path(), prep, &error));
    QVERIFY2(error.contains(QStringLiteral("keine Monatsliste")), qPrintable(error));
    // A good list stands beside the bad one, so the refusal cannot come from the folder having no
    // medicaments at all.
    QVERIFY(writeAnsi(emptyLists.path() + QStringLiteral("/201604.txt"),
                      header + mediLine("Gut", "5")));
    for (const QByteArray &content : {header.toLatin1(), QByteArray()}) {
        QVERIFY(TestSupport::writeFile(emptyLists.path() + QStringLiteral("/201605.txt"), content));
        error.clear();
        QVERIFY(!buildMedicamentPreparation(emptyLists.path(), prep, &error));
        QVERIFY2(error.contains(QStringLiteral("201605.txt")), qPrintable(error));
        QCOMPARE(sqliteRows(prep, QStringLiteral("SELECT BEZ FROM MEDIKAMENTE;")),
                 (QList<QStringList>{{"Neu"}}));
    }
    QVERIFY(QFile::remove(emptyLists.path() + QStringLiteral("/201604.txt")));
    QVERIFY(QFile::remove(emptyLists.path() + QStringLiteral("/201605.txt")));
    const QString emptyPrep = emptyLists.path() + QStringLiteral("/medi.db");
    // The schema is there but no row, so the second step can open and read the file and has to
    // refuse because of the missing rows.
    QVERIFY(createTariffDatabase(TariffDatabaseKind::MedicamentPreparation, emptyPrep));
    QVERIFY(!buildMedicamentTable(emptyPrep, tariffs, QStringLiteral("20260101120000"), &error));
    QVERIFY2(error.contains(QStringLiteral("keine Medikamente")), qPrintable(error));
    // Checked once for both failed runs of the second step, the one with the view and the one with
    // the empty preparation.
    QCOMPARE(sqliteRows(tariffs, QStringLiteral("SELECT BEZ_D FROM MEDIKAMENTE;")),
             (QList<QStringList>{{"Eigenes Mittel"}}));
    // Exactly one index may be left: the table's own one must have survived the failures, and no
    // index of a half-built table may remain.
    QCOMPARE(
        sqliteRows(tariffs, QStringLiteral("SELECT name FROM sqlite_master WHERE type='index';")),
        (QList<QStringList>{{"MEDIKAMENTE_GRUPPE"}}));
}

void TstMedicamentBuild::cutOrPricelessLineRefused_data()
{
    QTest::addColumn<QString>("lastLine");
    QTest::addColumn<QString>("named");
    QTest::newRow("cut after the name") << "Firma\t123\t456\t01.02.2024\tValium" << "Zeile 3";
    QTest::newRow("cut inside the name") << "Firma\t123\t456\t01.02.2024\tVal" << "Zeile 3";
    QTest::newRow("cut inside the last field")
        << mediLine("Valium", "12.50").chopped(2) << "Zeile 3";
    // All twelve fields are complete here and only the line end is missing. It is still refused:
    // without the line end, a full last field cannot be told from one that was cut short.
    QTest::newRow("cut after the last field")
        << mediLine("Valium", "12.50").chopped(1) << "Zeile 3";
    QTest::newRow("price empty") << mediLine("Valium", "").trimmed() << "Zeile 3";
    // For an amount that cannot be read, the message has to quote the text found in the price
    // column.
    QTest::newRow("price no amount") << mediLine("Valium", "gratis").trimmed() << "gratis";
    // A tab inside the name moves every later field one column on: the price read was 500.
    QTest::newRow("more fields than the header")
        << mediLine("Aspirin\t500", "12.50") << "Zeile 3";
    QTest::newRow("no name") << mediLine("", "12.50") << "Zeile 3";
}

// A monthly list cut inside its last line stored a medicament at ".00", which the service
// window then charged: the list is refused, naming the line, and the old file stays.
void TstMedicamentBuild::cutOrPricelessLineRefused()
{
    QFETCH(QString, lastLine);
    QFETCH(QString, named);
    QTemporaryDir dir;
    const QString lists = dir.path() + QStringLiteral("/medi_list/");
    const QString header = QString::fromLatin1(mediHeader);
    QVERIFY(writeAnsi(lists + QStringLiteral("202401.txt"), header + mediLine("Alt", "5")));
    const QString prep = lists + QStringLiteral("medi.db");
    QString error;
    QVERIFY(buildMedicamentPreparation(lists, prep, &error));

    // The Aspirin line is in order. It must not be stored either, because a list is taken as a
    // whole or not at all.
    QVERIFY(writeAnsi(lists + QStringLiteral("202402.txt"),
                      header + mediLine("Aspirin", "5") + lastLine));
    QVERIFY(!buildMedicamentPreparation(lists, prep, &error));
    QVERIFY2(error.contains(QStringLiteral("202402.txt")) && error.contains(named),
             qPrintable(error));
    // The January list was valid in the second run too; that the old row is still there, alone,
    // shows the file was left as the first run wrote it.
    QCOMPARE(sqliteRows(prep, QStringLiteral("SELECT BEZ, PREIS FROM MEDIKAMENTE;")),
             (QList<QStringList>{{"Alt", "5.00"}}));
}

void TstMedicamentBuild::listWithoutNeededColumnRefused_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("named");
    const QString full = QString::fromLatin1(mediHeader);
    // replace() changes the string it is called on, so each row works on its own copy of the full
    // header. The second value is the column name the error must mention, the one that is missing
    // and not the one found in its place.
    QTest::newRow("no price") << QString(full).replace("Preis PUB", "Betrag") << "Preis PUB";
    QTest::newRow("no name") << QString(full).replace("Bezeichnung", "Name") << "Bezeichnung";
    // Both number columns are renamed in the same header, and the message then names the
    // Swissmedic one.
    QTest::newRow("no number")
        << QString(full).replace("Pharmacode", "Code").replace("Swissmedic-Nr.", "Nummer")
        << "Swissmedic-Nr.";
}

// A monthly list whose header lacks the price (or the name, or both numbers) stored every
// medicament without a price or unfindable: the list is refused by its name.
void TstMedicamentBuild::listWithoutNeededColumnRefused()
{
    QFETCH(QString, header);
    QFETCH(QString, named);
    QTemporaryDir dir;
    const QString lists = dir.path() + QStringLiteral("/medi_list/");
    QVERIFY(writeAnsi(lists + QStringLiteral("202401.txt"),
                      QString::fromLatin1(mediHeader) + mediLine("Alt", "5")));
    const QString prep = lists + QStringLiteral("medi.db");
    QString error;
    QVERIFY(buildMedicamentPreparation(lists, prep, &error));
    // The renamed header still has twelve columns and the line twelve fields, so the refusal
    // cannot come from the field count.
    QVERIFY(writeAnsi(lists + QStringLiteral("202402.txt"), header + mediLine("Valium", "12")));
    QVERIFY(!buildMedicamentPreparation(lists, prep, &error));
    QVERIFY2(error.contains(QStringLiteral("202402.txt")) && error.contains(named),
             qPrintable(error));
    QCOMPARE(sqliteRows(prep, QStringLiteral("SELECT BEZ, PREIS FROM MEDIKAMENTE;")),
             (QList<QStringList>{{"Alt", "5.00"}}));
}

void TstMedicamentBuild::sortKeys()
{
    // The last two arguments are a row's position and a count that sets the width of the position
    // at the end of the key. With 0 and 1 that ending is the same for every name, so these
    // comparisons see the name alone.
    auto key = [](const char *name) { return medicamentSortKey(QString::fromUtf8(name), 0, 1); };
    // Numbers inside a name compare by value, so 20 comes before 100 although "1" sorts before "2"
    // as text. One with a leading zero is treated differently: 020 comes after 100.
    QVERIFY(key("Aspirin 20") < key("Aspirin 100"));
    QVERIFY(key("Aspirin 100") < key("Aspirin 020"));
    // Ä sorts with A, ahead of B, while é gets no such treatment and ends up behind z.
    QVERIFY(key("Äpfel") < key("B"));
    QVERIFY(key("z") < key("é"));
    // Hyphen and brackets do not count, so these two names give equal keys as long as their
    // positions are equal too.
    QCOMPARE(key("Vitamin-C (Brause)"), key("Vitamin C Brause"));
    // The count 1200 has four digits, so the position takes four characters: 7 is written with
    // three blanks in front. Right-aligned like this, positions compare correctly as text, and 400
    // characters remain for the name part.
    QCOMPARE(medicamentSortKey(QStringLiteral("A"), 7, 1200).size(), 404);
    QVERIFY(medicamentSortKey(QStringLiteral("A"), 7, 1200).endsWith(QStringLiteral("   7")));
}

void TstMedicamentBuild::sortRewritesInKeyOrder()
{
    QTemporaryDir dir;
    const QString tariffs = dir.path() + QStringLiteral("/tariffs.db");
    // Holds 5000 names: "Mittel 4997" down to "Mittel 1", the reverse of the order wanted, and
    // three more with punctuation or an umlaut.
    QStringList names;
    for (int i = 0; i < 4997; ++i)
        names.append(QStringLiteral("Mittel %1").arg(4997 - i));
    names << QStringLiteral("Vitamin-C (Brause)") << QStringLiteral("Vitamin C Brause")
          << QStringLiteral("Älter");
    // Leaves out the first name, "Mittel 4997", so the table starts with 4999 rows, one below the
    // number from which sortMedicaments() works.
    fillMedicaments(tariffs, names.mid(1));

    PSQLiteDatabase db(tariffs);
    QVERIFY(db.open());
    QString error;
    QVERIFY(!sortMedicaments(db, &error)); // 4999 rows: left alone
    QCOMPARE(sqliteRows(tariffs,
                        QStringLiteral("SELECT COUNT(*) FROM MEDIKAMENTE WHERE SORT_ID IS NULL;")),
             (QList<QStringList>{{"4999"}}));
    // Adds the name held back, as row 5000. It has neither group nor price, which the sort has to
    // cope with.
    db.exec(QStringLiteral("INSERT INTO MEDIKAMENTE (BEZ_D) VALUES (?);"), {names.first()});
    int rows = 0;
    QVERIFY2(sortMedicaments(db, &error, &rows), qPrintable(error));
    db.close();
    QCOMPARE(rows, 5000);
    // Read by rowid, not by SORT_ID: the rows themselves must have been written anew in sorted
    // order, with SORT_ID counting from 0 along with them.
    const QList<QStringList> sorted = sqliteRows(
        tariffs, QStringLiteral("SELECT BEZ_D, SORT_ID FROM MEDIKAMENTE ORDER BY rowid;"));
    QCOMPARE(sorted.size(), 5000);
    QCOMPARE(sorted.at(0), (QStringList{"Älter", "0"}));
    QCOMPARE(sorted.at(1), (QStringList{"Mittel 1", "1"}));
    QCOMPARE(sorted.at(9), (QStringList{"Mittel 9", "9"}));
    // Sorted as plain text, "Mittel 10" would come directly after "Mittel 1". By value it is
    // tenth, and since "Älter" takes place 0, every "Mittel" number equals its SORT_ID.
    QCOMPARE(sorted.at(10), (QStringList{"Mittel 10", "10"}));
    // Same name text: the read order (ORDER BY BEZ_D) decides.
    QCOMPARE(sorted.at(4998).value(0), QStringLiteral("Vitamin C Brause"));
    // The hyphenated name was inserted first but comes last: a blank sorts before a hyphen, so
    // ORDER BY BEZ_D reads "Vitamin C Brause" first, and the lower position decides between
    // otherwise equal keys.
    QCOMPARE(sorted.at(4999), (QStringList{"Vitamin-C (Brause)", "4999"}));
}

void TstMedicamentBuild::homeopathyTransfer()
{
    QTemporaryDir dir;
    const QString tariffs = dir.path() + QStringLiteral("/tariffs.db");
    // Two of the three rows belong to the groups starting with 70, the ones the transfer covers;
    // "Aspirin" must not appear in the text. The blank after "Arnica D6 " is trimmed by the
    // export.
    fillMedicaments(
        tariffs,
        {QStringLiteral("Arnica D6 "), QStringLiteral("Aspirin"), QStringLiteral("Belladonna")},
        {QStringLiteral("70.01."), QStringLiteral("01."), QStringLiteral("70.02.")});
    PSQLiteDatabase db(tariffs);
    QVERIFY(db.open());
    QString text;
    QString error;
    QVERIFY(homeopathyTransferText(db, &text, &error));
    const QString header = QStringLiteral(
        "BEZ_D\tSUBSTANZ\tPREIS\tPHARMACODE\tSELBST\tGENER\tLIMITATION\tLIMIT_P\tGRUPPE\tSM_NR\t"
        "E_DATUM\tHERSTELLER\tDAT_VON\tDAT_BIS\tBEZ_F\tBEZ_I\t\n");
    QCOMPARE(text, header
                       + QStringLiteral("Arnica D6\t\t1.00\t\t\t\t\t\t70.01.\t\t\t\t\t\t\t\n"
                                        "Belladonna\t\t1.00\t\t\t\t\t\t70.02.\t\t\t\t\t\t\t\n"));

    // A line of fifteen values refuses the import; nothing changes.
    int rows = -1;
    // The bad line is the second one, after the header. Both old rows must still be there
    // afterwards, so the existing group may not be lost when the text is refused.
    QVERIFY(!importHomeopathy(db, header + QStringLiteral("Neu\t\t\t\t\t\t\t\t70.\t\t\t\t\t\t\n"),
                              &error));
    QVERIFY(error.contains(QStringLiteral("Zeile 2")));
    QCOMPARE(sqliteRows(tariffs, QStringLiteral(
                                     "SELECT COUNT(*) FROM MEDIKAMENTE WHERE GRUPPE LIKE '70%';")),
             (QList<QStringList>{{"2"}}));
    // Windows line ends: the CR does not end up in BEZ_I.
    QVERIFY(importHomeopathy(
        db, header + QStringLiteral("Nux' D12\t\t2.00\t\t\t\t\t\t70.03.\t\t\t\t\t\t\tNoce\r\n"),
        &error, &rows));
    QCOMPARE(rows, 1);
    db.close();
    QCOMPARE(
        sqliteRows(tariffs,
                   QStringLiteral("SELECT BEZ_D, BEZ_I FROM MEDIKAMENTE WHERE GRUPPE LIKE '70%';")),
        (QList<QStringList>{{"Nux' D12", "Noce"}}));
}

// Through the 8-bit file and back: umlauts and "–" arrive unchanged; what it cannot carry
// refuses the export instead of coming back changed.
void TstMedicamentBuild::homeopathyRoundTrip()
{
    QTemporaryDir dir;
    const QString tariffs = dir.path() + QStringLiteral("/tariffs.db");
    // The dash in this name is not part of Latin-1, so the round trip also shows that the file's
    // 8-bit character set covers more than that.
    fillMedicaments(tariffs, {QStringLiteral("Kügelchen – Ärger D6"), QStringLiteral("Aspirin")},
                    {QStringLiteral("70.01."), QStringLiteral("01.")});
    PSQLiteDatabase db(tariffs);
    QVERIFY(db.open());
    QString text;
    QString error;
    QVERIFY2(homeopathyTransferText(db, &text, &error), qPrintable(error));
    const QString file = dir.path() + QStringLiteral("/homoeopathie.txt");
    QVERIFY(writeAnsiFile(file, text, &error));
    QString back;
    QVERIFY(readAnsiFile(file, &back, &error));
    // The text goes back into the database it came from. Finding one row afterwards shows that the
    // import took the place of the old row and did not add a second.
    QVERIFY2(importHomeopathy(db, back, &error), qPrintable(error));
    QCOMPARE(sqliteRows(tariffs,
                        QStringLiteral("SELECT BEZ_D FROM MEDIKAMENTE WHERE GRUPPE LIKE '70%';")),
             (QList<QStringList>{{QStringLiteral("Kügelchen – Ärger D6")}}));

    // The first name has a character the 8-bit file cannot hold. The other two contain a tab and a
    // line feed, the separators of the transfer text, which would split one name into two fields
    // or two lines on import.
    for (const QString &name : {QStringLiteral("Arnica \u2264 D6"), QStringLiteral("Arnica\tD6"),
                                QStringLiteral("Arnica\nD6")}) {
        // There is only one row in the group by now, so each pass overwrites the name of the pass
        // before.
        db.exec(QStringLiteral("UPDATE MEDIKAMENTE SET BEZ_D = ? WHERE GRUPPE LIKE '70%';"),
                {name});
        error.clear();
        QVERIFY2(!homeopathyTransferText(db, &text, &error), qPrintable(name));
        QVERIFY(!error.isEmpty());
    }
    // The error is still that of the last pass, whose name holds a line feed. The message shows it
    // with a blank instead, which keeps the name on one line.
    QVERIFY2(error.contains(QLatin1String("Arnica D6")), qPrintable(error));
    db.close();
}

VESK_TEST(TstMedicamentBuild)
#include "tst_medicamentbuild.moc"
