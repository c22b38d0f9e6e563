// FTP client against a real FTP server (Debian's pyftpdlib) on 127.0.0.1.
#include "ftpclient.h"

#include "ftptestservers.h"
#include "testregistry.h"

#include <QBuffer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using Platform::FtpClient;
using Platform::FtpEntry;

namespace {

const QString kUser = QStringLiteral("praxis");
// Unusual enough not to turn up in a log by chance, which matters where the debug output is
// searched for it.
const QString kPassword = QStringLiteral("Geheim-4711!");

// Globals, because a Qt message handler is a plain function and cannot carry state of its own.
QStringList g_messages;
QtMessageHandler g_previousHandler = nullptr;

// Collects the text and passes nothing on, so messages stay out of the normal output while this
// handler is installed.
void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    g_messages << text;
    Q_UNUSED(type)
    Q_UNUSED(context)
}

// Asks the same interpreter that PyFtpServer starts. A missing package makes the import exit with
// a non-zero code; a missing interpreter, a crash or a timeout count as not available too.
bool pyftpdlibAvailable()
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import pyftpdlib")});
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// bounded(256) yields 0 to 255, so each byte value can occur. The array starts uninitialised,
// which is fine because the loop writes all of it.
QByteArray randomBytes(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char(QRandomGenerator::global()->bounded(256));
    return b;
}

} // namespace

// One server and one folder are shared by the tests, set up in initTestCase(). A test that adds
// files there removes them again, since the folder is expected to hold four entries.
class TestFtpClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips all tests of the class, so none of them has to check for
        // the package itself.
        if (!pyftpdlibAvailable())
            QSKIP("Debian package python3-pyftpdlib is not installed");
        qputenv("VESK_FTP_TIMEOUT_MS", "20000");
        QVERIFY(m_root.isValid());
        // Byte i has the value i, so the file contains NUL, CR, LF and 255, the values that a
        // text-mode transfer or a C string would damage.
        m_all256.resize(256);
        for (int i = 0; i < 256; ++i)
            m_all256[i] = char(i);
        m_big = randomBytes(2 * 1024 * 1024);
        QVERIFY(writeFile(QStringLiteral("all256.bin"), m_all256));
        QVERIFY(writeFile(QStringLiteral("big.bin"), m_big));
        QVERIFY(writeFile(QStringLiteral("labList.txt"), "Labor\r\nListe\r\n"));
        QVERIFY(QDir(m_root.path()).mkdir(QStringLiteral("sub")));
        // The time is set after the content, because writing would move it to the present.
        // ReadWrite opens the file without truncating it, and setFileTime() needs an open file.
        QFile stamped(m_root.filePath(QStringLiteral("labList.txt")));
        QVERIFY(stamped.open(QIODevice::ReadWrite));
        QVERIFY(stamped.setFileTime(m_stamp, QFileDevice::FileModificationTime));
        stamped.close();
        QVERIFY2(m_server.start(m_root.path(), kUser, kPassword), qPrintable(m_server.output()));
    }

    void cleanupTestCase()
    {
        m_server.stop();
        qunsetenv("VESK_FTP_TIMEOUT_MS");
    }

    void listShowsNamesSizesAndDates_data()
    {
        QTest::addColumn<bool>("withoutMlsd");
        QTest::newRow("MLSD") << false;
        QTest::newRow("LIST when the server lacks MLSD") << true;
    }

    void listShowsNamesSizesAndDates()
    {
        QFETCH(bool, withoutMlsd);
        // Stays idle in the MLSD row. In the other row it serves the same folder without MLSD, so
        // both rows expect the same entries.
        PyFtpServer plain;
        quint16 port = m_server.port();
        if (withoutMlsd) {
            QVERIFY2(plain.start(m_root.path(), kUser, kPassword, true), qPrintable(plain.output()));
            port = plain.port();
        }
        FtpClient ftp;
        QSignalSpy entries(&ftp, &FtpClient::listInfo);
        ftp.connectToHost(QStringLiteral("127.0.0.1"), port);
        ftp.login(kUser, kPassword);
        const int listId = ftp.list();
        // Watching from here still catches the end of list(): the queued commands make progress
        // once runToDone() runs the event loop.
        QSignalSpy finished(&ftp, &FtpClient::commandFinished);
        QCOMPARE(runToDone(ftp), 0);
        QVERIFY(finished.contains({listId, false}));

        // The map sorts by name, so the check below does not depend on the order in which the
        // server lists the folder.
        QMap<QString, FtpEntry> byName;
        for (const QList<QVariant> &args : qAsConst(entries)) {
            const FtpEntry e = args.at(0).value<FtpEntry>();
            byName.insert(e.name, e);
        }
        QCOMPARE(byName.keys(), QStringList({QStringLiteral("all256.bin"), QStringLiteral("big.bin"),
                                             QStringLiteral("labList.txt"), QStringLiteral("sub")}));
        QCOMPARE(byName.value(QStringLiteral("big.bin")).size, qint64(m_big.size()));
        QCOMPARE(byName.value(QStringLiteral("all256.bin")).size, qint64(256));
        QVERIFY(byName.value(QStringLiteral("sub")).isDir);
        QVERIFY(!byName.value(QStringLiteral("sub")).isFile);
        QVERIFY(byName.value(QStringLiteral("labList.txt")).isFile);
        const QDateTime modified = byName.value(QStringLiteral("labList.txt")).lastModified;
        if (withoutMlsd) // "ls -l" shows an old file's day only, in the server's time
            QCOMPARE(modified.date(), m_stamp.date());
        else
            QCOMPARE(modified, m_stamp);
    }

    void downloadIsByteExact_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("intoDevice");
        QTest::newRow("all 256 byte values") << "all256.bin" << true;
        QTest::newRow("2 MB") << "big.bin" << true;
        QTest::newRow("CR LF kept, into the client's buffer") << "labList.txt" << false;
    }

    void downloadIsByteExact()
    {
        QFETCH(QString, name);
        QFETCH(bool, intoDevice);
        // Read directly from the server's folder, so the comparison does not pass through FTP on
        // both sides.
        const QByteArray expected = readFile(name);
        FtpClient ftp;
        QBuffer target;
        target.open(QIODevice::WriteOnly);
        QByteArray viaReadAll;
        // Collects the data for the row in which get() receives no device; in the other rows the
        // buffer is compared instead.
        connect(&ftp, &FtpClient::readyRead, this, [&]() { viaReadAll += ftp.readAll(); });
        QSignalSpy progress(&ftp, &FtpClient::dataTransferProgress);
        ftp.connectToHost(QStringLiteral("127.0.0.1"), m_server.port());
        ftp.login(kUser, kPassword);
        ftp.get(name, intoDevice ? &target : nullptr);
        // close() is queued behind the download, so the state checked at the end is Unconnected
        // and not LoggedIn.
        ftp.close();
        QCOMPARE(runToDone(ftp), 0);
        QCOMPARE(intoDevice ? target.data() : viaReadAll, expected);
        QVERIFY(!progress.isEmpty());
        // The last progress report must give the full size both as done and as total, for example
        // 256 and 256 for all256.bin.
        QCOMPARE(progress.last().at(0).toLongLong(), qint64(expected.size()));
        QCOMPARE(progress.last().at(1).toLongLong(), qint64(expected.size()));
        QCOMPARE(ftp.state(), FtpClient::Unconnected);
    }

    void modificationTimeFromServer()
    {
        FtpClient ftp;
        QSignalSpy times(&ftp, &FtpClient::modificationTimeReceived);
        ftp.connectToHost(QStringLiteral("127.0.0.1"), m_server.port());
        ftp.login(kUser, kPassword);
        ftp.modificationTime(QStringLiteral("labList.txt"));
        QCOMPARE(runToDone(ftp), 0);
        QCOMPARE(times.size(), 1);
        QCOMPARE(times.at(0).at(0).toString(), QStringLiteral("labList.txt"));
        QCOMPARE(times.at(0).at(1).toDateTime(), m_stamp);

        // A missing file must give an error without a time signal, so the count stays at 1, and
        // the login must survive it.
        ftp.modificationTime(QStringLiteral("missing.txt"));
        QCOMPARE(runToDone(ftp), 1);
        QCOMPARE(times.size(), 1);
        QCOMPARE(ftp.state(), FtpClient::LoggedIn);
    }

    void uploadAndReadBack_data()
    {
        QTest::addColumn<bool>("fromDevice");
        QTest::newRow("bytes") << false;
        QTest::newRow("open file") << true;
    }

    void uploadAndReadBack()
    {
        QFETCH(bool, fromDevice);
        // Each row uses its own name, so a file left by one row cannot pass for the upload of the
        // other.
        const QString name = fromDevice ? QStringLiteral("up_device.bin") : QStringLiteral("up_bytes.bin");
        const QByteArray content = randomBytes(700 * 1024);
        QTemporaryDir local;
        QFile source(local.filePath(QStringLiteral("source.bin")));
        QVERIFY(source.open(QIODevice::WriteOnly));
        source.write(content);
        source.close();
        // Closing writes the content out, and opening again puts the read position at the start.
        // The file has to stay open until runToDone() returns, because put() merely queues the
        // upload.
        QVERIFY(source.open(QIODevice::ReadOnly));

        FtpClient ftp;
        QBuffer back;
        back.open(QIODevice::WriteOnly);
        ftp.connectToHost(QStringLiteral("127.0.0.1"), m_server.port());
        ftp.login(kUser, kPassword);
        if (fromDevice)
            ftp.put(&source, name);
        else
            ftp.put(content, name);
        // The commands run in the order they were queued, so the download already finds the
        // finished upload.
        ftp.get(name, &back);
        ftp.close();
        QCOMPARE(runToDone(ftp), 0);
        // Comparing the file on disk and the copy fetched back tells a damaged upload from a
        // damaged download.
        QCOMPARE(readFile(name), content);
        QCOMPARE(back.data(), content);
        QFile::remove(m_root.filePath(name));
    }

    // The server says no at once; the client must not sit out its reply timeout.
    void refusedLoginIsAnErrorAtOnce()
    {
        // The client's timeout of 60 s lies far above the 15 s that runToDone() waits below. A
        // client that sat out its timeout would give -1 there instead of 1.
        qputenv("VESK_FTP_TIMEOUT_MS", "60000");
        FtpClient ftp;
        QList<int> states;
        connect(&ftp, &FtpClient::stateChanged, this, [&states](int s) { states << s; });
        QSignalSpy finished(&ftp, &FtpClient::commandFinished);
        ftp.connectToHost(QStringLiteral("127.0.0.1"), m_server.port());
        const int loginId = ftp.login(kUser, QStringLiteral("wrong password"));
        const int listId = ftp.list();
        const int result = runToDone(ftp, 15000);
        // Restored before the first check, because a failed check leaves the function at once and
        // the following tests would inherit 60 s.
        qputenv("VESK_FTP_TIMEOUT_MS", "20000");
        QCOMPARE(result, 1);
        QVERIFY(finished.contains({loginId, true}));
        // The failed login drops the commands queued behind it: list() reports no end at all,
        // neither success nor error.
        QVERIFY(!finished.contains({listId, false}) && !finished.contains({listId, true}));
        QCOMPARE(ftp.state(), FtpClient::Unconnected);
        QCOMPARE(states.last(), int(FtpClient::Unconnected));
        // The recorded states show the way there, not just the end, so a brief LoggedIn before the
        // refusal would be noticed.
        QVERIFY(!states.contains(FtpClient::LoggedIn));
        QVERIFY(ftp.errorString().contains(QStringLiteral("Anmeldung")));

        // The same client connects again.
        ftp.connectToHost(QStringLiteral("127.0.0.1"), m_server.port());
        ftp.login(kUser, kPassword);
        QCOMPARE(runToDone(ftp), 0);
        QCOMPARE(ftp.state(), FtpClient::LoggedIn);
    }

    void missingFolderOrFileIsAnError_data()
    {
        QTest::addColumn<int>("command");
        QTest::newRow("list") << int(FtpClient::List);
        QTest::newRow("get") << int(FtpClient::Get);
        QTest::newRow("cd") << int(FtpClient::Cd);
    }

    void missingFolderOrFileIsAnError()
    {
        QFETCH(int, command);
        FtpClient ftp;
        QBuffer target;
        target.open(QIODevice::WriteOnly);
        ftp.connectToHost(QStringLiteral("127.0.0.1"), m_server.port());
        ftp.login(kUser, kPassword);
        // Login is finished on its own first, so the error below can come from no other command
        // than the one under test.
        QCOMPARE(runToDone(ftp), 0);
        QSignalSpy finished(&ftp, &FtpClient::commandFinished);
        int id = 0;
        if (command == FtpClient::List)
            id = ftp.list(QStringLiteral("no_such_folder"));
        else if (command == FtpClient::Get)
            id = ftp.get(QStringLiteral("no_such_file.bin"), &target);
        else
            id = ftp.cd(QStringLiteral("no_such_folder"));
        QCOMPARE(runToDone(ftp), 1);
        QVERIFY(finished.contains({id, true}));
        QVERIFY(!ftp.errorString().isEmpty());
        // A refused download must leave the target empty; the server's error text must not end up
        // in it.
        QCOMPARE(target.data(), QByteArray());

        // The connection is still good for the next command.
        QSignalSpy entries(&ftp, &FtpClient::listInfo);
        ftp.list();
        QCOMPARE(runToDone(ftp), 0);
        // The four prepared entries must be there; more are accepted, unlike in the listing test.
        QVERIFY(entries.size() >= 4);
    }

    void passwordNeverReachesTheDebugOutput()
    {
        // The category's debug messages have to be switched on, otherwise the search below would
        // pass on an empty log.
        QLoggingCategory::setFilterRules(QStringLiteral("vesk.ftp.debug=true"));
        g_messages.clear();
        g_previousHandler = qInstallMessageHandler(recordMessage);
        {
            // The inner block destroys the client while the handler is still installed, so
            // messages from its destructor are searched as well.
            FtpClient ftp;
            ftp.connectToHost(QStringLiteral("127.0.0.1"), m_server.port());
            ftp.login(kUser, kPassword);
            ftp.close();
            runToDone(ftp);
            ftp.connectToHost(QStringLiteral("127.0.0.1"), m_server.port());
            // The wrong password contains the right one, so the single search for kPassword covers
            // both logins.
            ftp.login(kUser, kPassword + QStringLiteral("x"));
            runToDone(ftp);
            // The error text is meant for display and could quote the login too, so it joins the
            // searched text.
            g_messages << ftp.errorString();
        }
        // The handler and the filter are put back before the checks, since a failed check returns
        // at once and would leave them in place for later tests.
        qInstallMessageHandler(g_previousHandler);
        QLoggingCategory::setFilterRules(QString());
        const QString all = g_messages.join(QLatin1Char('\n'));
        QVERIFY2(all.contains(QStringLiteral("PASS ****")), qPrintable(all)); // the trace was on
        QVERIFY(!all.contains(kPassword));
    }

private:
    // An existing file is replaced. A short write counts as a failure.
    bool writeFile(const QString &name, const QByteArray &content)
    {
        QFile f(m_root.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
    }

    // A file that cannot be opened gives an empty array, so a comparison with non-empty content
    // fails instead of the read itself.
    QByteArray readFile(const QString &name)
    {
        QFile f(m_root.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Declared before m_server, so it is destroyed after it: the server is gone before its folder
    // is removed.
    QTemporaryDir m_root;
    PyFtpServer m_server;
    QByteArray m_all256;
    QByteArray m_big;
    // UTC and whole seconds, as FTP's machine-readable times carry them, so the MLSD and
    // modification time tests can compare for equality.
    const QDateTime m_stamp{QDate(2023, 5, 6), QTime(7, 8, 9), Qt::UTC};
};

VESK_TEST(TestFtpClient)
#include "tst_ftpclient.moc"
