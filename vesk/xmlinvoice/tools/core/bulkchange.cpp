// The bulk change of stored invoice data.
#include "bulkchange.h"

#include "invoicearchiveremoval.h"
#include "numberlist.h"
#include "psqlitedatabase.h"
#include "sqltransaction.h"

#include <QSet>

#include <algorithm>

namespace BulkChange {

namespace {

// Merged, ascending ranges, for the membership test of many stored numbers.
QList<NumberList::Range> merged(QList<NumberList::Range> ranges)
{
    std::sort(ranges.begin(), ranges.end(),
              [](const NumberList::Range &a, const NumberList::Range &b) { return a.low < b.low; });
    QList<NumberList::Range> out;
    for (const NumberList::Range &r : qAsConst(ranges)) {
        if (!out.isEmpty() && r.low <= out.last().high + 1)
            out.last().high = qMax(out.last().high, r.high);
        else
            out << r;
    }
    return out;
}

bool contains(const QList<NumberList::Range> &ranges, qint64 n)
{
    auto it
        = std::upper_bound(ranges.cbegin(), ranges.cend(), n,
                           [](qint64 value, const NumberList::Range &r) { return value < r.low; });
    return it != ranges.cbegin() && n <= (it - 1)->high;
}

QString conditionText(const Conditions &c, QVariantList *params)
{
    QString sql;
    if (!c.law.isEmpty()) {
        sql += QStringLiteral(" AND zahl_gesetz = ?");
        *params << c.law;
    }
    if (!c.reason.isEmpty()) {
        sql += QStringLiteral(" AND gesetz_grund = ?");
        *params << c.reason;
    }
    if (!c.canton.isEmpty()) {
        sql += QStringLiteral(" AND gesetz_kanton = ?");
        *params << c.canton;
    }
    return sql;
}

// The rows (key column, r_nr) of the stored patient rows whose key lies within the ranges and
// that meet the conditions. One statement whatever the number of items: the tables have no
// index, so a statement per number would read the table once per number.
QList<int> select(PSQLiteDatabase *db, const QString &keyColumn, const QString &list, const Conditions &c, bool *ok)
{
    if (ok)
        *ok = true;
    const QList<NumberList::Range> ranges = merged(NumberList::parse(list));
    if (ranges.isEmpty())
        return {};
    QVariantList params{ranges.first().low, ranges.last().high};
    const QString sql = QStringLiteral("SELECT DISTINCT ") + keyColumn
                        + QStringLiteral(", r_nr FROM r_patienten_1_vesk WHERE ") + keyColumn
                        + QStringLiteral(" BETWEEN ? AND ?") + conditionText(c, &params) + QLatin1Char(';');
    db->exec(sql, params);
    if (!db->lastError().isEmpty()) {
        if (ok)
            *ok = false;
        return {};
    }
    QSet<int> seen;
    QList<int> numbers;
    for (const QStringList &row : db->rows()) {
        bool keyOk = false;
        const qint64 key = row.value(0).trimmed().toLongLong(&keyOk);
        bool nrOk = false;
        const int nr = row.value(1).trimmed().toInt(&nrOk);
        if (!keyOk || !nrOk || nr <= 0 || !contains(ranges, key) || seen.contains(nr))
            continue;
        seen.insert(nr);
        numbers << nr;
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

} // namespace

QString runList(QList<int> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    QStringList items;
    int i = 0;
    while (i < numbers.size()) {
        int j = i;
        while (j + 1 < numbers.size() && numbers.at(j + 1) == numbers.at(j) + 1)
            ++j;
        if (j - i >= 2) {
            items << QString::number(numbers.at(i)) + QStringLiteral(" bis ") + QString::number(numbers.at(j));
        } else {
            for (int k = i; k <= j; ++k)
                items << QString::number(numbers.at(k));
        }
        i = j + 1;
    }
    return items.join(QStringLiteral(", "));
}

QString lawCode(const QString &choice)
{
    const int i = QStringList{QStringLiteral("KVG"), QStringLiteral("UVG"), QStringLiteral("IVG"), QStringLiteral("MVG"),
                              QStringLiteral("VVG")}
                      .indexOf(choice);
    return i < 0 ? QString() : QString::number(i);
}

QString reasonCode(const QString &choice)
{
    const int i = QStringList{QStringLiteral("Krankheit"), QStringLiteral("Unfall"), QStringLiteral("Mutterschaft"),
                              QStringLiteral("Prävention"), QStringLiteral("Geburtsgebrechen")}
                      .indexOf(choice);
    return i < 0 ? QString() : QString::number(i);
}

QString tiersValue(const QString &choice)
{
    if (choice == QLatin1String("Tiers Garant"))
        return QStringLiteral("TG");
    if (choice == QLatin1String("Tiers Payant"))
        return QStringLiteral("TP");
    return QString();
}

QList<int> selectByInvoiceNumbers(PSQLiteDatabase *db, const QString &list, const Conditions &conditions, bool *ok)
{
    return select(db, QStringLiteral("r_nr"), list, conditions, ok);
}

QList<int> selectByPatientNumbers(PSQLiteDatabase *db, const QString &list, const Conditions &conditions, bool *ok)
{
    return select(db, QStringLiteral("nr"), list, conditions, ok);
}

bool setTiersMode(PSQLiteDatabase *db, const QList<int> &selected, const QString &mode,
                  const RecordDeletions::Stamp &selectedAt, QList<int> *freed, QString *error)
{
    if (freed)
        freed->clear();
    // The write lock first: between the check of the numbers and the update no other workstation
    // can undo an invoice or give its number again.
    SqlTransaction transaction(db, SqlTransaction::Immediate);
    if (!transaction.isActive()) {
        if (error)
            *error = db->lastError();
        return false;
    }
    if (selectedAt.stored < 0) {
        if (error)
            *error = QStringLiteral("Die Liste der gelöschten Rechnungen konnte vor der Auswahl nicht gelesen werden.");
        return false;
    }
    // Nothing recorded as deleted since the selection: no number to check.
    const RecordDeletions::Stamp now = RecordDeletions::stamp(*db);
    if (now.stored < 0) {
        if (error)
            *error = db->lastError();
        return false;
    }
    const bool anyDeleted = now.stored != selectedAt.stored || now.inMemory != selectedAt.inMemory;
    QList<int> invoices;
    for (int n : selected) {
        if (!anyDeleted) {
            invoices << n;
            continue;
        }
        bool readable = false;
        const bool gone = invoiceNumberFreedSince(selectedAt, db, QString::number(n), &readable);
        if (!readable) {
            if (error)
                *error = db->lastError();
            return false;
        }
        if (gone) {
            if (freed)
                *freed << n;
        } else {
            invoices << n;
        }
    }
    // A few hundred numbers per statement keep the count of bound values far below SQLite's limit.
    const int chunk = 500;
    for (int i = 0; i < invoices.size(); i += chunk) {
        const QList<int> part = invoices.mid(i, chunk);
        QVariantList params{mode};
        QStringList marks;
        for (int n : part) {
            params << n;
            marks << QStringLiteral("?");
        }
        db->exec(QStringLiteral("UPDATE r_vesk SET vergart = ? WHERE nr IN (") + marks.join(QLatin1Char(','))
                     + QStringLiteral(");"),
                 params);
        if (!db->lastError().isEmpty()) {
            if (error)
                *error = db->lastError();
            return false;
        }
    }
    if (!transaction.commit()) {
        if (error)
            *error = db->lastError();
        return false;
    }
    return true;
}

} // namespace BulkChange
