/*
 * Keeps two lists of requested paths beside a QFileSystemWatcher and passes its change signals on.
 * The lists hold what callers asked for, while the watcher is given just those paths that existed
 * as the right kind when added. The file list also decides whether a changed file is watched
 * again, so list and watcher must be updated together, as the add and remove methods do.
 */
#include "filesystemwatcher.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

namespace Utils {

FileSystemWatcher::FileSystemWatcher(int id, QObject *parent)
    : QObject(parent), m_id(id), m_watcher(new QFileSystemWatcher(this))
{
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &FileSystemWatcher::directoryChanged);
    // File changes take a detour through onFileChanged, so a replaced file is watched again before
    // listeners hear of it.
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &FileSystemWatcher::onFileChanged);
}

FileSystemWatcher::~FileSystemWatcher() = default;

void FileSystemWatcher::addDirectory(const QString &path, int)
{
    if (path.isEmpty() || m_directories.contains(path))
        return;
    m_directories.append(path);
    // A missing folder is remembered but cannot be watched.
    if (QFileInfo(path).isDir())
        m_watcher->addPath(path);
}

void FileSystemWatcher::addDirectories(const QStringList &paths, int mode)
{
    for (const QString &path : paths)
        addDirectory(path, mode);
}

void FileSystemWatcher::addFile(const QString &path, int)
{
    if (path.isEmpty() || m_files.contains(path))
        return;
    m_files.append(path);
    if (QFileInfo(path).isFile())
        m_watcher->addPath(path);
}

void FileSystemWatcher::addFiles(const QStringList &paths, int mode)
{
    for (const QString &path : paths)
        addFile(path, mode);
}

void FileSystemWatcher::removeDirectory(const QString &path)
{
    m_directories.removeAll(path);
    // A folder that was missing when added is in the list but not in the watcher, hence the check.
    if (m_watcher->directories().contains(path))
        m_watcher->removePath(path);
}

void FileSystemWatcher::removeDirectories(const QStringList &paths)
{
    for (const QString &path : paths)
        removeDirectory(path);
}

void FileSystemWatcher::removeFile(const QString &path)
{
    m_files.removeAll(path);
    if (m_watcher->files().contains(path))
        m_watcher->removePath(path);
}

void FileSystemWatcher::removeFiles(const QStringList &paths)
{
    for (const QString &path : paths)
        removeFile(path);
}

void FileSystemWatcher::onFileChanged(const QString &path)
{
    // A file replaced by a rename is a new inode: watch the new one so later changes are seen.
    if (m_files.contains(path) && !m_watcher->files().contains(path) && QFileInfo(path).isFile())
        m_watcher->addPath(path);
    // The signal goes out even if the file is gone and could not be watched again.
    emit fileChanged(path);
}

} // namespace Utils

#include "moc_filesystemwatcher.cpp"
