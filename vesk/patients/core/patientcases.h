// The case actions on patienten_1_vesk: existence, next case number, discharge and deletion.
#pragma once

#include "recordstamp.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class PSQLiteDatabase;

// Every function works on an open connection to the practice database that the caller owns;
// values are bound, nothing is shown.
namespace PatientCases {

// Whether the row of patient nr, case caseNr exists.
bool exists(PSQLiteDatabase *db, const QString &nr, const QString &caseNr);

// The highest case number of the patient plus 1, as decimal text; "1" for a patient without
// cases; empty when the statement fails.
QString nextCaseNumber(PSQLiteDatabase *db, const QString &nr);

// What a list or dialog shows of a case: its person (name, birth date) and its discharge, with
// the mark of the record of deletions. The discharge and the deletion of a case are written only
// over such a stamp, compared inside their transaction: a case deleted meanwhile, perhaps with
// its number given to another patient, or corrected to another person, is refused.
RecordStamp caseStamp(PSQLiteDatabase *db, const QString &nr, const QString &caseNr);

// The key of a case in listStamps(): "nr/caseNr", trimmed.
QString caseKey(const QString &nr, const QString &caseNr);

// The rows of a list statement (whose first two columns are nr and f_nr of patienten_1_vesk) and
// a stamp of each listed case, read in one read transaction. ok false when a statement failed
// (error says why).
struct Listed {
    bool ok = false;
    QString error;
    QList<QStringList> rows;
    // The stamp of a listed case by caseKey(); invalid for a case not listed. Made when asked:
    // a list of thousands of cases keeps only what it read.
    RecordStamp stamp(const QString &key) const;

    QHash<QString, QStringList> stored; // the stamped columns of each listed case, by caseKey()
    RecordDeletions::Stamp deletions;
};
// The columns a list's statement ends its rows with, after those it shows: "nr,f_nr,…".
QString stampedColumns();
Listed listCases(PSQLiteDatabase *db, const QString &sql, const QVariantList &params);

enum class Shown {
    Same,    // stored and still the case the stamp was taken of
    Changed, // deleted, its number given again, or its person corrected meanwhile
    Failed,  // a statement failed
};

struct Discharge {
    Shown shown = Shown::Failed;
    bool found = false; // shown == Same
    QString date;       // yyyyMMdd, trimmed
    QString time;
    RecordStamp loaded; // hand to setDischarge(): the case with the discharge shown now
};
// The discharge of the case of the stamp as stored now, provided it is still that case. A
// discharge set since the stamp was taken is no conflict: the dialog shows it.
Discharge dischargeOf(PSQLiteDatabase *db, const RecordStamp &shown);
// Writes austritt and austrittT of the case of loaded (from dischargeOf) in one transaction, after
// comparing it with what is stored now: Changed when the case was deleted, given to another
// patient, corrected or discharged elsewhere since it was loaded; nothing is written then.
Shown setDischarge(PSQLiteDatabase *db, const RecordStamp &loaded, const QString &date, const QString &time);

enum class DeleteCheck {
    Allowed,
    LaterCase,   // the patient has a case numbered above this one (a re-admission)
    HasServices, // rechpos_1_vesk holds services of the case
    Billed,      // invoices or archived positions refer to the case
    History,     // other rows kept under the case's numbers (medical history, medication, ...)
    Missing,     // no such case
    Failed,      // a statement failed
    Changed,     // no longer the case of the stamp (deleted, number given again, other person)
};
DeleteCheck checkDelete(PSQLiteDatabase *db, const QString &nr, const QString &caseNr);
// The same for the case of a stamp; Changed when it is no longer that case.
DeleteCheck checkDelete(PSQLiteDatabase *db, const RecordStamp &shown);

// Checks again and deletes the case of the stamp in one transaction, so that a case that gained a
// re-admission, services or an invoice since the question, or that is no longer the case shown,
// is kept. Returns the check's result; the row is gone only with Allowed.
DeleteCheck deleteCase(PSQLiteDatabase *db, const RecordStamp &shown);

} // namespace PatientCases
