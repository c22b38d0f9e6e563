// Connection, new database, start-up upgrades and the MediData partner import on real files.
#include "messagesink.h"
#include "payernumbers.h"
#include "pinifile.h"
#include "practicedatabase.h"
#include "practiceglobals.h"
#include "practiceschema.h"
#include "practiceupgrades.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "servicedeletions.h"
#include "sqliterows.h"
#include "testregistry.h"
#include "testsupport.h"
#include "upgradefeedback.h"

#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(MediDataImport)

namespace {

const char *const kInvoiceTables[] = {"rechpos_1_vesk", "r_vesk", "r_pdf_vesk", "r_opt_vesk",
                                      "r_therapeuten_1_vesk", "r_zahler_1_vesk",
                                      "r_patienten_1_vesk"};

// Table -> "name type, ..." of every table in the file, read back from SQLite itself.
QMap<QString, QString> schemaOf(const QString &file)
{
    QMap<QString, QString> schema;
    PSQLiteDatabase db(file);
    if (!db.open())
        return schema;
    db.exec("SELECT name FROM sqlite_master WHERE type = 'table';");
    const QList<QStringList> tables = db.rows();
    for (const QStringList &table : tables) {
        db.exec("PRAGMA table_info(" + table.value(0) + ");");
        QStringList columns;
        for (const QStringList &column : db.rows())
            columns.append(column.value(1) + ' ' + column.value(2));
        schema.insert(table.value(0), columns.join(", "));
    }
    db.close();
    return schema;
}

bool run(PSQLiteDatabase &db, const QString &sql, const QVariantList &params = {})
{
    if (params.isEmpty())
        db.exec(sql);
    else
        db.exec(sql, params);
    if (!db.lastError().isEmpty())
        qWarning() << sql << db.lastError();
    return db.lastError().isEmpty();
}

// One payer row of zahler_2_vesk in column order.
QVariantList payer(int nr, const QString &typ, const QString &name)
{
    QVariantList row = {nr, QString("76010000" + QString::number(nr)), "7601000000000", "0", "", name};
    while (row.size() < 26)
        row.append(QString());
    row[23] = "1"; // TGTP: the builder's 0, 1 or 2
    row << "20090101" << "99991231" << typ;
    return row;
}

bool insertPayer(PSQLiteDatabase &db, const QVariantList &row)
{
    QStringList marks;
    for (int i = 0; i < row.size(); ++i)
        marks.append("?");
    return run(db, "INSERT INTO zahler_2_vesk (" + tableColumnList("zahler_2_vesk") + ") VALUES ("
                       + marks.join(',') + ");",
               row);
}

bool writeStamp(PSQLiteDatabase &db, const QString &stamp)
{
    return run(db, "CREATE TABLE UPDATE_MEDIDATA_VESK (update_datetime CHAR(14));")
           && run(db, "INSERT INTO UPDATE_MEDIDATA_VESK VALUES (?);", {stamp});
}

const QString kQuoted = QStringLiteral("O'Brien Assurance");
const QString kInjection = QStringLiteral("Müller'); DROP TABLE zahler_2_vesk; --");

// medidata/medidata.db with `count` partners numbered from 33000; an empty stamp leaves the
// stamp table out.
bool makePartnerFile(const QString &folder, int count, const QString &stamp)
{
    QDir().mkpath(folder + "medidata");
    PSQLiteDatabase db(folder + "medidata/medidata.db");
    if (!db.open() || !run(db, createTableSql("zahler_2_vesk")))
        return false;
    for (int n = 0; n < count; ++n) {
        const QString name = n == 1 ? kQuoted : n == 2 ? kInjection
                                              : QStringLiteral("Partner %1").arg(n);
        if (!insertPayer(db, payer(33000 + n, "2", name)))
            return false;
    }
    return stamp.isEmpty() || writeStamp(db, stamp);
}

// medidata/medidata.db anew with one partner per (EAN, name), numbered by its line as the
// builder does: the practice keeps its own numbers whatever the file says. places gives the
// partners their towns (ort), in the same order.
bool makePartnerList(const QString &folder, const QList<QPair<QString, QString>> &partners,
                     const QString &stamp, const QStringList &places = {},
                     const QStringList &laws = {})
{
    QDir().mkpath(folder + "medidata");
    QFile::remove(folder + "medidata/medidata.db");
    PSQLiteDatabase db(folder + "medidata/medidata.db");
    if (!db.open() || !run(db, createTableSql("zahler_2_vesk")))
        return false;
    for (int n = 0; n < partners.size(); ++n) {
        QVariantList row = payer(33000 + n, "2", partners.at(n).second);
        row[1] = partners.at(n).first;
        row[12] = places.value(n);
        if (!laws.value(n).isEmpty())
            row[3] = laws.at(n);
        if (!insertPayer(db, row))
            return false;
    }
    return writeStamp(db, stamp);
}

class RecordingFeedback : public UpgradeFeedback
{
public:
    void begin(const QString &status, const QString &waiting) override
    {
        calls << "begin:" + status + '|' + waiting;
    }
    void end() override { calls << "end"; }
    QStringList calls;
};

} // namespace

class TstPracticeUpgrades : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void connectDatabase_data();
    void connectDatabase();

    void newDatabaseHoldsEveryTable();
    void upgradesGiveTheSameSchemaTwice();
    void interruptedUpgradeIsCompleted();
    void conversionShowsWaitingOnlyWhenNeeded();
    void failedConversionStepRecordsNoVersion();
    void upgradeIndexesTheArchiveLookups_data();
    void upgradeIndexesTheArchiveLookups();
    void upgradeGivesServicesKeysOfTheirOwn();

    void partnerImportReplacesPartners();
    void partnerImportStamps_data();
    void partnerImportStamps();
    void partnerImportNeedsTenRows();
    void partnerImportRefusesACutPartner_data();
    void partnerImportRefusesACutPartner();
    void partnerImportWithoutPartnerFile();
    void partnerImportKeepsOldListWhenARowFails();
    void partnerKeepsItsNumberByEan();
    void partnerStoredAsOwnPayerIsNotAddedTwice();
    void partnersOfOneEanKeepTheirNumbersInAnyOrder();
    void partnerOfOneEanUnderAnotherLawIsAnotherPartner();
    void partnerWithoutEanKeepsItsNumberByContent_data();
    void partnerWithoutEanKeepsItsNumberByContent();
    void removedPartnerNumberNeverGivenAgain();
    void ownPayersAndPartnersNeverShareNumbers();

    void patientFormFiltersCleared();

private:
    QString db() const { return m_folder->path() + "praxis.db"; }
    void makeOldStyleDatabase(const QString &file);
    void runAllUpgrades();

    std::unique_ptr<TestSupport::TempProgramFolder> m_folder;
    QList<Messages::Notice> m_notices;
    Messages::Sink m_previousSink;
};

void TstPracticeUpgrades::init()
{
    m_folder.reset(new TestSupport::TempProgramFolder);
    QVERIFY(m_folder->isValid());
    setProgramFolder(m_folder->path());
    connectionSettings = ConnectionSettings();
    connectionSettings.databaseFile = "praxis.db";
    m_notices.clear();
    m_previousSink = Messages::setSink([this](const Messages::Notice &n) { m_notices << n; });
}

void TstPracticeUpgrades::cleanup()
{
    Messages::setSink(m_previousSink);
    connectionSettings = ConnectionSettings();
    m_folder.reset();
}

// An older practice file: everything but the invoice tables and metatarife_2_vesk, three
// Metatarif positions in the older table and no version table.
void TstPracticeUpgrades::makeOldStyleDatabase(const QString &file)
{
    QStringList skipped = {"metatarife_2_vesk"};
    for (const char *table : kInvoiceTables)
        skipped << table;
    PSQLiteDatabase old(file);
    QVERIFY(old.open());
    for (const QString &table : practiceTableNames()) {
        if (!skipped.contains(table))
            QVERIFY(run(old, createTableSql(table)));
    }
    for (int n = 1; n <= 3; ++n)
        QVERIFY(run(old, "INSERT INTO metatarife_1_vesk VALUES (?,?,?,?,?,?,?,?,?,?,?,?);",
                    {"M1", "1", QString("00.00%1").arg(n), n == 2 ? "Arzt's Konsultation" : "Pos",
                     "", "9.57", "8.19", "0.89", "0.89", "0", "15.80", "TarM"}));
    old.close();
}

void TstPracticeUpgrades::runAllUpgrades()
{
    QVERIFY(createMissingInvoiceTables());
    QVERIFY(convertDatabase());
    completeInsurersAndPatientForms();
}

void TstPracticeUpgrades::connectDatabase_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("connected");
    QTest::newRow("SQLite") << "SQLite" << "praxis.db" << true;
    QTest::newRow("other driver") << "QIBASE" << "praxis.db" << false;
    QTest::newRow("driver in other case") << "sqlite" << "praxis.db" << false;
    QTest::newRow("no file name") << "SQLite" << "" << false;
    QTest::newRow("folder, not a file") << "SQLite" << "medidata" << false;
    QTest::newRow("folder missing") << "SQLite" << "fehlt/praxis.db" << false;
    // The name as written on Windows names the file in the folder, the one the backup packs.
    QTest::newRow("folder written with a backslash") << "SQLite" << "daten\\praxis.db" << true;
}

void TstPracticeUpgrades::connectDatabase()
{
    QFETCH(QString, driver);
    QFETCH(QString, file);
    QFETCH(bool, connected);
    QDir().mkpath(m_folder->path() + "medidata");
    QDir().mkpath(m_folder->path() + "daten");
    connectionSettings.driver = driver;
    connectionSettings.databaseFile = file;

    PSQLiteDatabase db("vorher.db");
    QCOMPARE(::connectDatabase(&db), connected);
    if (connected) {
        QVERIFY(db.isOpen());
        QCOMPARE(db.databaseName(), m_folder->path() + QString(file).replace('\\', '/'));
        QVERIFY(QFileInfo(db.databaseName()).isFile());
        QVERIFY(!QFileInfo::exists(m_folder->path() + file) || !file.contains('\\'));
        QVERIFY(m_notices.isEmpty());
        db.close();
    } else {
        QCOMPARE(m_notices.size(), 1);
        QCOMPARE(m_notices.first().text, QStringLiteral(" Datenbankverbindung nicht hergestellt! "));
        QCOMPARE(m_notices.first().caption, QStringLiteral("Fehler"));
        QCOMPARE(m_notices.first().ms, 2500);
    }
}

void TstPracticeUpgrades::newDatabaseHoldsEveryTable()
{
    QVERIFY(createPracticeDatabase(db()));
    const QMap<QString, QString> schema = schemaOf(db());
    // Beside them the version table and the record of services deleted (with SQLite's table of
    // its numbers).
    QCOMPARE(schema.size(), practiceTableNames().size() + 3);
    QVERIFY(schema.contains("leistungen_geloescht_vesk") && schema.contains("sqlite_sequence"));
    for (const QString &table : practiceTableNames()) {
        const QString sql = createTableSql(table);
        QString definitions = sql.mid(sql.indexOf(" ( ") + 3).chopped(3);
        // SQLite reports the key of zahler_2_vesk apart from its type.
        definitions.replace(" PRIMARY KEY", "");
        QCOMPARE(schema.value(table), definitions);
    }
    QCOMPARE(schema.value("KONVERT_DB_VESK"), QStringLiteral("version CHAR(20), datum DATE"));
    const auto version = sqliteRows(db(), "SELECT version, datum FROM KONVERT_DB_VESK;");
    QCOMPARE(version.size(), 1);
    QCOMPARE(version.first().value(0), QStringLiteral("107008"));
    QCOMPARE(version.first().value(1), QDate::currentDate().toString("yyyyMMdd"));

    // An existing file is never touched by it.
    QVERIFY(!createPracticeDatabase(db()));
    QCOMPARE(schemaOf(db()), schema);
    QCOMPARE(sqliteRows(db(), "SELECT version FROM KONVERT_DB_VESK;").size(), 1);
}

void TstPracticeUpgrades::upgradesGiveTheSameSchemaTwice()
{
    QVERIFY(makePartnerFile(m_folder->path(), 12, "20240101120000"));

    QVERIFY(createPracticeDatabase(db()));
    runAllUpgrades();
    const QMap<QString, QString> fresh = schemaOf(db());
    QVERIFY(fresh.contains("UPDATE_MEDIDATA_VESK"));
    // The triggers that record services deleted or corrected, in a new file as in an upgraded one.
    const auto triggers = [](const QString &file) {
        return sqliteRows(file, "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' "
                                "ORDER BY name;");
    };
    const QList<QStringList> freshTriggers = triggers(db());
    QCOMPARE(freshTriggers.size(), ServiceDeletions::triggerNames().size());
    runAllUpgrades();
    QCOMPARE(schemaOf(db()), fresh);

    connectionSettings.databaseFile = "alt.db";
    const QString old = m_folder->path() + "alt.db";
    makeOldStyleDatabase(old);
    for (int pass = 1; pass <= 2; ++pass) {
        runAllUpgrades();
        QCOMPARE(schemaOf(old), fresh);
        QCOMPARE(triggers(old), freshTriggers);
        const auto positions = sqliteRows(old, "SELECT " + tableColumnList("metatarife_2_vesk")
                                               + " FROM metatarife_2_vesk ORDER BY rowid;");
        QCOMPARE(positions.size(), 3);
        QCOMPARE(positions.at(1).value(3), QStringLiteral("Arzt's Konsultation"));
        QCOMPARE(positions.at(1).value(4), QString()); // bezif
        QCOMPARE(positions.at(1).value(12), QStringLiteral("TarM"));
        QCOMPARE(sqliteRows(old, "SELECT version FROM KONVERT_DB_VESK;").size(), 1);
        QCOMPARE(sqliteRows(old, "SELECT nr FROM zahler_2_vesk;").size(), 12);
    }
    QVERIFY(m_notices.isEmpty());
}

void TstPracticeUpgrades::interruptedUpgradeIsCompleted()
{
    // A run that stopped after the first invoice table and after creating the version table,
    // before its row was written.
    makeOldStyleDatabase(db());
    {
        PSQLiteDatabase half(db());
        QVERIFY(half.open());
        QVERIFY(run(half, createTableSql("rechpos_1_vesk")));
        QVERIFY(run(half, "INSERT INTO rechpos_1_vesk (i, k_nr) VALUES ('1', '7');"));
        QVERIFY(run(half, "CREATE TABLE KONVERT_DB_VESK ( version CHAR(20), datum DATE );"));
        half.close();
    }
    runAllUpgrades();
    runAllUpgrades();
    const QMap<QString, QString> schema = schemaOf(db());
    for (const char *table : kInvoiceTables)
        QVERIFY2(schema.contains(table), table);
    QVERIFY(schema.value("metatarife_2_vesk").contains("bezif CHAR(20)"));
    QCOMPARE(sqliteRows(db(), "SELECT k_nr FROM rechpos_1_vesk;"), QList<QStringList>({{"7"}}));
    QCOMPARE(sqliteRows(db(), "SELECT metaNr FROM metatarife_2_vesk;").size(), 3);
    QCOMPARE(sqliteRows(db(), "SELECT version FROM KONVERT_DB_VESK;"),
             QList<QStringList>({{"107008"}}));
}

void TstPracticeUpgrades::conversionShowsWaitingOnlyWhenNeeded()
{
    makeOldStyleDatabase(db());
    {
        // A version at the limit still converts; only a later one counts as converted.
        PSQLiteDatabase older(db());
        QVERIFY(older.open());
        QVERIFY(run(older, "CREATE TABLE KONVERT_DB_VESK ( version CHAR(20), datum DATE );"));
        QVERIFY(run(older, "INSERT INTO KONVERT_DB_VESK VALUES ('105945', '20080101');"));
        older.close();
    }
    RecordingFeedback feedback;
    QVERIFY(convertDatabase(&feedback));
    QCOMPARE(feedback.calls,
             QStringList({"begin:Bitte warten, die Tabellen werden aktualisiert ...|"
                          " Bitte warten, die Tabellen werden aktualisiert ... \n"
                          " Es kann eventuell einige Minuten dauern. ",
                          "end"}));
    QCOMPARE(sqliteRows(db(), "SELECT version FROM KONVERT_DB_VESK ORDER BY version;").size(), 2);

    feedback.calls.clear();
    QVERIFY(convertDatabase(&feedback));
    QVERIFY(feedback.calls.isEmpty());
    QCOMPARE(sqliteRows(db(), "SELECT version FROM KONVERT_DB_VESK;").size(), 2);

    completeInsurersAndPatientForms(&feedback);
    QCOMPARE(feedback.calls, QStringList({"begin:| Bitte warten, die Versicherer werden ergänzt ... \n"
                                          " Es kann eventuell eine Minute dauern. ",
                                          "end"}));
}

void TstPracticeUpgrades::failedConversionStepRecordsNoVersion()
{
    makeOldStyleDatabase(db());
    {
        PSQLiteDatabase odd(db());
        QVERIFY(odd.open());
        QVERIFY(run(odd, "CREATE TABLE metatarife_2_vesk ( metaNr CHAR(20), nr CHAR(20) );"));
        QVERIFY(run(odd, "INSERT INTO metatarife_2_vesk VALUES ('M9', '1');"));
        odd.close();
    }
    QVERIFY(!convertDatabase());
    QVERIFY(!schemaOf(db()).contains("KONVERT_DB_VESK"));
    QCOMPARE(sqliteRows(db(), "SELECT * FROM metatarife_2_vesk;"), QList<QStringList>({{"M9", "1"}}));

    // Without a connection nothing runs and the connection notice is the only message.
    connectionSettings.driver = "ODBC";
    QVERIFY(!createMissingInvoiceTables());
    QVERIFY(!convertDatabase());
    QCOMPARE(m_notices.size(), 2);
}

// The names of the indexes in the file, sorted.
QStringList indexNamesOf(const QString &file)
{
    QStringList names;
    for (const QStringList &row :
         sqliteRows(file, "SELECT name FROM sqlite_master WHERE type = 'index' "
                          "AND name NOT LIKE 'sqlite_autoindex%' ORDER BY name;"))
        names << row.value(0);
    return names;
}

// A file of an older version holds open services that share a key within their case (and keys
// that are missing or no whole number): the upgrade gives them keys of their own, keeps every
// row and every other value, and makes the unique index, after which a second row under a taken
// key is refused by the database itself.
void TstPracticeUpgrades::upgradeGivesServicesKeysOfTheirOwn()
{
    QVERIFY(createPracticeDatabase(db()));
    {
        PSQLiteDatabase old(db());
        QVERIFY(old.open());
        QVERIFY(run(old, "DROP INDEX idx_rechpos_1_vesk_key;"));
        const QList<QVariantList> rows = {
            {1, 1, 1, "00.0010"}, {2, 1, 1, "00.0020"}, {1, 1, 1, "7680000000011"},
            {QVariant(), 1, 1, "00.0030"}, {"", 1, 1, "00.0040"}, {"x", 1, 1, "00.0050"},
            {0, 1, 1, "00.0060"}, {2, 1, 1, "00.0070"}, {1, 2, 1, "00.0010"},
        };
        for (const QVariantList &row : rows)
            QVERIFY(run(old, "INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,pos_nr) VALUES (?,?,?,?);",
                        row));
        old.close();
    }
    QVERIFY(createMissingInvoiceTables());
    QVERIFY(indexNamesOf(db()).contains("idx_rechpos_1_vesk_key"));
    // The first row under a key keeps it; the others follow the highest key of their case.
    QCOMPARE(sqliteRows(db(), "SELECT k_nr,i,pos_nr FROM rechpos_1_vesk ORDER BY rowid;"),
             (QList<QStringList>{{"1", "1", "00.0010"},
                                 {"1", "2", "00.0020"},
                                 {"1", "3", "7680000000011"},
                                 {"1", "4", "00.0030"},
                                 {"1", "5", "00.0040"},
                                 {"1", "6", "00.0050"},
                                 {"1", "7", "00.0060"},
                                 {"1", "8", "00.0070"},
                                 {"2", "1", "00.0010"}}));
    QCOMPARE(sqliteRows(db(), "SELECT typeof(i) FROM rechpos_1_vesk GROUP BY 1;"),
             QList<QStringList>{{"integer"}});

    PSQLiteDatabase now(db());
    QVERIFY(now.open());
    now.exec("INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,pos_nr) VALUES ('3',1,1,'00.0080');");
    QVERIFY(now.lastError().contains("UNIQUE"));
    now.close();
    // A second start finds nothing to mend.
    QVERIFY(createMissingInvoiceTables());
    QCOMPARE(sqliteRows(db(), "SELECT COUNT(*) FROM rechpos_1_vesk;"), QList<QStringList>{{"9"}});
}

void TstPracticeUpgrades::upgradeIndexesTheArchiveLookups_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("params");
    // The lookups an invoice run and the XML batch make per invoice, as they write them.
    QTest::newRow("stored number")
        << "r_pdf_vesk"
        << "SELECT 1 FROM r_pdf_vesk WHERE CAST(nr AS INTEGER) = ? LIMIT 1;" << QVariantList{1001};
    QTest::newRow("highest stored number")
        << "r_pdf_vesk"
        << "SELECT MAX(CAST(nr AS INTEGER)) FROM r_pdf_vesk;" << QVariantList{};
    QTest::newRow("numbers used in a range")
        << "r_pdf_vesk"
        << "SELECT COUNT(DISTINCT CAST(nr AS INTEGER)) FROM r_pdf_vesk "
           "WHERE CAST(nr AS INTEGER) BETWEEN ? AND ?;"
        << QVariantList{1001, 1064};
    QTest::newRow("numbers of a range") << "r_pdf_vesk"
                                        << "SELECT DISTINCT CAST(nr AS INTEGER) FROM r_pdf_vesk "
                                           "WHERE CAST(nr AS INTEGER) BETWEEN ? AND ? ORDER BY 1;"
                                        << QVariantList{1001, 1064};
    QTest::newRow("pdf removal") << "r_pdf_vesk"
                                 << "DELETE FROM r_pdf_vesk WHERE nr = ?;" << QVariantList{"1001"};
    QTest::newRow("invoice by number")
        << "r_vesk"
        << "SELECT esr FROM r_vesk WHERE nr = ?;" << QVariantList{"1001"};
    QTest::newRow("invoice stamp") << "r_vesk"
                                   << "SELECT datum_uhr FROM r_vesk WHERE datum_uhr = ?;"
                                   << QVariantList{"2026-03-02 10:00:00"};
    QTest::newRow("batch range")
        << "r_vesk"
        << "SELECT DISTINCT CAST(nr AS INTEGER) AS n FROM r_vesk WHERE CAST(nr AS INTEGER) "
           "BETWEEN ? AND ? ORDER BY n;"
        << QVariantList{1, 500};
    QTest::newRow("batch invoice")
        << "r_vesk"
        << "SELECT esr,storno,gesamt_betrag FROM r_vesk WHERE nr = ? AND "
           "CAST(gesamt_betrag AS REAL) > 0;"
        << QVariantList{1001};
    QTest::newRow("options of a case")
        << "r_opt_vesk"
        << "SELECT nr,opt FROM r_opt_vesk WHERE pat_nr = ? AND pat_fallnr = ?;"
        << QVariantList{"7", "1"};
    QTest::newRow("options by number")
        << "r_opt_vesk"
        << "SELECT nr,opt FROM r_opt_vesk WHERE nr IN (?,?);" << QVariantList{1001, 1002};
    QTest::newRow("archived positions key")
        << "r_rechpos_1_vesk"
        << "SELECT MAX(CAST(i AS INTEGER)) FROM r_rechpos_1_vesk WHERE k_nr = ? AND k_f_nr = ?;"
        << QVariantList{"7", "1"};
    QTest::newRow("archived positions of an invoice")
        << "r_rechpos_1_vesk"
        << "SELECT DISTINCT is_al,is_tl FROM r_rechpos_1_vesk WHERE r_nr = ? AND (is_al IS NOT "
           "NULL OR is_tl IS NOT NULL);"
        << QVariantList{1001};
    QTest::newRow("archived patients")
        << "r_patienten_1_vesk"
        << "SELECT nr,f_nr FROM r_patienten_1_vesk WHERE r_nr IN (?,?);"
        << QVariantList{1001, 1002};
    QTest::newRow("archived therapists")
        << "r_therapeuten_1_vesk"
        << "SELECT nr FROM r_therapeuten_1_vesk WHERE r_nr IN (?) AND tel2P = 'Leistungserbringer';"
        << QVariantList{1001};
    QTest::newRow("archived payers")
        << "r_zahler_1_vesk"
        << "DELETE FROM r_zahler_1_vesk WHERE r_nr = ?;" << QVariantList{"1001"};
    QTest::newRow("patient by number and case")
        << "patienten_1_vesk"
        << "SELECT nr FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;" << QVariantList{"7", "1"};
    QTest::newRow("person by birth date")
        << "patienten_1_vesk"
        << "SELECT nr,name FROM patienten_1_vesk WHERE 1 AND (TRIM(COALESCE(geb,'')) IN ('',?,?));"
        << QVariantList{"19800102", "02.01.1980"};
    QTest::newRow("open positions of a case")
        << "rechpos_1_vesk"
        << "SELECT datum,total FROM rechpos_1_vesk WHERE k_nr = ? AND k_f_nr = ? AND datum >= ? "
           "AND datum <= ?;"
        << QVariantList{"7", "1", "20260101", "20261231"};
}

// A file made by a version before the indexes: every table, the version table, no index. After
// the start-up upgrades it holds the indexes a new file is made with, and the lookups search them
// instead of reading the table through.
void TstPracticeUpgrades::upgradeIndexesTheArchiveLookups()
{
    QFETCH(QString, table);
    QFETCH(QString, sql);
    QFETCH(QVariantList, params);
    {
        PSQLiteDatabase old(db());
        QVERIFY(old.open());
        for (const QString &name : practiceTableNames())
            QVERIFY(run(old, createTableSql(name)));
        QVERIFY(run(old, "CREATE TABLE KONVERT_DB_VESK ( version CHAR(20), datum DATE );"));
        QVERIFY(run(old, "INSERT INTO KONVERT_DB_VESK VALUES ('106900', '20250101');"));
        old.close();
    }
    QVERIFY(indexNamesOf(db()).isEmpty());
    runAllUpgrades();
    const QStringList upgraded = indexNamesOf(db());
    const QString fresh = m_folder->path() + "neu.db";
    QVERIFY(createPracticeDatabase(fresh));
    QCOMPARE(upgraded, indexNamesOf(fresh));
    runAllUpgrades();
    QCOMPARE(indexNamesOf(db()), upgraded);

    PSQLiteDatabase check(db());
    QVERIFY(check.open());
    QVERIFY(run(check, "EXPLAIN QUERY PLAN " + sql, params));
    QStringList plan;
    for (const QStringList &row : check.rows())
        plan << row.value(3);
    check.close();
    const QRegularExpression readsTable("\\b(SCAN|SEARCH)( TABLE)? " + table + "\\b");
    bool searched = false;
    for (const QString &step : plan) {
        if (!step.contains(readsTable))
            continue;
        QVERIFY2(step.startsWith("SEARCH") && step.contains("INDEX"), qPrintable(plan.join(" | ")));
        searched = true;
    }
    QVERIFY2(searched, qPrintable(plan.join(" | ")));
}

void TstPracticeUpgrades::partnerImportReplacesPartners()
{
    QVERIFY(makePartnerFile(m_folder->path(), 12, "20240101120000"));
    QVERIFY(createPracticeDatabase(db()));
    {
        PSQLiteDatabase practice(db());
        QVERIFY(practice.open());
        QVERIFY(insertPayer(practice, payer(1, "1", "Eigene Kasse")));
        QVERIFY(insertPayer(practice, payer(2, "", "Gemeinde")));
        QVERIFY(insertPayer(practice, payer(30001, "MDP", "Alter Partner")));
        QVERIFY(insertPayer(practice, payer(33050, "2", "Weggefallener Partner")));
        QVERIFY(writeStamp(practice, "20230101120000"));
        practice.close();
    }
    QCOMPARE(addMediDataPayers(), MediDataImport::Imported);

    const auto rows = sqliteRows(db(), "SELECT nr, typ, firma_bez FROM zahler_2_vesk ORDER BY nr;");
    // The partners that left the list, with no case pointing at them, are gone; the new ones
    // are numbered after every number stored, never in the place of one.
    QCOMPARE(rows.size(), 2 + 12);
    QCOMPARE(rows.at(0), QStringList({"1", "1", "Eigene Kasse"}));
    QCOMPARE(rows.at(1), QStringList({"2", "", "Gemeinde"}));
    QCOMPARE(rows.at(2), QStringList({"33051", "2", "Partner 0"}));
    QCOMPARE(rows.at(3).value(2), kQuoted);
    QCOMPARE(rows.at(4).value(2), kInjection);
    QCOMPARE(rows.last().value(0), QStringLiteral("33062"));
    // Every column arrives, the dates included.
    const auto full = sqliteRows(db(), "SELECT " + tableColumnList("zahler_2_vesk")
                                       + " FROM zahler_2_vesk WHERE nr = 33054;");
    QCOMPARE(full.value(0).size(), 29);
    QCOMPARE(full.value(0).value(1), QStringLiteral("7601000033003"));
    QCOMPARE(full.value(0).value(26), QStringLiteral("20090101"));
    QCOMPARE(sqliteRows(db(), "SELECT update_datetime FROM UPDATE_MEDIDATA_VESK;"),
             QList<QStringList>({{"20240101120000"}}));

    // Same stamp again: nothing to do, nothing changed.
    QCOMPARE(addMediDataPayers(), MediDataImport::NotNeeded);
    QCOMPARE(sqliteRows(db(), "SELECT nr FROM zahler_2_vesk;").size(), 14);
}

void TstPracticeUpgrades::partnerImportStamps_data()
{
    QTest::addColumn<QString>("practiceStamp"); // empty: no stamp table
    QTest::addColumn<QString>("partnerStamp");  // empty: no stamp table
    QTest::addColumn<bool>("practiceHasPartners");
    QTest::addColumn<MediDataImport>("result");
    QTest::addColumn<QString>("storedStamp");

    QTest::newRow("newer partner list") << "20230101120000" << "20240101120000" << true
                                        << MediDataImport::Imported << "20240101120000";
    QTest::newRow("same stamp") << "20240101120000" << "20240101120000" << true
                                << MediDataImport::NotNeeded << "20240101120000";
    QTest::newRow("older partner list") << "20240101120000" << "20230101120000" << true
                                        << MediDataImport::NotNeeded << "20240101120000";
    QTest::newRow("numbers, not texts: 10 > 9") << "9" << "10" << true << MediDataImport::Imported
                                                << "10";
    QTest::newRow("numbers, not texts: 9 < 10") << "10" << "9" << true << MediDataImport::NotNeeded
                                                << "10";
    QTest::newRow("no partners yet") << "20240101120000" << "20240101120000" << false
                                     << MediDataImport::Imported << "20240101120000";
    QTest::newRow("practice stamp missing") << "" << "20230101120000" << true
                                            << MediDataImport::Imported << "20230101120000";
    QTest::newRow("partner stamp missing") << "20240101120000" << "" << true
                                           << MediDataImport::Imported << "0";
    // A list stamped in the future would hold back every later list: it is refused, and such a
    // stamp stored earlier does not hold back a real list.
    QTest::newRow("partner list from the future") << "20240101120000" << "29990101120000" << true
                                                  << MediDataImport::FutureStamp
                                                  << "20240101120000";
    QTest::newRow("practice stamp from the future") << "29990101120000" << "20240101120000"
                                                    << true << MediDataImport::Imported
                                                    << "20240101120000";
}

void TstPracticeUpgrades::partnerImportStamps()
{
    QFETCH(QString, practiceStamp);
    QFETCH(QString, partnerStamp);
    QFETCH(bool, practiceHasPartners);
    QFETCH(MediDataImport, result);
    QFETCH(QString, storedStamp);

    QVERIFY(makePartnerFile(m_folder->path(), 12, partnerStamp));
    QVERIFY(createPracticeDatabase(db()));
    {
        PSQLiteDatabase practice(db());
        QVERIFY(practice.open());
        if (practiceHasPartners)
            QVERIFY(insertPayer(practice, payer(33500, "2", "Bisheriger Partner")));
        if (!practiceStamp.isEmpty())
            QVERIFY(writeStamp(practice, practiceStamp));
        practice.close();
    }
    QCOMPARE(addMediDataPayers(), result);
    QCOMPARE(sqliteRows(db(), "SELECT nr FROM zahler_2_vesk WHERE typ = '2';").size(),
             result == MediDataImport::Imported ? 12 : 1);
    QCOMPARE(sqliteRows(db(), "SELECT update_datetime FROM UPDATE_MEDIDATA_VESK;").value(0).value(0),
             storedStamp);
}

void TstPracticeUpgrades::partnerImportNeedsTenRows()
{
    QVERIFY(makePartnerFile(m_folder->path(), 9, "20240101120000"));
    QVERIFY(createPracticeDatabase(db()));
    {
        PSQLiteDatabase practice(db());
        QVERIFY(practice.open());
        QVERIFY(insertPayer(practice, payer(33500, "2", "Bisheriger Partner")));
        QVERIFY(insertPayer(practice, payer(30001, "MDP", "Alter Partner")));
        practice.close();
    }
    const QMap<QString, QString> schema = schemaOf(db());
    QCOMPARE(addMediDataPayers(), MediDataImport::TooFewRows);
    QCOMPARE(sqliteRows(db(), "SELECT nr FROM zahler_2_vesk ORDER BY nr;"),
             QList<QStringList>({{"30001"}, {"33500"}}));
    QCOMPARE(schemaOf(db()), schema);
}

// A partner list cut inside its last line gave a partner without EAN and law under a newer
// stamp: the practice keeps its partners rather than take the cut list over.
void TstPracticeUpgrades::partnerImportRefusesACutPartner_data()
{
    QTest::addColumn<QList<int>>("emptied");
    QTest::newRow("EAN and law") << QList<int>{1, 3};
    QTest::newRow("TG/TP indicator") << QList<int>{23};
}

void TstPracticeUpgrades::partnerImportRefusesACutPartner()
{
    QFETCH(QList<int>, emptied);
    QVERIFY(makePartnerFile(m_folder->path(), 12, "20240101120000"));
    {
        PSQLiteDatabase partner(m_folder->path() + "medidata/medidata.db");
        QVERIFY(partner.open());
        QVariantList cut = payer(33012, "2", "Abgeschnitten");
        for (const int column : emptied)
            cut[column] = QString();
        QVERIFY(insertPayer(partner, cut));
        partner.close();
    }
    QVERIFY(createPracticeDatabase(db()));
    {
        PSQLiteDatabase practice(db());
        QVERIFY(practice.open());
        QVERIFY(insertPayer(practice, payer(33500, "2", "Bisheriger Partner")));
        QVERIFY(writeStamp(practice, "20230101120000"));
        practice.close();
    }
    QCOMPARE(addMediDataPayers(), MediDataImport::IncompletePartner);
    QCOMPARE(sqliteRows(db(), "SELECT nr FROM zahler_2_vesk;"), QList<QStringList>({{"33500"}}));
    QCOMPARE(sqliteRows(db(), "SELECT update_datetime FROM UPDATE_MEDIDATA_VESK;"),
             QList<QStringList>({{"20230101120000"}}));
}

void TstPracticeUpgrades::partnerImportWithoutPartnerFile()
{
    QVERIFY(createPracticeDatabase(db()));
    QCOMPARE(addMediDataPayers(), MediDataImport::NoPartnerFile);
    QVERIFY(!QFile::exists(m_folder->path() + "medidata/medidata.db"));

    // A partner file but no practice connection: the connection notice, nothing else.
    QVERIFY(makePartnerFile(m_folder->path(), 12, "20240101120000"));
    connectionSettings.driver = "QPSQL";
    QCOMPARE(addMediDataPayers(), MediDataImport::NoConnection);
    QCOMPARE(m_notices.size(), 1);
}

// A partner that cannot be stored leaves the practice's partners and stamp as they were, and
// the start-up tells the user so.
void TstPracticeUpgrades::partnerImportKeepsOldListWhenARowFails()
{
    QVERIFY(makePartnerFile(m_folder->path(), 12, "20240101120000"));
    QVERIFY(createPracticeDatabase(db()));
    {
        PSQLiteDatabase practice(db());
        QVERIFY(practice.open());
        QVERIFY(insertPayer(practice, payer(33500, "2", "Bisheriger Partner")));
        QVERIFY(run(practice, "CREATE TRIGGER refuse BEFORE INSERT ON zahler_2_vesk "
                              "WHEN NEW.firma_bez = 'Partner 5' "
                              "BEGIN SELECT RAISE(ABORT, 'Partner abgelehnt'); END;"));
        practice.close();
    }
    QString detail;
    QCOMPARE(addMediDataPayers(&detail), MediDataImport::Failed);
    QVERIFY2(detail.contains("Partner abgelehnt"), qPrintable(detail));
    QCOMPARE(sqliteRows(db(), "SELECT nr, typ FROM zahler_2_vesk ORDER BY nr;"),
             QList<QStringList>({{"33500", "2"}}));
    QVERIFY(!schemaOf(db()).contains("UPDATE_MEDIDATA_VESK"));

    QCOMPARE(completeInsurersAndPatientForms(), MediDataImport::Failed);
    QCOMPARE(m_notices.size(), 1);
    QCOMPARE(m_notices.first().ms, 0);
    QVERIFY2(m_notices.first().text.contains("nicht übernommen")
                 && m_notices.first().text.contains("Partner abgelehnt"),
             qPrintable(m_notices.first().text));
}

// A partner keeps its number from one list to the next, found by its EAN, so that a case's
// payer number still names the same insurer. A new partner gets a number never given; a partner
// that left the list stays, ended, while a case points at it, and is removed otherwise.
void TstPracticeUpgrades::partnerKeepsItsNumberByEan()
{
    QList<QPair<QString, QString>> listA;
    for (const char c : QByteArray("ABCDEFGHIJKL"))
        listA.append({"760100001000" + QString::number(c - 'A'), QString("Kasse %1").arg(c)});
    QVERIFY(makePartnerList(m_folder->path(), listA, "20240101120000"));
    QVERIFY(createPracticeDatabase(db()));
    QCOMPARE(addMediDataPayers(), MediDataImport::Imported);
    auto numberOf = [this](const QString &name) {
        return sqliteRows(db(), "SELECT nr FROM zahler_2_vesk WHERE firma_bez = '" + name + "';")
            .value(0)
            .value(0);
    };
    QCOMPARE(numberOf("Kasse F"), QStringLiteral("33005"));
    QCOMPARE(numberOf("Kasse D"), QStringLiteral("33003"));
    {
        // A case insured with "Kasse D".
        PSQLiteDatabase practice(db());
        QVERIFY(practice.open());
        QVERIFY(run(practice, "INSERT INTO patienten_1_vesk (nr, f_nr, zahl_nr, zahl_ean) "
                              "VALUES (7, 1, 33003, '7601000010003');"));
        practice.close();
    }

    // List B: a new partner at the top, "Kasse D" and "Kasse E" left, "Kasse F" renamed.
    QList<QPair<QString, QString>> listB = listA;
    listB.removeAt(4);
    listB.removeAt(3);
    listB[3].second = "Kasse F neu";
    listB.prepend({"7601000019999", "Kasse Neu"});
    QVERIFY(makePartnerList(m_folder->path(), listB, "20240201120000"));
    QCOMPARE(addMediDataPayers(), MediDataImport::Imported);
    for (const char c : QByteArray("ABCGHIJKL"))
        QCOMPARE(numberOf(QString("Kasse %1").arg(c)), QString::number(33000 + c - 'A'));
    QCOMPARE(numberOf("Kasse F neu"), QStringLiteral("33005"));
    QCOMPARE(numberOf("Kasse Neu"), QStringLiteral("33012"));
    const QString today = QDate::currentDate().toString("yyyyMMdd");
    QCOMPARE(sqliteRows(db(), "SELECT nr, valid_to, bemerk FROM zahler_2_vesk "
                              "WHERE firma_bez = 'Kasse D';"),
             QList<QStringList>({{"33003", today, "nicht mehr in der MediData-Partnerliste"}}));
    QCOMPARE(numberOf("Kasse E"), QString());

    // "Kasse E" comes back: a number never given, not its old one, which another list may have
    // printed on an invoice; "Kasse D" returns to its number and is valid again.
    QVERIFY(makePartnerList(m_folder->path(), listA, "20240301120000"));
    QCOMPARE(addMediDataPayers(), MediDataImport::Imported);
    QCOMPARE(numberOf("Kasse E"), QStringLiteral("33013"));
    QCOMPARE(sqliteRows(db(), "SELECT nr, valid_to, bemerk FROM zahler_2_vesk "
                              "WHERE firma_bez = 'Kasse D';"),
             QList<QStringList>({{"33003", "99991231", ""}}));
    QCOMPARE(numberOf("Kasse Neu"), QString());
    QCOMPARE(sqliteRows(db(), "SELECT nr FROM zahler_2_vesk WHERE valid_to < '99991231';"),
             QList<QStringList>());
}

// A partner the practice stored itself as a payer (same EAN, law and name) is that payer: no
// partner is added beside it, its cases keep it, and the user is told which. A payer of the EAN
// under another name is another payer.
void TstPracticeUpgrades::partnerStoredAsOwnPayerIsNotAddedTwice()
{
    QList<QPair<QString, QString>> list;
    for (const char c : QByteArray("ABCDEFGHIJKL"))
        list.append({"760100001000" + QString::number(c - 'A'), QString("Kasse %1").arg(c)});
    QVERIFY(makePartnerList(m_folder->path(), list, "20240101120000"));
    QVERIFY(createPracticeDatabase(db()));
    {
        PSQLiteDatabase practice(db());
        QVERIFY(practice.open());
        QVariantList own = payer(7, "1", "Kasse D");
        own[1] = "7601000010003";
        QVERIFY(insertPayer(practice, own));
        QVariantList other = payer(8, "1", "Kasse E Zusatz");
        other[1] = "7601000010004";
        QVERIFY(insertPayer(practice, other));
        QVERIFY(run(practice, "INSERT INTO patienten_1_vesk (nr, f_nr, zahl_nr, zahl_ean) "
                              "VALUES (7, 1, 7, '7601000010003');"));
        practice.close();
    }
    QString detail;
    const MediDataImport result = addMediDataPayers(&detail);
    QCOMPARE(result, MediDataImport::Imported);
    QCOMPARE(sqliteRows(db(), "SELECT nr FROM zahler_2_vesk WHERE ean = '7601000010003';"),
             QList<QStringList>({{"7"}}));
    QCOMPARE(sqliteRows(db(), "SELECT firma_bez, typ FROM zahler_2_vesk WHERE ean = "
                              "'7601000010004' ORDER BY firma_bez;"),
             QList<QStringList>({{"Kasse E", "2"}, {"Kasse E Zusatz", "1"}}));
    QCOMPARE(detail, QStringLiteral("Kasse D (Nr. 7)"));
    const QString notice = mediDataImportProblem(result, detail);
    QVERIFY2(notice.contains("übernommen") && notice.contains("Kasse D (Nr. 7)"), qPrintable(notice));
    QVERIFY(mediDataImportProblem(MediDataImport::Imported, QString()).isEmpty());
    // The next list changes nothing of it.
    QVERIFY(makePartnerList(m_folder->path(), list, "20240201120000"));
    QCOMPARE(addMediDataPayers(), MediDataImport::Imported);
    QCOMPARE(sqliteRows(db(), "SELECT nr FROM zahler_2_vesk WHERE ean = '7601000010003';"),
             QList<QStringList>({{"7"}}));
}

// Two partners of one EAN and law (an insurer's branches) are told apart by their names, not
// by their places in the list.
void TstPracticeUpgrades::partnersOfOneEanKeepTheirNumbersInAnyOrder()
{
    QList<QPair<QString, QString>> list;
    for (int n = 0; n < 10; ++n)
        list.append({"76010000200" + QString::number(n).rightJustified(2, '0'),
                     QString("Kasse %1").arg(n)});
    list.append({QStringLiteral("7601000030000"), QStringLiteral("Kasse X Grund")});
    list.append({QStringLiteral("7601000030000"), QStringLiteral("Kasse X Zusatz")});
    QVERIFY(makePartnerList(m_folder->path(), list, "20240101120000"));
    QVERIFY(createPracticeDatabase(db()));
    QCOMPARE(addMediDataPayers(), MediDataImport::Imported);
    const QString sql = "SELECT firma_bez, nr FROM zahler_2_vesk WHERE firma_bez LIKE 'Kasse X%' "
                        "ORDER BY firma_bez;";
    const QList<QStringList> before = sqliteRows(db(), sql);
    QCOMPARE(before, QList<QStringList>({{"Kasse X Grund", "33010"}, {"Kasse X Zusatz", "33011"}}));

    list.swapItemsAt(10, 11);
    QVERIFY(makePartnerList(m_folder->path(), list, "20240201120000"));
    QCOMPARE(addMediDataPayers(), MediDataImport::Imported);
    QCOMPARE(sqliteRows(db(), sql), before);

    // Two branches of one EAN and law, both renamed, the first line now the branch of the
    // second number: each keeps its number by what else it still shares with its stored row
    // (here its town).
    QStringList places;
    for (int n = 0; n < 10; ++n)
        places.append(QString());
    places << QStringLiteral("Bern") << QStringLiteral("Zürich");
    QVERIFY(makePartnerList(m_folder->path(), list, "20240301120000", places));
    QCOMPARE(addMediDataPayers(), MediDataImport::Imported);
    const QString byPlace = "SELECT ort, nr FROM zahler_2_vesk WHERE firma_bez LIKE 'Kasse X%' "
                            "ORDER BY ort;";
    const QList<QStringList> placed = sqliteRows(db(), byPlace);
    list[10].second = QStringLiteral("Kasse X Bern");
    list[11].second = QStringLiteral("Kasse X Zürich");
    QVERIFY(makePartnerList(m_folder->path(), list, "20240401120000", places));
    QCOMPARE(addMediDataPayers(), MediDataImport::Imported);
    QCOMPARE(sqliteRows(db(), byPlace), placed);
}

// One EAN under another law is another partner: a list that drops an insurer's KVG line and
// adds its UVG line leaves the case insured under KVG with its insurer (ended), never with the
// accident branch.
void TstPracticeUpgrades::partnerOfOneEanUnderAnotherLawIsAnotherPartner()
{
    QList<QPair<QString, QString>> list;
    for (int n = 0; n < 10; ++n)
        list.append({"76010000400" + QString::number(n).rightJustified(2, '0'),
                     QString("Kasse %1").arg(n)});
    list.append({QStringLiteral("7601000050000"), QStringLiteral("Helsana Versicherungen AG")});
    QVERIFY(makePartnerList(m_folder->path(), list, "20240101120000"));
    QVERIFY(createPracticeDatabase(db()));
    QCOMPARE(addMediDataPayers(), MediDataImport::Imported);
    {
        PSQLiteDatabase practice(db());
        QVERIFY(practice.open());
        QVERIFY(run(practice, "INSERT INTO patienten_1_vesk (nr, f_nr, zahl_nr, zahl_ean) "
                              "VALUES (7, 1, 33010, '7601000050000');"));
        practice.close();
    }
    list[10].second = QStringLiteral("Helsana Unfall AG");
    QStringList laws;
    for (int n = 0; n < 10; ++n)
        laws.append(QString());
    laws << QStringLiteral("1"); // UVG
    QVERIFY(makePartnerList(m_folder->path(), list, "20240201120000", {}, laws));
    QCOMPARE(addMediDataPayers(), MediDataImport::Imported);
    const QString today = QDate::currentDate().toString("yyyyMMdd");
    QCOMPARE(sqliteRows(db(), "SELECT nr, firma_bez, gesetz, valid_to FROM zahler_2_vesk WHERE "
                              "ean = '7601000050000' ORDER BY nr;"),
             QList<QStringList>({{"33010", "Helsana Versicherungen AG", "0", today},
                                 {"33011", "Helsana Unfall AG", "1", "99991231"}}));
}

// A partner the list gives without an EAN (a "MDP" row) is the stored one equal to it in all its
// content, in any case and Unicode form: it keeps its number from one list to the next, and a
// case insured with it is not left with an ended partner beside a new copy.
void TstPracticeUpgrades::partnerWithoutEanKeepsItsNumberByContent_data()
{
    QTest::addColumn<QString>("again");  // the partner's name in the next list
    QTest::addColumn<bool>("keeps");     // whether it is the stored partner
    QTest::newRow("the same row") << "Sozialamt Zürich" << true;
    QTest::newRow("in capitals") << "SOZIALAMT ZÜRICH" << true;
    QTest::newRow("decomposed umlaut") << QString::fromUtf8("Sozialamt Zu\xcc\x88rich") << true;
    QTest::newRow("another partner") << "Sozialamt Bern" << false;
}

void TstPracticeUpgrades::partnerWithoutEanKeepsItsNumberByContent()
{
    QFETCH(QString, again);
    QFETCH(bool, keeps);
    QList<QPair<QString, QString>> list;
    for (int n = 0; n < 10; ++n)
        list.append({"76010000400" + QString::number(n).rightJustified(2, '0'),
                     QString("Kasse %1").arg(n)});
    const auto writeList = [&](const QString &name, const QString &stamp) {
        if (!makePartnerList(m_folder->path(), list, stamp))
            return false;
        PSQLiteDatabase file(m_folder->path() + "medidata/medidata.db");
        QVariantList row = payer(33010, "MDP", name);
        row[1] = QString();
        return file.open() && insertPayer(file, row);
    };
    QVERIFY(writeList("Sozialamt Zürich", "20240101120000"));
    QVERIFY(createPracticeDatabase(db()));
    QCOMPARE(addMediDataPayers(), MediDataImport::Imported);
    const QString number
        = sqliteRows(db(), "SELECT nr FROM zahler_2_vesk WHERE typ = 'MDP';").value(0).value(0);
    QVERIFY(!number.isEmpty());
    {
        PSQLiteDatabase practice(db());
        QVERIFY(practice.open());
        QVERIFY(run(practice, "INSERT INTO patienten_1_vesk (nr, f_nr, zahl_nr) VALUES (7, 1, ?);",
                    {number}));
    }
    QVERIFY(writeList(again, "20240201120000"));
    QCOMPARE(addMediDataPayers(), MediDataImport::Imported);
    const QList<QStringList> mdp = sqliteRows(
        db(), "SELECT nr, firma_bez, valid_to FROM zahler_2_vesk WHERE typ = 'MDP' ORDER BY nr;");
    const QString today = QDate::currentDate().toString("yyyyMMdd");
    if (keeps) {
        QCOMPARE(mdp, QList<QStringList>({{number, again, "99991231"}}));
    } else {
        QCOMPARE(mdp.size(), 2);
        QCOMPARE(mdp.value(0), QStringList({number, "Sozialamt Zürich", today}));
        QVERIFY(mdp.value(1).value(0) != number);
    }
}

// A practice whose largest given number was never recorded (an older version): the number of a
// partner that leaves the list is not given to the next new partner, nor is a number that only
// an invoice's copy of its payer still names.
void TstPracticeUpgrades::removedPartnerNumberNeverGivenAgain()
{
    QList<QPair<QString, QString>> list;
    for (const char c : QByteArray("ABCDEFGHIJKL"))
        list.append({"760100001000" + QString::number(c - 'A'), QString("Kasse %1").arg(c)});
    QVERIFY(makePartnerList(m_folder->path(), list, "20240101120000"));
    QVERIFY(createPracticeDatabase(db()));
    QCOMPARE(addMediDataPayers(), MediDataImport::Imported);
    {
        PSQLiteDatabase practice(db());
        QVERIFY(practice.open());
        QVERIFY(run(practice, "DROP TABLE MEDIDATA_NR_VESK;"));
        practice.close();
    }
    auto numberOf = [this](const QString &name) {
        return sqliteRows(db(), "SELECT nr FROM zahler_2_vesk WHERE firma_bez = '" + name + "';")
            .value(0)
            .value(0);
    };
    QCOMPARE(numberOf("Kasse L"), QStringLiteral("33011"));

    list.removeLast();
    QVERIFY(makePartnerList(m_folder->path(), list, "20240201120000"));
    QCOMPARE(addMediDataPayers(), MediDataImport::Imported);
    QCOMPARE(numberOf("Kasse L"), QString());

    list.append({QStringLiteral("7601000019999"), QStringLiteral("Kasse Neu")});
    QVERIFY(makePartnerList(m_folder->path(), list, "20240301120000"));
    QCOMPARE(addMediDataPayers(), MediDataImport::Imported);
    QCOMPARE(numberOf("Kasse Neu"), QStringLiteral("33012"));

    {
        PSQLiteDatabase practice(db());
        QVERIFY(practice.open());
        QVERIFY(run(practice, "DROP TABLE MEDIDATA_NR_VESK;"));
        QVERIFY(run(practice, "INSERT INTO r_zahler_1_vesk (r_nr, nr, ean, firma_bez) "
                              "VALUES (5, 33020, '7601000018888', 'Kasse Alt');"));
        practice.close();
    }
    list.append({QStringLiteral("7601000017777"), QStringLiteral("Kasse Neuer")});
    QVERIFY(makePartnerList(m_folder->path(), list, "20240401120000"));
    QCOMPARE(addMediDataPayers(), MediDataImport::Imported);
    QCOMPARE(numberOf("Kasse Neuer"), QStringLiteral("33021"));
}

// An own payer recorded after a partner list is numbered below the partners; one that an older
// version numbered among them keeps its number, and every later list is still taken.
void TstPracticeUpgrades::ownPayersAndPartnersNeverShareNumbers()
{
    QVERIFY(makePartnerFile(m_folder->path(), 12, "20240101120000"));
    QVERIFY(createPracticeDatabase(db()));
    {
        PSQLiteDatabase practice(db());
        QVERIFY(practice.open());
        QVERIFY(insertPayer(practice, payer(1, "1", "Eigene Kasse")));
        practice.close();
    }
    QCOMPARE(addMediDataPayers(), MediDataImport::Imported);
    {
        PSQLiteDatabase practice(db());
        QVERIFY(practice.open());
        QCOMPARE(PayerNumbers::nextOwnPayerNumber(practice), QStringLiteral("2"));
        // Stored by an older version after the largest number.
        QVERIFY(insertPayer(practice, payer(33012, "1", "Gemeinde")));
        practice.close();
    }
    // A list with two more partners under a newer stamp: taken, the own payer untouched.
    {
        PSQLiteDatabase partner(m_folder->path() + "medidata/medidata.db");
        QVERIFY(partner.open());
        QVERIFY(insertPayer(partner, payer(33012, "2", "Partner 12")));
        QVERIFY(insertPayer(partner, payer(33013, "2", "Partner 13")));
        QVERIFY(run(partner, "UPDATE UPDATE_MEDIDATA_VESK "
                             "SET update_datetime = '20240201120000';"));
        partner.close();
    }
    QCOMPARE(completeInsurersAndPatientForms(), MediDataImport::Imported);
    QVERIFY(m_notices.isEmpty());
    QCOMPARE(sqliteRows(db(), "SELECT nr, typ, firma_bez FROM zahler_2_vesk WHERE nr IN "
                              "(1, 33011, 33012, 33013, 33014) ORDER BY nr;"),
             QList<QStringList>({{"1", "1", "Eigene Kasse"},
                                 {"33011", "2", "Partner 11"},
                                 {"33012", "1", "Gemeinde"},
                                 {"33013", "2", "Partner 12"},
                                 {"33014", "2", "Partner 13"}}));
    PSQLiteDatabase practice(db());
    QVERIFY(practice.open());
    QCOMPARE(PayerNumbers::nextOwnPayerNumber(practice), QStringLiteral("2"));
    practice.close();
}

void TstPracticeUpgrades::patientFormFiltersCleared()
{
    QVERIFY(createPracticeDatabase(db()));
    const QByteArray filtered = "[button_sql_1]\r\nsql=SELECT nr FROM patienten_1_vesk\r\n"
                                "table_where=nr > 5\r\n";
    QVERIFY(m_folder->write("config_1/patienten_1_vesk002.ini", filtered));
    QVERIFY(m_folder->write("config_1/patienten_notw_1_vesk001.ini", "[Fenster]\r\nbreite=400\r\n"));
    QVERIFY(m_folder->write("config_1/zahler_2_vesk002.ini", filtered));
    QVERIFY(m_folder->write("config_1/patienten_1_vesk001.txt", filtered));
    QVERIFY(m_folder->write("config_2/patienten_1_vesk002.ini", filtered));

    completeInsurersAndPatientForms();
    auto entry = [this](const QString &file, const QString &group, const QString &key) {
        PIniFile ini(m_folder->file(file));
        ini.setGroup(group);
        return ini.readEntry(key, "(fehlt)");
    };
    QCOMPARE(entry("config_1/patienten_1_vesk002.ini", "button_sql_1", "table_where"), QString());
    QCOMPARE(entry("config_1/patienten_1_vesk002.ini", "button_sql_1", "sql"),
             QStringLiteral("SELECT nr FROM patienten_1_vesk"));
    QCOMPARE(entry("config_1/patienten_notw_1_vesk001.ini", "button_sql_1", "table_where"), QString());
    QCOMPARE(entry("config_1/patienten_notw_1_vesk001.ini", "Fenster", "breite"), QStringLiteral("400"));
    QCOMPARE(m_folder->read("config_1/zahler_2_vesk002.ini"), filtered);
    QCOMPARE(m_folder->read("config_1/patienten_1_vesk001.txt"), filtered);
    QCOMPARE(m_folder->read("config_2/patienten_1_vesk002.ini"), filtered);
}

VESK_TEST(TstPracticeUpgrades)
#include "tst_practiceupgrades.moc"
