// Opening the practice database named by connectionSettings, and creating a new one.
#pragma once

#include <QString>

class PSQLiteDatabase;

// When the driver of connectionSettings is "SQLite", gives db the file programFolder() + the
// database file of connectionSettings (replacing any name it had) and opens it; true when it
// opens. Otherwise (another driver, no file name, or the open fails) shows the notice
// " Datenbankverbindung nicht hergestellt! " (caption "Fehler", centred, 2500 ms) through
// Messages::show and returns false. The caller keeps and deletes db in both cases.
bool connectDatabase(PSQLiteDatabase *db);

// Makes a new practice database in fileName: every table of createTableSql with the indexes of
// createIndexSqls, and the version table holding the current program version, all in one
// transaction. Refuses (false, nothing written) when the file already holds tables, so an existing
// practice database is never changed by it; the start-up upgrades are the way for those. Shows no
// message.
bool createPracticeDatabase(const QString &fileName);
