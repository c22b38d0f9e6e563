// The TARMED database tarmed_mdb/tarmed.db built from the TAB-separated table exports of the
// federal TARMED database: one table per export file.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The records of one export text: the header first, then one record per data line. Fields are
// separated by TAB (empty ones counted); while a record has fewer fields than the header and
// lines follow, the next line is joined to it with an LF. A CR before a line end is dropped.
// A record with more fields than the header whose surplus comes from TABs inside values between
// double quotes gets those values back whole.
QList<QStringList> tarmedExportRecords(const QString &text);

// A value of a data record as it is stored: in a date column "dd.MM.yyyy[ time]" (also between
// quotes, with one-digit days and months, or as "yyyy-MM-dd") becomes "yyyyMMdd"; then one
// double quote at each end is removed, white space simplified. The build refuses a date column
// value that does not so become a date.
QString tarmedExportValue(const QString &value, bool dateColumn);

// Whether a column's declared type makes it a date column (its values converted).
bool isTarmedDateColumn(const QString &column);

// Builds the database at dbPath from every file of exportFolder whose name ends in ".txt" (any
// case), in name order; table name = file name up to its first ".". The file is built under a
// temporary name, one transaction per table, and takes the place of the old one only when all
// tables were written: on any failure the old database stays as it was (also when a ".txt" of
// the folder cannot be read or is a link, or no file gives a table). A file without a line is
// passed over. progress (may be
// empty) gets each file's base name. False with a German reason in *error.
bool buildTarmedDatabase(const QString &exportFolder, const QString &dbPath, QString *error,
                         const std::function<void(const QString &)> &progress = {});
