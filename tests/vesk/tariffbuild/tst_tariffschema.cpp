// Layouts of the tariff and partner databases as the files declare them, table rebuilds and the
// update stamps.
#include "psqlitedatabase.h"
#include "tariffschema.h"
#include "testregistry.h"
#include "testsupport.h"
#include "updatestamp.h"

#include <QtTest>

// Lets the enum travel in a QVariant, which the test data columns and QFETCH need. The macro has
// to stand outside any namespace, hence its place before the anonymous one.
Q_DECLARE_METATYPE(TariffDatabaseKind)

namespace {

// "name TYPE" per column, as PRAGMA table_info reports them.
QStringList declaredColumns(PSQLiteDatabase &db, const QString &table)
{
    db.exec(QStringLiteral("PRAGMA table_info(") + table + QStringLiteral(");"));
    QStringList columns;
    // Field 0 of a row is the column's position, field 1 its name and field 2 its declared type:
    // 0, CODE, CHAR(30) becomes "CODE CHAR(30)".
    for (const QStringList &row : db.rows())
        columns.append(row.value(1) + QLatin1Char(' ') + row.value(2));
    return columns;
}

// Splits at a comma followed by a blank. The compiler joins neighbouring literals first, so a
// definition may run across two of them, as "NAME " and "CHAR(250), " do for MIGEL. A blank lost
// at such a seam would merge two words or two columns.
QStringList split(const char *columns)
{
    return QString::fromUtf8(columns).split(QStringLiteral(", "));
}

} // namespace

// The layout tests create a database of one kind in a temporary folder and ask SQLite what it
// holds, while others compare the generated SQL text directly. The remaining tests cover what
// happens to existing content: a rebuild empties one table, creating a database replaces the whole
// file, and writing a stamp replaces the previous one.
class TstTariffSchema : public QObject
{
    Q_OBJECT

private slots:
    void layouts_data();
    void layouts();
    void tablesOfEachFile();
    void createTextsAsWritten();
    void tarmedColumnTypes_data();
    void tarmedColumnTypes();
    void rebuildOnMissingAndFilledTable();
    void createReplacesAnExistingFile();
    void createFailsWhereNoFileCanBe();
    void stamps();
};

// Each row pairs a database kind with a table, and both are needed to find a layout because
// MEDIKAMENTE exists in two kinds. The order of the columns is part of the expectation.
void TstTariffSchema::layouts_data()
{
    QTest::addColumn<TariffDatabaseKind>("kind");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");

    using K = TariffDatabaseKind;
    // Three names by language (BEZ_D, BEZ_F, BEZ_I) and a validity range in DAT_VON and DAT_BIS
    // set this layout apart from the one in medi.db.
    QTest::newRow("MEDIKAMENTE") << K::Tariffs << "MEDIKAMENTE"
                                 << split("BEZ_D CHAR(80), SUBSTANZ CHAR(80), PREIS CHAR(12), "
                                          "PHARMACODE CHAR(10), SELBST CHAR(6), "
                                          "GENER CHAR(2), LIMITATION CHAR(2), LIMIT_P CHAR(4), "
                                          "GRUPPE CHAR(14), SM_NR CHAR(10), "
                                          "E_DATUM INTEGER, HERSTELLER CHAR(80), DAT_VON INTEGER, "
                                          "DAT_BIS INTEGER, BEZ_F CHAR(80), "
                                          "BEZ_I CHAR(80), SORT_ID INTEGER");
    QTest::newRow("MIGEL")
        << K::Tariffs << "MIGEL"
        << split("DEPTH INTEGER, CODE_TITEL_0 CHAR(20), CODE_TITEL_1 CHAR(20), CODE CHAR(20), NAME "
                 "CHAR(250), "
                 "QUANTITY CHAR(10), UNIT CHAR(20), TP CHAR(10), INTERPRETATION TEXT, LIMITATION "
                 "TEXT, "
                 "OLDCODE CHAR(20), VALID_FROM INTEGER, VALID_TO INTEGER, LANGUAGE CHAR(1)");
    QTest::newRow("LABOR") << K::Tariffs << "LABOR"
                           << split("CODE CHAR(20), NAME CHAR(250), TP CHAR(10), ANONYMOUSCODE "
                                    "CHAR(20), LIMITATION TEXT, "
                                    "VALID_FROM INTEGER, VALID_TO INTEGER, LANGUAGE CHAR(1)");
    QTest::newRow("PHYSIO")
        << K::Tariffs << "PHYSIO"
        << split(
               "CODE CHAR(20), NAME CHAR(250), TP CHAR(10), LIMITATION TEXT, INTERPRETATION TEXT, "
               "VALID_FROM INTEGER, VALID_TO INTEGER, LANGUAGE CHAR(1)");
    QTest::newRow("CODE_LISTS") << K::Tariffs << "CODE_LISTS"
                                << split("CODE CHAR(30), LIST_TYP CHAR(6)");
    QTest::newRow("UPDATE_TARIFFS_VESK")
        << K::Tariffs << "UPDATE_TARIFFS_VESK" << split("update_datetime CHAR(14)");
    // Same table name as in the tariffs database, but with a single BEZ, with DAT_JM in place of
    // the validity range, and with the columns in another order. Rows cannot be copied between the
    // two by position.
    QTest::newRow("medi.db MEDIKAMENTE")
        << K::MedicamentPreparation << "MEDIKAMENTE"
        << split("HERSTELLER CHAR(80), PHARMACODE CHAR(10), SM_NR CHAR(10), E_DATUM INTEGER, BEZ "
                 "CHAR(80), "
                 "PREIS CHAR(12), LIMITATION CHAR(2), LIMIT_P CHAR(4), GRUPPE CHAR(14), SUBSTANZ "
                 "CHAR(80), "
                 "GENER CHAR(2), SELBST CHAR(6), DAT_JM INTEGER, SORT_ID INTEGER");
    // valid_from and valid_to are declared DATE, unlike the INTEGER dates of the tariff tables.
    // SQLite has no date type and gives such a column numeric affinity, so 20080101 is stored as a
    // number and reads back as the same digits.
    QTest::newRow("zahler_2_vesk")
        << K::Medidata << "zahler_2_vesk"
        << split(
               "nr INTEGER, ean CHAR(20), ean_r CHAR(20), gesetz CHAR(6), bemerk CHAR(60), "
               "firma_bez CHAR(100), firma_abt CHAR(60), firma_div CHAR(60), firma_sach CHAR(60), "
               "postf CHAR(35), strasse CHAR(35), plz CHAR(12), ort CHAR(35), land CHAR(3), kanton "
               "CHAR(9), "
               "tel CHAR(25), tel2 CHAR(25), tel3 CHAR(25), fax CHAR(25), fax2 CHAR(25), email "
               "CHAR(70), "
               "PR CHAR(1), MP CHAR(1), TGTP CHAR(1), TG CHAR(1), TP CHAR(1), valid_from DATE, "
               "valid_to DATE, typ CHAR(3)");
    QTest::newRow("UPDATE_MEDIDATA_VESK")
        << K::Medidata << "UPDATE_MEDIDATA_VESK" << split("update_datetime CHAR(14)");
    // The types follow from the column names by the rules that tarmedColumnTypes() checks; F_AL is
    // a FLOAT but F_AL_R is text.
    QTest::newRow("LEISTUNG")
        << K::Tarmed << "LEISTUNG"
        << split("LNR CHAR(255), KNR CHAR(255), SEITE CHAR(255), SEX CHAR(255), LEISTUNG_TYP "
                 "CHAR(255), "
                 "BEHANDLUNGSART CHAR(255), TP_AL FLOAT, TP_TL FLOAT, F_AL FLOAT, F_TL FLOAT, "
                 "F_AL_R CHAR(255), GUELTIG_VON INTEGER, GUELTIG_BIS INTEGER");
    QTest::newRow("LEISTUNG_TEXT")
        << K::Tarmed << "LEISTUNG_TEXT"
        << split("LNR CHAR(255), SPRACHE CHAR(255), BEZ_255 CHAR(255), MED_INTERPRET TEXT, "
                 "TECH_INTERPRET TEXT, GUELTIG_VON INTEGER, GUELTIG_BIS INTEGER");
    QTest::newRow("LEISTUNG_HIERARCHIE") << K::Tarmed << "LEISTUNG_HIERARCHIE"
                                         << split("LNR_MASTER CHAR(255), LNR_SLAVE CHAR(255), "
                                                  "GUELTIG_VON INTEGER, GUELTIG_BIS INTEGER");
    QTest::newRow("LEISTUNG_ALTER") << K::Tarmed << "LEISTUNG_ALTER"
                                    << split("LNR CHAR(255), VON_ALTER FLOAT, BIS_ALTER FLOAT, "
                                             "VON_TOLERANZ FLOAT, BIS_TOLERANZ FLOAT, "
                                             "ZR_EINHEIT CHAR(255), GUELTIG_VON INTEGER, "
                                             "GUELTIG_BIS INTEGER");
    QTest::newRow("KAPITEL_TEXT") << K::Tarmed << "KAPITEL_TEXT"
                                  << split("KNR CHAR(255), SPRACHE CHAR(255), BEZ_255 CHAR(255), "
                                           "GUELTIG_VON INTEGER, GUELTIG_BIS INTEGER");
    QTest::newRow("VERSION") << K::Tarmed << "VERSION"
                             << split("GUELTIG_VON INTEGER, GUELTIG_BIS INTEGER, VERSIONS_NR INT8, "
                                      "VERSIONS_NAMEN CHAR(255)");
}

// Every row gets a new file in its own temporary folder, so no table can be left from an earlier
// row.
void TstTariffSchema::layouts()
{
    QFETCH(TariffDatabaseKind, kind);
    QFETCH(QString, table);
    QFETCH(QStringList, columns);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.db"));
    QString error;
    QVERIFY2(createTariffDatabase(kind, file, &error), qPrintable(error));
    PSQLiteDatabase db(file);
    QVERIFY(db.open());
    QCOMPARE(declaredColumns(db, table), columns);
    // For a SELECT, exec() returns the number of rows, so 0 means that the new table is empty. The
    // error text is checked as well, so that a failed statement is not taken for an empty table.
    QCOMPARE(db.exec(QStringLiteral("SELECT * FROM ") + table + QLatin1Char(';')), 0);
    QVERIFY(db.lastError().isEmpty());
    db.close();
}

// Compares the complete content of the schema, so an extra table or index fails the test just as a
// missing one does.
void TstTariffSchema::tablesOfEachFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tariffs.db"));
    QVERIFY(createTariffDatabase(TariffDatabaseKind::Tariffs, file));
    PSQLiteDatabase db(file);
    QVERIFY(db.open());
    // Sorting by type puts the index before the tables. A PRIMARY KEY or UNIQUE constraint could
    // add an automatic index to this list, so such a change to a layout would show up here.
    db.exec(QStringLiteral("SELECT type,name,tbl_name FROM sqlite_master ORDER BY type,name;"));
    QCOMPARE(db.rows(),
             QList<QStringList>({{"index", "MEDIKAMENTE_GRUPPE", "MEDIKAMENTE"},
                                 {"table", "CODE_LISTS", "CODE_LISTS"},
                                 {"table", "LABOR", "LABOR"},
                                 {"table", "MEDIKAMENTE", "MEDIKAMENTE"},
                                 {"table", "MIGEL", "MIGEL"},
                                 {"table", "PHYSIO", "PHYSIO"},
                                 {"table", "UPDATE_TARIFFS_VESK", "UPDATE_TARIFFS_VESK"}}));
    db.close();
    QCOMPARE(tariffDatabaseTables(TariffDatabaseKind::Medidata),
             QStringList({"zahler_2_vesk", "UPDATE_MEDIDATA_VESK"}));
    QCOMPARE(tariffDatabaseTables(TariffDatabaseKind::MedicamentPreparation),
             QStringList({"MEDIKAMENTE"}));
    // A table asked for under the wrong kind gives an empty text, not the layout from the other
    // database.
    QVERIFY(tariffTableSql(TariffDatabaseKind::Tariffs, "zahler_2_vesk").isEmpty());
    QVERIFY(tariffTableSql(TariffDatabaseKind::Medidata, "MIGEL").isEmpty());
}

// SQLite keeps the text of a CREATE TABLE in sqlite_master, so even the spacing counts: CODE_LISTS
// has blanks inside its brackets and LABOR has none.
void TstTariffSchema::createTextsAsWritten()
{
    // The texts stand in the files as the tools write them; readers of other programs see them.
    QCOMPARE(tariffTableSql(TariffDatabaseKind::Tariffs, "CODE_LISTS"),
             QStringLiteral("CREATE TABLE CODE_LISTS ( CODE CHAR(30), LIST_TYP CHAR(6) );"));
    QCOMPARE(tariffTableSql(TariffDatabaseKind::Tariffs, "UPDATE_TARIFFS_VESK"),
             QStringLiteral("CREATE TABLE UPDATE_TARIFFS_VESK (update_datetime CHAR(14));"));
    QCOMPARE(tariffTableSql(TariffDatabaseKind::Tariffs, "LABOR"),
             QStringLiteral("CREATE TABLE LABOR (CODE CHAR(20), NAME CHAR(250), TP CHAR(10), "
                            "ANONYMOUSCODE CHAR(20), LIMITATION TEXT, VALID_FROM INTEGER, "
                            "VALID_TO INTEGER, LANGUAGE CHAR(1));"));
    // The index cannot be part of the CREATE TABLE text, so it comes as a separate statement;
    // tablesOfEachFile() shows that creating the database runs it.
    QCOMPARE(tariffTableExtraSql(TariffDatabaseKind::Tariffs, "MEDIKAMENTE"),
             QStringList({"CREATE INDEX MEDIKAMENTE_GRUPPE ON MEDIKAMENTE(GRUPPE ASC);"}));
    // Here the caller passes only the column names and the types are derived: GUELTIG_VON becomes
    // INTEGER, and VERSIONS_NAMEN, which has no special type, falls back to CHAR(255).
    QCOMPARE(
        tarmedTableSql("VERSION", {"GUELTIG_VON", "VERSIONS_NAMEN"}),
        QStringLiteral("CREATE TABLE VERSION ( GUELTIG_VON INTEGER, VERSIONS_NAMEN CHAR(255) );"));
}

// A TARMED column gets its type from its name alone. The four lists cover the names with a special
// type, and the rows after them show the fallback CHAR(255).
void TstTariffSchema::tarmedColumnTypes_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("type");
    for (const char *c : {"GUELTIG_VON", "GUELTIG_BIS", "MUT_DAT", "ERSTELLT", "AUSGELIEFERT"})
        QTest::newRow(c) << c << "INTEGER";
    for (const char *c : {"KAP_INTERPRET_TEXT", "MED_INTERPRET", "TECH_INTERPRET"})
        QTest::newRow(c) << c << "TEXT";
    for (const char *c : {"TP_AL", "TP_ASSI", "TP_TL", "ANZ_ASSI", "LSTGIMES_MIN", "VBNB_MIN",
                          "BEFUND_MIN", "ZUSATZ_MIN", "RAUM_MIN", "WECHSEL_MIN", "F_AL", "F_TL",
                          "VON_ALTER", "VON_TOLERANZ", "BIS_ALTER", "BIS_TOLERANZ", "MENGE"})
        QTest::newRow(c) << c << "FLOAT";
    // VERSIONS_NR is a number while VERSIONS_NAMEN is not, so the type cannot hang on the shared
    // beginning of the names.
    for (const char *c : {"KAP_INTERPRET_NR", "VERSIONS_NR", "NUMMER", "ZR_ANZAHL"})
        QTest::newRow(c) << c << "INT8";
    // F_AL is a FLOAT, so a match on the beginning of the name would give the wrong type here.
    QTest::newRow("reduced factor") << "F_AL_R"
                                    << "CHAR(255)";
    QTest::newRow("position number") << "LNR"
                                     << "CHAR(255)";
    // Names are compared exactly: neither a trailing blank nor a difference in case is evened out,
    // so a caller has to trim its header names before asking for the type.
    QTest::newRow("name with a blank") << "GUELTIG_VON "
                                       << "CHAR(255)";
    QTest::newRow("other case") << "gueltig_von"
                                << "CHAR(255)";
}

void TstTariffSchema::tarmedColumnTypes()
{
    QFETCH(QString, column);
    QFETCH(QString, type);
    QCOMPARE(tarmedColumnType(column), type);
}

// Takes the same table through three states: missing, filled with one row, and rebuilt empty. A
// faulty CREATE text at the end has to be reported as a failure.
void TstTariffSchema::rebuildOnMissingAndFilledTable()
{
    QTemporaryDir dir;
    // The file does not exist yet; opening it creates an empty database, so the first rebuild
    // finds no table.
    PSQLiteDatabase db(dir.filePath(QStringLiteral("x.db")));
    QVERIFY(db.open());
    const QString sql = tariffTableSql(TariffDatabaseKind::Tariffs, "CODE_LISTS");
    // The DROP of a table that is not there fails without effect.
    QString error;
    QVERIFY2(rebuildTable(db, "CODE_LISTS", sql, {}, &error), qPrintable(error));
    db.exec("INSERT INTO CODE_LISTS VALUES ('7301','physio');");
    // Confirms that the row is really there, otherwise the 0 after the rebuild would prove
    // nothing.
    QCOMPARE(db.exec("SELECT * FROM CODE_LISTS;"), 1);
    QVERIFY(rebuildTable(db, "CODE_LISTS", sql));
    QCOMPARE(db.exec("SELECT * FROM CODE_LISTS;"), 0);
    // The bracket is never closed, so SQLite rejects the statement; the result must be false and
    // the error text filled.
    QVERIFY(!rebuildTable(db, "BROKEN", "CREATE TABLE BROKEN (;", {}, &error));
    QVERIFY(!error.isEmpty());
    db.close();
}

void TstTariffSchema::createReplacesAnExistingFile()
{
    QTemporaryDir dir;
    // Neither sub nor folder exists yet, so creating the database has to create the path as well.
    const QString file = dir.filePath(QStringLiteral("sub/folder/tariffs.db"));
    QVERIFY(createTariffDatabase(TariffDatabaseKind::Tariffs, file));
    {
        // The block closes this connection before the file is replaced.
        PSQLiteDatabase db(file);
        QVERIFY(db.open());
        db.exec("INSERT INTO PHYSIO (CODE) VALUES ('7301');");
        // OLD belongs to no layout. Rebuilding only the known tables would leave it behind, so its
        // absence later shows that the file was started afresh.
        db.exec("CREATE TABLE OLD (a CHAR(1));");
        db.close();
    }
    QVERIFY(createTariffDatabase(TariffDatabaseKind::Tariffs, file));
    PSQLiteDatabase db(file);
    QVERIFY(db.open());
    QCOMPARE(db.exec("SELECT * FROM PHYSIO;"), 0);
    QVERIFY(!db.tableExists("OLD"));
    db.close();
}

// An ordinary file stands where a folder would be needed, so the path below it cannot be created.
// This fails without relying on access rights, which may not stop an administrator account.
void TstTariffSchema::createFailsWhereNoFileCanBe()
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("file"));
    QFile f(blocker);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QString error;
    QVERIFY(!createTariffDatabase(TariffDatabaseKind::Medidata, blocker + "/medidata.db", &error));
    // The message must contain the path, so that a user can see which place was refused.
    QVERIFY2(error.contains(blocker), qPrintable(error));
}

void TstTariffSchema::stamps()
{
    // Before ten o'clock the hour keeps its leading zero: always fourteen digits.
    const QString early = updateStampText(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3)));
    const QString late = updateStampText(QDateTime(QDate(2024, 3, 5), QTime(14, 0, 0)));
    QCOMPARE(early, QStringLiteral("20240305090703"));
    QCOMPARE(late, QStringLiteral("20240305140000"));
    QVERIFY(isLaterStamp(late, early));
    QVERIFY(!isLaterStamp(early, late));
    // The comparison is strict: a stamp is not later than itself.
    QVERIFY(!isLaterStamp(early, early));
    // An empty stamp counts as older than any real one, so a file without a stamp gives way to one
    // that has it, and never the other way round.
    QVERIFY(isLaterStamp(early, QString()));
    QVERIFY(!isLaterStamp(QString(), early));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("medidata.db"));
    QVERIFY(createTariffDatabase(TariffDatabaseKind::Medidata, file));
    PSQLiteDatabase db(file);
    QVERIFY(db.open());
    // An empty stamp table: the file has no stamp.
    QCOMPARE(readUpdateStamp(db, "UPDATE_MEDIDATA_VESK"), QString());
    QVERIFY(writeUpdateStamp(db, "UPDATE_MEDIDATA_VESK", early));
    // The second write replaces the first: the table holds one row afterwards, and reading gives
    // the later stamp.
    QVERIFY(writeUpdateStamp(db, "UPDATE_MEDIDATA_VESK", late));
    QCOMPARE(db.exec("SELECT update_datetime FROM UPDATE_MEDIDATA_VESK;"), 1);
    QCOMPARE(readUpdateStamp(db, "UPDATE_MEDIDATA_VESK"), late);
    // A table the file does not hold reads as no stamp.
    QCOMPARE(readUpdateStamp(db, "UPDATE_TARIFFS_VESK"), QString());
    db.close();
}

VESK_TEST(TstTariffSchema)
#include "tst_tariffschema.moc"
