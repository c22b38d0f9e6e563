// The case actions on patienten_1_vesk: existence, next case number, discharge and deletion.
#pragma once

#include <QString>

class PSQLiteDatabase;

// Every function works on an open connection to the practice database that the caller owns;
// values are bound, nothing is shown.
namespace PatientCases {

// Whether the row of patient nr, case caseNr exists.
bool exists(PSQLiteDatabase *db, const QString &nr, const QString &caseNr);

// The highest case number of the patient plus 1, as decimal text; "1" for a patient without
// cases; empty when the statement fails.
QString nextCaseNumber(PSQLiteDatabase *db, const QString &nr);

struct Discharge {
    bool found = false;
    QString date; // yyyyMMdd, trimmed
    QString time;
};
Discharge dischargeOf(PSQLiteDatabase *db, const QString &nr, const QString &caseNr);
// Writes austritt and austrittT of an existing case; false when the case is missing or the
// update fails.
bool setDischarge(PSQLiteDatabase *db, const QString &nr, const QString &caseNr, const QString &date,
                  const QString &time);

enum class DeleteCheck {
    Allowed,
    LaterCase,   // the patient has a case numbered above this one (a re-admission)
    HasServices, // rechpos_1_vesk holds services of the case
    Billed,      // invoices or archived positions refer to the case
    History,     // other rows kept under the case's numbers (medical history, medication, ...)
    Missing,     // no such case
    Failed,      // a statement failed
};
DeleteCheck checkDelete(PSQLiteDatabase *db, const QString &nr, const QString &caseNr);

// Checks again and deletes the case row in one transaction, so that a case that gained a
// re-admission, services or an invoice since the question is kept. Returns the check's result; the row is
// gone only with Allowed.
DeleteCheck deleteCase(PSQLiteDatabase *db, const QString &nr, const QString &caseNr);

} // namespace PatientCases
