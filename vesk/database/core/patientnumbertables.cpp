// The patient and case number tables from the schema.
#include "patientnumbertables.h"

#include "psqlitedatabase.h"
#include "recordnumbers.h"

#include <QHash>
#include <QPair>
#include <QRegularExpression>
#include <QSet>

namespace PatientNumberTables {

// The first column in table order that has a partner wins; later pairs are not looked at.
QPair<QString, QString> numberColumns(const QStringList &columns)
{
    // Matching is done in lower case, while the stored value keeps the schema's spelling for the
    // result.
    QHash<QString, QString> byLower;
    for (const QString &c : columns)
        byLower.insert(c.toLower(), c);
    // A case number column beside a patient number column "<p>nr": "<p>f_nr", "<p>fallnr" or
    // "<p>fall_nr", where <p> may also end in "pat" or "patient" (patnr/fallnr,
    // patient_nr/fall_nr).
    const QStringList caseEnds = {QStringLiteral("f_nr"), QStringLiteral("fallnr"), QStringLiteral("fall_nr")};
    // No prefix can end in two of these words, so stopping at the first match below loses nothing.
    const QStringList personWords = {QStringLiteral("patient_"), QStringLiteral("patient"), QStringLiteral("pat_"),
                                     QStringLiteral("pat")};
    for (const QString &c : columns) {
        const QString lower = c.toLower();
        // Case number columns end in "nr" too; without this skip one could be taken for a patient
        // number.
        if (!lower.endsWith(QLatin1String("nr")) || lower.endsWith(QLatin1String("f_nr"))
            || lower.endsWith(QLatin1String("fallnr")) || lower.endsWith(QLatin1String("fall_nr")))
            continue;
        // "patient_nr" gives the prefix "patient_", and dropping the word adds "". So
        // "patient_f_nr", "patient_fallnr" and "patient_fall_nr" are tried first, then "f_nr",
        // "fallnr" and "fall_nr".
        const QString prefix = lower.left(lower.size() - 2);
        QStringList prefixes{prefix};
        for (const QString &word : personWords) {
            if (prefix.endsWith(word)) {
                prefixes << prefix.left(prefix.size() - word.size());
                break;
            }
        }
        for (const QString &p : qAsConst(prefixes)) {
            for (const QString &end : caseEnds) {
                // A missing key gives an empty text, which counts as no such column.
                const QString caseColumn = byLower.value(p + end);
                if (!caseColumn.isEmpty())
                    return {c, caseColumn};
            }
        }
    }
    return {};
}

QList<Table> tables(PSQLiteDatabase &db, bool *ok)
{
    // Set false at the start so that each early return below reports a failure.
    if (ok)
        *ok = false;
    db.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;"));
    if (!db.lastError().isEmpty())
        return {};
    // The names are copied out before the loop below runs further statements on the same
    // connection.
    QStringList names;
    for (const QStringList &row : db.rows())
        names << row.value(0);
    // A name becomes part of the statements below: only plain identifiers are looked at.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    QList<Table> found;
    for (const QString &name : qAsConst(names)) {
        // Names beginning with "sqlite_" are reserved for SQLite's own tables.
        if (!plain.match(name).hasMatch() || name.startsWith(QLatin1String("sqlite_")))
            continue;
        db.exec(QStringLiteral("PRAGMA table_info(\"") + name + QStringLiteral("\");"));
        if (!db.lastError().isEmpty())
            return {};
        QStringList columns;
        // Column 1 of a table_info row is the column's name; column 0 is its position.
        for (const QStringList &row : db.rows()) {
            if (plain.match(row.value(1)).hasMatch())
                columns << row.value(1);
        }
        // A table without a pair is left out without counting as a failure.
        const QPair<QString, QString> pair = numberColumns(columns);
        if (!pair.first.isEmpty())
            found.append({name, pair.first, pair.second});
    }
    if (ok)
        *ok = true;
    return found;
}

qulonglong largestPatientNr(PSQLiteDatabase &db, qulonglong below, bool *ok)
{
    bool read = false;
    const QList<Table> all = tables(db, &read);
    qulonglong largest = 0;
    for (const Table &t : all) {
        bool fine = false;
        // The placeholder and the value in params must appear together, both only when below is
        // above 0.
        const QString where = below > 0 ? QStringLiteral("CAST(TRIM(") + t.nrColumn
                                              + QStringLiteral(") AS INTEGER) < ?")
                                        : QString();
        const QVariantList params = below > 0 ? QVariantList{below} : QVariantList();
        largest = qMax(largest, RecordNumbers::largest(db, t.table, t.nrColumn, where, params, &fine));
        // One failed table keeps read false for good, even when later tables succeed.
        read = read && fine;
    }
    if (ok)
        *ok = read;
    // A maximum from only some of the tables could be too low, and the number after it might be in
    // use, so a failure gives 0.
    return read ? largest : 0;
}

qulonglong largestCaseNr(PSQLiteDatabase &db, const QString &patientNr, bool *ok)
{
    // A text that is no record number ends with *ok false and 0, before any table is read.
    bool read = RecordNumbers::isRecordNumber(patientNr);
    const QList<Table> all = read ? tables(db, &read) : QList<Table>();
    qulonglong largest = 0;
    for (const Table &t : all) {
        bool fine = false;
        // Compared as numbers: older rows keep the numbers as text.
        largest = qMax(largest, RecordNumbers::largest(
                                    db, t.table, t.caseColumn,
                                    RecordNumbers::numberCondition(t.nrColumn)
                                        + QStringLiteral(" AND CAST(TRIM(") + t.nrColumn
                                        + QStringLiteral(") AS INTEGER) = ?"),
                                    {patientNr.trimmed().toLongLong()}, &fine));
        read = read && fine;
    }
    if (ok)
        *ok = read;
    return read ? largest : 0;
}

// Both sides of each comparison are cast, so "007" finds a row stored as 7 or as "7".
bool caseInUse(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr, bool *ok)
{
    bool read = false;
    const QList<Table> all = tables(db, &read);
    bool used = false;
    // Stops at the first table with a hit, and also at the first failed statement, since the
    // answer is then unknown.
    for (int i = 0; read && !used && i < all.size(); ++i) {
        const Table &t = all.at(i);
        // Compared as numbers: older rows keep the numbers as text.
        db.exec(QStringLiteral("SELECT COUNT(*) FROM \"") + t.table + QStringLiteral("\" WHERE CAST(")
                    + t.nrColumn + QStringLiteral(" AS INTEGER) = CAST(? AS INTEGER) AND CAST(")
                    + t.caseColumn + QStringLiteral(" AS INTEGER) = CAST(? AS INTEGER);"),
                {patientNr, caseNr});
        read = db.lastError().isEmpty();
        used = read && db.rows().value(0).value(0).toInt() > 0;
    }
    if (ok)
        *ok = read;
    // False means the number is free only when *ok is true; after a failure it is false as well,
    // so callers must look at both.
    return read && used;
}

} // namespace PatientNumberTables
