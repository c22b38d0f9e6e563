// Reading the settings files of the program folder, shared by the settings readers and the
// migration of old files.
#pragma once

#include <QString>
#include <QStringList>

namespace SettingsFiles {

// The file name inside the program folder.
QString inFolder(const QString &name);

// The whole file of the program folder in the 8-bit code page; an unreadable file counts as empty.
// *opened tells a missing or unreadable file apart from an empty one.
QString readText(const QString &name, bool *opened = nullptr);

// Lines at LF with empty lines kept; a CR before the LF (a file edited on Windows) is dropped.
QStringList splitLines(const QString &text);

// Line i, or "" past the end.
QString lineAt(const QStringList &lines, int i);

} // namespace SettingsFiles
