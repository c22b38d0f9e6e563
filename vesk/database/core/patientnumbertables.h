// The tables of the practice database whose rows are kept under a patient and case number (the
// patients, services, invoices, the medical history and any table of the practice keyed so),
// found from the database's own schema, and the largest numbers they use: a number one of them
// still uses is never given to a new patient or case.
#pragma once

#include <QList>
#include <QString>

class PSQLiteDatabase;

namespace PatientNumberTables {

struct Table
{
    QString table;
    QString nrColumn;   // the patient number
    QString caseColumn; // the case number
};

// Every table with a patient and case number column pair (nr/f_nr, k_nr/k_f_nr or
// pat_nr/pat_fallnr), in name order. *ok false when the schema could not be read.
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
