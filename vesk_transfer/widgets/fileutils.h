// File and folder helpers of the transfer program: open with the desktop, list, sum, remove.
#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

namespace P5 {

// Opens the file with the program the desktop associates with it (verb "" means "open", "print"
// prints), through Platform::Desktop: no shell is involved. On failure, when showMessage is set,
// takes back one override-cursor level and shows the critical box "Öffnen:"; then, with
// removeOnFailure, deletes the file. True when the desktop accepted the request.
bool openFileWithVerb(const QString &path, const QString &verb, bool removeOnFailure, bool showMessage);
bool openWithApplication(const QString &path, bool removeOnFailure, bool showMessage);
// Shows the folder in the file manager; a refusal shows the box "Öffnen:".
void openFolder(const QString &path);

// Absolute paths of the regular files of the folder, sorted by name, whose path ends with the
// suffix (any case; empty: all). A missing folder gives an empty list and one debug line.
QStringList listFiles(const QString &folder, const QString &suffix, QDir::Filters filters = QDir::Filters());
// Absolute paths of the sub-folders, sorted by name; empty for a missing folder.
QStringList listFolders(const QString &folder, QDir::Filters filters = QDir::Filters());
// Adds the sizes of the files of the folder tree to total; hidden entries count below the top.
void folderSize(const QString &folder, qint64 &total, QDir::Filters filters = QDir::Filters());
// Removes the folder tree. A level holding a read-only entry is left untouched, and the first
// failure stops the removal; what was removed so far stays removed.
void removeFolder(const QString &folder);

} // namespace P5
