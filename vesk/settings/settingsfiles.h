// Reading the settings files of the program folder, shared by the settings readers and the
// migration of old files.
#pragma once

#include <QString>
#include <QStringList>

namespace SettingsFiles {

// The file name inside the program folder.
QString inFolder(const QString &name);

// The whole file of the program folder in the 8-bit code page (decodeSettingsText); an
// unreadable file counts as empty. *opened tells a missing or unreadable file apart from an empty
// one.
QString readText(const QString &name, bool *opened = nullptr);
// The text of a settings file: 8-bit as the program writes it, but UTF-8 when an editor saved it
// so (its mark, or valid UTF-8 beyond ASCII).
QString decodeSettingsText(const QByteArray &bytes);

// Lines at LF with empty lines kept; a CR before the LF (a file edited on Windows) is dropped.
QStringList splitLines(const QString &text);

// Line i, or "" past the end.
QString lineAt(const QStringList &lines, int i);

// The values of the keys of a group of vesk.ini, each with its default (missing keys pad with
// ""); the defaults when vesk.ini is missing or unreadable, which is not created by reading.
QStringList iniEntries(const QString &group, const QStringList &keys, const QStringList &defaults);
QString iniEntry(const QString &group, const QString &key, const QString &defaultValue);
// Writes the keys of one group of vesk.ini (created when missing) and saves it. False when the
// file cannot be read or written, or a value holds a character the 8-bit file cannot (it would
// read back as "?"); the user is then told (Messages::show) and the file is left as it was.
bool writeIniEntries(const QString &group, const QStringList &keys, const QStringList &values);
// The same keys and values in each of the groups, saved once: either every group holds them
// afterwards or vesk.ini is left as it was.
bool writeIniEntriesInGroups(const QStringList &groups, const QStringList &keys,
                             const QStringList &values);
// What a settings dialog's OK writes: of the keys it showed with `shown`, those the user changed
// to `values`, and those vesk.ini lacks (they take the value shown). A key the user left as shown
// keeps what the file holds now, so another workstation's save made while the dialog was open
// is not undone. Saved once, refused and told as writeIniEntries.
bool writeChangedIniEntries(const QString &group, const QStringList &keys, const QStringList &shown,
                            const QStringList &values);
// The same in each of the groups, saved once (the groups hold one setting together).
bool writeChangedIniEntriesInGroups(const QStringList &groups, const QStringList &keys,
                                    const QStringList &shown, const QStringList &values);
// For keys that make one setting only together (a diagnosis' catalogue, code and text): when the
// user changed any of them, all are written as shown in the dialog; when none, only those the file
// lacks. One key taken from another workstation beside one from this dialog would make a setting
// nobody chose.
bool writeChangedIniUnit(const QString &group, const QStringList &keys, const QStringList &shown,
                         const QStringList &values);

} // namespace SettingsFiles
