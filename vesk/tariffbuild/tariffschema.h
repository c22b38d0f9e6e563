// Layouts of the tariff database files and of the MediData partner database.
#pragma once

#include <QString>
#include <QStringList>

class PSQLiteDatabase;

// The kinds of file below the program folder whose tables this library creates.
enum class TariffDatabaseKind {
    Tariffs, // tariffs/tariffs.db and tariffs/tariffs_new.db
    Tarmed, // tarmed_mdb/tarmed.db, tariffs/tarmed.db, tariffs/tarmed_KVG.db, tariffs/tarmed_UVG.db
    MedicamentPreparation, // medi_list/medi.db
    Medidata               // medidata/medidata.db
};

// The tables of one kind of file, in creation order. For Tarmed these are the tables the
// practice program reads; a real export may hold more.
QStringList tariffDatabaseTables(TariffDatabaseKind kind);

// The CREATE TABLE text of a table of the given kind, written exactly as the tools of the
// system write it; "" for a table the kind does not hold. Tarmed tables get the columns the
// practice program reads, typed by tarmedColumnType().
QString tariffTableSql(TariffDatabaseKind kind, const QString &table);

// The extra statements that belong to a table (the index MEDIKAMENTE_GRUPPE of tariffs.db).
QStringList tariffTableExtraSql(TariffDatabaseKind kind, const QString &table);

// The declared type a TARMED export column gets from its name alone: INTEGER for the dates,
// TEXT for the interpretations, FLOAT for points, factors and ages, INT8 for a few counters and
// CHAR(255) for every other name. The name is used as it stands (no trimming).
QString tarmedColumnType(const QString &column);

// "CREATE TABLE " + table + " ( " + "name type" joined by ", " + " );" for an export header.
QString tarmedTableSql(const QString &table, const QStringList &columns);

// The columns of the TARMED tables that the practice program reads, in the order this library
// creates them; empty for another table name.
QStringList tarmedTableColumns(const QString &table);

// Rebuilds one table the way the tools do: DROP TABLE (which fails without effect when the
// table is missing), then the CREATE TABLE text and its extra statements. True when the create
// statements succeeded; the error text of the first failing one goes to *error.
bool rebuildTable(PSQLiteDatabase &db, const QString &table, const QString &createSql,
                  const QStringList &extraSql = {}, QString *error = nullptr);

// Creates a new file of the given kind at path, with every table of the kind empty (the update
// stamp tables without a row). An existing file at path is replaced as a whole. False, with a
// German reason in *error, when the file cannot be written.
bool createTariffDatabase(TariffDatabaseKind kind, const QString &path, QString *error = nullptr);
