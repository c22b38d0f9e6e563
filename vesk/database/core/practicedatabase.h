// Opening the practice database named by connectionSettings, and creating a new one.
#pragma once

#include <QString>

class PSQLiteDatabase;

// The database name of the connection settings as the program reads it, relative to the program
// folder: "\" is a folder separator like "/" (names written on Windows), surrounding blanks and
// "." steps go, and so do leading separators ("\praxis.db" is praxis.db in the program folder; only
// "../" leads out of it). The connection, the start-up check and every backup read the name this
// way.
QString practiceDatabaseName(const QString &databaseFile);

// The file the connection of connectionSettings opens: programFolder() and the name read by
// practiceDatabaseName. "" for another driver than "SQLite" or no name. Every path that needs the
// connected practice database's file (the connection itself, the backups) takes it from here.
QString connectedDatabaseFile();

// When the driver of connectionSettings is "SQLite", gives db the file connectedDatabaseFile()
// (replacing any name it had),
// and opens it; true when it opens. Otherwise (another driver, no file name, or the open fails) shows the notice
// " Datenbankverbindung nicht hergestellt! " (caption "Fehler", centred, 2500 ms) through
// Messages::show and returns false. The caller keeps and deletes db in both cases.
bool connectDatabase(PSQLiteDatabase *db);

// Makes a new practice database in fileName: every table of createTableSql with the indexes of
// createIndexSqls, the record of services deleted or corrected with its triggers
// (servicedeletions.h), and the version table holding the current program version, all in one
// transaction. Refuses (false, nothing written) when the file already holds tables, so an existing
// practice database is never changed by it; the start-up upgrades are the way for those. Shows no
// message.
bool createPracticeDatabase(const QString &fileName);
