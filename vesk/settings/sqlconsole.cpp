// The SQL console's look at a statement before it runs.
#include "sqlconsole.h"

#include <QFile>

#include <sqlite3.h>

namespace SqlConsole {

bool wasInterrupted(const QString &error)
{
    return error == QString::fromUtf8(sqlite3_errstr(SQLITE_INTERRUPT));
}

namespace {

// PRAGMAs that only read, also when they are given an argument (a table, an index, a count).
bool readingPragma(const char *name)
{
    static const char *const reading[]
        = {"table_info",       "table_xinfo",      "table_list",  "index_info",
           "index_xinfo",      "index_list",       "foreign_key_list", "foreign_key_check",
           "integrity_check",  "quick_check"};
    for (const char *r : reading)
        if (sqlite3_stricmp(name, r) == 0)
            return true;
    return false;
}

// Set while a statement is compiled: what sqlite3_stmt_readonly() lets pass although it reaches
// beyond reading the practice data. ATTACH may create a file beside it and opens another database
// to the connection, DETACH closes one; a PRAGMA given a value changes a setting (of the file or
// of the connection); optimize, incremental_vacuum and wal_checkpoint write without one.
// Such a PRAGMA is compiled as doing nothing: some take effect while being compiled already, and
// some of those (soft_heap_limit, hard_heap_limit, temp_store_directory) for every connection of
// the program, not only this one.
int flagBeyondReading(void *flag, int action, const char *name, const char *value, const char *,
                      const char *)
{
    bool beyond = action == SQLITE_ATTACH || action == SQLITE_DETACH;
    if (action == SQLITE_PRAGMA && name)
        beyond = (value && !readingPragma(name)) || sqlite3_stricmp(name, "optimize") == 0
                 || sqlite3_stricmp(name, "incremental_vacuum") == 0
                 || sqlite3_stricmp(name, "wal_checkpoint") == 0;
    if (!beyond)
        return SQLITE_OK;
    *static_cast<bool *>(flag) = true;
    return action == SQLITE_PRAGMA ? SQLITE_IGNORE : SQLITE_OK;
}

} // namespace

Nature natureOf(const QString &databasePath, const QString &statement, QString *error)
{
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(databasePath).constData(), &db,
                             SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        return Nature::Invalid;
    }
    sqlite3_busy_timeout(db, 5000);
    const QByteArray sql = statement.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    bool beyondReading = false;
    sqlite3_set_authorizer(db, &flagBeyondReading, &beyondReading);
    rc = sqlite3_prepare_v2(db, sql.constData(), sql.size(), &stmt, nullptr);
    Nature nature = Nature::Invalid;
    if (rc != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(db));
    } else if (!stmt) {
        if (error)
            *error = QStringLiteral("Kein SQL-Befehl.");
    } else {
        nature = sqlite3_stmt_readonly(stmt) && !beyondReading ? Nature::ReadOnly
                                                               : Nature::Changes;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return nature;
}

} // namespace SqlConsole
