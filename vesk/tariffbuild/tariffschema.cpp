// Layouts of the tariff database files and of the MediData partner database.
#include "tariffschema.h"

#include "practiceschema.h"
#include "psqlitedatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Turns a kind of database file into the SQL that creates its tables, and runs that SQL. The
// layouts come from two constant arrays: one holds complete CREATE TABLE texts for each kind but
// Tarmed, the other only names and column lists for Tarmed, whose types are derived from the
// column names. createTariffDatabase takes the names from tariffDatabaseTables and the statements
// for them from tariffTableSql and tariffTableExtraSql, so a name returned by the first must be
// known to the second. rebuildTable works on a database that is already open, with statements
// handed in by its caller.
struct FixedTable
{
    // Part of the key: MEDIKAMENTE stands in the array twice with different columns, so a search
    // by name alone could give the layout of the other file.
    TariffDatabaseKind kind;
    const char *name;
    const char *sql;
};

// Written exactly as the builders of the system write them: the readers, the tariff update and
// the partner import rely on these layouts.
const FixedTable fixedTables[] = {
    {TariffDatabaseKind::Tariffs, "MEDIKAMENTE",
     "CREATE TABLE MEDIKAMENTE ( BEZ_D CHAR(80), SUBSTANZ CHAR(80), PREIS CHAR(12), "
     "PHARMACODE CHAR(10), SELBST CHAR(6), GENER CHAR(2), LIMITATION CHAR(2), LIMIT_P CHAR(4), "
     "GRUPPE CHAR(14), SM_NR CHAR(10), E_DATUM INTEGER, HERSTELLER CHAR(80), DAT_VON INTEGER, "
     "DAT_BIS INTEGER, BEZ_F CHAR(80), BEZ_I CHAR(80), SORT_ID INTEGER );"},
    {TariffDatabaseKind::Tariffs, "MIGEL",
     "CREATE TABLE MIGEL ( DEPTH INTEGER, CODE_TITEL_0 CHAR(20), CODE_TITEL_1 CHAR(20), "
     "CODE CHAR(20), NAME CHAR(250), QUANTITY CHAR(10), UNIT CHAR(20), TP CHAR(10), "
     "INTERPRETATION TEXT, LIMITATION TEXT, OLDCODE CHAR(20), VALID_FROM INTEGER, "
     "VALID_TO INTEGER, LANGUAGE CHAR(1));"},
    {TariffDatabaseKind::Tariffs, "LABOR",
     "CREATE TABLE LABOR (CODE CHAR(20), NAME CHAR(250), TP CHAR(10), ANONYMOUSCODE CHAR(20), "
     "LIMITATION TEXT, VALID_FROM INTEGER, VALID_TO INTEGER, LANGUAGE CHAR(1));"},
    {TariffDatabaseKind::Tariffs, "PHYSIO",
     "CREATE TABLE PHYSIO (CODE CHAR(20), NAME CHAR(250), TP CHAR(10), LIMITATION TEXT, "
     "INTERPRETATION TEXT, VALID_FROM INTEGER, VALID_TO INTEGER, LANGUAGE CHAR(1));"},
    {TariffDatabaseKind::Tariffs, "CODE_LISTS",
     "CREATE TABLE CODE_LISTS ( CODE CHAR(30), LIST_TYP CHAR(6) );"},
    {TariffDatabaseKind::Tariffs, "UPDATE_TARIFFS_VESK",
     "CREATE TABLE UPDATE_TARIFFS_VESK (update_datetime CHAR(14));"},
    {TariffDatabaseKind::MedicamentPreparation, "MEDIKAMENTE",
     "CREATE TABLE MEDIKAMENTE ( HERSTELLER CHAR(80), PHARMACODE CHAR(10), SM_NR CHAR(10), "
     "E_DATUM INTEGER, BEZ CHAR(80), PREIS CHAR(12), LIMITATION CHAR(2), LIMIT_P CHAR(4), "
     "GRUPPE CHAR(14), SUBSTANZ CHAR(80), GENER CHAR(2), SELBST CHAR(6), DAT_JM INTEGER, "
     "SORT_ID INTEGER );"},
    {TariffDatabaseKind::Medidata, "UPDATE_MEDIDATA_VESK",
     "CREATE TABLE UPDATE_MEDIDATA_VESK (update_datetime CHAR(14));"},
};

// Holds no SQL: tarmedTableSql assembles the statement from the names, so a column added here
// needs its type in tarmedColumnType unless CHAR(255) fits.
struct TarmedTable
{
    const char *name;
    // Comma-separated without blanks, because the text is split at the comma and nothing is
    // trimmed. Where a list runs over two literals the comma at the break must stay, or F_AL_R and
    // GUELTIG_VON would fuse into one column.
    const char *columns;
};

// The tables and columns of the TARMED database that the practice program reads.
const TarmedTable tarmedTables[] = {
    {"LEISTUNG", "LNR,KNR,SEITE,SEX,LEISTUNG_TYP,BEHANDLUNGSART,TP_AL,TP_TL,F_AL,F_TL,F_AL_R,"
                 "GUELTIG_VON,GUELTIG_BIS"},
    {"LEISTUNG_TEXT", "LNR,SPRACHE,BEZ_255,MED_INTERPRET,TECH_INTERPRET,GUELTIG_VON,GUELTIG_BIS"},
    {"LEISTUNG_HIERARCHIE", "LNR_MASTER,LNR_SLAVE,GUELTIG_VON,GUELTIG_BIS"},
    {"LEISTUNG_ALTER", "LNR,VON_ALTER,BIS_ALTER,VON_TOLERANZ,BIS_TOLERANZ,ZR_EINHEIT,GUELTIG_VON,"
                       "GUELTIG_BIS"},
    {"KAPITEL_TEXT", "KNR,SPRACHE,BEZ_255,GUELTIG_VON,GUELTIG_BIS"},
    {"VERSION", "GUELTIG_VON,GUELTIG_BIS,VERSIONS_NR,VERSIONS_NAMEN"},
};

} // namespace

QStringList tariffDatabaseTables(TariffDatabaseKind kind)
{
    QStringList tables;
    if (kind == TariffDatabaseKind::Tarmed) {
        for (const TarmedTable &t : tarmedTables)
            tables.append(QLatin1String(t.name));
        return tables;
    }
    // The payers table has no entry in fixedTables, since its text comes from createTableSql.
    // Medidata therefore yields zahler_2_vesk first and UPDATE_MEDIDATA_VESK second.
    if (kind == TariffDatabaseKind::Medidata)
        tables.append(QStringLiteral("zahler_2_vesk"));
    for (const FixedTable &t : fixedTables) {
        if (t.kind == kind)
            tables.append(QLatin1String(t.name));
    }
    return tables;
}

// Names are compared exactly, including upper and lower case. A kind and a name that do not belong
// together fall through to the empty string.
QString tariffTableSql(TariffDatabaseKind kind, const QString &table)
{
    if (kind == TariffDatabaseKind::Tarmed) {
        const QStringList columns = tarmedTableColumns(table);
        // Without this test an unknown name would give a CREATE TABLE with an empty column list,
        // which is not valid SQL.
        return columns.isEmpty() ? QString() : tarmedTableSql(table, columns);
    }
    // The partner table is the practice database's payers table under its own name.
    if (kind == TariffDatabaseKind::Medidata && table == QLatin1String("zahler_2_vesk"))
        return createTableSql(table);
    for (const FixedTable &t : fixedTables) {
        if (t.kind == kind && table == QLatin1String(t.name))
            return QLatin1String(t.sql);
    }
    return QString();
}

QStringList tariffTableExtraSql(TariffDatabaseKind kind, const QString &table)
{
    // The kind is tested as well, because the MedicamentPreparation file also has a table
    // MEDIKAMENTE but gets no index.
    if (kind == TariffDatabaseKind::Tariffs && table == QLatin1String("MEDIKAMENTE"))
        return {QStringLiteral("CREATE INDEX MEDIKAMENTE_GRUPPE ON MEDIKAMENTE(GRUPPE ASC);")};
    return {};
}

// The four lists share no name, so the order of the tests does not matter. The whole name must
// match: F_AL is FLOAT, but F_AL_R is in no list and becomes CHAR(255).
QString tarmedColumnType(const QString &column)
{
    // The lists are static: built on the first call and only read afterwards, since the function
    // runs once per column.
    static const QStringList integerColumns
        = {QStringLiteral("GUELTIG_VON"), QStringLiteral("GUELTIG_BIS"), QStringLiteral("MUT_DAT"),
           QStringLiteral("ERSTELLT"), QStringLiteral("AUSGELIEFERT")};
    static const QStringList textColumns
        = {QStringLiteral("KAP_INTERPRET_TEXT"), QStringLiteral("MED_INTERPRET"),
           QStringLiteral("TECH_INTERPRET")};
    static const QStringList floatColumns = {
        QStringLiteral("TP_AL"),        QStringLiteral("TP_ASSI"),      QStringLiteral("TP_TL"),
        QStringLiteral("ANZ_ASSI"),     QStringLiteral("LSTGIMES_MIN"), QStringLiteral("VBNB_MIN"),
        QStringLiteral("BEFUND_MIN"),   QStringLiteral("ZUSATZ_MIN"),   QStringLiteral("RAUM_MIN"),
        QStringLiteral("WECHSEL_MIN"),  QStringLiteral("F_AL"),         QStringLiteral("F_TL"),
        QStringLiteral("VON_ALTER"),    QStringLiteral("VON_TOLERANZ"), QStringLiteral("BIS_ALTER"),
        QStringLiteral("BIS_TOLERANZ"), QStringLiteral("MENGE")};
    static const QStringList int8Columns
        = {QStringLiteral("KAP_INTERPRET_NR"), QStringLiteral("VERSIONS_NR"),
           QStringLiteral("NUMMER"), QStringLiteral("ZR_ANZAHL")};

    if (integerColumns.contains(column))
        return QStringLiteral("INTEGER");
    if (textColumns.contains(column))
        return QStringLiteral("TEXT");
    if (floatColumns.contains(column))
        return QStringLiteral("FLOAT");
    if (int8Columns.contains(column))
        return QStringLiteral("INT8");
    return QStringLiteral("CHAR(255)");
}

// For LEISTUNG with LNR and TP_AL this gives "CREATE TABLE LEISTUNG ( LNR CHAR(255), TP_AL FLOAT
// );". The names go in unquoted, so they must be valid SQL identifiers, and the list must not be
// empty.
QString tarmedTableSql(const QString &table, const QStringList &columns)
{
    QStringList definitions;
    for (const QString &column : columns)
        definitions.append(column + QLatin1Char(' ') + tarmedColumnType(column));
    return QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" ( ")
           + definitions.join(QStringLiteral(", ")) + QStringLiteral(" );");
}

QStringList tarmedTableColumns(const QString &table)
{
    for (const TarmedTable &t : tarmedTables) {
        if (table == QLatin1String(t.name))
            return QString::fromLatin1(t.columns).split(QLatin1Char(','));
    }
    return {};
}

bool rebuildTable(PSQLiteDatabase &db, const QString &table, const QString &createSql,
                  const QStringList &extraSql, QString *error)
{
    // Table names come from this library's texts or an export header, never from a user.
    db.exec(QStringLiteral("DROP TABLE ") + table + QLatin1Char(';'));

    QStringList statements{createSql};
    statements += extraSql;
    // Stops at the first failing statement. No transaction is opened here: unless the caller holds
    // one, the old table is already gone when this returns false.
    for (const QString &sql : statements) {
        db.exec(sql);
        if (!db.lastError().isEmpty()) {
            if (error)
                *error = db.lastError();
            return false;
        }
    }
    return true;
}

bool createTariffDatabase(TariffDatabaseKind kind, const QString &path, QString *error)
{
    // Returns false in every case, so that each exit can store its text and leave in one
    // statement; a null error pointer is accepted.
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };

    const QFileInfo info(path);
    // mkpath also succeeds when the folder is already there. The path is made absolute first, so
    // the folder does not depend on how QDir() is set up.
    if (!QDir().mkpath(info.absolutePath()))
        return fail(
            QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(info.absolutePath()));
    // An old file has to go first: opened again it would still hold its tables, and CREATE TABLE
    // would fail on them.
    if (info.exists() && !QFile::remove(path))
        return fail(QStringLiteral("Die Datei %1 kann nicht ersetzt werden.").arg(path));
    // SQLite could take a rollback journal left beside the old file for one of the new file and
    // play it back. The result is not checked, as there is usually no such file.
    QFile::remove(path + QStringLiteral("-journal"));

    PSQLiteDatabase db(path);
    if (!db.open())
        return fail(QStringLiteral("Die Datenbank %1 kann nicht erstellt werden.").arg(path));

    // A new file: nothing to drop first.
    for (const QString &table : tariffDatabaseTables(kind)) {
        // One list with the CREATE TABLE text in front, since an index can only be created on a
        // table that exists.
        for (const QString &sql :
             QStringList{tariffTableSql(kind, table)} + tariffTableExtraSql(kind, table)) {
            db.exec(sql);
            if (!db.lastError().isEmpty()) {
                // Copied before close(), so that the message does not depend on what lastError()
                // gives once the database is closed.
                const QString sqlError = db.lastError();
                db.close();
                return fail(QStringLiteral("Die Tabelle %1 kann nicht erstellt werden: %2")
                                .arg(table, sqlError));
            }
        }
    }
    db.close();
    return true;
}
