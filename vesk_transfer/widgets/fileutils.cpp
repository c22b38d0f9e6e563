/*
 * Hands opening to the platform layer and does the listing, summing and removing itself with QDir.
 * At the top level, listing and summing see hidden entries only when the caller's filters ask for
 * them, while removeFolder() asks for them itself. folderSize() and removeFolder() call themselves
 * for sub-folders and do not enter links.
 */
#include "fileutils.h"

#include "openfailure.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

namespace P5 {

// The desktop call and the "Öffnen:" box are the platform layer's, shared with vesk.
bool openFileWithVerb(const QString &path, const QString &verb, bool removeOnFailure, bool showMessage)
{
    return Platform::openFileWithVerb(path, verb, removeOnFailure, showMessage);
}

bool openWithApplication(const QString &path, bool removeOnFailure, bool showMessage)
{
    return openFileWithVerb(path, QString(), removeOnFailure, showMessage);
}

void openFolder(const QString &path)
{
    Platform::openFolderWithMessage(path);
}

QStringList listFiles(const QString &folder, const QString &suffix, QDir::Filters filters)
{
    QDir dir(folder);
    if (!dir.exists()) {
        qDebug().noquote() << QStringLiteral("Directory doesn't exist: ") + dir.absolutePath();
        return QStringList();
    }
    QStringList result;
    const QFileInfoList entries =
        dir.entryInfoList(filters | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (!entry.isFile())
            continue;
        const QString path = entry.absoluteFilePath();
        // The suffix is compared with the end of the whole path and no dot is added: "xml" takes
        // a.xml and also a.myxml.
        if (suffix.isEmpty() || path.endsWith(suffix, Qt::CaseInsensitive))
            result.append(path);
    }
    return result;
}

QStringList listFolders(const QString &folder, QDir::Filters filters)
{
    QDir dir(folder);
    if (!dir.exists())
        return QStringList();
    QStringList result;
    const QFileInfoList entries = dir.entryInfoList(filters | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries)
        if (entry.isDir())
            result.append(entry.absoluteFilePath());
    return result;
}

void folderSize(const QString &folder, qint64 &total, QDir::Filters filters)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        filters | QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        // Links are not followed: a link to a folder above would never end.
        if (entry.isSymLink())
            continue;
        // Hidden replaces the caller's filters from here down, so a filter given at the top
        // reaches one level only. total is added to and never reset, so the caller sets its start
        // value.
        if (entry.isDir())
            folderSize(entry.absoluteFilePath(), total, QDir::Hidden);
        else if (entry.isFile())
            total += entry.size();
    }
}

void removeFolder(const QString &folder)
{
    // Override cursors stack. Each level of the recursion pushes one, so each way out below has to
    // take back exactly one.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QDir dir(folder);
    const QDir::Filters all = QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    const QFileInfoList entries = dir.entryInfoList(all, QDir::Name);
    // Listed again with the writable entries only, before anything is removed: five entries
    // against four writable ones means one is read-only, and the level is left as it is.
    const QFileInfoList writable = dir.entryInfoList(all | QDir::Writable, QDir::Name);
    if (entries.size() != writable.size()) {
        qDebug().noquote() << QStringLiteral("Es können nicht alle Dateien gelöscht werden");
        QApplication::restoreOverrideCursor();
        return;
    }
    const QString failure = QStringLiteral("Fehler! Es kann nicht gelöscht werden: ");
    for (const QFileInfo &entry : entries) {
        const QString path = entry.absoluteFilePath();
        // A link is removed itself, never the tree it points to.
        if (entry.isDir() && !entry.isSymLink()) {
            removeFolder(path);
            // The call above already removes the sub-folder itself. If it is still there, that
            // call stopped early, and rmdir(), which takes only empty folders, fails and ends this
            // level too.
            if (QFileInfo::exists(path) && !QDir().rmdir(path)) {
                qDebug().noquote() << failure + path;
                QApplication::restoreOverrideCursor();
                return;
            }
        } else if (!QFile::remove(path)) {
            qDebug().noquote() << failure + path;
            QApplication::restoreOverrideCursor();
            return;
        }
    }
    // Reached once the entries are gone, as rmdir() refuses a folder that still holds something.
    if (!QDir().rmdir(dir.absolutePath()))
        qDebug().noquote() << failure + dir.absolutePath();
    QApplication::restoreOverrideCursor();
}

} // namespace P5
