/*
 * Looks up, adds and replaces single entries of the practice's own tariff table. A save runs in
 * one transaction: it compares the stored entry with the loaded one, settles whose number was
 * typed, deletes the row to be replaced and inserts the new one. find supplies the comparison and
 * exists the decision between asking, replacing and adding. Outcomes other than Saved return
 * without a successful commit.
 */
#include "owntariffs.h"

#include "practiceschema.h"
#include "psqlitedatabase.h"
#include "sqltransaction.h"

namespace OwnTariffs {

namespace {

// The SQL texts below spell the table name out, so changing it here alone would check and create
// one table but read and write another.
const QString kTable = QStringLiteral("tarife_vesk");

// 1 when a row exists, 0 when not, -1 on error.
int exists(PSQLiteDatabase *db, const QString &nr)
{
    db->exec(QStringLiteral("SELECT nr FROM tarife_vesk WHERE trim(nr) = ?;"), {nr.trimmed()});
    if (!db->lastError().isEmpty())
        return -1;
    return db->rowCount() > 0 ? 1 : 0;
}

} // namespace

QString priceText(const QString &typed)
{
    QString t = typed.trimmed();
    if (t.isEmpty())
        return QString();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = t.toDouble(&ok);
    return QString::number(ok ? value : 0.0, 'f', 2);
}

bool find(PSQLiteDatabase *db, const QString &nr, OwnTariff *entry, QString *error)
{
    // Returns false without touching error. A caller that tells "none" from "failed" by error has
    // to pass in an empty string, as save does.
    if (!db->tableExists(kTable))
        return false;
    db->exec(QStringLiteral("SELECT nr,text,tp,sfr FROM tarife_vesk WHERE trim(nr) = ?;"),
             {nr.trimmed()});
    if (!db->lastError().isEmpty()) {
        if (error)
            *error = db->lastError();
        return false;
    }
    if (db->rowCount() == 0)
        return false;
    // The fields are trimmed on reading, so surrounding blanks in the table do not count as a
    // change when save compares.
    const QStringList row = db->rows().value(0);
    *entry = {row.value(0).trimmed(), row.value(1).trimmed(), row.value(2).trimmed(), row.value(3).trimmed()};
    return true;
}

SaveResult save(PSQLiteDatabase *db, const QString &storedNumber, const OwnTariff &entry,
                const std::function<bool()> &confirmOverwrite, const OwnTariff *loaded)
{
    SaveResult result;
    // Until the save succeeds the result names the old number, so the window goes on standing for
    // the entry it had.
    result.storedNumber = storedNumber;
    const QString number = entry.nr.trimmed();
    if (number.isEmpty()) {
        result.outcome = Outcome::MissingNumber;
        return result;
    }
    // Reads the connection's present error, so it has to be called before another statement runs.
    auto fail = [&] {
        result.outcome = Outcome::Failed;
        result.error = db->lastError();
        return result;
    };
    SqlTransaction transaction(db);
    if (!transaction.isActive())
        return fail();
    if (!db->tableExists(kTable)) {
        db->exec(createTableSql(kTable));
        if (!db->lastError().isEmpty())
            return fail();
    }
    // A new entry has no stored number and nothing to compare with.
    if (loaded && !storedNumber.trimmed().isEmpty()) {
        OwnTariff now;
        QString error;
        if (!find(db, storedNumber, &now, &error)) {
            // find returns false for both cases; the error text separates a failed statement from
            // an entry that was deleted.
            if (!error.isEmpty())
                return fail();
            result.outcome = Outcome::Gone;
            return result;
        }
        // Compares texts, not amounts: a loaded price of "5" differs from a stored "5.00".
        if (!(now == *loaded)) {
            result.outcome = Outcome::ChangedUnderneath;
            return result;
        }
    }
    const int target = exists(db, number);
    const int stored = storedNumber.isEmpty() ? 0 : exists(db, storedNumber);
    if (target < 0 || stored < 0)
        return fail();

    // A window of entry 10 with 20 typed and stored asks first, then replaces 20 and leaves 10.
    // The callback runs with the transaction open, so it must not begin another on this
    // connection; a null callback counts as no.
    if (target == 1 && number != storedNumber.trimmed()) {
        // The typed number belongs to another entry.
        if (!confirmOverwrite || !confirmOverwrite()) {
            result.outcome = Outcome::Cancelled;
            return result;
        }
        db->exec(QStringLiteral("DELETE FROM tarife_vesk WHERE trim(nr) = ?;"), {number});
    } else if (stored == 1) {
        // Also the path for a new number: with 20 typed and not stored, entry 10 is deleted here
        // and comes back below as 20.
        db->exec(QStringLiteral("DELETE FROM tarife_vesk WHERE trim(nr) = ?;"),
                 {storedNumber.trimmed()});
    }
    if (!db->lastError().isEmpty())
        return fail();
    db->exec(QStringLiteral("INSERT INTO tarife_vesk (nr,text,tp,sfr) VALUES (?,?,?,?);"),
             {number, entry.text, priceText(entry.tp), priceText(entry.sfr)});
    // The commit is tried only when the INSERT succeeded.
    if (!db->lastError().isEmpty() || !transaction.commit())
        return fail();
    result.outcome = Outcome::Saved;
    result.storedNumber = number;
    return result;
}

} // namespace OwnTariffs
