// The process list from /proc and ending processes by name, with the fake_sleeper program.
#include "exitcode.h"
#include "processtable.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QtTest>
#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Process names end with this run's process id, so that test runs side by side never end each
// other's sleepers (a process name has at most 15 characters).
QString runName(const char *base)
{
    return QString::fromLatin1(base) + QString::number(::getpid() % 100000);
}

// Starts fake_sleeper copied under `name` and waits until its signal handling is in place.
bool startSleeper(QProcess &process, const QString &folder, const QString &name, bool ignoreTerm)
{
    const QString program = folder + QLatin1Char('/') + name;
    QFile::remove(program);
    if (!QFile::copy(QStringLiteral(FAKE_SLEEPER), program)
        || !QFile::setPermissions(program, QFile::permissions(QStringLiteral(FAKE_SLEEPER))))
        return false;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FAKE_SLEEPER_MAX_MS"), QStringLiteral("60000"));
    if (ignoreTerm)
        env.insert(QStringLiteral("FAKE_SLEEPER_IGNORE_TERM"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.start(program, QStringList());
    return process.waitForStarted() && process.waitForReadyRead(10000)
           && process.readAll().startsWith("ready");
}

// A forked child that takes the short name `name`, runs as user uid/gid when uid >= 0, and
// sleeps until it is ended (at most 60 s). Returns once the child has its name and user; -1
// when it could not start.
pid_t forkNamedSleeper(const char *name, int uid, int gid)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        ::signal(SIGTERM, SIG_DFL); // not the test's crash report
        if (uid >= 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(gid)) != 0 || ::setuid(uid_t(uid)) != 0))
            ::_exit(3);
        ::prctl(PR_SET_NAME, name);
        if (::write(ready[1], "r", 1) != 1)
            ::_exit(4);
        for (int i = 0; i < 600; ++i)
            ::usleep(100 * 1000);
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    const bool started = pid > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (pid > 0 && !started)
        ::waitpid(pid, nullptr, 0);
    return started ? pid : -1;
}

// Whether the child ended within ms milliseconds (and was collected).
bool endsWithin(pid_t pid, int ms)
{
    for (int waited = 0;; waited += 20) {
        const pid_t r = ::waitpid(pid, nullptr, WNOHANG);
        if (r == pid)
            return true;
        if (r < 0 || waited >= ms)
            return false;
        ::usleep(20 * 1000);
    }
}

Platform::ProcessInfo findPid(qint64 pid)
{
    const QList<Platform::ProcessInfo> all = Platform::ProcessTable::instance().snapshot();
    for (const Platform::ProcessInfo &p : all)
        if (p.pid == pid)
            return p;
    return {};
}

} // namespace

class TestProcessTable : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Runs first: later cases leave short-lived waiter processes, forks of this one.
    void ownProcessIsNeverEnded()
    {
        const Platform::ProcessInfo self = findPid(QCoreApplication::applicationPid());
        QCOMPARE(self.pid, QCoreApplication::applicationPid());
        const QString ownName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        QCOMPARE(self.exeName, ownName);
        QVERIFY(Platform::ProcessTable::matches(self, ownName.toUpper() + QStringLiteral(".EXE")));
        // Ended by its own name, this test would end every other run of it on the machine: the
        // process takes a name of this run for the check, and its own name back afterwards.
        char savedComm[17] = {};
        QCOMPARE(::prctl(PR_GET_NAME, savedComm), 0);
        const QByteArray runComm = runName("vskself").toLatin1();
        QCOMPARE(::prctl(PR_SET_NAME, runComm.constData()), 0);
        QVERIFY(Platform::ProcessTable::matches(findPid(QCoreApplication::applicationPid()),
                                                QString::fromLatin1(runComm)));
        const bool ended
            = Platform::ProcessTable::instance().killProcessByName(QString::fromLatin1(runComm));
        ::prctl(PR_SET_NAME, savedComm);
        QVERIFY(!ended);
    }

    void matches_data()
    {
        QTest::addColumn<QString>("exeName");
        QTest::addColumn<QString>("argv0Name");
        QTest::addColumn<QString>("comm");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("expected");
        const QString a = QStringLiteral("AcroRd32");
        QTest::newRow("exe, name with .EXE") << a << QString() << QString() << QStringLiteral("ACRORD32.EXE") << true;
        QTest::newRow("argv0 only") << QString() << a << QString() << QStringLiteral("acrord32.exe") << true;
        QTest::newRow("comm only") << QString() << QString() << a << QStringLiteral("AcroRd32") << true;
        QTest::newRow("file named with .exe") << QStringLiteral("Acrobat.exe") << QString() << QString()
                                              << QStringLiteral("acrobat.EXE") << true;
        QTest::newRow("prefix is no match") << a << a << a << QStringLiteral("AcroRd3") << false;
        QTest::newRow("longer is no match") << a << a << a << QStringLiteral("AcroRd32x.exe") << false;
        QTest::newRow("empty name") << QString() << QString() << QString() << QString() << false;
        QTest::newRow("only .exe") << QString() << QString() << QString() << QStringLiteral(".exe") << false;
    }

    void matches()
    {
        QFETCH(QString, exeName);
        QFETCH(QString, argv0Name);
        QFETCH(QString, comm);
        QFETCH(QString, name);
        QFETCH(bool, expected);
        Platform::ProcessInfo p;
        p.pid = 4711;
        p.exeName = exeName;
        p.argv0Name = argv0Name;
        p.comm = comm;
        QCOMPARE(Platform::ProcessTable::matches(p, name), expected);
    }

    void endsMatchingProcess()
    {
        QProcess sleeper;
        QVERIFY(startSleeper(sleeper, m_dir.path(), QStringLiteral("AcroRd32"), false));
        const Platform::ProcessInfo info = findPid(sleeper.processId());
        QCOMPARE(info.exeName, QStringLiteral("AcroRd32"));
        QCOMPARE(info.argv0Name, QStringLiteral("AcroRd32"));
        QCOMPARE(info.comm, QStringLiteral("AcroRd32"));
        QVERIFY(info.startTime > 0);

        QVERIFY(Platform::ProcessTable::instance().killProcessByName(QStringLiteral("ACRORD32.EXE")));
        QVERIFY(sleeper.waitForFinished(2000));
        QCOMPARE(sleeper.exitStatus(), QProcess::CrashExit);
        QCOMPARE(Platform::normalisedExitCode(sleeper), -1);
    }

    void processIgnoringTermGetsKilled()
    {
        QProcess sleeper;
        const QString name = runName("vesk_nt");
        QVERIFY(startSleeper(sleeper, m_dir.path(), name, true));
        // The program file removed after the start still gives the plain name.
        QVERIFY(QFile::remove(m_dir.filePath(name)));
        QCOMPARE(findPid(sleeper.processId()).exeName, name);

        QVERIFY(Platform::ProcessTable::instance().killProcessByName(name));
        QVERIFY2(!sleeper.waitForFinished(500), "SIGTERM should have been ignored");
        QVERIFY2(sleeper.waitForFinished(5000), "no SIGKILL after the delay");
        QCOMPARE(sleeper.exitStatus(), QProcess::CrashExit);
    }

    // vesk ends processes just before it may quit: the SIGKILL must not depend on the caller
    // living on or running an event loop.
    void killComesAfterTheCallerHasExited()
    {
        QProcess sleeper;
        const QString name = runName("vesk_nu");
        QVERIFY(startSleeper(sleeper, m_dir.path(), name, true));
        const pid_t caller = ::fork();
        if (caller == 0) {
            Platform::ProcessTable table;
            ::_exit(table.killProcessByName(name) ? 0 : 1);
        }
        QVERIFY(caller > 0);
        int status = -1;
        QCOMPARE(::waitpid(caller, &status, 0), caller);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QVERIFY2(!sleeper.waitForFinished(500), "SIGTERM should have been ignored");
        QVERIFY2(sleeper.waitForFinished(5000), "no SIGKILL after the caller exited");
    }

    // Root too only ends its own processes: a process of the same name run by another user
    // stays untouched, one of its own is ended.
    void otherUsersProcessesStay()
    {
        if (::geteuid() != 0)
            QSKIP("only root can start a process of another user");
        const passwd *nobody = ::getpwnam("nobody");
        if (!nobody)
            QSKIP("no user 'nobody'");
        const QByteArray nameBytes = runName("vesk_ou").toLatin1();
        const char *name = nameBytes.constData();
        const pid_t other = forkNamedSleeper(name, int(nobody->pw_uid), int(nobody->pw_gid));
        QVERIFY(other > 0);
        const pid_t own = forkNamedSleeper(name, -1, -1);
        if (own <= 0) {
            ::kill(other, SIGKILL);
            ::waitpid(other, nullptr, 0);
            QFAIL("could not start the own sleeper");
        }
        const Platform::ProcessInfo otherInfo = Platform::ProcessTable::read(other);
        const Platform::ProcessInfo ownInfo = Platform::ProcessTable::read(own);

        const bool matched = Platform::ProcessTable::instance().killProcessByName(QString::fromLatin1(name) + QStringLiteral(".exe"));
        const bool ownEnded = endsWithin(own, 2000);
        const bool otherEnded = endsWithin(other, 300);
        if (!ownEnded) {
            ::kill(own, SIGKILL);
            ::waitpid(own, nullptr, 0);
        }
        if (!otherEnded) {
            ::kill(other, SIGKILL);
            ::waitpid(other, nullptr, 0);
        }
        QCOMPARE(otherInfo.comm, QString::fromLatin1(name));
        QCOMPARE(otherInfo.uid, qint64(nobody->pw_uid));
        QCOMPARE(ownInfo.uid, qint64(0));
        QVERIFY(matched);
        QVERIFY(ownEnded);
        QVERIFY2(!otherEnded, "the process of user nobody was ended");
    }

    void endedProcessesDoNotCount()
    {
        QVERIFY(!Platform::ProcessTable::instance().killProcessByName(QStringLiteral("vesk-no-such-process.exe")));

        // A child that has ended but is not yet collected (a zombie) is no running process.
        QProcess sleeper;
        const QString name = runName("vesk_zb");
        QVERIFY(startSleeper(sleeper, m_dir.path(), name, false));
        const qint64 pid = sleeper.processId();
        QCOMPARE(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
        ::usleep(200 * 1000); // no event loop: QProcess does not collect it meanwhile
        const Platform::ProcessInfo info = Platform::ProcessTable::read(pid);
        if (info.pid != 0)
            QVERIFY(info.zombie);
        QVERIFY(!Platform::ProcessTable::instance().killProcessByName(name));
        QVERIFY(sleeper.waitForFinished(2000));
    }

    void normalisedExitCodes_data()
    {
        QTest::addColumn<QByteArray>("exitCode");
        QTest::addColumn<int>("expected");
        QTest::newRow("0") << QByteArray("0") << 0;
        QTest::newRow("3") << QByteArray("3") << 3;
        QTest::newRow("254") << QByteArray("254") << 254;
        QTest::newRow("255 is -1") << QByteArray("255") << -1;
    }

    void normalisedExitCodes()
    {
        QFETCH(QByteArray, exitCode);
        QFETCH(int, expected);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FAKE_OPENER_EXIT"), QString::fromLatin1(exitCode));
        env.remove(QStringLiteral("FAKE_OPENER_LOG"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(FAKE_OPENER), QStringList());
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(Platform::normalisedExitCode(p), expected);
    }
};

VESK_TEST(TestProcessTable)
#include "tst_processtable.moc"
