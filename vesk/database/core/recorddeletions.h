// The records deleted while a window was open on them: a window that loaded a record before its
// deletion must not write under its key again, because the key may since name another record (a
// case number given to another patient, an invoice number taken by the next invoice after an
// undo, a therapist's or payer's number given to a new one). This program's deletions are known
// at once; every deletion, of any workstation on the practice database, is also recorded in the
// database in the transaction of the deletion itself.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class PSQLiteDatabase;

namespace RecordDeletions {

// The table of the cases, keyed by patient number and case number.
QString caseTable();

// What a window keeps from when it loaded its record; taken before the record is read.
struct Stamp
{
    quint64 inMemory = 0; // deletions of this program so far
    qint64 stored = -1;   // the last recorded deletion in the database; -1: not readable then
};

// The stamp now, from the practice database of the connection settings (read without a message)
// or from an open connection.
Stamp stamp();
Stamp stamp(PSQLiteDatabase &db);

// Records in db that the record of table with the key values key (in the order of the table's
// key columns) was deleted; to be called inside the transaction that deletes it. False on a
// database error, so that the caller rolls the deletion back.
bool recordIn(PSQLiteDatabase &db, const QString &table, const QStringList &key);

// Tells this program of the deletion once it is committed: its windows find it with
// deletedSince(), and every listener is called at once.
void record(const QString &table, const QStringList &key);

// Whether the deletion of the record of table with the key values deletedKey takes the record
// with recordKey with it: the same key, or deletedKey is its beginning (an invoice deleted by its
// number covers every row of the invoice in a table keyed by the number and more). Every check of
// deletions here matches so.
bool covers(const QString &table, const QStringList &deletedKey, const QStringList &recordKey);

using Listener = std::function<void(const QString &table, const QStringList &key)>;
void addListener(const Listener &listener);

// Whether the record was deleted after the stamp was taken: by this program, or as recorded in
// the practice database of the connection settings.
bool deletedSince(const Stamp &stamp, const QString &table, const QStringList &key);
// The same, read on an open connection (inside the caller's write transaction); *ok false when
// the record of deletions could not be read.
bool deletedSince(const Stamp &stamp, PSQLiteDatabase &db, const QString &table,
                  const QStringList &key, bool *ok);

// When each record of table was last deleted, by its first key value, as recorded in the practice
// database of the connection settings (local time); empty when none was or it cannot be read.
QHash<QString, QDateTime> lastDeletions(const QString &table);

} // namespace RecordDeletions
