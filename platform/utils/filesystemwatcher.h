// Utils::FileSystemWatcher: watches folders (files appearing, vanishing or renamed in them) and
// files (changed, replaced or removed), on top of Qt's watcher (inotify). Signals arrive on the
// thread that owns the watcher.
#pragma once

#include <QObject>
#include <QStringList>

class QFileSystemWatcher;

namespace Utils {

class FileSystemWatcher : public QObject
{
    Q_OBJECT
public:
    // Every change is reported; the mode is kept for the callers but selects nothing else.
    enum WatchMode { WatchAllChanges = 1 };

    explicit FileSystemWatcher(int id = 0, QObject *parent = nullptr);
    ~FileSystemWatcher() override;

    int id() const { return m_id; }

    void addDirectory(const QString &path, int mode = WatchAllChanges);
    void addDirectories(const QStringList &paths, int mode = WatchAllChanges);
    void addFile(const QString &path, int mode = WatchAllChanges);
    void addFiles(const QStringList &paths, int mode = WatchAllChanges);
    void removeDirectory(const QString &path);
    void removeDirectories(const QStringList &paths);
    void removeFile(const QString &path);
    void removeFiles(const QStringList &paths);

    // What was added and not removed, in the order of adding. A file that was renamed or removed
    // since stays in the list (Qt's watcher forgets it), so removeFiles(files()) always clears.
    QStringList directories() const { return m_directories; }
    QStringList files() const { return m_files; }

signals:
    void directoryChanged(const QString &path);
    void fileChanged(const QString &path);

private:
    void onFileChanged(const QString &path);

    int m_id;
    QFileSystemWatcher *m_watcher;
    QStringList m_directories;
    QStringList m_files;
};

} // namespace Utils
