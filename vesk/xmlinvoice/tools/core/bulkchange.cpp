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

// The patient, case, law, reason and canton of a row of the patient copy (from its third column
// on), as compared.
QString copyText(const QStringList &row)
{
    QStringList values;
    for (int c = 2; c < 7; ++c)
        values << row.value(c).trimmed();
    return values.join(QLatin1Char('\t'));
}

// The rows of a copy, sorted and joined.
QHash<int, QString> joined(QHash<int, QStringList> rows)
{
    QHash<int, QString> out;
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        std::sort(it.value().begin(), it.value().end());
        out.insert(it.key(), it.value().join(QLatin1Char('\n')));
    }
    return out;
}

const char kCopyColumns[] = ", r_nr, nr, f_nr, zahl_gesetz, gesetz_grund, gesetz_kanton FROM r_patienten_1_vesk WHERE ";

// The invoices (r_nr) of the stored patient rows whose key lies within the ranges and that meet
// the conditions, with those rows in *copies. One statement whatever the number of items: the
// tables have no index, so a statement per number would read the table once per number.
QList<int> select(PSQLiteDatabase *db, const QString &keyColumn, const QString &list, const Conditions &c,
                  QHash<int, QString> *copies, bool *ok)
{
    if (ok)
        *ok = true;
    const QList<NumberList::Range> ranges = merged(NumberList::parse(list));
    if (ranges.isEmpty())
        return {};
    QVariantList params{ranges.first().low, ranges.last().high};
    const QString sql = QStringLiteral("SELECT DISTINCT ") + keyColumn + QLatin1String(kCopyColumns) + keyColumn
                        + QStringLiteral(" BETWEEN ? AND ?") + conditionText(c, &params) + QLatin1Char(';');
    db->exec(sql, params);
    if (!db->lastError().isEmpty()) {
        if (ok)
            *ok = false;
        return {};
    }
    QSet<int> seen;
    QList<int> numbers;
    QHash<int, QStringList> rows;
    for (const QStringList &row : db->rows()) {
        bool keyOk = false;
        const qint64 key = row.value(0).trimmed().toLongLong(&keyOk);
        bool nrOk = false;
        const int nr = row.value(1).trimmed().toInt(&nrOk);
        if (!keyOk || !nrOk || nr <= 0 || !contains(ranges, key))
            continue;
        rows[nr] << copyText(row);
        if (seen.contains(nr))
            continue;
        seen.insert(nr);
        numbers << nr;
    }
    std::sort(numbers.begin(), numbers.end());
    *copies = joined(rows);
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

namespace {

// A few hundred numbers per statement keep the count of bound values far below SQLite's limit.
const int kChunk = 500;

QString marks(int n)
{
    QStringList m;
    for (int i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return m.join(QLatin1Char(','));
}

// The Tiers modes of the invoices as stored now; an invoice without an r_vesk row is missing. One
// statement between the lowest and the highest number, whatever the number of invoices (the
// tables have no index). False with the error on a database failure.
bool readModes(PSQLiteDatabase *db, const QList<int> &invoices, const QSet<int> &wanted, QHash<int, QString> *modes,
               QString *error)
{
    modes->clear();
    if (invoices.isEmpty())
        return true;
    const auto [low, high] = std::minmax_element(invoices.cbegin(), invoices.cend());
    db->exec(QStringLiteral("SELECT nr, vergart FROM r_vesk WHERE nr BETWEEN ? AND ?;"), {*low, *high});
    if (!db->lastError().isEmpty()) {
        *error = db->lastError();
        return false;
    }
    for (const QStringList &row : db->rows()) {
        const int nr = row.value(0).trimmed().toInt();
        if (wanted.contains(nr))
            modes->insert(nr, row.value(1).trimmed());
    }
    return true;
}

// The rows of the patient copies of the invoices meeting the conditions, as stored now.
bool readCopies(PSQLiteDatabase *db, const QList<int> &invoices, const QSet<int> &wanted, const Conditions &c,
                QHash<int, QString> *copies, QString *error)
{
    copies->clear();
    if (invoices.isEmpty())
        return true;
    const auto [low, high] = std::minmax_element(invoices.cbegin(), invoices.cend());
    QVariantList params{*low, *high};
    db->exec(QStringLiteral("SELECT r_nr") + QLatin1String(kCopyColumns) + QStringLiteral("r_nr BETWEEN ? AND ?")
                 + conditionText(c, &params) + QLatin1Char(';'),
             params);
    if (!db->lastError().isEmpty()) {
        *error = db->lastError();
        return false;
    }
    QHash<int, QStringList> rows;
    for (const QStringList &row : db->rows()) {
        const int nr = row.value(1).trimmed().toInt();
        if (wanted.contains(nr))
            rows[nr] << copyText(row);
    }
    *copies = joined(rows);
    return true;
}

Selection selectRead(PSQLiteDatabase *db, const QString &keyColumn, const QString &list, const Conditions &c, bool *ok)
{
    Selection s;
    s.conditions = c;
    if (ok)
        *ok = false;
    // One read: the numbers and what is compared later describe the same state.
    SqlTransaction reading(db);
    if (!reading.isActive())
        return s;
    s.at = RecordDeletions::stamp(*db);
    bool read = false;
    s.invoices = select(db, keyColumn, list, c, &s.copies, &read);
    QString error;
    const QSet<int> wanted(s.invoices.cbegin(), s.invoices.cend());
    if (!read || !readModes(db, s.invoices, wanted, &s.modes, &error)) {
        s.invoices.clear();
        s.modes.clear();
        s.copies.clear();
        return s;
    }
    reading.commit();
    if (ok)
        *ok = true;
    return s;
}

// What differs between what the selection read of an invoice and what is stored now, for the
// user; empty when nothing does. A Tiers mode set to the mode chosen meanwhile is no conflict.
QString difference(const Selection &read, int invoice, const QHash<int, QString> &modes,
                   const QHash<int, QString> &copies, const QString &mode)
{
    if (!read.modes.contains(invoice))
        return QStringLiteral("nicht gelesen");
    if (!modes.contains(invoice))
        return QStringLiteral("nicht mehr gespeichert");
    QStringList parts;
    const QString now = modes.value(invoice);
    if (read.modes.value(invoice) != now && now != mode)
        parts << QStringLiteral("Tiers-Modus jetzt ") + (now.isEmpty() ? QStringLiteral("leer") : now);
    if (read.copies.value(invoice) != copies.value(invoice))
        parts << QStringLiteral("Patient, Fall, Gesetz, Grund oder Kanton geändert");
    return parts.join(QStringLiteral(", "));
}

} // namespace

Selection selectByInvoiceNumbers(PSQLiteDatabase *db, const QString &list, const Conditions &conditions, bool *ok)
{
    return selectRead(db, QStringLiteral("r_nr"), list, conditions, ok);
}

Selection selectByPatientNumbers(PSQLiteDatabase *db, const QString &list, const Conditions &conditions, bool *ok)
{
    return selectRead(db, QStringLiteral("nr"), list, conditions, ok);
}

TiersResult setTiersMode(PSQLiteDatabase *db, const Selection &selection, const QString &mode)
{
    TiersResult r;
    // The write lock first: between the check of the numbers and the update no other workstation
    // can undo an invoice, give its number again or correct it.
    SqlTransaction transaction(db, SqlTransaction::Immediate);
    if (!transaction.isActive()) {
        r.error = db->lastError();
        return r;
    }
    if (selection.at.stored < 0) {
        r.error = QStringLiteral("Die Liste der gelöschten Rechnungen konnte vor der Auswahl nicht gelesen werden.");
        return r;
    }
    // Nothing recorded as deleted since the selection: no number to check.
    const RecordDeletions::Stamp now = RecordDeletions::stamp(*db);
    if (now.stored < 0) {
        r.error = db->lastError();
        return r;
    }
    const bool anyDeleted = now.stored != selection.at.stored || now.inMemory != selection.at.inMemory;
    const QSet<int> wanted(selection.invoices.cbegin(), selection.invoices.cend());
    QHash<int, QString> modes, copies;
    if (!readModes(db, selection.invoices, wanted, &modes, &r.error)
        || !readCopies(db, selection.invoices, wanted, selection.conditions, &copies, &r.error))
        return r;
    QList<int> invoices;
    for (int n : selection.invoices) {
        if (anyDeleted) {
            bool readable = false;
            const bool gone = invoiceNumberFreedSince(selection.at, db, QString::number(n), &readable);
            if (!readable) {
                r.error = db->lastError();
                return r;
            }
            if (gone) {
                r.freed << n;
                continue;
            }
        }
        const QString differs = difference(selection, n, modes, copies, mode);
        if (!differs.isEmpty()) {
            r.changed << n;
            r.changes << QStringLiteral("Nr ") + QString::number(n) + QStringLiteral(": ") + differs;
            continue;
        }
        invoices << n;
    }
    for (int i = 0; i < invoices.size(); i += kChunk) {
        const QList<int> part = invoices.mid(i, kChunk);
        QVariantList params{mode};
        for (int n : part)
            params << n;
        db->exec(QStringLiteral("UPDATE r_vesk SET vergart = ? WHERE nr IN (") + marks(part.size())
                     + QStringLiteral(");"),
                 params);
        if (!db->lastError().isEmpty()) {
            r.error = db->lastError();
            return r;
        }
    }
    if (!transaction.commit()) {
        r.error = db->lastError();
        return r;
    }
    r.written = invoices;
    r.ok = true;
    return r;
}

} // namespace BulkChange
