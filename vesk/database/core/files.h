// Files and processes of the practice program: folder listings, removal of temporary files and
// ending a helper program by name.
#pragma once

#include <QString>
#include <QStringList>

// The absolute paths of the readable regular files directly in the folder (no sub-folders, no
// symbolic links) whose path ends with `ending`, compared case-sensitively; all of them when
// `ending` is empty. Sorted by file name, upper and lower case distinguished. Empty when the
// folder does not exist.
QStringList listFiles(const QString &folder, const QString &ending);

// Removes the files of the folder whose names match "temp*", then those matching "*.tmp", in
// any letter case. Folders and files that cannot be removed are skipped without a message.
void removeTempFiles(const QString &folder);

// Makes programFolder() the current folder and removes its temporary files.
void removeTempFilesInAppFolder();

// Ends every running process of that program name ("AcroRd32.exe"), in any letter case, through
// the platform's process table. True when at least one matched; nothing is reported.
bool killProcessByName(const QString &exeName);
