// Removing an invoice's archive rows.
#include "invoicearchiveremoval.h"

#include "invoicesent.h"
#include "psqlitedatabase.h"
#include "recorddeletions.h"

#include <QDateTime>

namespace {

// The archive tables whose rows the correction forms open by the invoice number alone.
const char *const kFormTables[] = {"r_patienten_1_vesk", "r_therapeuten_1_vesk", "r_zahler_1_vesk"};

} // namespace

// Deletes the invoice's rows from seven archive tables, stopping at the first statement that
// fails. It opens no transaction, so deletes already run are undone only if the caller rolls them
// back. error may be null and is written just on failure.
bool removeInvoiceArchive(PSQLiteDatabase *db, const QString &number, ArchiveRemoval why, QString *error)
{
    // Freeing the number is checked before the first delete: a non-empty refusal leaves these
    // tables as they were and becomes the error text. Other reasons skip this check.
    if (why == ArchiveRemoval::FreeNumber) {
        const QString refused = InvoiceSent::refusal(db, number.trimmed().toLongLong(),
                                                     QStringLiteral("rückgängig gemacht oder gelöscht"));
        if (!refused.isEmpty()) {
            if (error)
                *error = refused;
            return false;
        }
    }
    static const char *const statements[] = {
        "DELETE FROM r_opt_vesk WHERE nr = ?;",
        "DELETE FROM r_pdf_vesk WHERE nr = ?;",
        "DELETE FROM r_vesk WHERE nr = ?;",
        "DELETE FROM r_patienten_1_vesk WHERE r_nr = ?;",
        "DELETE FROM r_therapeuten_1_vesk WHERE r_nr = ?;",
        "DELETE FROM r_zahler_1_vesk WHERE r_nr = ?;",
        "DELETE FROM r_rechpos_1_vesk WHERE r_nr = ?;",
    };
    for (const char *sql : statements) {
        db->exec(QString::fromLatin1(sql), {number});
        if (!db->lastError().isEmpty()) {
            if (error)
                *error = db->lastError();
            return false;
        }
    }
    return true;
}

namespace {

// The coding lines an invoice number carried, kept when the number is freed: a slip of the freed
// invoice paid later names the invoice that holds the number by then, and its reference (whatever
// date it carries) tells it apart only against these.
const char kFreedTable[] = "esr_freigegeben_vesk";

// Copies the non-blank coding lines of the invoice from r_vesk into the table of freed lines,
// which is created on first use. An invoice with none adds no row and still succeeds.
bool recordFreedCodingLines(PSQLiteDatabase *db, const QString &number, QString *error)
{
    auto failed = [&] {
        if (error)
            *error = db->lastError();
        return false;
    };
    db->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + QLatin1String(kFreedTable)
             + QStringLiteral(" (nr TEXT, esr TEXT, freigegeben TEXT);"));
    if (!db->lastError().isEmpty())
        return failed();
    db->exec(QStringLiteral("SELECT esr FROM r_vesk WHERE nr = ?;"), {number});
    if (!db->lastError().isEmpty())
        return failed();
    const QList<QStringList> lines = db->rows();
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    for (const QStringList &line : lines) {
        if (line.value(0).trimmed().isEmpty())
            continue;
        db->exec(QStringLiteral("INSERT INTO ") + QLatin1String(kFreedTable)
                     + QStringLiteral(" (nr, esr, freigegeben) VALUES (?, ?, ?);"),
                 {number.trimmed(), line.value(0).trimmed(), now});
        if (!db->lastError().isEmpty())
            return failed();
    }
    return true;
}

} // namespace

bool freeInvoiceNumber(PSQLiteDatabase *db, const QString &number, QString *error)
{
    // The order matters: removeInvoiceArchive() deletes the r_vesk rows that the coding lines are
    // read from, so these are recorded first. The deletions are recorded once the rows are gone.
    if (!recordFreedCodingLines(db, number, error) || !removeInvoiceArchive(db, number, ArchiveRemoval::FreeNumber, error))
        return false;
    for (const char *table : kFormTables) {
        if (!RecordDeletions::recordIn(*db, QLatin1String(table), {number.trimmed()})) {
            if (error)
                *error = db->lastError();
            return false;
        }
    }
    return true;
}

// Reports the same tables and trimmed key through RecordDeletions::record(), which is given no
// database. freeInvoiceNumber() does not call this; its caller has to.
void announceFreedInvoiceNumber(const QString &number)
{
    for (const char *table : kFormTables)
        RecordDeletions::record(QLatin1String(table), {number.trimmed()});
}

// The patient row stands for the whole invoice: freeInvoiceNumber records the three together.
bool invoiceNumberFreedSince(const RecordDeletions::Stamp &stamp, PSQLiteDatabase *db,
                             const QString &number, bool *ok)
{
    // The key is trimmed as in freeInvoiceNumber(), so that it matches what was recorded there.
    return RecordDeletions::deletedSince(stamp, *db, QLatin1String(kFormTables[0]),
                                         {number.trimmed()}, ok);
}

bool invoiceNumberFreedSince(const RecordDeletions::Stamp &stamp, const QString &number)
{
    return RecordDeletions::deletedSince(stamp, QLatin1String(kFormTables[0]), {number.trimmed()});
}

QHash<QString, qint64> invoiceNumbersFreedAt()
{
    QHash<QString, qint64> freed;
    const QHash<QString, QDateTime> last = RecordDeletions::lastDeletions(QLatin1String(kFormTables[0]));
    // toSecsSinceEpoch() drops the milliseconds, so two deletions within the same second get equal
    // values.
    for (auto it = last.cbegin(); it != last.cend(); ++it)
        freed.insert(it.key(), it.value().toSecsSinceEpoch());
    return freed;
}

// Gives the coding lines by trimmed invoice number. ok must not be null: it is written on every
// path.
QHash<QString, QStringList> freedInvoiceCodingLines(PSQLiteDatabase *db, bool *ok)
{
    QHash<QString, QStringList> freed;
    *ok = true;
    // A table that does not exist yet is no error: the result stays empty and ok true. An error in
    // the lookup itself sets ok to false.
    if (!db->tableExists(QLatin1String(kFreedTable))) {
        *ok = db->lastError().isEmpty();
        return freed;
    }
    db->exec(QStringLiteral("SELECT TRIM(nr), esr FROM ") + QLatin1String(kFreedTable)
             + QStringLiteral(" ORDER BY rowid;"));
    if (!db->lastError().isEmpty()) {
        *ok = false;
        return freed;
    }
    // A number freed more than once collects its lines in rowid order: "12" freed with A and later
    // with B gives A, B.
    for (const QStringList &row : db->rows())
        freed[row.value(0)] << row.value(1).trimmed();
    return freed;
}
