// Numbers of the payers: own payers below the partner range, partners after every number given.
#include "payernumbers.h"

#include "psqlitedatabase.h"
#include "recordnumbers.h"

#include <algorithm>

namespace PayerNumbers {

namespace {

const char kPayerTable[] = "zahler_2_vesk";
// The largest number given to a partner; one row.
const char kGivenTable[] = "MEDIDATA_NR_VESK";

qulonglong largestGiven(PSQLiteDatabase &db, bool *ok)
{
    *ok = true;
    if (!db.tableExists(QLatin1String(kGivenTable)))
        return 0;
    return RecordNumbers::largest(db, QLatin1String(kGivenTable), QStringLiteral("last_nr"),
                                  QString(), {}, ok);
}

} // namespace

bool isPayerTable(const QString &table)
{
    return table.compare(QLatin1String(kPayerTable), Qt::CaseInsensitive) == 0;
}

QString nextOwnPayerNumber(PSQLiteDatabase &db)
{
    bool ok = false;
    const QString table = QLatin1String(kPayerTable);
    const QString nr = QStringLiteral("nr");
    const qulonglong below
        = RecordNumbers::largest(db, table, nr, QStringLiteral("CAST(TRIM(nr) AS INTEGER) < ?"),
                                 {static_cast<qlonglong>(kFirstPartnerNumber)}, &ok);
    if (!ok)
        return QString();
    if (below + 1 < kFirstPartnerNumber)
        return QString::number(below + 1);
    // The own range is full: after everything stored, which the partner take-over never gives.
    const qulonglong all = RecordNumbers::largest(db, table, nr, QString(), {}, &ok);
    bool givenOk = false;
    const qulonglong given = largestGiven(db, &givenOk);
    if (!ok || !givenOk)
        return QString();
    return QString::number(std::max(all, given) + 1);
}

qulonglong nextPartnerNumber(PSQLiteDatabase &db)
{
    bool ok = false;
    qulonglong largest = RecordNumbers::largest(db, QLatin1String(kPayerTable),
                                                QStringLiteral("nr"), QString(), {}, &ok);
    if (!ok)
        return 0;
    // Numbers in use beyond the payer table: the cases' payers and the payers copied into the
    // invoices (a partner removed by an older version may live on there).
    static const char *const users[][2]
        = {{"patienten_1_vesk", "zahl_nr"}, {"r_zahler_1_vesk", "nr"}};
    for (const auto &user : users) {
        if (!db.tableExists(QLatin1String(user[0])))
            continue;
        // A layout without that column holds no number in use there.
        bool read = false;
        const qulonglong used = RecordNumbers::largest(
            db, QLatin1String(user[0]), QLatin1String(user[1]), QString(), {}, &read);
        if (read)
            largest = std::max(largest, used);
    }
    const qulonglong given = largestGiven(db, &ok);
    if (!ok)
        return 0;
    return std::max({largest + 1, given + 1, kFirstPartnerNumber});
}

bool recordPartnerNumber(PSQLiteDatabase &db, qulonglong number)
{
    const QString table = QLatin1String(kGivenTable);
    if (!db.tableExists(table)) {
        db.exec(QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (last_nr INT8);"));
        if (!db.lastError().isEmpty())
            return false;
    }
    bool ok = false;
    const qulonglong given = largestGiven(db, &ok);
    if (!ok)
        return false;
    if (given >= number)
        return true;
    db.exec(QStringLiteral("DELETE FROM ") + table + QLatin1Char(';'));
    if (!db.lastError().isEmpty())
        return false;
    db.exec(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (last_nr) VALUES (?);"),
            QVariantList{QVariant(static_cast<qlonglong>(number))});
    return db.lastError().isEmpty();
}

} // namespace PayerNumbers
