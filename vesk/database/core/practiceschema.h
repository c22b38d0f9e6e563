// The CREATE TABLE texts of the practice database and the column lists taken from them.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The CREATE TABLE text of one of the program's own tables, on one line:
// "CREATE TABLE " + name + " ( " + definitions joined by ", " + " );". Names are matched exactly
// and case-sensitively; "" for any other name. With the driver "QIBASE" in connectionSettings
// the types INT4 and INT8 read INT.
QString createTableSql(const QString &table);

// The record of the services files imported and exported, so that importing one again is
// noticed: the file's creation stamp, its SHA-256 digest, when, which case ("nr/fall", empty for
// all), how many services and the kind ("I" imported, "E" exported). Created when missing.
QString serviceImportTableSql();

// The row keys of the services files' sources, so that a service a source gives again (corrected
// or not) is known as the service it became: the source (the biller's and provider's EAN and ZSR
// of the file), patient and case number, the file's row key, what the source gave under it last
// and the service here it became (each: patient, case, date, count, number, list, session, body
// side and reference joined by tabs). Created when missing.
QString serviceSourceLinesTableSql();

// Which service of an invoice each row pasted from its services ("Kopieren aus Rechnung") became:
// the invoice, the service there (patient, case, date, count, number, list, session, body side
// and reference, as the pasted rows compare them), the case it was pasted into and the service it
// became there, and when. Created when missing.
QString pastedOriginsTableSql();

// The names createTableSql knows, in the order it tests them.
QStringList practiceTableNames();
// The tables every practice database holds from its creation on and no upgrade makes (the
// patients and the payers): a file without them is no practice database.
QStringList practiceCoreTables();

// The CREATE INDEX IF NOT EXISTS texts of the table's indexes, one statement each; empty for a
// table without indexes. The archive and position tables are indexed on the columns the
// invoice runs and the XML batch look rows up by (the invoice and case numbers), so that a
// lookup does not read the whole archive. The open service rows are unique by case and key
// (servicekeys.h): that index is CREATE UNIQUE INDEX.
QStringList createIndexSqls(const QString &table);

// The column names of a CREATE TABLE text in table order, joined by "," without blanks: the text
// after the first "(" is split at ",", each part stripped and cut before its first blank.
QString columnListOfSql(const QString &createSql);

// columnListOfSql(createTableSql(table)); "" for an unknown table.
QString tableColumnList(const QString &table);
// The number of columns of the table's text (its commas + 1); 0 for an unknown table.
int tableColumnCount(const QString &table);
// Pairs the table's column names with the row's values by position, up to the shorter list.
QMap<QString, QString> columnValueMap(const QString &table, const QStringList &row);
