// The column order of the archive tables of the practice database that the 4.40 creation reads.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace Z5 {

// The CREATE TABLE text of one of the 31 tables of the practice database ("CREATE TABLE " + name
// + " ( " + definitions + " );"), the same text the practice program creates it with; names are
// matched exactly; empty for any other name. The creation reads "r_vesk", "r_opt_vesk",
// "r_rechpos_1_vesk", "r_patienten_1_vesk", "r_therapeuten_1_vesk" and "r_zahler_1_vesk".
QString createTableSql(const QString &table);
// "nr,esr,storno,..." for a table createTableSql knows; empty otherwise.
QString tableColumnList(const QString &table);
QStringList tableColumnNames(const QString &table);
// Column name to the value at the same position.
QMap<QString, QString> columnValueMap(const QString &table, const QStringList &values);

} // namespace Z5
