// File and folder helpers: desktop opening with its failure box, listing, sizes, removal.
#include "asnobody.h"
#include "fakedesktop.h"
#include "fileutils.h"
#include "openfailure.h"
#include "testregistry.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// Makes missing parent folders first, so "sub.xml/inner.xml" also creates a folder sub.xml.
// WriteOnly truncates: touching an existing file resets it to content, empty by default. If the
// file cannot be opened nothing is reported here; the caller's own checks show it.
void touch(const QString &path, const QByteArray &content = QByteArray())
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
}

} // namespace

class TestFileUtils : public QObject
{
    Q_OBJECT

    Platform::FakeDesktop m_desktop;
    // Appended to by the sink. failureShowsTheBoxAndRemoves clears it once and then counts
    // upwards: 1 after the first failure, still 1 after the silent one, 2 after the folder.
    QList<Platform::OpenFailureBox> m_boxes;

private slots:
    void initTestCase()
    {
        Platform::Desktop::setInstance(&m_desktop);
        // The lambda holds this, so the sink must be taken away while the object still lives;
        // cleanupTestCase does that.
        Platform::setOpenFailureSink([this](const Platform::OpenFailureBox &box) { m_boxes.append(box); });
    }

    void cleanupTestCase()
    {
        // The installed pointer is to a member of this object and would dangle once the object is
        // gone.
        Platform::Desktop::setInstance(nullptr);
        Platform::setOpenFailureSink({});
    }

    void openingGoesThroughTheDesktop()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Rechnung 1.pdf"));
        touch(file);
        // Clearing makes at(0) the call of this test, whatever ran before.
        m_desktop.calls.clear();
        m_desktop.results = {true};
        QVERIFY(P5::openWithApplication(file, true, true));
        QCOMPARE(m_desktop.calls.size(), 1);
        QCOMPARE(m_desktop.calls.at(0).operation, QStringLiteral("document"));
        QCOMPARE(m_desktop.calls.at(0).target, file);
        QCOMPARE(m_desktop.calls.at(0).verb, QStringLiteral("open"));
        // The same two flags remove the file in failureShowsTheBoxAndRemoves; here the opening
        // succeeded, so it stays.
        QVERIFY(QFile::exists(file));

        m_desktop.results = {true};
        QVERIFY(P5::openFileWithVerb(file, QStringLiteral("print"), false, false));
        QCOMPARE(m_desktop.calls.last().verb, QStringLiteral("print"));
    }

    void failureShowsTheBoxAndRemoves()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("a.unbekannt"));
        touch(file);
        m_desktop.results = {false};
        // Pushes one override cursor so that the null check below means something: it passes only
        // if the failed opening popped exactly this level.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_boxes.clear();
        QVERIFY(!P5::openWithApplication(file, true, true));
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes.at(0).title, QStringLiteral("Öffnen:"));
        QCOMPARE(m_boxes.at(0).button, QStringLiteral("OK"));
        QCOMPARE(m_boxes.at(0).text, QStringLiteral("Die Datei:\n") + file + QStringLiteral("\nkonnte nicht geöffnet werden."));
        QVERIFY(!QFile::exists(file));
        QCOMPARE(QApplication::overrideCursor(), nullptr); // one level taken back

        touch(file);
        m_desktop.results = {false};
        QVERIFY(!P5::openWithApplication(file, false, false)); // no box, file stays
        QVERIFY(QFile::exists(file));
        QCOMPARE(m_boxes.size(), 1);

        // openFolder is called without flags; its failure shows as a second box whose text names a
        // folder instead of a file.
        m_desktop.results = {false};
        P5::openFolder(dir.path());
        QCOMPARE(m_desktop.calls.last().operation, QStringLiteral("folder"));
        QCOMPARE(m_boxes.size(), 2);
        QCOMPARE(m_boxes.at(1).text, QStringLiteral("Der Ordner:\n") + dir.path() + QStringLiteral("\nkonnte nicht geöffnet werden."));
    }

    void listing()
    {
        QTemporaryDir dir;
        touch(dir.filePath(QStringLiteral("B.Xml")));
        touch(dir.filePath(QStringLiteral("a.xml")));
        touch(dir.filePath(QStringLiteral("c.pdf")));
        // A folder whose own name ends in .xml: it must not turn up among the files, and the file
        // inside it is too deep to be listed.
        touch(dir.filePath(QStringLiteral("sub.xml/inner.xml")));
        touch(dir.filePath(QStringLiteral("zsub/x")));
        const QDir::Filters flags = QDir::Readable | QDir::NoSymLinks;
        // The ending is compared without regard to case, but the order is not: "B.Xml" is expected
        // before "a.xml", which a sort ignoring case would turn round.
        QCOMPARE(P5::listFiles(dir.path(), QStringLiteral("XML"), flags),
                 (QStringList{dir.filePath(QStringLiteral("B.Xml")), dir.filePath(QStringLiteral("a.xml"))}));
        // "ml" still finds both xml files, so the text is matched as the end of the name and not
        // as a whole suffix.
        QCOMPARE(P5::listFiles(dir.path(), QStringLiteral("ml"), flags).size(), 2);
        QCOMPARE(P5::listFiles(dir.path(), QString(), flags).size(), 3);
        // Must stand before the call that prints the message; QtTest also fails the test if the
        // announced message does not come.
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Directory doesn't exist: ") + dir.filePath(QStringLiteral("fehlt"))));
        QCOMPARE(P5::listFiles(dir.filePath(QStringLiteral("fehlt")), QString()), QStringList());
        QCOMPARE(P5::listFolders(dir.path()),
                 (QStringList{dir.filePath(QStringLiteral("sub.xml")), dir.filePath(QStringLiteral("zsub"))}));
        QCOMPARE(P5::listFolders(dir.filePath(QStringLiteral("fehlt"))), QStringList());
    }

    void sizes()
    {
        QTemporaryDir dir;
        touch(dir.filePath(QStringLiteral("a")), QByteArray(10, 'a'));
        touch(dir.filePath(QStringLiteral("s/b")), QByteArray(20, 'b'));
        touch(dir.filePath(QStringLiteral("s/.hidden")), QByteArray(5, 'h'));
        touch(dir.filePath(QStringLiteral(".top")), QByteArray(100, 't'));
        // Starts at 1 to show that folderSize adds to the caller's total: 1 + 10 + 20 + 5 = 36,
        // with the 100 bytes of .top left out.
        qint64 total = 1;
        P5::folderSize(dir.path(), total);
        QCOMPARE(total, qint64(1 + 10 + 20 + 5)); // hidden entries count below the first level
        // The path is a file, not a folder, so nothing is added and the 7 stays.
        qint64 unchanged = 7;
        P5::folderSize(dir.filePath(QStringLiteral("a")), unchanged);
        QCOMPARE(unchanged, qint64(7));
    }

    void removal()
    {
        QTemporaryDir dir;
        const QString tree = dir.filePath(QStringLiteral("tree"));
        touch(tree + QStringLiteral("/a"));
        touch(tree + QStringLiteral("/s/b"));
        touch(tree + QStringLiteral("/s/.c"));
        touch(dir.filePath(QStringLiteral("outside/keep")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside")), tree + QStringLiteral("/link")));
        P5::removeFolder(tree);
        QVERIFY(!QFileInfo::exists(tree));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("outside/keep")))); // a link is not followed
        QCOMPARE(QApplication::overrideCursor(), nullptr);

        // A folder with a file that may not be written is left whole.
        const QString guarded = dir.filePath(QStringLiteral("guarded"));
        touch(guarded + QStringLiteral("/ro"));
        touch(guarded + QStringLiteral("/rw"));
        QFile::setPermissions(guarded + QStringLiteral("/ro"), QFile::ReadOwner);
        // Calls removeFolder on the guarded folder and tells whether "rw" is left. That file could
        // be deleted on its own, so its survival shows that nothing was removed before the
        // unwritable one was noticed.
        const auto removeGuarded = [&guarded]() {
            QTest::ignoreMessage(QtDebugMsg, "Es können nicht alle Dateien gelöscht werden");
            P5::removeFolder(guarded);
            return QFile::exists(guarded + QStringLiteral("/rw"));
        };
        // An ordinary user is bound by the file permissions already, so the check can run directly
        // and the change of user below is not needed.
        if (::geteuid() != 0) {
            QVERIFY(removeGuarded());
            return;
        }
        // Root may write every file: the rule is seen as user nobody, the owner of the folders.
        if (!TestSupport::AsNobody::available())
            QSKIP("needs root and a user nobody");
        // The temporary folder and the guarded one are handed over too: user nobody must be able
        // to enter them and delete in them, or the files would survive for want of folder rights
        // and not because of "ro".
        const QStringList owned{dir.path(), guarded, guarded + QStringLiteral("/ro"),
                                guarded + QStringLiteral("/rw")};
        for (const QString &path : owned)
            QVERIFY(TestSupport::AsNobody::handOver(path));
        // Declared outside the block so that the result is judged after the AsNobody object has
        // ended.
        bool leftWhole = false;
        {
            TestSupport::AsNobody nobody;
            QVERIFY(nobody.isActive());
            leftWhole = removeGuarded();
        }
        QVERIFY(leftWhole);
        QVERIFY(QFile::exists(guarded + QStringLiteral("/ro")));
    }
};

VESK_TEST(TestFileUtils)
#include "tst_fileutils.moc"
