// Whole-file writes of a run of many files: replaced as a whole without a sync per file, and the
// old content kept when the new one cannot be written.
#include "cppsource.h"
#include "filesizelimit.h"
#include "savefile.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void put(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

} // namespace

class TestSaveFile : public QObject
{
    Q_OBJECT

private slots:
    void unsyncedWriteReplacesWhole_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("existing");
        QTest::newRow("rename over, new file") << int(ReplaceMode::RenameOver) << false;
        QTest::newRow("rename over, old file") << int(ReplaceMode::RenameOver) << true;
        QTest::newRow("unlink first, new file") << int(ReplaceMode::UnlinkFirst) << false;
        QTest::newRow("unlink first, old file") << int(ReplaceMode::UnlinkFirst) << true;
    }
    void unsyncedWriteReplacesWhole()
    {
        QFETCH(int, mode);
        QFETCH(bool, existing);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.xml"));
        if (existing)
            put(path, QByteArray(5000, 'o'));
        QVERIFY(writeWholeFileUnsynced(path, "new", ReplaceMode(mode)));
        QCOMPARE(contentOf(path), QByteArray("new"));
        // Nothing is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.xml")});
        QVERIFY(syncFileSystem(dir.path()));
        // A bare name is a file of the current folder.
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        const bool relative = writeWholeFileUnsynced(QStringLiteral("a.xml"), "again", ReplaceMode(mode));
        QDir::setCurrent(before);
        QVERIFY(relative);
        QCOMPARE(contentOf(path), QByteArray("again"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.xml")});
        // A link stays a link: the file it names gets the content.
        QVERIFY(QFile::link(path, dir.filePath(QStringLiteral("link.xml"))));
        QVERIFY(writeWholeFileUnsynced(dir.filePath(QStringLiteral("link.xml")), "linked", ReplaceMode(mode)));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("link.xml"))).isSymLink());
        QCOMPARE(contentOf(path), QByteArray("linked"));
    }

    void failedWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("rename over") << int(ReplaceMode::RenameOver);
        QTest::newRow("unlink first") << int(ReplaceMode::UnlinkFirst);
    }
    void failedWriteKeepsTheOldFile()
    {
        QFETCH(int, mode);
        QTemporaryDir dir;
        // A write-protected file is left alone.
        const QString locked = dir.filePath(QStringLiteral("locked.txt"));
        put(locked, "old");
        QFile::setPermissions(locked, QFile::ReadOwner);
        QVERIFY(!writeWholeFileUnsynced(locked, "new", ReplaceMode(mode)));
        QCOMPARE(contentOf(locked), QByteArray("old"));
        // A folder of the name is not replaced.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        QVERIFY(!writeWholeFileUnsynced(dir.filePath(QStringLiteral("sub")), "new", ReplaceMode(mode)));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("sub"))).isDir());
        // A folder that does not exist: nothing written, false.
        QVERIFY(!writeWholeFileUnsynced(dir.filePath(QStringLiteral("no/such/x.txt")), "new", ReplaceMode(mode)));
        QVERIFY(!syncFileSystem(dir.filePath(QStringLiteral("no/such"))));
    }

    // A disk that takes only some of the new content (a write cut short without an error): the
    // old file stays whole and the write reports failure, without a temporary file left behind.
    void cutWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<bool>("secret");
        QTest::newRow("whole file") << false;
        QTest::newRow("secret file") << true;
    }
    void cutWriteKeepsTheOldFile()
    {
        QFETCH(bool, secret);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vesk.ini"));
        put(path, "[alt]\r\n");
        const QByteArray content(4000, 'n');
        bool written = true;
        {
            const TestSupport::FileSizeLimit full(3000);
            QVERIFY(full.isSet());
            written = secret ? writeSecretFile(path, content) : writeWholeFile(path, content);
        }
        QVERIFY(!written);
        QCOMPARE(contentOf(path), QByteArray("[alt]\r\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("vesk.ini")});
        QVERIFY(secret ? writeSecretFile(path, content) : writeWholeFile(path, content));
        QCOMPARE(contentOf(path), content);
    }

    // A link planted at the name the temporary file once had ("<name>.part") is not followed: the
    // file it points at keeps its content, the link stays a link, and the target gets the new
    // content under its own name (not as a link). Both writers of a run, with a folder handle and
    // with a path.
    void plantedLinkAtTheTemporaryNameNotFollowed_data()
    {
        QTest::addColumn<bool>("inFolder");
        QTest::newRow("writeWholeFileAt") << true;
        QTest::newRow("writeWholeFileUnsynced") << false;
    }
    void plantedLinkAtTheTemporaryNameNotFollowed()
    {
        QFETCH(bool, inFolder);
        QTemporaryDir dir;
        const QString victim = dir.filePath(QStringLiteral("praxis.db"));
        put(victim, "Patienten");
        const QString target = dir.filePath(QStringLiteral("R000045.pdf"));
        QVERIFY(QFile::link(victim, target + QStringLiteral(".part")));
        bool written = false;
        if (inFolder) {
            const int fd = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            QVERIFY(fd >= 0);
            written = writeWholeFileAt(fd, "R000045.pdf", "%PDF-neu", 8);
            ::close(fd);
        } else {
            written = writeWholeFileUnsynced(target, "%PDF-neu");
        }
        QVERIFY(written);
        QCOMPARE(contentOf(victim), QByteArray("Patienten"));
        QVERIFY(!QFileInfo(target).isSymLink());
        QCOMPARE(contentOf(target), QByteArray("%PDF-neu"));
        QVERIFY(QFileInfo(target + QStringLiteral(".part")).isSymLink());
        // Nothing else is left: the temporary file took the target's name.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name),
                 (QStringList{"R000045.pdf", "R000045.pdf.part", "praxis.db"}));
    }

    // The writers' temporary files are made new: every open or openat of the two writers that
    // may create a file asks for O_EXCL (which never follows a link and never takes a file that
    // is there), so none truncates or writes through what another process put under the name.
    void writersMakeTheirFilesNew()
    {
        int creating = 0;
        QStringList found;
        for (const CppSource::File &f : CppSource::files({QStringLiteral("vesk/base/core"), QStringLiteral("platform/core")})) {
            if (!f.name.endsWith(QLatin1String("/savefile.cpp")) && !f.name.endsWith(QLatin1String("/atomicwriter.cpp")))
                continue;
            const QList<CppSource::Token> t = CppSource::tokens(CppSource::read(f));
            for (int i = 0; i + 1 < t.size(); ++i) {
                if ((t.at(i).text != QLatin1String("open") && t.at(i).text != QLatin1String("openat"))
                    || t.at(i + 1).text != QLatin1String("("))
                    continue;
                QStringList flags;
                int depth = 0;
                for (int j = i + 1; j < t.size(); ++j) {
                    if (t.at(j).text == QLatin1String("("))
                        ++depth;
                    else if (t.at(j).text == QLatin1String(")") && --depth == 0)
                        break;
                    flags << t.at(j).text;
                }
                if (!flags.contains(QStringLiteral("O_CREAT")))
                    continue;
                ++creating;
                if (!flags.contains(QStringLiteral("O_EXCL")))
                    found << f.name + QLatin1Char(':') + QString::number(t.at(i).line);
            }
        }
        QVERIFY(creating >= 2); // both writers were read
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

VESK_TEST(TestSaveFile)
#include "tst_savefile.moc"
