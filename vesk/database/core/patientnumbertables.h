// The tables of the practice database whose rows are kept under a patient and case number (the
// patients, services, invoices, the medical history and any table of the practice keyed so),
// found from the database's own schema, and the largest numbers they use: a number one of them
// still uses is never given to a new patient or case.
#pragma once

#include <QList>
#include <QPair>
#include <QStringList>
#include <QString>

class PSQLiteDatabase;

namespace PatientNumberTables {

struct Table
{
    QString table;
    QString nrColumn;   // the patient number
    QString caseColumn; // the case number
};

// The patient and case number columns among a table's columns: a column "<p>nr" with a column
// "<p>f_nr", "<p>fallnr" or "<p>fall_nr" beside it (nr/f_nr, k_nr/k_f_nr, pat_nr/pat_fallnr),
// where a <p> ending in "pat" or "patient" may also drop it (patnr/fallnr, patient_nr/fall_nr);
// names as the schema writes them. Empty names when the table has no such pair.
QPair<QString, QString> numberColumns(const QStringList &columns);

// Every table with a patient and case number column pair (numberColumns of its schema), in name
// order. *ok false when the schema could not be read.
QList<Table> tables(PSQLiteDatabase &db, bool *ok = nullptr);

// The largest patient number any of them uses, with a below above 0 the largest below it; 0 when
// none. *ok false on a failed statement.
qulonglong largestPatientNr(PSQLiteDatabase &db, qulonglong below = 0, bool *ok = nullptr);

// The largest case number any of them uses under the patient number; 0 when none.
qulonglong largestCaseNr(PSQLiteDatabase &db, const QString &patientNr, bool *ok = nullptr);

// Whether a row of any of them is kept under the patient and case number.
bool caseInUse(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr,
               bool *ok = nullptr);

} // namespace PatientNumberTables
