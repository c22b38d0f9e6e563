// Opening the practice database named by connectionSettings, and creating a new one.
#pragma once

#include <QString>

class PSQLiteDatabase;

// The database name of the connection settings as the program reads it, relative to the program
// folder: "\" is a folder separator like "/" (names written on Windows), surrounding blanks and
// "." steps go. The connection and the minimal backup both read the name this way.
QString practiceDatabaseName(const QString &databaseFile);

// When the driver of connectionSettings is "SQLite", gives db the file programFolder() + the
// database file of connectionSettings, read by practiceDatabaseName (replacing any name it had),
// and opens it; true when it opens. Otherwise (another driver, no file name, or the open fails) shows the notice
// " Datenbankverbindung nicht hergestellt! " (caption "Fehler", centred, 2500 ms) through
// Messages::show and returns false. The caller keeps and deletes db in both cases.
bool connectDatabase(PSQLiteDatabase *db);

// Makes a new practice database in fileName: every table of createTableSql with the indexes of
// createIndexSqls, and the version table holding the current program version, all in one
// transaction. Refuses (false, nothing written) when the file already holds tables, so an existing
// practice database is never changed by it; the start-up upgrades are the way for those. Shows no
// message.
bool createPracticeDatabase(const QString &fileName);
