// The kinds of download from the update server and the swap of a downloaded tariff list.
#pragma once

#include <QDateTime>
#include <QString>

namespace ListUpdate {

enum class Kind { None, Tariffs, LabList, PhysioList, MigelList, VersionFile, Package };

// The kind a log caption asks for: "...Tarife updaten..." for the tariff database, the list
// captions ("Labor-Liste updaten", ...) and the two program-update captions exactly.
Kind kindOfCaption(const QString &caption);
// The log caption of a kind.
QString logCaption(Kind kind);
// The name of the file on the server and in the local folder.
QString remoteFile(Kind kind);
// True for the tariff database, which lands in the tariffs folder.
bool inTariffsFolder(Kind kind);
// The list kinds: the name of the list for the log ("Labor-Liste", ...), empty for others.
QString listTitle(Kind kind);
bool isList(Kind kind);

// "labList_old_yyyy_MM_dd_hh_mm_ss.txt" and so on.
QString keptListName(Kind kind, const QDateTime &when);

// The folder below the program folder into which a list is downloaded before it replaces the
// list in use.
QString stagingFolder(const QString &programFolder);

// Puts a completely downloaded and checked list in place: an existing list of the kind is copied
// to keptListName(when), then the staged file replaces the list in one step, its signature
// (stagedPath + ".sig") beside it (UpdatePackage::placeSignedFile). When that fails the list in
// use stays and the copy goes. *keptPath is the kept copy ("" when there was no list). False with
// a German text in *error.
bool installList(const QString &programFolder, Kind kind, const QString &stagedPath,
                 const QDateTime &when, QString *keptPath, QString *error);

} // namespace ListUpdate
