/*
 * Reads, checks and stores the dated tax-point values of one law, each law having its own table. A
 * law key goes through tableName() before any SQL is built, so an unknown key ends there. load()
 * and save() turn stored rows into shown ones with the same rowsOf(), which lets save() compare
 * the list a caller read earlier with what is stored now. save() runs check() first and only then
 * opens the transaction in which it compares, clears or creates the table and inserts. Nothing is
 * remembered between calls: the state is the caller's rows and the database.
 */
#include "taxpointtable.h"

#include "basetext.h"
#include "practiceschema.h"
#include "psqlitedatabase.h"
#include "sqltransaction.h"
#include "taxpoints.h"

#include <QDate>

#include <algorithm>

namespace TaxPointTable {

// These keys are also the whitelist of tableName(). lawChoices() tells the Tarmed laws by their
// length of three characters, so a further key of three letters would get the suffix too.
QStringList lawKeys()
{
    return {QStringLiteral("KVG"), QStringLiteral("UVG"), QStringLiteral("IVG"), QStringLiteral("MVG"),
            QStringLiteral("VVG"), QStringLiteral("Physiotherapie"), QStringLiteral("Labor")};
}

QStringList lawChoices()
{
    QStringList choices;
    for (const QString &key : lawKeys())
        choices << (key.size() == 3 ? key + QStringLiteral(" (Tarmed)") : key);
    return choices;
}

QString lawKey(const QString &choice)
{
    // Undoes lawChoices(): "KVG (Tarmed)" gives "KVG", while "Labor" has no suffix and comes back
    // whole. The text is not checked here; tableName() does that.
    return choice.endsWith(QLatin1String(" (Tarmed)")) ? choice.left(3) : choice;
}

QString tableName(const QString &law)
{
    // The key becomes part of a table name, which cannot be bound: only the known keys pass.
    if (!lawKeys().contains(law))
        return QString();
    return QStringLiteral("tpw_") + law.toLower() + QStringLiteral("_vesk");
}

// Keeps two cases apart that callers must not mix up: an empty input is an open end and gives
// "99999999", an empty result means the text is no date. "31.12.2025" gives "20251231", "31.12.25"
// has eight characters and gives an empty text.
QString storedDate(const QString &shown)
{
    const QString d = shown.trimmed();
    if (d.isEmpty())
        return QStringLiteral("99999999");
    // Only the ten characters of a day reach dateToStored: it would keep any other text.
    if (d.size() != 10)
        return QString();
    const QString stored = dateToStored(d);
    // Ten characters alone do not make a day, so the converted text is tested once more before it
    // is handed on.
    return isStoredDate(stored) ? stored : QString();
}

namespace {

// Turns the index into the number the user counts: index 0 is "Zeile 1". Blank rows count as well,
// so the number fits the list as shown.
QString rowName(int i)
{
    return QStringLiteral("Zeile ") + QString::number(i + 1);
}

// The stored number is left out of the test, so a row the user has cleared counts as blank
// although it still carries its nr; save() then drops it.
bool isBlankRow(const TaxPointRow &row)
{
    return row.value.trimmed().isEmpty() && row.from.trimmed().isEmpty() && row.to.trimmed().isEmpty();
}

// Messages quote a value in the form it would be stored in, not as it was typed.
QString shownValue(const TaxPointRow &row)
{
    return taxPointValueToStore(row.value);
}

} // namespace

// Works in two passes. The first looks at each row alone and collects the periods, the second
// sorts them by start and compares neighbours. It stops at the first refusal, so the user gets one
// message at a time, while open periods are gathered until the end. A result holds either a
// refusal or open periods, not both. An empty list passes.
Check check(const QList<TaxPointRow> &rows)
{
    Check result;
    struct Period
    {
        // Index into rows, kept because sorting the periods loses their place in the list and the
        // messages name rows by it.
        int row;
        QString from; // yyyyMMdd
        QString to;   // yyyyMMdd, "99999999" open
    };
    QList<Period> periods;
    for (int i = 0; i < rows.size(); ++i) {
        const TaxPointRow &row = rows.at(i);
        if (isBlankRow(row))
            continue;
        QString reason;
        if (!readTaxPointValue(row.value, nullptr, &reason)) {
            result.refusal = rowName(i) + QStringLiteral(", Spalte 'TPW': ") + reason;
            return result;
        }
        const QString from = row.from.trimmed();
        const QString to = row.to.trimmed();
        // Must come before the date test below: storedDate() turns an empty text into "99999999",
        // which would pass there as a valid start.
        if (from.isEmpty()) {
            result.refusal = rowName(i) + QStringLiteral(", Spalte 'Datum von': Es ist kein Datum "
                                                         "eingetragen. Jeder Taxpunktwert braucht "
                                                         "den Tag, ab dem er gilt.");
            return result;
        }
        // An empty "Datum bis" passes this loop, since storedDate() gives "99999999" for it and
        // not an empty text.
        for (const auto &date : {qMakePair(from, QStringLiteral("Datum von")),
                                 qMakePair(to, QStringLiteral("Datum bis"))}) {
            if (storedDate(date.first).isEmpty()) {
                result.refusal = rowName(i) + QStringLiteral(", Spalte '") + date.second
                                 + QStringLiteral("': '") + date.first
                                 + QStringLiteral("' ist kein gültiges Datum. Bitte als TT.MM.JJJJ "
                                                  "eingeben.");
                return result;
            }
        }
        const Period p{i, storedDate(from), storedDate(to)};
        // Both texts are yyyyMMdd, so comparing them as text compares the days. An open end,
        // "99999999", is greater than any start. A period of a single day, with both dates equal,
        // is allowed.
        if (p.to < p.from) {
            result.refusal = rowName(i) + QStringLiteral(": 'Datum bis' (") + to
                             + QStringLiteral(") liegt vor 'Datum von' (") + from + QStringLiteral(").");
            return result;
        }
        periods.append(p);
    }
    // In the order of their start, each period must end before the next one starts; an open one
    // may be closed the day before.
    std::stable_sort(periods.begin(), periods.end(),
                     [](const Period &a, const Period &b) { return a.from < b.from; });
    // Comparing neighbours is enough: when each period ends before the next one starts, no two
    // further apart can overlap. With fewer than two periods the loop does not run.
    for (int k = 0; k + 1 < periods.size(); ++k) {
        const Period &a = periods.at(k);
        const Period &b = periods.at(k + 1);
        const TaxPointRow &ra = rows.at(a.row);
        const TaxPointRow &rb = rows.at(b.row);
        // Tested before the open end is handled: with equal starts, closing the first period the
        // day before the second would put its end before its own start.
        if (a.from == b.from) {
            result.refusal = QStringLiteral("Die ") + rowName(a.row) + QStringLiteral(" und die ")
                             + rowName(b.row) + QStringLiteral(" beginnen beide am ")
                             + dateToDisplay(a.from)
                             + QStringLiteral(". Ein Tag kann nur einen Taxpunktwert haben.");
            // Open periods found at earlier neighbours are dropped, so the caller does not ask
            // about a list that is refused anyway.
            result.openPeriods.clear();
            return result;
        }
        // No overlap here, only a possible gap. After an end on 31.12.2024 the first free day is
        // 01.01.2025: a start on that day continues the list, a start on 01.01.2026 leaves
        // 01.01.2025 to 31.12.2025 without a value. An open end does not get here, as "99999999"
        // is greater than the start.
        if (b.from > a.to) {
            // A day between two periods would have no value: pricing refuses such a day, so the
            // list is refused where the slip is typed (31.12.2024 for 31.12.2025).
            const QDate firstFree = storedDay(a.to).addDays(1);
            if (storedDay(b.from) > firstFree) {
                result.refusal = QStringLiteral("Zwischen der ") + rowName(a.row) + QStringLiteral(" (bis ")
                                 + ra.to.trimmed() + QStringLiteral(") und der ") + rowName(b.row)
                                 + QStringLiteral(" (ab ") + rb.from.trimmed()
                                 + QStringLiteral(") gilt kein Taxpunktwert: vom ") + dateText(firstFree)
                                 + QStringLiteral(" bis ") + dateText(storedDay(b.from).addDays(-1))
                                 + QStringLiteral(" könnten keine Leistungen berechnet werden. Bitte die "
                                                  "Daten so eintragen, dass jeder Zeitraum am Tag nach "
                                                  "dem vorigen beginnt.");
                result.openPeriods.clear();
                return result;
            }
            continue;
        }
        if (a.to == QLatin1String("99999999")) {
            Check::OpenPeriod open;
            open.row = a.row;
            open.nextRow = b.row;
            // A later start on 01.07.2025 gives 30.06.2025. The starts differ and are sorted, so
            // this day is not before the start of the open period.
            open.closeOn = dateText(storedDay(b.from).addDays(-1));
            open.question = QStringLiteral("Der Taxpunktwert ") + shownValue(ra) + QStringLiteral(" (")
                            + rowName(a.row) + QStringLiteral(") gilt ab ") + ra.from.trimmed()
                            + QStringLiteral(" ohne Ende, der Taxpunktwert ") + shownValue(rb)
                            + QStringLiteral(" (") + rowName(b.row) + QStringLiteral(") ab ")
                            + rb.from.trimmed() + QStringLiteral(".\n\nSoll der Taxpunktwert ")
                            + shownValue(ra) + QStringLiteral(" am ") + open.closeOn
                            + QStringLiteral(" enden, dem Tag vor dem Beginn von ") + shownValue(rb)
                            + QStringLiteral("?");
            result.openPeriods.append(open);
            continue;
        }
        // What remains is a period with a fixed end on or after the start of the next. It is
        // refused rather than offered for closing, because the user typed that end.
        result.refusal = QStringLiteral("Die Zeiträume der ") + rowName(a.row) + QStringLiteral(" (")
                         + ra.from.trimmed() + QStringLiteral(" bis ") + ra.to.trimmed()
                         + QStringLiteral(") und der ") + rowName(b.row) + QStringLiteral(" (")
                         + rb.from.trimmed() + QStringLiteral(" bis ")
                         + (rb.to.trimmed().isEmpty() ? QStringLiteral("offen") : rb.to.trimmed())
                         + QStringLiteral(") überschneiden sich. Ein Tag kann nur einen Taxpunktwert "
                                          "haben.");
        result.openPeriods.clear();
        return result;
    }
    // A list left open stays open: closing an open value at the start of a later one that itself
    // ends (a temporary value) would leave every day after that end without a value.
    if (!result.openPeriods.isEmpty() && periods.last().to != QLatin1String("99999999")) {
        // Example: 0.89 is open from 01.01.2024 and 0.91 runs from 01.07.2025 to 31.12.2025.
        // Closing 0.89 on 30.06.2025 would leave no value from 01.01.2026, so the message asks for
        // a row from that day or an open last row.
        const Check::OpenPeriod &open = result.openPeriods.constFirst();
        const Period &last = periods.constLast();
        const TaxPointRow &ro = rows.at(open.row);
        const TaxPointRow &rl = rows.at(last.row);
        const QString after = dateText(storedDay(last.to).addDays(1));
        result.refusal = QStringLiteral("Der Taxpunktwert ") + shownValue(ro) + QStringLiteral(" (")
                         + rowName(open.row) + QStringLiteral(") gilt ohne Ende, der Taxpunktwert ")
                         + shownValue(rl) + QStringLiteral(" (") + rowName(last.row)
                         + QStringLiteral(") endet am ") + rl.to.trimmed()
                         + QStringLiteral(". Endete ") + shownValue(ro) + QStringLiteral(" am ")
                         + open.closeOn + QStringLiteral(", gälte ab ") + after
                         + QStringLiteral(" kein Taxpunktwert mehr. Bitte eine Zeile ab ") + after
                         + QStringLiteral(" eintragen (z.B. ") + shownValue(ro)
                         + QStringLiteral(") oder 'Datum bis' der ") + rowName(last.row)
                         + QStringLiteral(" leer lassen.");
        result.openPeriods.clear();
    }
    return result;
}

// Reverse of storedDate() for real days and the open end.
QString shownDate(const QString &stored)
{
    const QString d = stored.trimmed();
    if (d == QLatin1String("0") || d == QLatin1String("00000000") || d == QLatin1String("99999999"))
        return QString();
    // A stored text that is no day (an older version kept "31.12.25") is shown as it is, for the
    // check to name it, never turned around by position.
    return isStoredDate(d) ? dateToDisplay(d) : d;
}

namespace {

// Used by load() and by the comparison in save(); both must convert alike, or an unchanged list
// would look changed. A column missing from a row reads as empty.
QList<TaxPointRow> rowsOf(const QList<QStringList> &stored)
{
    QList<TaxPointRow> rows;
    for (const QStringList &r : stored) {
        TaxPointRow row;
        // A stored "0" is shown as an empty value.
        row.value = r.value(0) == QLatin1String("0") ? QString() : r.value(0);
        row.from = shownDate(r.value(1));
        row.to = shownDate(r.value(2));
        bool ok = false;
        const int nr = r.value(3).trimmed().toInt(&ok);
        // Rows whose number is 0 or not an integer are passed over, in the editor as well as in
        // the comparison.
        if (!ok || nr == 0)
            continue;
        row.nr = QString::number(nr);
        rows.append(row);
    }
    return rows;
}

} // namespace

// The rows are cleared first, so a failure leaves the caller with an empty list and not with those
// of another law. True with no rows means that nothing is stored; the caller can then show
// unkeptRow().
bool load(PSQLiteDatabase *db, const QString &law, QList<TaxPointRow> *rows, QString *error)
{
    rows->clear();
    const QString table = tableName(law);
    if (table.isEmpty()) {
        *error = QStringLiteral("Unbekannte Liste ") + law;
        return false;
    }
    // Reading writes nothing: a list the practice does not keep is priced from "Andere
    // Abrechnungswerte", and a row stored here on opening would fix that value for good.
    if (!db->tableExists(table))
        return true;
    // The order by nr matters beyond the display, since save() compares the two lists position by
    // position.
    db->exec(QStringLiteral("SELECT wert,datum_von,datum_bis,nr FROM ") + table
             + QStringLiteral(" ORDER BY nr;"));
    if (!db->lastError().isEmpty()) {
        *error = db->lastError();
        return false;
    }
    *rows = rowsOf(db->rows());
    return true;
}

TaxPointRow unkeptRow(const QString &law, QString *error)
{
    TaxPointRow row;
    QString why;
    const QString value = defaultTaxPointValue(law, &why);
    // A null value, not merely an empty one, is the sign that the list has no default. The reason
    // is passed on only if the caller gave a place for it.
    if (value.isNull()) {
        if (error)
            *error = why;
        return row;
    }
    row.value = value;
    row.from = QStringLiteral("01.01.2003");
    return row;
}

// Goes from the cheap refusals to the write: unknown law, no values, failed check, then the
// transaction. Each outcome has its own field in the result, and ok is set only after the commit.
SaveResult save(PSQLiteDatabase *db, const QString &law, const QList<TaxPointRow> &rows,
                const QList<TaxPointRow> *expected)
{
    SaveResult result;
    const QString table = tableName(law);
    if (table.isEmpty()) {
        result.error = QStringLiteral("Unbekannte Liste ") + law;
        return result;
    }
    // Comes before check(), so a list without a single value is reported as noValues even if some
    // dates are filled in or wrong.
    bool anyValue = false;
    for (const TaxPointRow &row : rows)
        anyValue = anyValue || !row.value.trimmed().isEmpty();
    if (!anyValue) {
        result.noValues = true;
        return result;
    }
    // Nothing is written that pricing would read otherwise than the window shows it.
    const Check checked = check(rows);
    if (!checked.storable()) {
        // When the refusal is empty, the list failed for an open period, so a first one exists.
        // Its question serves as the reason.
        result.refusal = checked.refusal.isEmpty() ? checked.openPeriods.constFirst().question
                                                   : checked.refusal;
        return result;
    }
    SqlTransaction transaction(db);
    // From here up to commit() every early return leaves the transaction uncommitted.
    if (!transaction.isActive()) {
        result.error = db->lastError();
        return result;
    }
    // What is stored now is compared inside the write transaction: a list changed meanwhile by
    // another window, workstation or the update is never written over.
    if (expected) {
        // Stays empty when the table does not exist, so expected must then be an empty list; the
        // row from unkeptRow() would count as a difference.
        QList<TaxPointRow> now;
        if (db->tableExists(table)) {
            db->exec(QStringLiteral("SELECT wert,datum_von,datum_bis,nr FROM ") + table
                     + QStringLiteral(" ORDER BY nr;"));
            if (!db->lastError().isEmpty()) {
                result.error = db->lastError();
                return result;
            }
            now = rowsOf(db->rows());
        }
        // Compares the row numbers too, not only value and dates.
        if (now != *expected) {
            result.changedUnderneath = true;
            return result;
        }
    }
    // The rows replace the stored ones inside one transaction, so a failing write keeps the old.
    if (db->tableExists(table))
        db->exec(QStringLiteral("DELETE FROM ") + table + QLatin1Char(';'));
    else
        db->exec(createTableSql(table));
    // Covers both branches above, the emptying and the creation of the table.
    if (!db->lastError().isEmpty()) {
        result.error = db->lastError();
        return result;
    }
    int written = 0;
    for (int i = 0; i < rows.size(); ++i) {
        if (isBlankRow(rows.at(i)))
            continue;
        // The number is the place in the shown list, blank rows included: with rows 1 and 3 filled
        // and row 2 blank, the numbers 1 and 3 are stored. The four values follow the column order
        // of the table.
        db->exec(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" VALUES (?,?,?,?);"),
                 {taxPointValueToStore(rows.at(i).value), storedDate(rows.at(i).from),
                  storedDate(rows.at(i).to), i + 1});
        if (!db->lastError().isEmpty()) {
            result.error = db->lastError();
            return result;
        }
        ++written;
    }
    if (!transaction.commit()) {
        result.error = db->lastError();
        return result;
    }
    // Taken over only after the commit, so a failed save reports 0 rows.
    result.written = written;
    result.ok = written > 0;
    return result;
}

} // namespace TaxPointTable
