// The kinds of download from the update server and the swap of a downloaded tariff list.
#include "listupdate.h"

#include "databasefile.h"
#include "updatepackage.h"

#include <QDir>
#include <QFile>

namespace ListUpdate {

// Two ways of matching: the tariff caption is found anywhere inside the text, so words before or
// after it do no harm, while the other kinds must equal their logCaption text. An unknown or empty
// caption gives Kind::None.
Kind kindOfCaption(const QString &caption)
{
    if (caption.contains(QLatin1String("Tarife updaten")))
        return Kind::Tariffs;
    // Whole captions are compared because "VESK Update" is also the start of "VESK Update
    // Versionskontrolle"; a match on part of the text would make the result depend on the order of
    // this list.
    for (Kind k :
         {Kind::LabList, Kind::PhysioList, Kind::MigelList, Kind::VersionFile, Kind::Package}) {
        if (caption == logCaption(k))
            return k;
    }
    return Kind::None;
}

// These texts are also what kindOfCaption recognises, so a changed caption here changes which log
// entries are understood. The tariff text must go on containing "Tarife updaten". Kind::None gives
// an empty string.
QString logCaption(Kind kind)
{
    switch (kind) {
    case Kind::Tariffs:
        return QStringLiteral("Medi/MiGeL/Labor/Physio-Tarife updaten");
    case Kind::LabList:
        return QStringLiteral("Labor-Liste updaten");
    case Kind::PhysioList:
        return QStringLiteral("Physiotherapie-Liste updaten");
    case Kind::MigelList:
        return QStringLiteral("MiGe-Liste updaten");
    case Kind::VersionFile:
        return QStringLiteral("VESK Update Versionskontrolle");
    case Kind::Package:
        return QStringLiteral("VESK Update");
    case Kind::None:
        break;
    }
    return QString();
}

QString remoteFile(Kind kind)
{
    switch (kind) {
    case Kind::Tariffs:
        return QStringLiteral("tariffs_new.db");
    case Kind::LabList:
        return QStringLiteral("labList.txt");
    case Kind::PhysioList:
        return QStringLiteral("physioList.txt");
    case Kind::MigelList:
        return QStringLiteral("migel.txt");
    case Kind::VersionFile:
        return QStringLiteral("vesk_version_win");
    case Kind::Package:
        return QStringLiteral("vesk_medidata_update_win");
    case Kind::None:
        break;
    }
    return QString();
}

bool inTariffsFolder(Kind kind)
{
    return kind == Kind::Tariffs;
}

QString listTitle(Kind kind)
{
    switch (kind) {
    case Kind::LabList:
        return QStringLiteral("Labor-Liste");
    case Kind::PhysioList:
        return QStringLiteral("Physiotherapie-Liste");
    case Kind::MigelList:
        return QStringLiteral("MiGe-Liste");
    default:
        return QString();
    }
}

// Rests on listTitle alone: a new kind becomes a list as soon as it has a title there.
bool isList(Kind kind)
{
    return !listTitle(kind).isEmpty();
}

QString keptListName(Kind kind, const QDateTime &when)
{
    QString base = remoteFile(kind);
    // Cuts four characters whatever they are, which fits the names of the list kinds:
    // "labList.txt" becomes "labList" and then "labList_old_2024_03_05_14_07_09.txt".
    base.chop(4); // ".txt"
    return base + QStringLiteral("_old_") + when.toString(QStringLiteral("yyyy_MM_dd_HH_mm_ss"))
           + QStringLiteral(".txt");
}

QString stagingFolder(const QString &programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral(".update_download"));
}

// The copy comes first and the replacement second, so a failure at either step returns with the
// list in use still under its own name. *error is written on failure, *keptPath on success; either
// pointer may be null.
bool installList(const QString &programFolder, Kind kind, const QString &stagedPath,
                 const QDateTime &when, QString *keptPath, QString *error)
{
    const QDir dir(programFolder);
    const QString list = dir.filePath(remoteFile(kind));
    QString kept;
    // The list in use stays where it is until the new one replaces it in one step; the kept
    // list is a copy of it.
    if (QFile::exists(list)) {
        // The name is exact to the second. If a file of that name exists already, the installation
        // is refused rather than an earlier copy overwritten.
        kept = dir.filePath(keptListName(kind, when));
        // The list may be the tariff database, open in this process: it is read through
        // SQLite's file layer, which leaves the locks of its connections in place.
        if (QFile::exists(kept)
            || !DatabaseFile::copy(list, DatabaseFile::Kind::Database, kept,
                                   Platform::AtomicWriter::Access::Shared, nullptr)) {
            if (error)
                *error = QStringLiteral("Die bisherige Liste %1 konnte nicht umbenannt werden; sie "
                                        "bleibt in Gebrauch.")
                             .arg(remoteFile(kind));
            return false;
        }
    }
    if (!UpdatePackage::placeSignedFile(stagedPath, list)) {
        // kept is set here only if this call made the copy, as an existing file of that name has
        // ended the call above; so no older copy is removed.
        if (!kept.isEmpty())
            QFile::remove(kept);
        if (error)
            *error
                = QStringLiteral(
                      "Die neue Liste %1 konnte nicht an ihren Platz gelegt werden; die bisherige "
                      "bleibt in Gebrauch.")
                      .arg(remoteFile(kind));
        return false;
    }
    if (keptPath)
        *keptPath = kept;
    return true;
}

} // namespace ListUpdate
