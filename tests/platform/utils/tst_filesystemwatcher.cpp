// The watcher on real folders: what it reports, and that removing everything silences it.
#include "filesystemwatcher.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using Utils::FileSystemWatcher;

namespace {

// Replaces the whole content; the file is closed on return, so the change is on disk before a test
// starts to wait. A failed QVERIFY leaves only this helper: the test is marked as failed, but its
// caller runs on.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

} // namespace

// Every test has its own temporary folder and its own watchers, one for folders and one for files,
// so a signal can be traced to the kind of path that caused it. The spies' wait() runs the event
// loop and returns at the first signal; 3000 ms is only the limit for a slow machine.
class TestFileSystemWatcher : public QObject
{
    Q_OBJECT
private slots:
    void reportsFolderAndFileChanges()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("a.xml"));
        writeFile(file, "1");
        FileSystemWatcher folders(1), files(3);
        QVERIFY(folders.directories().isEmpty() && files.files().isEmpty());
        folders.addDirectory(dir.path(), 1);
        files.addFiles({file}, 1);
        QCOMPARE(folders.directories(), QStringList{dir.path()});
        QCOMPARE(files.files(), QStringList{file});
        // The spies start after the paths are added, so they record only what the changes below
        // cause.
        QSignalSpy dirSpy(&folders, &FileSystemWatcher::directoryChanged);
        QSignalSpy fileSpy(&files, &FileSystemWatcher::fileChanged);

        writeFile(dir.filePath(QStringLiteral("b.xml")), "new");
        QVERIFY(dirSpy.wait(3000));
        QCOMPARE(dirSpy.first().first().toString(), dir.path());

        writeFile(file, "changed");
        QVERIFY(fileSpy.wait(3000));
        QCOMPARE(fileSpy.first().first().toString(), file);

        // Replaced by a rename (a new file under the old name): seen, and later writes too.
        fileSpy.clear();
        // The new content is prepared under another name and the old file removed first, because
        // QFile::rename does not overwrite an existing file. For a moment the watched path doesn't
        // exist.
        writeFile(dir.filePath(QStringLiteral("c.tmp")), "other");
        QVERIFY(QFile::remove(file));
        QVERIFY(QFile::rename(dir.filePath(QStringLiteral("c.tmp")), file));
        QVERIFY(fileSpy.wait(3000));
        // Gives late signals of the replacement time to arrive before the spy is cleared.
        // Otherwise one of them could pass for the signal of the write below, and a watcher that
        // lost the new file would go unnoticed.
        QTest::qWait(100);
        fileSpy.clear();
        writeFile(file, "again");
        QVERIFY(fileSpy.wait(3000));
        QCOMPARE(files.files(), QStringList{file});
    }

    void silentWhileRemovedAndAgainAfterAdding()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("a.xml"));
        writeFile(file, "1");
        FileSystemWatcher folders(1), files(3);
        folders.addDirectory(dir.path(), 1);
        files.addFiles({file}, 1);
        QSignalSpy dirSpy(&folders, &FileSystemWatcher::directoryChanged);
        QSignalSpy fileSpy(&files, &FileSystemWatcher::fileChanged);

        folders.removeDirectories(folders.directories());
        files.removeFiles(files.files());
        QVERIFY(folders.directories().isEmpty() && files.files().isEmpty());
        writeFile(file, "changed");
        for (int i = 0; i < 10; ++i)
            writeFile(dir.filePath(QStringLiteral("n%1.xml").arg(i)), "x");
        // Runs the event loop so that a signal still under way would be delivered and counted;
        // without this wait the zero counts would prove nothing.
        QTest::qWait(300);
        QCOMPARE(dirSpy.count(), 0);
        QCOMPARE(fileSpy.count(), 0);

        // Adding the same paths again must bring the reports back. Removals serve as the changes
        // this time: n0.xml, made in the loop above, for the folder and a.xml for the file.
        folders.addDirectory(dir.path(), 1);
        files.addFiles({file}, 1);
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("n0.xml"))));
        QVERIFY(dirSpy.wait(3000));
        QVERIFY(QFile::remove(file));
        QVERIFY(fileSpy.wait(3000));
        // A removed file stays listed, so removing all of them stays symmetric.
        QCOMPARE(files.files(), QStringList{file});
    }

    void missingFolderIsKeptButNotWatched()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("gone"));
        FileSystemWatcher folders(2);
        // The folder is never created. Its path must still be listed as given, so that the removal
        // by the watcher's own list below leaves nothing behind.
        folders.addDirectory(missing, 1);
        QCOMPARE(folders.directories(), QStringList{missing});
        folders.removeDirectories(folders.directories());
        QVERIFY(folders.directories().isEmpty());
    }
};

VESK_TEST(TestFileSystemWatcher)
#include "tst_filesystemwatcher.moc"
