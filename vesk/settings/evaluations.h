// The evaluations of the invoiced data: billed services and the diagnoses statistics of a year.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class PSQLiteDatabase;

namespace BilledServices {

// The column titles of the billed-services list.
QStringList titles();
// The invoiced positions summed per month and tariff type (liste), in that order: first and
// last day (dd.MM.yyyy), type, quantity, AL points, TL points, both, total CHF (two decimals),
// each under its title. One row of empty values when there are none.
QList<QStringList> rows(PSQLiteDatabase &db);

} // namespace BilledServices

namespace DiagnosisStatistics {

// The label of an age ("0 bis 9" ... "110 bis ..."); empty below 0.
QString ageGroup(int age);
// The codes of a diagnosis text: none for at most one character, the text itself for two,
// otherwise the pieces between blanks and the separator characters.
QStringList codesOf(const QString &codeText, const QString &separators);
// The column titles of the statistics list.
QStringList titles();
// The query rows of the year (code text, two counts, name, first name, patient number, birth
// date), ordered by patient number; the year is bound.
QList<QStringList> queryRows(PSQLiteDatabase &db, const QString &year);
// The list rows (six values each) of the statistics over the query rows: per code and age group,
// the totals, and the per-patient listing. A code counts once per patient. A patient whose age
// is not known (no birth year, or born after the year) counts under "Alter unbekannt", after the
// age groups, and is listed without an age.
QList<QStringList> build(const QList<QStringList> &queryRows, const QString &year,
                         const QString &separators);

} // namespace DiagnosisStatistics
