// The build helper that turns the sample lists into the databases of a program folder.
#include "psqlitedatabase.h"
#include "sampletariffbuilder.h"
#include "tariffschema.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QDir>
#include <QtTest>

namespace {

// The first line begins with '#', so the builder has to pass over it before it reaches the line of
// column names; the "no header" case below holds nothing but such lines.
const char header[] = "# Beispieldaten für Tests\n";

// WriteOnly truncates, so writing under a name that already exists replaces the earlier list.
// Since the header is never empty, an empty body still counts as written. The file is closed when
// f goes out of scope, so its content is on disk before a builder reads it.
bool writeList(const QDir &dir, const QString &name, const QByteArray &body)
{
    QFile f(dir.filePath(name));
    return f.open(QIODevice::WriteOnly) && f.write(QByteArray(header) + body) > 0;
}

// Runs one query on its own short-lived connection. A missing file or a failed open gives an empty
// list, just as a query without rows does, so callers that expect no rows need another check that
// the file is there.
QList<QStringList> select(const QString &file, const QString &sql)
{
    PSQLiteDatabase db(file);
    // Opening an SQLite database normally creates a missing file, so existence is tested first;
    // otherwise a lookup could leave an empty database behind.
    if (!QFile::exists(file) || !db.open())
        return {};
    db.exec(sql);
    const QList<QStringList> rows = db.rows();
    db.close();
    return rows;
}

// A small set of lists: one medicament whose Swissmedic number is also a pharmacode elsewhere.
bool writeSmallLists(const QDir &dir)
{
    // Columns are separated by tabs and matched by the names in the header line, not by position:
    // SM_NR comes first here but late in the table, and PHYSIO leaves out LIMITATION and
    // INTERPRETATION. The blank line at the end of PHYSIO must not become a row. No tarmed_UVG
    // list is written, which is what leaves the UVG database without rows. The && chain stops at
    // the first list that cannot be written.
    return writeList(dir, "tariffs.MEDIKAMENTE.txt",
                     "SM_NR\tPHARMACODE\tBEZ_D\tPREIS\tGRUPPE\tDAT_VON\tDAT_BIS\n"
                     "47505012\t2180791\tDafalgan Tabl 500 mg\t3.75\t01.01.10\t20230101\t99991231\n"
                     "55555001\t47505012\tDoppelt\t1.00\t04.01\t20000101\t99991231\n")
           && writeList(dir, "tariffs.PHYSIO.txt",
                        "CODE\tNAME\tTP\tVALID_FROM\tVALID_TO\tLANGUAGE\n"
                        "7301\tAllgemeine Physiotherapie\t48\t20180101\t20250630\tD\n"
                        "7301\tPhysiothérapie générale\t48\t20180101\t20250630\tF\n"
                        "\n")
           && writeList(dir, "tarmed_KVG.LEISTUNG_TEXT.txt",
                        "LNR\tSPRACHE\tBEZ_255\tGUELTIG_VON\tGUELTIG_BIS\n"
                        "00.0010\tD\tKonsultation, erste 5 Min.\t20180101\t99991231\n"
                        "00.0010\tF\tConsultation\t20180101\t99991231\n")
           && writeList(dir, "medidata.zahler_2_vesk.txt",
                        "nr\tean\tfirma_bez\tvalid_from\tvalid_to\ttyp\n"
                        "33000\t7601003900001\tBeispiel AG\t20080101\t99991231\t2\n");
}

} // namespace

// Each test gives a SampleTariffBuilder a folder of lists and a temporary program folder, then
// reads the resulting databases back through select(). The last test is the exception: it builds
// nothing and looks at the program folder that already exists.
class TstSampleTariffBuilder : public QObject
{
    Q_OBJECT

private slots:
    void buildsEveryFileFromTheLists();
    void ownMedicamentsAreKept();
    // Qt Test calls the slot with the suffix _data first and then runs the test of the same name
    // once per row.
    void badListsChangeNothing_data();
    void badListsChangeNothing();
    void shippedListsAreMarkedAndBuild();
    void buildLaidOutTheProgramFolder();
};

void TstSampleTariffBuilder::buildsEveryFileFromTheLists()
{
    QTemporaryDir lists;
    QVERIFY(writeSmallLists(QDir(lists.path())));
    TestSupport::TempProgramFolder folder;

    SampleTariffBuilder builder;
    QVERIFY2(builder.build(lists.path(), folder.path()), qPrintable(builder.errorText()));
    // The comparison covers the order too: the partner database comes first, then the tariff
    // files. tarmed.db and tarmed_UVG.db are reported although no list carries their names.
    QCOMPARE(builder.writtenFiles(),
             QStringList({"medidata/medidata.db", "tariffs/tariffs.db", "tariffs/tarmed.db",
                          "tariffs/tarmed_KVG.db", "tariffs/tarmed_UVG.db"}));
    // Files ending in .part must not remain beside the finished databases.
    QCOMPARE(QDir(folder.file("tariffs")).entryList({"*.part"}, QDir::Files), QStringList());

    const QString tariffs = folder.file("tariffs/tariffs.db");
    // Without ORDER BY the rows come back in the order they were inserted, so this also checks
    // that the order of the list is kept.
    QCOMPARE(select(tariffs, "SELECT CODE,NAME,TP,VALID_FROM,LANGUAGE FROM PHYSIO;"),
             QList<QStringList>({{"7301", "Allgemeine Physiotherapie", "48", "20180101", "D"},
                                 {"7301", "Physiothérapie générale", "48", "20180101", "F"}}));
    // Order migel, labor, physio, medi by number, medi by pharmacode, tarmed; a number that is
    // also a pharmacode is "medi" twice.
    QCOMPARE(select(tariffs, "SELECT CODE,LIST_TYP FROM CODE_LISTS;"),
             QList<QStringList>({{"7301", "physio"},
                                 {"47505012", "medi"},
                                 {"55555001", "medi"},
                                 {"2180791", "medi"},
                                 {"47505012", "medi"},
                                 {"00.0010", "tarmed"}}));
    // A single build puts one and the same stamp into both databases. Two separate clock readings
    // could differ by a second and would break the comparison with medidata.db.
    const QList<QStringList> stamp
        = select(tariffs, "SELECT update_datetime FROM UPDATE_TARIFFS_VESK;");
    QCOMPARE(stamp.size(), 1);
    QVERIFY(QRegularExpression("^\\d{14}$").match(stamp.value(0).value(0)).hasMatch());
    QCOMPARE(select(folder.file("medidata/medidata.db"),
                    "SELECT update_datetime FROM UPDATE_MEDIDATA_VESK;"),
             stamp);
    QCOMPARE(select(folder.file("medidata/medidata.db"),
                    "SELECT nr,firma_bez,valid_from,typ FROM zahler_2_vesk;"),
             QList<QStringList>({{"33000", "Beispiel AG", "20080101", "2"}}));

    // tarmed.db holds the KVG catalogue; the UVG file has the layout without rows.
    const QString text = "SELECT LNR,SPRACHE,BEZ_255 FROM LEISTUNG_TEXT;";
    // Two empty results would compare equal as well, so the row count of 2 that follows proves
    // that the texts really arrived.
    QCOMPARE(select(folder.file("tariffs/tarmed.db"), text),
             select(folder.file("tariffs/tarmed_KVG.db"), text));
    QCOMPARE(select(folder.file("tariffs/tarmed.db"), text).size(), 2);
    QCOMPARE(select(folder.file("tariffs/tarmed_UVG.db"),
                    "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;")
                 .size(),
             tariffDatabaseTables(TariffDatabaseKind::Tarmed).size());
}

// Rows of the group 'Eigene' survive a build that replaces the rest of MEDIKAMENTE with the list.
// On the way the Swissmedic number is padded to eight digits, so 12345 becomes 00012345, while
// price and end date stay as they were.
void TstSampleTariffBuilder::ownMedicamentsAreKept()
{
    QTemporaryDir lists;
    QVERIFY(writeSmallLists(QDir(lists.path())));
    TestSupport::TempProgramFolder folder;
    const QString tariffs = folder.file("tariffs/tariffs.db");
    QVERIFY(createTariffDatabase(TariffDatabaseKind::Tariffs, tariffs));
    {
        // The inner block ends the connection before the builder works on the same file.
        PSQLiteDatabase db(tariffs);
        QVERIFY(db.open());
        // The doubled quote is SQL for a single one, so the stored name is O'Brien. The builder
        // has to carry that apostrophe over without breaking its own statement.
        db.exec("INSERT INTO MEDIKAMENTE (BEZ_D,PREIS,GRUPPE,SM_NR,DAT_VON,DAT_BIS) VALUES "
                "('Hausmischung O''Brien','12.00','Eigene','99000001','20000101','99991231');");
        // Recorded by an older version: the Swissmedic number without its leading zeros.
        db.exec("INSERT INTO MEDIKAMENTE (BEZ_D,PREIS,GRUPPE,SM_NR,DAT_VON,DAT_BIS) VALUES "
                "('Salbe alt','3.00','Eigene','12345','20000101','99999999');");
        // This row has a list group instead of 'Eigene', so it counts as old list content and must
        // be gone after the build.
        db.exec("INSERT INTO MEDIKAMENTE (BEZ_D,GRUPPE) VALUES ('Alte Liste','01.01.10');");
        db.close();
    }
    SampleTariffBuilder builder;
    QVERIFY2(builder.build(lists.path(), folder.path()), qPrintable(builder.errorText()));
    // The second run takes its own entries from the file the first run wrote, which would show
    // rows added twice or numbers padded again.
    QVERIFY(builder.build(lists.path(), folder.path())); // twice: kept once, not doubled
    QCOMPARE(select(tariffs,
                    "SELECT BEZ_D,PREIS,SM_NR,DAT_BIS FROM MEDIKAMENTE WHERE GRUPPE = 'Eigene' "
                    "ORDER BY BEZ_D;"),
             QList<QStringList>({{"Hausmischung O'Brien", "12.00", "99000001", "99991231"},
                                 {"Salbe alt", "3.00", "00012345", "99999999"}}));
    QCOMPARE(select(tariffs, "SELECT * FROM MEDIKAMENTE WHERE BEZ_D = 'Alte Liste';").size(), 0);
}

// A list is named database.table.txt. Each row breaks one rule, either in that name or in the
// content, and is added to a set of lists that builds without it.
void TstSampleTariffBuilder::badListsChangeNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("unknown database") << "praxis.PHYSIO.txt" << QByteArray("CODE\n7301\n");
    // zahler_2_vesk is a table of the medidata database, so it is refused under tariffs.
    QTest::newRow("table not in the file") << "tariffs.zahler_2_vesk.txt" << QByteArray("nr\n1\n");
    QTest::newRow("unknown column") << "tariffs.PHYSIO.txt" << QByteArray("CODE\tPREIS\n7301\t1\n");
    // The header names two columns but the line has one field; the builder must not fill the gap
    // silently.
    QTest::newRow("field missing") << "tariffs.PHYSIO.txt" << QByteArray("CODE\tNAME\n7301\n");
    QTest::newRow("no header") << "tariffs.PHYSIO.txt" << QByteArray("# nur Bemerkungen\n");
    QTest::newRow("name with more parts") << "tariffs.PHYSIO.alt.txt" << QByteArray("CODE\n7301\n");
    QTest::newRow("column name with SQL")
        << "tarmed_KVG.LEISTUNG.txt" << QByteArray("LNR); DROP TABLE x; --\n1\n");
}

// A good build comes first, so there is an existing state that the failed build has to leave
// alone.
void TstSampleTariffBuilder::badListsChangeNothing()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, body);

    QTemporaryDir lists;
    QVERIFY(writeSmallLists(QDir(lists.path())));
    TestSupport::TempProgramFolder folder;
    SampleTariffBuilder builder;
    QVERIFY(builder.build(lists.path(), folder.path()));
    // Comparing the bytes also catches a rewrite with equal rows, which a query would miss.
    const QByteArray before = folder.read("tariffs/tariffs.db");

    // For the three cases named tariffs.PHYSIO.txt this replaces the good list; the other cases
    // add a file beside it.
    QVERIFY(writeList(QDir(lists.path()), name, body));
    QVERIFY(!builder.build(lists.path(), folder.path()));
    QVERIFY2(builder.errorText().contains(name), qPrintable(builder.errorText()));
    // The same builder object reported five files after the first build, so a failed build has to
    // clear that list.
    QVERIFY(builder.writtenFiles().isEmpty());
    QCOMPARE(folder.read("tariffs/tariffs.db"), before);
    QCOMPARE(QDir(folder.file("tariffs")).entryList({"*.part"}, QDir::Files), QStringList());
    QCOMPARE(QDir(folder.file("medidata")).entryList({"*.part"}, QDir::Files), QStringList());
}

void TstSampleTariffBuilder::shippedListsAreMarkedAndBuild()
{
    const QDir lists(TestSupport::sourceDir() + "/data/tariffs-sample");
    const QStringList names = lists.entryList({"*.txt"}, QDir::Files);
    // Guards the loop below, which would pass without checking anything if the folder were empty
    // or not found.
    QVERIFY(names.size() >= 10);
    for (const QString &name : names) {
        QFile f(lists.filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY2(QString::fromUtf8(f.readLine()).startsWith("# Beispieldaten (sample data)"),
                 qPrintable(name));
    }

    TestSupport::TempProgramFolder folder;
    SampleTariffBuilder builder;
    QVERIFY2(builder.build(lists.path(), folder.path()), qPrintable(builder.errorText()));
    const QString tariffs = folder.file("tariffs/tariffs.db");
    // A few dozen positions per list, German and French where the catalogue has languages.
    for (const char *sql : {"SELECT DISTINCT SM_NR FROM MEDIKAMENTE;",
                            "SELECT DISTINCT CODE FROM MIGEL WHERE DEPTH = 2 AND LANGUAGE = 'F';",
                            "SELECT DISTINCT CODE FROM LABOR WHERE LANGUAGE = 'F';",
                            "SELECT DISTINCT CODE FROM PHYSIO WHERE LANGUAGE = 'F';"})
        QVERIFY2(select(tariffs, sql).size() >= 10, sql);
    // Besides the counts, these two queries show that both TARMED files exist and open. The check
    // at the end expects an empty result and could not tell that from a missing file.
    QVERIFY(
        select(folder.file("tariffs/tarmed_KVG.db"), "SELECT DISTINCT LNR FROM LEISTUNG;").size()
        >= 10);
    QVERIFY(
        select(folder.file("tariffs/tarmed_UVG.db"), "SELECT DISTINCT LNR FROM LEISTUNG;").size()
        >= 10);
    // The partner import copies nothing from fewer than 10 partners; numbers start at 33000.
    const QList<QStringList> partners = select(folder.file("medidata/medidata.db"),
                                               "SELECT MIN(nr),COUNT(*) FROM zahler_2_vesk;");
    QCOMPARE(partners.value(0).value(0), QStringLiteral("33000"));
    // MIN and COUNT without GROUP BY return one row even for an empty table, so the count itself
    // has to be checked.
    QVERIFY(partners.value(0).value(1).toInt() >= 10);
    // Every text has a position behind it in both TARMED files.
    for (const char *file : {"tariffs/tarmed_KVG.db", "tariffs/tarmed_UVG.db"})
        QCOMPARE(
            select(folder.file(file),
                   "SELECT LNR FROM LEISTUNG_TEXT WHERE LNR NOT IN (SELECT LNR FROM LEISTUNG);"),
            QList<QStringList>());
}

// Depends on the sample databases having been laid out before the tests run; nothing is created
// here.
void TstSampleTariffBuilder::buildLaidOutTheProgramFolder()
{
    // The build writes the sample databases into its program folder.
    const QString folder = TestSupport::programFolder();
    // QFileInfo reports size 0 for a missing file, so the one condition covers both missing and
    // empty files.
    for (const char *file : {"tariffs/tariffs.db", "tariffs/tarmed.db", "tariffs/tarmed_KVG.db",
                             "tariffs/tarmed_UVG.db", "medidata/medidata.db"})
        QVERIFY2(QFileInfo(QDir(folder).filePath(file)).size() > 0, file);
    // A database with tables but no rows would pass the size check, so one table is read as well.
    QVERIFY(
        !select(QDir(folder).filePath("tariffs/tariffs.db"), "SELECT * FROM PHYSIO;").isEmpty());
}

VESK_TEST(TstSampleTariffBuilder)
#include "tst_sampletariffbuilder.moc"
