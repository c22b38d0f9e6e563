/*
 * Wraps the SQLite calls for opening the practice database, preparing and binding statements,
 * reading text and running plain SQL. Opening goes through DatabaseGuard with one shared busy
 * timeout, and Statement owns its handle so that early returns cannot leak it. Failures come back
 * as return values, with the message in an optional or separate text.
 */
#include "practicesqlite.h"

#include "databaseguard.h"

#include <QFile>

#include <sqlite3.h>

namespace SentRecord {
namespace PracticeSqlite {

Statement::~Statement()
{
    sqlite3_finalize(stmt);
}

bool Statement::prepare(sqlite3 *db, const char *sql)
{
    // Frees an earlier statement so that one object can be prepared repeatedly; finalizing null
    // does nothing.
    sqlite3_finalize(stmt);
    stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK)
        return true;
    sqlite3_finalize(stmt);
    stmt = nullptr;
    return false;
}

bool bindText(sqlite3_stmt *stmt, int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is gone when this function returns.
    return sqlite3_bind_text(stmt, index, utf8.constData(), utf8.size(), SQLITE_TRANSIENT) == SQLITE_OK;
}

QString columnText(sqlite3_stmt *stmt, int column)
{
    const unsigned char *text = sqlite3_column_text(stmt, column);
    // The byte count is asked for after the text, because fetching the text may convert the value.
    return text ? QString::fromUtf8(reinterpret_cast<const char *>(text), sqlite3_column_bytes(stmt, column))
                : QString();
}

QString errorOf(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

sqlite3 *openForWriting(const QString &databaseFile, QString *refusal)
{
    return DatabaseGuard::openForWriting(databaseFile, DatabaseGuard::Missing::Refuse,
                                         DatabaseGuard::WholeCheck::AtFirstWrite, kBusyTimeoutMs, refusal);
}

sqlite3 *openReadOnly(const QString &databaseFile, QString *error)
{
    return DatabaseGuard::openForReading(databaseFile, kBusyTimeoutMs, error);
}

bool tableExists(sqlite3 *db, const char *table, bool *ok)
{
    if (ok)
        *ok = false;
    Statement s;
    if (!s.prepare(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?;")
        || sqlite3_bind_text(s.stmt, 1, table, -1, SQLITE_STATIC) != SQLITE_OK
        || sqlite3_step(s.stmt) != SQLITE_ROW)
        return false;
    // A count query yields a row even for zero matches, so *ok with a false result means the table
    // is absent.
    if (ok)
        *ok = true;
    return sqlite3_column_int(s.stmt, 0) > 0;
}

bool exec(sqlite3 *db, const char *sql, QString *error)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    if (error)
        *error = errorOf(db);
    return false;
}

} // namespace PracticeSqlite
} // namespace SentRecord
