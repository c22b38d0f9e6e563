// What the SQL console needs to know of a statement before it runs it.
#pragma once

#include <QString>

namespace SqlConsole {

enum class Nature {
    ReadOnly, // reads only (SELECT, most PRAGMAs, EXPLAIN)
    Changes,  // may change the database (data, tables, settings of the file) or reach beyond
              // it: ATTACH, DETACH, a PRAGMA given a value
    Invalid   // does not compile; the reason in *error
};

// Compiles the first statement of `statement` on the existing database file (opened read-only,
// never created) and tells whether running it could change the file.
Nature natureOf(const QString &databasePath, const QString &statement, QString *error);

// True when the error text is SQLite's for a statement that PSQLiteDatabase::interrupt() stopped.
bool wasInterrupted(const QString &error);

// The most rows the console keeps of one result: a query without end stops there.
constexpr int RowLimit = 500000;

} // namespace SqlConsole
