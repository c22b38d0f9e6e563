// The record of deleted records, in memory and in the practice database.
#include "recorddeletions.h"

#include "practicedatabase.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "psqlitedatabase.h"

#include <QDateTime>
#include <QFileInfo>
#include <QList>

#include <algorithm>

namespace RecordDeletions {

namespace {

// The table began as the record of deleted cases (pat, fall, geloescht), which practice
// databases hold and older versions still write. Column tabelle names the table of any other
// record; a row without it is a case. The first key value goes into pat, the others into fall
// (tab-separated): a record of one key has an empty fall, which no case has, so that an older
// version reading the table never takes it for a case. Its numbers are not kept from being given
// again: a record that takes one can be deleted in turn.
const char kTable[] = "faelle_geloescht_vesk";
const char kTableColumn[] = "tabelle";

struct Entry
{
    QString table;
    QString first;
    QString rest;
};

Entry entryOf(const QString &table, const QStringList &key)
{
    QStringList rest;
    for (int i = 1; i < key.size(); ++i)
        rest << key.at(i).trimmed();
    // Never null: a null text would be bound as NULL, which equals nothing.
    const auto text = [](const QString &value) { return value.isNull() ? QStringLiteral("") : value; };
    return {text(table.trimmed().toLower()), text(key.value(0).trimmed()), text(rest.join(QLatin1Char('\t')))};
}

// Whether the deletion of `deleted` takes the record `record` with it: same table, and the deleted
// key is the record's key or its beginning (a whole invoice deleted by its number covers each of
// its rows, whatever the further key columns hold). A deletion recorded with an empty last value
// cannot be told from one of a shorter key, so it covers every row under the values before it:
// a save refused too often, never a write under a number given again.
bool covers(const Entry &deleted, const Entry &record)
{
    return deleted.table == record.table && deleted.first == record.first
           && (deleted.rest.isEmpty() || deleted.rest == record.rest
               || record.rest.startsWith(deleted.rest + QLatin1Char('\t')));
}

QList<Entry> &deletions()
{
    static QList<Entry> list;
    return list;
}

QList<Listener> &listeners()
{
    static QList<Listener> list;
    return list;
}

// The practice database of the connection settings, opened without a message; false when there
// is none to read.
bool openQuietly(PSQLiteDatabase *db)
{
    const QString fileName = connectedDatabaseFile();
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return false;
    db->setDatabaseName(fileName);
    return db->open();
}

// Whether the journal has the column of the table names (a journal of an older version has not);
// *ok false when it could not be read.
bool namesTables(PSQLiteDatabase &db, bool *ok)
{
    db.exec(QStringLiteral("PRAGMA table_info(") + QLatin1String(kTable) + QStringLiteral(");"));
    *ok = db.lastError().isEmpty();
    const QList<QStringList> columns = db.rows();
    return std::any_of(columns.cbegin(), columns.cend(), [](const QStringList &column) {
        return column.value(1).compare(QLatin1String(kTableColumn), Qt::CaseInsensitive) == 0;
    });
}

} // namespace

QString caseTable()
{
    return QStringLiteral("patienten_1_vesk");
}

Stamp stamp(PSQLiteDatabase &db)
{
    Stamp s;
    s.inMemory = quint64(deletions().size());
    if (!db.tableExists(QLatin1String(kTable))) {
        s.stored = 0;
        return s;
    }
    db.exec(QStringLiteral("SELECT IFNULL(MAX(rowid), 0) FROM ") + QLatin1String(kTable) + QLatin1Char(';'));
    if (db.lastError().isEmpty())
        s.stored = db.rows().value(0).value(0).toLongLong();
    return s;
}

Stamp stamp()
{
    PSQLiteDatabase db;
    if (!openQuietly(&db)) {
        Stamp s;
        s.inMemory = quint64(deletions().size());
        return s;
    }
    const Stamp s = stamp(db);
    db.close();
    return s;
}

bool recordIn(PSQLiteDatabase &db, const QString &table, const QStringList &key)
{
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + QLatin1String(kTable)
            + QStringLiteral(" (pat TEXT, fall TEXT, geloescht TEXT, ") + QLatin1String(kTableColumn)
            + QStringLiteral(" TEXT);"));
    if (!db.lastError().isEmpty())
        return false;
    bool ok = false;
    const bool named = namesTables(db, &ok);
    if (!ok)
        return false;
    if (!named) {
        db.exec(QStringLiteral("ALTER TABLE ") + QLatin1String(kTable) + QStringLiteral(" ADD COLUMN ")
                + QLatin1String(kTableColumn) + QStringLiteral(" TEXT;"));
        if (!db.lastError().isEmpty())
            return false;
    }
    const Entry e = entryOf(table, key);
    db.exec(QStringLiteral("INSERT INTO ") + QLatin1String(kTable) + QStringLiteral(" (pat, fall, geloescht, ")
                + QLatin1String(kTableColumn) + QStringLiteral(") VALUES (?, ?, ?, ?);"),
            {e.first, e.rest, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")), e.table});
    return db.lastError().isEmpty();
}

void record(const QString &table, const QStringList &key)
{
    deletions().append(entryOf(table, key));
    // A copy: a listener may add another.
    const QList<Listener> all = listeners();
    for (const Listener &listener : all)
        listener(table, key);
}

void addListener(const Listener &listener)
{
    listeners().append(listener);
}

namespace {

bool deletedInMemory(const Stamp &stamp, const Entry &key)
{
    const QList<Entry> &list = deletions();
    for (int i = int(qMin<quint64>(stamp.inMemory, quint64(list.size()))); i < list.size(); ++i) {
        if (covers(list.at(i), key))
            return true;
    }
    return false;
}

bool deletedInJournal(const Stamp &stamp, PSQLiteDatabase &db, const Entry &key, bool *ok)
{
    *ok = true;
    if (!db.tableExists(QLatin1String(kTable))) {
        *ok = db.lastError().isEmpty();
        return false;
    }
    const bool named = namesTables(db, ok);
    if (!*ok)
        return false;
    QString sql = QStringLiteral("SELECT rowid FROM ") + QLatin1String(kTable)
                  + QStringLiteral(" WHERE rowid > ? AND TRIM(pat) = ? AND (TRIM(IFNULL(fall, '')) IN ('', ?)"
                                   " OR SUBSTR(?, 1, LENGTH(TRIM(fall)) + 1) = TRIM(fall) || CHAR(9))");
    QVariantList params{stamp.stored, key.first, key.rest, key.rest};
    if (named) {
        sql += QStringLiteral(" AND LOWER(TRIM(IFNULL(NULLIF(TRIM(") + QLatin1String(kTableColumn)
               + QStringLiteral("), ''), ?))) = ?");
        params << caseTable() << key.table;
    } else if (key.table != caseTable()) {
        return false; // a journal of an older version holds cases only
    }
    const bool found = db.exec(sql + QStringLiteral(" LIMIT 1;"), params) > 0;
    *ok = db.lastError().isEmpty();
    return found;
}

} // namespace

bool covers(const QString &table, const QStringList &deletedKey, const QStringList &recordKey)
{
    return covers(entryOf(table, deletedKey), entryOf(table, recordKey));
}

bool deletedSince(const Stamp &stamp, PSQLiteDatabase &db, const QString &table,
                  const QStringList &key, bool *ok)
{
    const Entry e = entryOf(table, key);
    *ok = true;
    if (deletedInMemory(stamp, e))
        return true;
    if (stamp.stored < 0)
        return false;
    return deletedInJournal(stamp, db, e, ok);
}

bool deletedSince(const Stamp &stamp, const QString &table, const QStringList &key)
{
    const Entry e = entryOf(table, key);
    if (deletedInMemory(stamp, e))
        return true;
    if (stamp.stored < 0)
        return false;
    PSQLiteDatabase db;
    if (!openQuietly(&db))
        return false;
    bool ok = false;
    const bool found = deletedInJournal(stamp, db, e, &ok);
    db.close();
    return found;
}

QHash<QString, QDateTime> lastDeletions(const QString &table)
{
    QHash<QString, QDateTime> last;
    PSQLiteDatabase db;
    if (!openQuietly(&db))
        return last;
    bool ok = false;
    if (db.tableExists(QLatin1String(kTable)) && namesTables(db, &ok) && ok) {
        db.exec(QStringLiteral("SELECT TRIM(pat), MAX(geloescht) FROM ") + QLatin1String(kTable)
                    + QStringLiteral(" WHERE LOWER(TRIM(") + QLatin1String(kTableColumn)
                    + QStringLiteral(")) = ? GROUP BY TRIM(pat);"),
                {table.trimmed().toLower()});
        if (db.lastError().isEmpty()) {
            for (const QStringList &row : db.rows()) {
                const QDateTime at = QDateTime::fromString(row.value(1), QStringLiteral("yyyyMMddHHmmss"));
                if (at.isValid())
                    last.insert(row.value(0), at);
            }
        }
    }
    db.close();
    return last;
}

} // namespace RecordDeletions
