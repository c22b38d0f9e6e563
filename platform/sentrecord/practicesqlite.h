// What the record of sendings and the journal of sendings share in reaching the practice
// database: the opening (the guard's refusal, the wait for the other program's lock), prepared
// statements freed at the end of their scope, bound text and the test whether a table is there.
#pragma once

#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace SentRecord {
namespace PracticeSqlite {

// How long a connection waits for the other program's write lock.
constexpr int kBusyTimeoutMs = 10000;

// A prepared statement freed at the end of its scope.
struct Statement {
    sqlite3_stmt *stmt = nullptr;
    Statement() = default;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement();
    // Prepares sql on db; false (the statement stays empty) when it cannot be prepared.
    bool prepare(sqlite3 *db, const char *sql);
};

bool bindText(sqlite3_stmt *stmt, int index, const QString &value);
// The text of a column, NULL read as "".
QString columnText(sqlite3_stmt *stmt, int column);
QString errorOf(sqlite3 *db);

// An existing database file opened for writing through DatabaseGuard (never created); null when
// the guard refuses it or SQLite cannot open it, and *refusal says why.
sqlite3 *openForWriting(const QString &databaseFile, QString *refusal);
// An existing database file opened for reading only; null when it cannot be opened (*error).
sqlite3 *openReadOnly(const QString &databaseFile, QString *error);

// Whether db holds the table (a name of our own schema). *ok is false when it could not be read.
bool tableExists(sqlite3 *db, const char *table, bool *ok = nullptr);

// Runs a statement without values (schema statements, BEGIN, COMMIT); false and *error when it
// failed.
bool exec(sqlite3 *db, const char *sql, QString *error);

} // namespace PracticeSqlite
} // namespace SentRecord
