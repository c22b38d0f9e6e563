// PFtp and CopyFtpToLocal against real FTP servers on 127.0.0.1: Debian's pyftpdlib, and the
// scripted server of the client tests for stalls and listings without exact times.
#include "copyftptolocal.h"
#include "ftptestservers.h"
#include "hostilexml.h"
#include "pftp.h"
#include "pprogressbars.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLCDNumber>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

namespace {

// Runs FTP downloads end to end against local servers and checks the files stored, the log, the
// signals and the progress bars. A Window ties a connection object to a download object: the test
// sets the wanted files and the target folder, calls start(), and once the login succeeds the
// connected signal creates the download and hands it the connection. The tests then spin the event
// loop until the download object has deleted itself and the connection is closed. The first test
// class uses real servers sharing one folder, the second a scripted server that can stall or list
// wrong sizes.
const QString kUser = QStringLiteral("update@praxis.example");
const QString kPassword = QStringLiteral("mix_ten_plod");
const QString kHost = QStringLiteral("127.0.0.1");

// Tries the import in a separate Python process, so a missing interpreter, a crash, a failed
// import and a run of over ten seconds all count as not available.
bool pyftpdlibAvailable()
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QStringLiteral("import pyftpdlib")});
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Repeatable pseudo-random content: the same size and seed give the same bytes, so a download can
// be compared without keeping a reference file. Different seeds give different content after the
// common first eight bytes.
QByteArray testBytes(int size, int seed)
{
    QByteArray b(size, Qt::Uninitialized);
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // cycles.
        b[i] = char(x >> 24);
    }
    // Line ends and NUL bytes must come through as they are.
    if (size > 8)
        b.replace(0, 8, QByteArray("\r\n\0\n\r\x1a\xff\x00", 8));
    return b;
}

// Returns false on a short write too, so that a test never goes on with a truncated source file.
// Without a valid time the file keeps the time of writing.
bool writeFile(const QString &path, const QByteArray &bytes, const QDateTime &time = QDateTime())
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
        return false;
    // The flush above has to come first: data still in the buffer would be written on closing and
    // would set the modification time anew.
    if (time.isValid() && !f.setFileTime(time, QFileDevice::FileModificationTime))
        return false;
    return true;
}

// A file that cannot be opened gives a marker text instead of empty bytes, so a missing file never
// compares equal to an empty one.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList logLines(const QTextEdit &log)
{
    return log.toPlainText().split(QLatin1Char('\n'));
}

// One update window's worth of objects: a log view, a progress row and the FTP object that
// starts the download as soon as it is logged in, as the update windows do.
struct Window
{
    // The log and the bars are declared before the FTP object, which holds pointers to them;
    // members are destroyed in reverse order, so they outlive it.
    QTextEdit log;
    PProgressBars bars;
    PFtp ftp;
    // Becomes null when the download object is deleted, which is how the tests notice its end.
    QPointer<CopyFtpToLocal> download;
    QStringList files;
    QString localFolder;
    bool overwriteAll = true;
    int downloadsFinished = 0;
    // Collects the number carried by each readyForNextJob signal; the tests expect one entry, the
    // count of files stored, for example 1 when one of two was missing.
    QList<int> nextJob;

    Window()
    {
        ftp.setLogView(&log);
        ftp.setProgressBars(&bars);
        ftp.setHostName(kHost);
        // The signal is overloaded; this picks the form that carries the log view and the bars.
        // The lambda reads files, localFolder and overwriteAll only when the login has succeeded,
        // so a test sets them before it lets the event loop run.
        QObject::connect(&ftp, qOverload<QTextEdit *, PFtp *, PProgressBars *>(&PFtp::connected),
                         [this](QTextEdit *view, PFtp *f, PProgressBars *b) {
                             download = new CopyFtpToLocal(
                                 {kHost, QStringLiteral("21"), kUser, kPassword},
                                 QStringLiteral("/"), files, localFolder, view);
                             if (overwriteAll)
                                 download->setOverwriteAll();
                             download->setProgressBar(b);
                             QObject::connect(download, &CopyFtpToLocal::downloadFinished,
                                              [this] { ++downloadsFinished; });
                             QObject::connect(download, &CopyFtpToLocal::readyForNextJob,
                                              [this](int n) { nextJob << n; });
                             // Handing over the connection comes last, when the overwrite mode,
                             // the bars and both signal handlers are in place, so no signal of the
                             // download is missed.
                             download->setFtp(f);
                         });
    }

    // Login is called without waiting for the connection; the outcome arrives later through
    // signals. May be called again on the same object after a failed attempt.
    void start(quint16 port, const QString &password = kPassword)
    {
        ftp.connectToHost(kHost, port);
        ftp.login(kUser, password);
    }

    // Waits until the download has ended and the connection is closed.
    bool runToEnd(int ms = 20000)
    {
        // All three conditions are needed: the finished signal comes before the object is gone and
        // the connection closed. A cancelled download sends no such signal, so this would run into
        // the time limit and return false. The count is not reset, so after a finished download a
        // second run could return at once.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (downloadsFinished > 0 && !download
                && ftp.state() == Platform::FtpClient::Unconnected)
                return true;
            QTest::qWait(20);
        }
        return false;
    }
};

// Answers the overwrite question from a script and records what was asked.
struct ScriptedAnswers
{
    QList<CopyFtpToLocal::OverwriteAnswer> answers;
    QStringList asked;
    CopyFtpToLocal::OverwriteQuestion previous;

    ScriptedAnswers()
    {
        // The question handler is shared by the whole class, not set per download. It captures
        // this object, so the object must stay in place until its destructor has put the previous
        // handler back.
        previous = CopyFtpToLocal::setOverwriteQuestion([this](const QString &question) {
            asked << question;
            // When the script has run out, the answer is to keep the file; the extra question
            // still shows in the recorded list and fails the count.
            return answers.isEmpty() ? CopyFtpToLocal::Keep : answers.takeFirst();
        });
    }
    ~ScriptedAnswers() { CopyFtpToLocal::setOverwriteQuestion(previous); }
};

class TimeoutSetting
{
public:
    // The setting is an environment variable and so holds for the whole process. The destructor
    // removes it instead of restoring an earlier value, so two of these must not overlap.
    explicit TimeoutSetting(int ms) { qputenv("VESK_FTP_TIMEOUT_MS", QByteArray::number(ms)); }
    ~TimeoutSetting() { qunsetenv("VESK_FTP_TIMEOUT_MS"); }
};

} // namespace

// Lets this list type be used as a column of test data; the macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<CopyFtpToLocal::OverwriteAnswer>)

class PFtpDownloadTest : public QObject
{
    Q_OBJECT

private:
    // Declared before the servers, so it is destroyed after them and the folder they serve is
    // still there while they shut down.
    QTemporaryDir m_root;
    PyFtpServer m_server;
    PyFtpServer m_listOnlyServer; // answers MLSD as unknown: LIST, and MDTM for the time
    QString m_serverFolder;
    QByteArray m_labList;
    QByteArray m_tariffs;
    QDateTime m_labTime;
    QDateTime m_tariffsTime;

private slots:
    void initTestCase()
    {
        // QSignalSpy stores signal arguments as variants, which needs the pointer type of
        // notLogged to be registered.
        qRegisterMetaType<QTextEdit *>();
        // A skip in initTestCase skips all tests of this class instead of failing them on a
        // machine without the server package.
        if (!pyftpdlibAvailable())
            QSKIP("python3-pyftpdlib is not installed");
        QVERIFY(m_root.isValid());
        m_serverFolder = m_root.filePath(QStringLiteral("server"));
        QVERIFY(QDir().mkpath(m_serverFolder));
        // A folder with a file's name, for the case where a wanted name is listed but is no file.
        QVERIFY(QDir().mkpath(m_serverFolder + QStringLiteral("/folder.txt")));
        m_labList = testBytes(5000, 1);
        // 716817 bytes: many network reads, and no multiple of 1024, so the last block is a
        // partial one.
        m_tariffs = testBytes(700 * 1024 + 17, 2);
        // The odd seconds matter: a plain LIST gives no seconds, so a match to the second shows
        // that the time came from MLSD or MDTM.
        m_labTime = QDateTime(QDate(2012, 3, 15), QTime(14, 30, 7), Qt::UTC);
        m_tariffsTime = QDateTime(QDate(2011, 12, 31), QTime(23, 59, 59), Qt::UTC);
        QVERIFY(writeFile(m_serverFolder + QStringLiteral("/labList.txt"), m_labList, m_labTime));
        QVERIFY(writeFile(m_serverFolder + QStringLiteral("/tariffs_new.db"), m_tariffs,
                          m_tariffsTime));
        QVERIFY(writeFile(m_serverFolder + QStringLiteral("/other.txt"), "not asked for"));
        QVERIFY2(m_server.start(m_serverFolder, kUser, kPassword), qPrintable(m_server.output()));
        QVERIFY2(m_listOnlyServer.start(m_serverFolder, kUser, kPassword, true),
                 qPrintable(m_listOnlyServer.output()));
    }

    void downloadsNamedFilesWithServerTime_data()
    {
        QTest::addColumn<bool>("listOnly");
        QTest::newRow("MLSD") << false;
        QTest::newRow("LIST and MDTM") << true;
    }

    // Runs the same download against both servers, so the result has to be the same whichever way
    // the server tells size and time.
    void downloadsNamedFilesWithServerTime()
    {
        QFETCH(bool, listOnly);
        QTemporaryDir local;
        Window w;
        w.files = QStringList{QStringLiteral("tariffs_new.db"), QStringLiteral("labList.txt")};
        w.localFolder = local.path(); // without the final slash
        QSignalSpy notLogged(&w.ftp, &PFtp::notLogged);
        QSignalSpy failed(&w.ftp, qOverload<>(&PFtp::errorOccured));
        w.start(listOnly ? m_listOnlyServer.port() : m_server.port());
        QVERIFY(w.runToEnd());

        QCOMPARE(readFile(local.filePath(QStringLiteral("labList.txt"))), m_labList);
        QCOMPARE(readFile(local.filePath(QStringLiteral("tariffs_new.db"))), m_tariffs);
        // Compared in UTC, so the result does not depend on the time zone of the machine.
        QCOMPARE(QFileInfo(local.filePath(QStringLiteral("labList.txt"))).lastModified().toUTC(),
                 m_labTime);
        QCOMPARE(QFileInfo(local.filePath(QStringLiteral("tariffs_new.db"))).lastModified().toUTC(),
                 m_tariffsTime);
        QVERIFY(!QFile::exists(local.filePath(QStringLiteral("other.txt"))));

        const QStringList lines = logLines(w.log);
        // The server lists in its own order; take the file lines in the order they came.
        const int firstFile = lines.indexOf(
            QRegularExpression(QStringLiteral(".*die Datei .* wird heruntergeladen.*")));
        // A missing line gives -1, and index 0 would be wrong as well, since the connection
        // messages come before the first file.
        QVERIFY(firstFile > 0);
        const bool labFirst = lines.at(firstFile).contains(QStringLiteral("labList.txt"));
        // Builds the two log lines of one file, its start with the size, such as "labList.txt
        // (5000 Bytes)", and its end.
        auto fileLines = [&](const QString &name, qint64 size) {
            return QStringList{kHost + QStringLiteral(" Bitte warten, die Datei ") + name
                                   + QStringLiteral(" (") + QString::number(size)
                                   + QStringLiteral(" Bytes) wird heruntergeladen ..."),
                               kHost + QStringLiteral(" Download der Datei: ") + name
                                   + QStringLiteral(" abgeschlossen. Bitte warten ...")};
        };
        const QStringList lab = fileLines(QStringLiteral("labList.txt"), m_labList.size());
        const QStringList tariffs = fileLines(QStringLiteral("tariffs_new.db"), m_tariffs.size());
        // The whole log is compared, so an extra, missing or reordered line fails. Only the order
        // of the two files is left open; the total is 5000 + 716817 = 721817 bytes either way.
        const QStringList expected
            = QStringList{kHost + QStringLiteral(" wird gesucht ..."),
                          kHost + QStringLiteral(" gefunden, Verbindung wird aufgebaut ..."),
                          kHost
                              + QStringLiteral(
                                  ": Verbindung aufgebaut, bitte warten für Einloggen ..."),
                          kHost + QStringLiteral(": erfolgreich eingeloggt"),
                          kHost + QStringLiteral(" Bitte warten, ...")}
              + (labFirst ? lab + tariffs : tariffs + lab)
              + QStringList{kHost + QStringLiteral(" Total heruntergeladen: ")
                                + QString::number(m_labList.size() + m_tariffs.size())
                                + QStringLiteral(" Bytes"),
                            kHost + QStringLiteral(" Download erfolgreich beendet"),
                            kHost + QStringLiteral(": Verbindung wird geschlossen ..."),
                            kHost + QStringLiteral(": Verbindung ist geschlossen")};
        QCOMPARE(lines, expected);
        // The HTML is searched because it would also show a password hidden in markup that the
        // plain text leaves out.
        QVERIFY(!w.log.toHtml().contains(kPassword));

        QCOMPARE(w.downloadsFinished, 1);
        QCOMPARE(w.nextJob, QList<int>{2});
        // The ordinary close after a download is no failure.
        QCOMPARE(notLogged.count(), 0);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(w.bars.totalBar->value(), w.bars.totalBar->maximum());
        QCOMPARE(w.bars.lcd->intValue(), 0);
    }

    void unlistedFilesEndIncomplete_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("fetched");
        QTest::newRow("one of two missing")
            << QStringList{QStringLiteral("labList.txt"), QStringLiteral("migel.txt")} << 1;
        QTest::newRow("nothing there") << QStringList{QStringLiteral("migel.txt")} << 0;
        QTest::newRow("a folder of that name") << QStringList{QStringLiteral("folder.txt")} << 0;
    }

    // A wanted file that the server does not offer must not stop the others: the download still
    // ends with its finished signal, but the log calls it incomplete.
    void unlistedFilesEndIncomplete()
    {
        QFETCH(QStringList, files);
        QFETCH(int, fetched);
        QTemporaryDir local;
        Window w;
        w.files = files;
        w.localFolder = local.path() + QLatin1Char('/');
        w.start(m_server.port());
        QVERIFY(w.runToEnd());

        const QStringList lines = logLines(w.log);
        QVERIFY(lines.contains(kHost + QStringLiteral(" Download unvollständig beendet")));
        QVERIFY(!lines.contains(kHost + QStringLiteral(" Download erfolgreich beendet")));
        QCOMPARE(w.downloadsFinished, 1);
        QCOMPARE(w.nextJob, QList<int>{fetched});
        // Counting the files shows that no empty placeholder was left for a name that could not be
        // fetched.
        QCOMPARE(QDir(local.path()).entryList(QDir::Files).size(), fetched);
        if (fetched)
            QCOMPARE(readFile(local.filePath(QStringLiteral("labList.txt"))), m_labList);
    }

    void existingFilesAskBeforeOverwriting_data()
    {
        QTest::addColumn<QList<CopyFtpToLocal::OverwriteAnswer>>("answers");
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("replaced");
        using A = CopyFtpToLocal;
        QTest::newRow("Ja, Ja") << QList<A::OverwriteAnswer>{A::Overwrite, A::Overwrite} << 2 << 2;
        // One answer covers both files: a single question, two replaced.
        QTest::newRow("Ja, alle") << QList<A::OverwriteAnswer>{A::OverwriteAll} << 1 << 2;
        QTest::newRow("Nein, Ja") << QList<A::OverwriteAnswer>{A::Keep, A::Overwrite} << 2 << 1;
        QTest::newRow("Nein, Nein") << QList<A::OverwriteAnswer>{A::Keep, A::Keep} << 2 << 0;
    }

    // Both targets exist before the download starts, so each file needs a decision; the count of
    // questions and the content left on disk show whether the answers were followed.
    void existingFilesAskBeforeOverwriting()
    {
        QFETCH(QList<CopyFtpToLocal::OverwriteAnswer>, answers);
        QFETCH(int, questions);
        QFETCH(int, replaced);
        QTemporaryDir local;
        const QStringList names{QStringLiteral("labList.txt"), QStringLiteral("tariffs_new.db")};
        for (const QString &name : names)
            QVERIFY(writeFile(local.filePath(name), "old copy"));
        // Created before the window, so the scripted handler is still installed while the window's
        // objects are destroyed.
        ScriptedAnswers script;
        script.answers = answers;
        Window w;
        w.overwriteAll = false;
        w.files = names;
        w.localFolder = local.path();
        w.start(m_server.port());
        QVERIFY(w.runToEnd());

        QCOMPARE(script.asked.size(), questions);
        // The server decides which file comes first, so a question may name either file; its
        // wording and full path must match exactly.
        for (const QString &q : qAsConst(script.asked)) {
            QVERIFY2(
                q
                        == QStringLiteral("Wollen Sie die Datei\n") + local.filePath(names.at(0))
                               + QStringLiteral("\nüberschreiben?")
                    || q
                           == QStringLiteral("Wollen Sie die Datei\n") + local.filePath(names.at(1))
                                  + QStringLiteral("\nüberschreiben?"),
                qPrintable(q));
        }
        // Counts replaced files instead of naming them: with "Nein, Ja" exactly one is new, but
        // which one depends on the server's order. A file that changed must hold the complete
        // server content.
        int newCopies = 0;
        for (const QString &name : names) {
            const QByteArray now = readFile(local.filePath(name));
            if (now != "old copy") {
                QCOMPARE(now, name == names.at(0) ? m_labList : m_tariffs);
                ++newCopies;
            }
        }
        QCOMPARE(newCopies, replaced);
        QCOMPARE(w.nextJob, QList<int>{replaced});
        // Keeping a file by choice is no failure of the download.
        QVERIFY(logLines(w.log).contains(kHost + QStringLiteral(" Download erfolgreich beendet")));
    }

    void failedAttemptsReachTheWindow_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("listensForUnconnected");
        QTest::addColumn<int>("unconnected");
        QTest::addColumn<int>("notLogged");
        QTest::newRow("login refused") << QStringLiteral("refused") << true << -1 << 1;
        QTest::newRow("port closed") << QStringLiteral("closed") << true << 1 << 0;
        // The same failure as the row before, but without a receiver for unconnected it has to be
        // reported through notLogged, so the update window still learns of it.
        QTest::newRow("port closed, nobody listens for unconnected")
            << QStringLiteral("closed") << false << 0 << 1;
        QTest::newRow("server never greets") << QStringLiteral("silent") << true << 1 << 0;
    }

    // unconnected -1: not checked (the refused login also ends the connection).
    void failedAttemptsReachTheWindow()
    {
        QFETCH(QString, kind);
        QFETCH(bool, listensForUnconnected);
        QFETCH(int, unconnected);
        QFETCH(int, notLogged);

        // Short, so that the row with the silent server ends after a fraction of a second.
        TimeoutSetting timeout(300);
        quint16 port = m_server.port();
        QScopedPointer<FakeFtpServer> silent;
        if (kind == QLatin1String("closed")) {
            // The system picks a free port; the probe closes it at the end of this block, so the
            // connection attempt that follows is refused.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        } else if (kind == QLatin1String("silent")) {
            silent.reset(new FakeFtpServer(FakeFtpServer::NeverGreet));
            port = silent->port();
        }

        Window w;
        QList<QTextEdit *> unconnectedViews;
        QList<QTextEdit *> notLoggedViews;
        // Connecting or not is itself part of the test, since it changes which signal reports the
        // failure.
        if (listensForUnconnected)
            connect(&w.ftp, qOverload<QTextEdit *>(&PFtp::unconnected), this,
                    [&](QTextEdit *v) { unconnectedViews << v; });
        connect(&w.ftp, &PFtp::notLogged, this, [&](QTextEdit *v) { notLoggedViews << v; });
        QSignalSpy connected(&w.ftp, qOverload<>(&PFtp::connected));
        w.start(port,
                kind == QLatin1String("refused") ? QStringLiteral("wrong-password") : kPassword);

        // The signal and the closed state can come in either order, so both are awaited before
        // anything is counted.
        QTRY_VERIFY_WITH_TIMEOUT(w.ftp.state() == Platform::FtpClient::Unconnected
                                     && notLoggedViews.size() + unconnectedViews.size() > 0,
                                 15000);
        QTest::qWait(200); // nothing more may follow
        if (unconnected >= 0)
            QCOMPARE(unconnectedViews.size(), unconnected);
        QCOMPARE(notLoggedViews.size(), notLogged);
        // The signals must carry this window's own log view, because a receiver uses it to tell
        // which window the failure belongs to.
        for (QTextEdit *v : qAsConst(unconnectedViews) + notLoggedViews)
            QCOMPARE(v, &w.log);
        QCOMPARE(connected.count(), 0);
        QVERIFY(!w.ftp.isLoggedIn());
        QVERIFY(!w.download);

        const QStringList lines = logLines(w.log);
        // This message goes together with notLogged: one line where that signal is expected, none
        // where unconnected reports the failure. The closing line below comes exactly once in
        // every row.
        QCOMPARE(lines.count(kHost + QStringLiteral(": Verbindung konnte nicht aufgebaut werden.")),
                 notLogged);
        QCOMPARE(lines.count(kHost + QStringLiteral(": Verbindung ist geschlossen")), 1);
        QVERIFY(!w.log.toHtml().contains(QStringLiteral("wrong-password")));
    }

    void refusedLoginThenNewAttemptLogsIn()
    {
        // An update may use the same object again after a failure.
        QTemporaryDir local;
        Window w;
        w.files = QStringList{QStringLiteral("labList.txt")};
        w.localFolder = local.path();
        QSignalSpy notLogged(&w.ftp, &PFtp::notLogged);
        w.start(m_server.port(), QStringLiteral("wrong-password"));
        QTRY_COMPARE_WITH_TIMEOUT(notLogged.count(), 1, 15000);
        // The second attempt has to wait until the refused connection is closed.
        QTRY_COMPARE(w.ftp.state(), Platform::FtpClient::Unconnected);
        w.start(m_server.port());
        QVERIFY(w.runToEnd());
        QCOMPARE(readFile(local.filePath(QStringLiteral("labList.txt"))), m_labList);
        // Still 1: the successful second attempt must not report a failure of its own.
        QCOMPARE(notLogged.count(), 1);
    }
};

VESK_TEST(PFtpDownloadTest)

// Servers that misbehave on purpose: no MDTM and a DOS listing, a transfer that stalls.
class PFtpStallTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<QTextEdit *>(); }

    void transferWithoutExactTime_data()
    {
        QTest::addColumn<bool>("stall");
        QTest::newRow("whole file") << false;
        QTest::newRow("server stops sending") << true;
    }

    // One scripted file is sent either whole or only in part; the stalled run has to end through
    // the timeout and must clean up after itself.
    void transferWithoutExactTime()
    {
        QFETCH(bool, stall);
        TimeoutSetting timeout(400);
        FakeFtpServer server;
        // The DOS format gives month, day, year and a 12-hour time without seconds: 15 March 2011,
        // 14:30. The listed size matches the 5000 bytes prepared below.
        server.listLines = {"03-15-11  02:30PM                 5000 labList.txt"};
        server.retrData = testBytes(5000, 3);
        server.stallRetr = stall;
        QTemporaryDir local;
        Window w;
        w.files = QStringList{QStringLiteral("labList.txt")};
        w.localFolder = local.path();
        w.start(server.port());
        QVERIFY(w.runToEnd());

        const QString path = local.filePath(QStringLiteral("labList.txt"));
        const QStringList lines = logLines(w.log);
        QCOMPARE(w.downloadsFinished, 1);
        if (stall) {
            // A torn file must not stay behind as if it were the list.
            QVERIFY(!QFile::exists(path));
            QVERIFY(lines.contains(kHost + QStringLiteral(" Download unvollständig beendet")));
            QCOMPARE(w.nextJob, QList<int>{0});
        } else {
            QCOMPARE(readFile(path), server.retrData);
            // The server knows no MDTM: the listing's time, read as local time, is used.
            QCOMPARE(QFileInfo(path).lastModified(), QDateTime(QDate(2011, 3, 15), QTime(14, 30)));
            // Shows that the exact time was asked for first and the listing's time used only as a
            // fallback.
            QVERIFY(server.received.contains(QStringLiteral("MDTM")));
            QVERIFY(lines.contains(kHost + QStringLiteral(" Download erfolgreich beendet")));
        }
    }

    // A server sending more than it listed is stopped once the bytes pass the listed size, with
    // the reason, not after it has filled the disk (here: it would then go silent).
    void moreThanListedIsRefused()
    {
        // Long, so that the stalled server is not simply given up early; the size check is what
        // has to end the transfer.
        TimeoutSetting timeout(20000);
        FakeFtpServer server;
        server.listLines = {"03-15-11  02:30PM                  100 labList.txt"};
        server.retrData = testBytes(5000, 4);
        // A stalled transfer sends the first 1000 bytes and then nothing; that is already more
        // than the 100 listed.
        server.stallRetr = true;
        QTemporaryDir local;
        Window w;
        w.files = QStringList{QStringLiteral("labList.txt")};
        w.localFolder = local.path();
        w.start(server.port());
        QVERIFY(w.runToEnd(int(HostileXml::kRefusalHangLimitMs)));
        const QStringList lines = logLines(w.log);
        // Searched as part of a line, since the log puts other text before the message.
        QVERIFY2(!lines.filter(QStringLiteral("labList.txt ist grösser als 100 Bytes, wie der "
                                              "Server sie auflistet; sie wird nicht übernommen."))
                      .isEmpty(),
                 qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY(lines.contains(kHost + QStringLiteral(" Download unvollständig beendet")));
        QVERIFY(!QFile::exists(local.filePath(QStringLiteral("labList.txt"))));
    }

    // Stalling holds the transfer at a known point, so the click on the cancel button surely
    // arrives while the file is half fetched.
    void cancelMidTransfer()
    {
        FakeFtpServer server;
        server.listLines = {"03-15-11  02:30PM                 5000 labList.txt"};
        server.retrData = testBytes(5000, 4);
        server.stallRetr = true;
        QTemporaryDir local;
        Window w;
        w.files = QStringList{QStringLiteral("labList.txt")};
        w.localFolder = local.path();
        QSignalSpy notLogged(&w.ftp, &PFtp::notLogged);
        w.start(server.port());

        // The first 1000 of 5000 bytes have come: the file bar stands at a fifth.
        QTRY_VERIFY_WITH_TIMEOUT(w.bars.fileBar->maximum() > 0
                                     && w.bars.fileBar->value() * 5 == w.bars.fileBar->maximum(),
                                 10000);
        QVERIFY(w.download);
        QCOMPARE(w.bars.cancelButton->text(), QStringLiteral("Abbrechen"));
        QTest::mouseClick(w.bars.cancelButton, Qt::LeftButton);

        // Waited for directly instead of with runToEnd, because a cancelled download never sends
        // its finished signal.
        QTRY_VERIFY(!w.download);
        QTRY_COMPARE(w.ftp.state(), Platform::FtpClient::Unconnected);
        const QStringList lines = logLines(w.log);
        QVERIFY(lines.contains(kHost + QStringLiteral(" Download manuell abgebrochen")));
        // A cancelled download must be logged as neither successful nor incomplete, only as
        // cancelled by hand.
        QVERIFY(!lines.filter(QStringLiteral("Download erfolgreich")).size());
        QVERIFY(!lines.filter(QStringLiteral("Download unvollständig")).size());
        QCOMPARE(w.downloadsFinished, 0);
        QCOMPARE(notLogged.count(), 0);
        // The part that came stays under the file's name for the caller to deal with.
        QCOMPARE(readFile(local.filePath(QStringLiteral("labList.txt"))),
                 server.retrData.left(1000));
        // The client has to tell the server to stop, not just drop the connection.
        QVERIFY(server.received.contains(QStringLiteral("ABOR")));
    }
};

VESK_TEST(PFtpStallTest)

#include "tst_pftp.moc"
