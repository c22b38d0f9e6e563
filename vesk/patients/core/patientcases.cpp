// The case actions on patienten_1_vesk: existence, next case number, discharge and deletion.
#include "patientcases.h"

#include "casedeletions.h"
#include "patientnumbertables.h"
#include "psqlitedatabase.h"
#include "recordnumbers.h"
#include "sqltransaction.h"


namespace PatientCases {

bool exists(PSQLiteDatabase *db, const QString &nr, const QString &caseNr)
{
    return db->exec(QStringLiteral("SELECT nr FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;"), {nr, caseNr}) > 0;
}

QString nextCaseNumber(PSQLiteDatabase *db, const QString &nr)
{
    // Case numbers are compared as numbers also where an old row stored them as text.
    bool ok = false;
    qulonglong largest
        = RecordNumbers::largest(*db, QStringLiteral("patienten_1_vesk"), QStringLiteral("f_nr"),
                                 QStringLiteral("nr = ?"), {nr}, &ok);
    // A case number still used by services, invoices or the history is never given again.
    if (ok && RecordNumbers::isRecordNumber(nr))
        largest = qMax(largest, PatientNumberTables::largestCaseNr(*db, nr, &ok));
    return ok ? QString::number(largest + 1) : QString();
}

Discharge dischargeOf(PSQLiteDatabase *db, const QString &nr, const QString &caseNr)
{
    Discharge d;
    if (db->exec(QStringLiteral("SELECT austritt,austrittT FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;"),
                 {nr, caseNr})
        > 0) {
        d.found = true;
        const QStringList row = db->rows().value(0);
        d.date = row.value(0).trimmed();
        d.time = row.value(1).trimmed();
    } else if (db->lastError().isEmpty()) {
        // A row whose two values are both NULL is dropped by the result; it still exists.
        d.found = exists(db, nr, caseNr);
    }
    return d;
}

bool setDischarge(PSQLiteDatabase *db, const QString &nr, const QString &caseNr, const QString &date,
                  const QString &time)
{
    if (!exists(db, nr, caseNr))
        return false;
    db->exec(QStringLiteral("UPDATE patienten_1_vesk SET austritt = ?, austrittT = ? WHERE nr = ? AND f_nr = ?;"),
             {date, time, nr, caseNr});
    return db->lastError().isEmpty();
}

namespace {

// The tables whose rows keep the patient and case number of a billed case: the invoices, their
// options and copies of the case, and the archived positions. The number must not be given
// again while any of them refers to it.
struct PatientCasesBilledTable
{
    const char *table;
    const char *nrColumn;
    const char *caseColumn;
};
const PatientCasesBilledTable kPatientCasesBilledTables[] = {
    {"r_rechpos_1_vesk", "k_nr", "k_f_nr"}, {"r_vesk", "pat_nr", "pat_fallnr"},
    {"rechnung_1_vesk", "pat_nr", "pat_fallnr"}, {"r_opt_vesk", "pat_nr", "pat_fallnr"},
    {"r_patienten_1_vesk", "nr", "f_nr"},
};

// 1 when a row of the invoice tables refers to the case, 0 when none does, -1 on failure. A
// table an older database lacks holds nothing.
int patientCasesBilledRows(PSQLiteDatabase *db, const QString &nr, const QString &caseNr)
{
    for (const PatientCasesBilledTable &t : kPatientCasesBilledTables) {
        const QString table = QLatin1String(t.table);
        if (!db->tableExists(table)) {
            if (!db->lastError().isEmpty())
                return -1;
            continue;
        }
        // Compared as numbers: older rows keep the numbers as text.
        db->exec(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE CAST(")
                     + QLatin1String(t.nrColumn) + QStringLiteral(" AS INTEGER) = CAST(? AS INTEGER) AND CAST(")
                     + QLatin1String(t.caseColumn) + QStringLiteral(" AS INTEGER) = CAST(? AS INTEGER);"),
                 {nr, caseNr});
        if (!db->lastError().isEmpty())
            return -1;
        if (db->rows().value(0).value(0).toInt() > 0)
            return 1;
    }
    return 0;
}

// The other tables whose rows are kept under the patient and case number (the medical history,
// the medication, and whatever table of the practice keys its rows so), found from the database's
// own schema. The number must not be given again while any of them refers to it. -1 on failure,
// else the number of tables with rows of the case.
int patientCasesHistoryRows(PSQLiteDatabase *db, const QString &nr, const QString &caseNr)
{
    bool ok = false;
    const QList<PatientNumberTables::Table> tables = PatientNumberTables::tables(*db, &ok);
    if (!ok)
        return -1;
    int found = 0;
    for (const PatientNumberTables::Table &t : tables) {
        // The case's own row and its copies, its open services (checked apart) and the invoice
        // tables are not history.
        const QString &name = t.table;
        if (name.compare(QLatin1String("patienten_1_vesk"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("rechpos_1_vesk"), Qt::CaseInsensitive) == 0)
            continue;
        bool billed = false;
        for (const PatientCasesBilledTable &b : kPatientCasesBilledTables)
            billed = billed || name.compare(QLatin1String(b.table), Qt::CaseInsensitive) == 0;
        if (billed)
            continue;
        db->exec(QStringLiteral("SELECT COUNT(*) FROM \"") + name + QStringLiteral("\" WHERE CAST(")
                     + t.nrColumn + QStringLiteral(" AS INTEGER) = CAST(? AS INTEGER) AND CAST(")
                     + t.caseColumn + QStringLiteral(" AS INTEGER) = CAST(? AS INTEGER);"),
                 {nr, caseNr});
        if (!db->lastError().isEmpty())
            return -1;
        if (db->rows().value(0).value(0).toInt() > 0)
            ++found;
    }
    return found;
}

} // namespace

DeleteCheck checkDelete(PSQLiteDatabase *db, const QString &nr, const QString &caseNr)
{
    // Every later case depends on this one, not only the next number: with cases 1 and 3 (2
    // deleted before) case 1 still has a re-admission.
    db->exec(QStringLiteral("SELECT COUNT(*) FROM patienten_1_vesk WHERE nr = ? AND "
                            "CAST(f_nr AS INTEGER) > CAST(? AS INTEGER);"),
             {nr, caseNr});
    if (!db->lastError().isEmpty())
        return DeleteCheck::Failed;
    if (db->rows().value(0).value(0).toInt() > 0)
        return DeleteCheck::LaterCase;
    db->exec(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk WHERE k_nr = ? AND k_f_nr = ?;"), {nr, caseNr});
    if (!db->lastError().isEmpty())
        return DeleteCheck::Failed;
    if (db->rows().value(0).value(0).toInt() > 0)
        return DeleteCheck::HasServices;
    const int billed = patientCasesBilledRows(db, nr, caseNr);
    if (billed < 0)
        return DeleteCheck::Failed;
    if (billed > 0)
        return DeleteCheck::Billed;
    const int history = patientCasesHistoryRows(db, nr, caseNr);
    if (history < 0)
        return DeleteCheck::Failed;
    if (history > 0)
        return DeleteCheck::History;
    db->exec(QStringLiteral("SELECT COUNT(*) FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;"), {nr, caseNr});
    if (!db->lastError().isEmpty())
        return DeleteCheck::Failed;
    return db->rows().value(0).value(0).toInt() > 0 ? DeleteCheck::Allowed : DeleteCheck::Missing;
}

DeleteCheck deleteCase(PSQLiteDatabase *db, const QString &nr, const QString &caseNr)
{
    SqlTransaction transaction(db);
    if (!transaction.isActive())
        return DeleteCheck::Failed;
    const DeleteCheck check = checkDelete(db, nr, caseNr);
    if (check != DeleteCheck::Allowed)
        return check;
    db->exec(QStringLiteral("DELETE FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;"), {nr, caseNr});
    // Recorded with the deletion, for the windows of every workstation still open on the case.
    if (!db->lastError().isEmpty() || !CaseDeletions::recordIn(*db, nr, caseNr) || !transaction.commit())
        return DeleteCheck::Failed;
    return DeleteCheck::Allowed;
}

} // namespace PatientCases
