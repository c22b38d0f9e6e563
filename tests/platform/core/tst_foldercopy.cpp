// The copy of a folder tree: bytes, times and links kept, collisions renamed, a target inside
// the source refused, cancel.
#include "foldercopy.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

// Builds a small source folder in a temporary directory, copies it with
// Platform::copyFolderTreeWith and compares the result entry by entry. Later calls reuse the same
// source and target, so their order matters: the renamed copy appears only because the first one
// already occupies the plain name. The return code is checked throughout: 0 for a finished copy, 1
// for a refused or missing source, 3 for a cancelled one.
class TestFolderCopy : public QObject
{
    Q_OBJECT
private slots:
    void copiesTheTreeIntoTheTarget()
    {
        QTemporaryDir dir;
        const QString src = dir.path() + QStringLiteral("/vesk0000");
        QByteArray binary;
        // 31 is odd, so the low byte runs through all 256 values, zero included, before repeating;
        // a copy that treats the data as text or stops at a zero byte would differ.
        for (int i = 0; i < 70000; ++i)
            binary += char(i * 31);
        QVERIFY(TestSupport::writeFile(src + QStringLiteral("/praxis.db"), binary));
        QVERIFY(TestSupport::writeFile(src + QStringLiteral("/config_1/tief/x.ini"), "[a]"));
        QVERIFY(TestSupport::writeFile(src + QStringLiteral("/.versteckt"), "h"));
        // The link text is relative: it leads from config_1 up to the source root, and must lead
        // to the copy's own root once copied.
        QVERIFY(QFile::link(QStringLiteral(".."), src + QStringLiteral("/config_1/hoch")));
        QFile old(src + QStringLiteral("/praxis.db"));
        QVERIFY(old.open(QIODevice::ReadWrite));
        const QDateTime stamp(QDate(2026, 12, 12), QTime(14, 30, 5));
        // Set after the content is written, since a later write would replace the time with the
        // current one.
        QVERIFY(old.setFileTime(stamp, QFileDevice::FileModificationTime));
        old.close();

        const QString target = dir.path() + QStringLiteral("/vesk_backup_2026_12_12_14_30_05");
        QVERIFY(QDir().mkpath(target));
        int calls = 0;
        QStringList links;
        // The callback counts its calls and, as the count is at least 1 when compared, never asks
        // to cancel.
        QCOMPARE(Platform::copyFolderTreeWith(
                     src, target, [&calls](int, int) { return ++calls > 0; }, &links),
                 0);
        // The data behind a link is not in the copy: the link is named.
        QCOMPARE(links, QStringList{src + QStringLiteral("/config_1/hoch")});
        QCOMPARE(TestSupport::readFile(target + QStringLiteral("/vesk0000/praxis.db")), binary);
        QCOMPARE(TestSupport::readFile(target + QStringLiteral("/vesk0000/config_1/tief/x.ini")),
                 QByteArray("[a]"));
        QCOMPARE(TestSupport::readFile(target + QStringLiteral("/vesk0000/.versteckt")),
                 QByteArray("h"));
        // A link rewritten to an absolute path would still point into the source and fail here.
        QCOMPARE(QFileInfo(target + QStringLiteral("/vesk0000/config_1/hoch")).symLinkTarget(),
                 QFileInfo(target + QStringLiteral("/vesk0000")).absoluteFilePath());
        QCOMPARE(QFileInfo(target + QStringLiteral("/vesk0000/praxis.db")).lastModified(), stamp);
        QCOMPARE(calls, 4);

        // A second copy into the same folder is renamed; a target inside the source is refused.
        QCOMPARE(Platform::copyFolderTreeWith(src, target, {}), 0);
        QVERIFY(QFileInfo(target + QStringLiteral("/vesk0000 (2)/praxis.db")).isFile());
        // Copying into a subfolder of the source would make the tree grow while it is being
        // walked.
        QCOMPARE(Platform::copyFolderTreeWith(src, src + QStringLiteral("/config_1"), {}), 1);
        QCOMPARE(Platform::copyFolderTreeWith(src, src, {}), 1);
        QCOMPARE(Platform::copyFolderTreeWith(dir.path() + QStringLiteral("/fehlt"), target, {}),
                 1);
        // Cancel after the first file.
        QCOMPARE(Platform::copyFolderTreeWith(src, target, [](int done, int) { return done < 1; }),
                 3);
    }
};

VESK_TEST(TestFolderCopy)
#include "tst_foldercopy.moc"
