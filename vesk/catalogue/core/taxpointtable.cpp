#include "taxpointtable.h"

#include "basetext.h"
#include "practiceschema.h"
#include "psqlitedatabase.h"
#include "sqltransaction.h"
#include "taxpoints.h"

namespace TaxPointTable {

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
    return choice.endsWith(QLatin1String(" (Tarmed)")) ? choice.left(3) : choice;
}

QString tableName(const QString &law)
{
    // The key becomes part of a table name, which cannot be bound: only the known keys pass.
    if (!lawKeys().contains(law))
        return QString();
    return QStringLiteral("tpw_") + law.toLower() + QStringLiteral("_vesk");
}

QString storedDate(const QString &shown)
{
    const QString d = shown.trimmed();
    if (d.isEmpty())
        return QStringLiteral("99999999");
    return dateToStored(d);
}

QString shownDate(const QString &stored)
{
    const QString d = stored.trimmed();
    if (d == QLatin1String("0") || d == QLatin1String("99999999"))
        return QString();
    return dateToDisplay(d);
}

namespace {

bool writeFirstRow(PSQLiteDatabase *db, const QString &table, const QString &law, QString *error)
{
    SqlTransaction transaction(db);
    if (!db->tableExists(table)) {
        db->exec(createTableSql(table));
        if (!db->lastError().isEmpty()) {
            *error = db->lastError();
            return false;
        }
    }
    db->exec(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" VALUES (?,?,?,?);"),
             {defaultTaxPointValue(law), QStringLiteral("20030101"), QStringLiteral("99999999"), 1});
    if (!db->lastError().isEmpty() || !transaction.commit()) {
        *error = db->lastError();
        return false;
    }
    return true;
}

QList<TaxPointRow> rowsOf(const QList<QStringList> &stored)
{
    QList<TaxPointRow> rows;
    for (const QStringList &r : stored) {
        TaxPointRow row;
        row.value = r.value(0) == QLatin1String("0") ? QString() : r.value(0);
        row.from = shownDate(r.value(1));
        row.to = shownDate(r.value(2));
        bool ok = false;
        const int nr = r.value(3).trimmed().toInt(&ok);
        if (!ok || nr == 0)
            continue;
        row.nr = QString::number(nr);
        rows.append(row);
    }
    return rows;
}

} // namespace

bool load(PSQLiteDatabase *db, const QString &law, QList<TaxPointRow> *rows, QString *error)
{
    rows->clear();
    const QString table = tableName(law);
    if (table.isEmpty()) {
        *error = QStringLiteral("Unbekannte Liste ") + law;
        return false;
    }
    bool firstRowWritten = false;
    for (;;) {
        if (db->tableExists(table)) {
            db->exec(QStringLiteral("SELECT wert,datum_von,datum_bis,nr FROM ") + table
                     + QStringLiteral(" ORDER BY nr;"));
            if (!db->lastError().isEmpty()) {
                *error = db->lastError();
                return false;
            }
            if (db->rowCount() > 0 || firstRowWritten)
                break;
        } else if (firstRowWritten) {
            break;
        }
        if (!writeFirstRow(db, table, law, error))
            return false;
        firstRowWritten = true;
    }
    *rows = rowsOf(db->rows());
    return true;
}

SaveResult save(PSQLiteDatabase *db, const QString &law, const QList<TaxPointRow> &rows,
                const QList<TaxPointRow> *expected)
{
    SaveResult result;
    const QString table = tableName(law);
    if (table.isEmpty()) {
        result.error = QStringLiteral("Unbekannte Liste ") + law;
        return result;
    }
    bool anyValue = false;
    for (const TaxPointRow &row : rows)
        anyValue = anyValue || !row.value.trimmed().isEmpty();
    if (!anyValue) {
        result.noValues = true;
        return result;
    }
    SqlTransaction transaction(db);
    if (!transaction.isActive()) {
        result.error = db->lastError();
        return result;
    }
    // What is stored now is compared inside the write transaction: a list changed meanwhile by
    // another window, workstation or the update is never written over.
    if (expected) {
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
    if (!db->lastError().isEmpty()) {
        result.error = db->lastError();
        return result;
    }
    int written = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const QString value = rows.at(i).value.trimmed();
        if (value.isEmpty())
            continue;
        db->exec(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" VALUES (?,?,?,?);"),
                 {value, storedDate(rows.at(i).from), storedDate(rows.at(i).to), i + 1});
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
    result.written = written;
    result.ok = written > 0;
    return result;
}

} // namespace TaxPointTable
