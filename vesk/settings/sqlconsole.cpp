// The SQL console's look at a statement before it runs.
#include "sqlconsole.h"

#include <QFile>

#include <sqlite3.h>

namespace SqlConsole {

bool wasInterrupted(const QString &error)
{
    return error == QString::fromUtf8(sqlite3_errstr(SQLITE_INTERRUPT));
}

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
    rc = sqlite3_prepare_v2(db, sql.constData(), sql.size(), &stmt, nullptr);
    Nature nature = Nature::Invalid;
    if (rc != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(db));
    } else if (!stmt) {
        if (error)
            *error = QStringLiteral("Kein SQL-Befehl.");
    } else {
        nature = sqlite3_stmt_readonly(stmt) ? Nature::ReadOnly : Nature::Changes;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return nature;
}

} // namespace SqlConsole
