// The case actions on patienten_1_vesk: existence, next case number, discharge and deletion.
#include "patientcases.h"

#include "personidentity.h"

#include "casedeletions.h"
#include "patientnumbertables.h"
#include "psqlitedatabase.h"
#include "recordnumbers.h"
#include "sqltransaction.h"

namespace {

const QStringList &caseKeyColumns()
{
    static const QStringList columns = {QStringLiteral("nr"), QStringLiteral("f_nr")};
    return columns;
}

// The key columns come first, so that no stored case reads as a row of NULLs; then the person the
// list names, then the discharge.
const QStringList &caseColumns()
{
    static const QStringList columns = {QStringLiteral("nr"),      QStringLiteral("f_nr"),
                                        QStringLiteral("name"),    QStringLiteral("gname"),
                                        QStringLiteral("vorname"), QStringLiteral("geb"),
                                        QStringLiteral("austritt"), QStringLiteral("austrittT")};
    return columns;
}

// Whether the case as stored now names another person than the one loaded. As the forms judge
// it: the same person is born on the same day and keeps his name or his first name, so a typing
// slip mended or a name changed with marriage is no other person.
bool otherPerson(const RecordStamp &loaded, const RecordStore::Change &change)
{
    // Names and dates compare as every import compares persons (Platform::PersonIdentity).
    const auto same = [&](const char *column) {
        const QString name = QLatin1String(column);
        const QString before = loaded.value(name);
        const QString now = change.value(loaded, name);
        return qstrcmp(column, "geb") == 0 ? Platform::PersonIdentity::sameDate(before, now)
                                           : Platform::PersonIdentity::sameName(before, now);
    };
    if (!same("geb"))
        return true;
    // A name left empty tells nothing; without any name loaded the birth date decides.
    bool named = false;
    for (const char *column : {"name", "gname", "vorname"}) {
        if (loaded.value(QLatin1String(column)).trimmed().isEmpty())
            continue;
        named = true;
        if (same(column))
            return false;
    }
    return named;
}

// The one store of the case rows for the list's actions: it alone takes and compares their stamps.
class CaseStore : public RecordStore
{
public:
    static RecordStamp stampNow(PSQLiteDatabase &db, const QString &nr, const QString &caseNr)
    {
        const RecordDeletions::Stamp deletions = RecordDeletions::stamp(db);
        return take(db, RecordDeletions::caseTable(), caseKeyColumns(), {nr.trimmed(), caseNr.trimmed()},
                    caseColumns(), deletions);
    }
    static RecordStamp fromListed(const QStringList &row, const RecordDeletions::Stamp &deletions)
    {
        return fromRead(RecordDeletions::caseTable(), caseKeyColumns(), {row.value(0).trimmed(), row.value(1).trimmed()},
                        caseColumns(), {row}, deletions);
    }
    using RecordStore::changeSince;
    using RecordStore::withRows;
};

} // namespace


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

RecordStamp caseStamp(PSQLiteDatabase *db, const QString &nr, const QString &caseNr)
{
    return CaseStore::stampNow(*db, nr, caseNr);
}

QString caseKey(const QString &nr, const QString &caseNr)
{
    return nr.trimmed() + QLatin1Char('/') + caseNr.trimmed();
}

QString stampedColumns()
{
    return caseColumns().join(QLatin1Char(','));
}

RecordStamp Listed::stamp(const QString &key) const
{
    const auto it = stored.constFind(key);
    return it == stored.constEnd() ? RecordStamp() : CaseStore::fromListed(it.value(), deletions);
}

Listed listCases(PSQLiteDatabase *db, const QString &sql, const QVariantList &params)
{
    Listed listed;
    // One read transaction: the stamps describe the rows the list shows, not a later state.
    SqlTransaction reading(db);
    if (!reading.isActive()) {
        listed.error = db->lastError();
        return listed;
    }
    const RecordDeletions::Stamp deletions = RecordDeletions::stamp(*db);
    db->exec(sql, params);
    if (!db->lastError().isEmpty()) {
        listed.error = db->lastError();
        return listed;
    }
    // Each row ends with the stamped columns (stampedColumns()): the list shows the others.
    const int stamped = caseColumns().size();
    for (const QStringList &row : db->rows()) {
        if (row.size() < stamped) {
            listed.error = QStringLiteral("Die Liste liest die Spalten der Fälle nicht.");
            listed.rows.clear();
            return listed;
        }
        const QStringList own = row.mid(row.size() - stamped);
        listed.rows << row.mid(0, row.size() - stamped);
        listed.stored.insert(caseKey(own.value(0), own.value(1)), own);
    }
    listed.deletions = deletions;
    reading.commit();
    listed.ok = true;
    return listed;
}

namespace {

// Whether the case of the stamp is still stored as that case; the state now in *change.
Shown compareShown(PSQLiteDatabase *db, const RecordStamp &shown, RecordStore::Change *change)
{
    *change = CaseStore::changeSince(*db, shown);
    if (!change->ok)
        return Shown::Failed;
    if (change->deleted || change->now.isEmpty() || otherPerson(shown, *change))
        return Shown::Changed;
    return Shown::Same;
}

} // namespace

Discharge dischargeOf(PSQLiteDatabase *db, const RecordStamp &shown)
{
    Discharge d;
    RecordStore::Change change;
    d.shown = compareShown(db, shown, &change);
    if (d.shown != Shown::Same)
        return d;
    d.found = true;
    d.date = change.value(shown, QStringLiteral("austritt"));
    d.time = change.value(shown, QStringLiteral("austrittT"));
    d.loaded = CaseStore::withRows(shown, change.now);
    return d;
}

Shown setDischarge(PSQLiteDatabase *db, const RecordStamp &loaded, const QString &date, const QString &time)
{
    SqlTransaction transaction(db, SqlTransaction::Immediate);
    if (!transaction.isActive())
        return Shown::Failed;
    RecordStore::Change change;
    const Shown shown = compareShown(db, loaded, &change);
    if (shown != Shown::Same)
        return shown;
    // A discharge set elsewhere while the dialog was open is not written over unseen.
    if (!change.unchanged())
        return Shown::Changed;
    db->exec(QStringLiteral("UPDATE patienten_1_vesk SET austritt = ?, austrittT = ? WHERE nr = ? AND f_nr = ?;"),
             {date, time, loaded.key().value(0), loaded.key().value(1)});
    if (!db->lastError().isEmpty() || !transaction.commit())
        return Shown::Failed;
    return Shown::Same;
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

DeleteCheck checkDelete(PSQLiteDatabase *db, const RecordStamp &shown)
{
    RecordStore::Change change;
    switch (compareShown(db, shown, &change)) {
    case Shown::Failed:
        return DeleteCheck::Failed;
    case Shown::Changed:
        return DeleteCheck::Changed;
    case Shown::Same:
        break;
    }
    return checkDelete(db, shown.key().value(0), shown.key().value(1));
}

DeleteCheck deleteCase(PSQLiteDatabase *db, const RecordStamp &shown)
{
    SqlTransaction transaction(db, SqlTransaction::Immediate);
    if (!transaction.isActive())
        return DeleteCheck::Failed;
    const DeleteCheck check = checkDelete(db, shown);
    if (check != DeleteCheck::Allowed)
        return check;
    const QString nr = shown.key().value(0);
    const QString caseNr = shown.key().value(1);
    db->exec(QStringLiteral("DELETE FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;"), {nr, caseNr});
    // Recorded with the deletion, for the windows of every workstation still open on the case.
    if (!db->lastError().isEmpty() || !CaseDeletions::recordIn(*db, nr, caseNr) || !transaction.commit())
        return DeleteCheck::Failed;
    return DeleteCheck::Allowed;
}

} // namespace PatientCases
