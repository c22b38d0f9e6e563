// The SQL console's look at a statement before it runs.
#include "sqlconsole.h"

#include <QFile>
#include <QThread>

#include <atomic>

#include <sqlite3.h>

namespace SqlConsole {

namespace {

// The thread whose next connection a Stopper takes, and that connection. Only the console uses
// this, one statement at a time, from the GUI thread.
std::atomic<Qt::HANDLE> stopperThread{nullptr};
std::atomic<sqlite3 *> stopperConnection{nullptr};

int takeConnection(sqlite3 *db, const char **, const sqlite3_api_routines *)
{
    if (stopperThread.load() == QThread::currentThreadId()) {
        sqlite3 *expected = nullptr;
        stopperConnection.compare_exchange_strong(expected, db);
    }
    return SQLITE_OK;
}

using EntryPoint = void (*)();

EntryPoint entryPoint()
{
    return reinterpret_cast<EntryPoint>(&takeConnection);
}

} // namespace

Stopper::Stopper()
{
    stopperConnection = nullptr;
    stopperThread = QThread::currentThreadId();
    sqlite3_auto_extension(entryPoint());
}

Stopper::~Stopper()
{
    sqlite3_cancel_auto_extension(entryPoint());
    stopperThread = nullptr;
    stopperConnection = nullptr;
}

bool Stopper::armed() const
{
    return stopperConnection.load() != nullptr;
}

void Stopper::stop()
{
    if (sqlite3 *db = stopperConnection.load())
        sqlite3_interrupt(db);
}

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
