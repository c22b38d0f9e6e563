// The loaded state of a record and its comparison inside the writer's transaction.
#include "recordstamp.h"

#include "psqlitedatabase.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

bool isIdentifier(const QString &name)
{
    // Names cannot be bound as parameters and are joined into the statement text, so only plain
    // identifiers may pass.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return identifier.match(name).hasMatch();
}

bool identifiersOk(const QString &table, const QStringList &keyColumns, const QStringList &columns)
{
    // The lists are tested for emptiness here because all_of() is true for an empty list, and
    // readRows() would then build a statement without columns or conditions.
    if (!isIdentifier(table) || keyColumns.isEmpty() || columns.isEmpty())
        return false;
    return std::all_of(keyColumns.cbegin(), keyColumns.cend(), isIdentifier)
           && std::all_of(columns.cbegin(), columns.cend(), isIdentifier);
}

// The rows of the record, each value trimmed (the forms store some values with a blank), sorted.
QList<QStringList> readRows(PSQLiteDatabase &db, const QString &table, const QStringList &keyColumns,
                            const QStringList &key, const QStringList &columns, QString *error)
{
    QStringList conditions;
    QVariantList params;
    // Both sides are trimmed, so a stored "12 " is found by the key "12". Conditions and
    // parameters are added in the same pass, which keeps each "?" with its value.
    for (int i = 0; i < keyColumns.size(); ++i) {
        conditions << QStringLiteral("TRIM(") + keyColumns.at(i) + QStringLiteral(") = ?");
        params << key.value(i).trimmed();
    }
    db.exec(QStringLiteral("SELECT ") + columns.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + table
                + QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND ")) + QLatin1Char(';'),
            params);
    if (!db.lastError().isEmpty()) {
        if (error)
            *error = db.lastError();
        return {};
    }
    QList<QStringList> rows;
    for (QStringList row : db.rows()) {
        while (row.size() < columns.size())
            row << QString();
        for (QString &value : row)
            value = value.trimmed();
        rows << row;
    }
    // The statement has no ORDER BY, so two reads may return the same rows in different order;
    // sorting lets changeSince() compare them by position.
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

QString RecordStamp::value(const QString &column) const
{
    const int at = m_columns.indexOf(column);
    return at < 0 || m_rows.isEmpty() ? QString() : m_rows.first().value(at);
}

QString RecordStore::Change::value(const RecordStamp &stamp, const QString &column) const
{
    const int at = stamp.columns().indexOf(column);
    return at < 0 || now.isEmpty() ? QString() : now.first().value(at);
}

RecordStamp RecordStore::take(PSQLiteDatabase &db, const QString &table, const QStringList &keyColumns,
                              const QStringList &key, const QStringList &columns,
                              const RecordDeletions::Stamp &deletions, QString *error)
{
    RecordStamp s;
    // The stamp returned here is still invalid, and changeSince() reports such a stamp as deleted.
    if (!identifiersOk(table, keyColumns, columns) || key.size() != keyColumns.size()) {
        if (error)
            *error = QStringLiteral("Ungültige Tabelle oder Spalte: ") + table;
        return s;
    }
    QString failure;
    const QList<QStringList> rows = readRows(db, table, keyColumns, key, columns, &failure);
    if (!failure.isEmpty()) {
        if (error)
            *error = failure;
        return s;
    }
    return fromRead(table, keyColumns, key, columns, rows, deletions);
}

RecordStore::Change RecordStore::changeSince(PSQLiteDatabase &db, const RecordStamp &loaded)
{
    Change c;
    // ok stays true here: this is a refusal, not a database error, and unchanged() is false
    // because of deleted.
    if (!loaded.isValid()) {
        c.deleted = true;
        return c;
    }
    QString failure;
    c.now = readRows(db, loaded.m_table, loaded.m_keyColumns, loaded.m_key, loaded.m_columns, &failure);
    if (!failure.isEmpty()) {
        c.ok = false;
        c.error = failure;
        return c;
    }
    // When loaded rows are gone, the || skips deletedSince() and read stays true. A stamp taken
    // without rows is not deleted merely because there are still none; only a recorded deletion
    // makes it so.
    bool read = true;
    // A record loaded and gone now, or deleted and its key since given to another one.
    c.deleted = (!loaded.m_rows.isEmpty() && c.now.isEmpty())
                || RecordDeletions::deletedSince(loaded.m_deletions, db, loaded.m_table, loaded.m_key, &read);
    if (!read) {
        c.ok = false;
        c.error = db.lastError();
        return c;
    }
    if (c.deleted)
        return c;
    // With different row counts, such as 3 loaded and 4 now, rows cannot be paired, so every
    // column is reported as changed.
    if (c.now.size() != loaded.m_rows.size()) {
        c.columns = loaded.m_columns;
        return c;
    }
    // Rows are paired by their sorted position. If (A,1),(B,2) becomes (C,1),(B,2), it sorts as
    // (B,2),(C,1) and both columns are listed though only the first was written: more columns may
    // be named than were changed, but no difference is missed.
    for (int col = 0; col < loaded.m_columns.size(); ++col) {
        for (int r = 0; r < c.now.size(); ++r) {
            if (c.now.at(r).value(col) != loaded.m_rows.at(r).value(col)) {
                c.columns << loaded.m_columns.at(col);
                break;
            }
        }
    }
    return c;
}

RecordStamp RecordStore::withRows(const RecordStamp &loaded, const QList<QStringList> &now)
{
    // The key, columns and deletions mark stay those of the first load, so a deletion recorded
    // since then still counts. The rows are taken over unchanged and must already be trimmed,
    // sorted and in column order, as Change::now is.
    RecordStamp s = loaded;
    s.m_rows = now;
    return s;
}

RecordStamp RecordStore::fromRead(const QString &table, const QStringList &keyColumns, const QStringList &key,
                                  const QStringList &columns, const QList<QStringList> &rows,
                                  const RecordDeletions::Stamp &deletions)
{
    RecordStamp s;
    if (!identifiersOk(table, keyColumns, columns) || key.size() != keyColumns.size())
        return s;
    // Kept as readRows() keeps them, so that changeSince() compares like with like.
    for (QStringList row : rows) {
        // Short rows are filled and long ones cut to the column count: with three columns, (a,b)
        // becomes (a,b,"") and (a,b,c,d) becomes (a,b,c).
        while (row.size() < columns.size())
            row << QString();
        row = row.mid(0, columns.size());
        for (QString &value : row)
            value = value.trimmed();
        s.m_rows << row;
    }
    std::sort(s.m_rows.begin(), s.m_rows.end());
    // Set only after the checks have passed, and also when rows is empty: a record not stored yet
    // still gets a valid stamp.
    s.m_valid = true;
    s.m_table = table;
    s.m_keyColumns = keyColumns;
    s.m_key = key;
    s.m_columns = columns;
    s.m_deletions = deletions;
    return s;
}
