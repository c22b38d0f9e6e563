// The driver factory: picks the connection class by driver name.
#pragma once

#include <QString>

namespace P5 {

class Database;

// Driver names, compared lower-cased and whole: "sqlite", "sqlite2" (SQLite 2 driver), "sqlite3",
// "firebird", "ibase". Returns a new object that the caller owns, or null for any other name.
// The SQLite drivers take only the database name. A missing database file or missing permissions
// only produce debug messages.
Database *createDatabase(const QString &driver, const QString &databaseName,
                         const QString &host = QString(), const QString &user = QString(),
                         const QString &password = QString(), qint32 port = 0);

} // namespace P5
