// What a window or run loaded of a record it writes over later: the stored columns it shows or
// relies on and the mark of the record of deletions, taken when it read them. Only a store (a
// class derived from RecordStore) hands a stamp out and compares it, inside its own write
// transaction, so that a writer cannot go around the check.
#pragma once

#include "recorddeletions.h"

#include <QList>
#include <QString>
#include <QStringList>

class PSQLiteDatabase;

class RecordStamp
{
public:
    // Nothing loaded: every store refuses to write over it.
    RecordStamp() = default;

    bool isValid() const { return m_valid; }
    const QString &table() const { return m_table; }
    const QStringList &key() const { return m_key; }
    const QStringList &columns() const { return m_columns; }
    // The rows as loaded (one for a record, several for the rows of one invoice), each with the
    // values of columns() in their order, sorted.
    const QList<QStringList> &rows() const { return m_rows; }
    // The value of column in the first row as loaded; empty when there is none.
    QString value(const QString &column) const;

private:
    friend class RecordStore;
    bool m_valid = false;
    QString m_table;
    QStringList m_keyColumns, m_key, m_columns;
    QList<QStringList> m_rows;
    RecordDeletions::Stamp m_deletions;
};

// The base of the stores that read and write records: they alone can take a stamp and compare it.
class RecordStore
{
public:
    // What changed since a stamp was taken, read inside the writer's transaction.
    struct Change
    {
        bool ok = true;           // false: the database could not be read (error says why)
        QString error;
        bool deleted = false;     // gone, or deleted and its key given to another record
        QStringList columns;      // the columns whose stored value differs from the loaded one
        QList<QStringList> now;   // the rows as stored now (columns of the stamp, sorted)

        bool unchanged() const { return ok && !deleted && columns.isEmpty(); }
        // The first row's value of column as stored now.
        QString value(const RecordStamp &stamp, const QString &column) const;
    };

protected:
    // Reads the rows of table whose keyColumns hold key, with columns. deletions is the mark taken
    // before the record was read (RecordDeletions::stamp). Table and column names come from our
    // own schema and are checked; values are bound. An invalid stamp when the statement failed
    // (*error says why); a valid one without rows when no row is stored.
    static RecordStamp take(PSQLiteDatabase &db, const QString &table, const QStringList &keyColumns,
                            const QStringList &key, const QStringList &columns,
                            const RecordDeletions::Stamp &deletions, QString *error = nullptr);
    // Compares what is stored now with the stamp, the record of deletions included; to be called
    // inside the transaction that writes. An invalid stamp counts as deleted: nothing was loaded.
    static Change changeSince(PSQLiteDatabase &db, const RecordStamp &loaded);
    // The stamp with its rows replaced by now (after the store wrote them itself).
    static RecordStamp withRows(const RecordStamp &loaded, const QList<QStringList> &now);
    // A stamp of rows the store read itself, in one statement for many records (a list of
    // thousands of cases is not read again row by row): rows hold the values of columns, in their
    // order, as read under the deletions mark taken before the read. The same checks of table and
    // column names as take(); an invalid stamp when they fail.
    static RecordStamp fromRead(const QString &table, const QStringList &keyColumns, const QStringList &key,
                                const QStringList &columns, const QList<QStringList> &rows,
                                const RecordDeletions::Stamp &deletions);
};
