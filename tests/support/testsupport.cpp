/*
 * Gives the tests their fixed folders, throwaway program folders, a temporary time zone,
 * whole-file reads and writes, and child programs. The folder and time zone helpers work by
 * lifetime: the constructor sets things up and the destructor cleans up or restores. Failures come
 * back as values, such as false, empty bytes or a RunResult, which the caller has to check.
 */
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <ctime>

namespace TestSupport {

QString sourceDir() { return QStringLiteral(VESK_SOURCE_DIR); }
QString sharedDir() { return QDir::cleanPath(QStringLiteral(VESK_SHARED_DIR)); }
QString binaryDir() { return QStringLiteral(VESK_BINARY_DIR); }
// cleanPath() drops a trailing slash, so the result ends in exactly one.
QString programFolder() { return QDir::cleanPath(QStringLiteral(VESK_PROGRAM_FOLDER)) + QLatin1Char('/'); }

TempProgramFolder::TempProgramFolder()
{
    m_dir.setAutoRemove(true);
    if (m_dir.isValid()) {
        m_path = m_dir.path() + QStringLiteral("/vesk0000/");
        QDir().mkpath(m_path);
    }
}

TempProgramFolder::~TempProgramFolder()
{
    // Keep the folder of a failed test for a look at what was written.
    if (QTest::currentTestFailed()) {
        // This body runs before m_dir is destroyed, so the switch still stops the removal.
        m_dir.setAutoRemove(false);
        qWarning("kept test folder %s", qPrintable(m_dir.path()));
    }
}

bool TempProgramFolder::isValid() const { return m_dir.isValid(); }

TimeZoneForTest::TimeZoneForTest(const QByteArray &zone)
    : m_before(qgetenv("TZ"))
{
    qputenv("TZ", zone);
    // Makes the C library read TZ again; changing the variable alone may not reach its local time
    // functions.
    tzset();
}

TimeZoneForTest::~TimeZoneForTest()
{
    // Null means TZ was not set at all, which differs from set but empty, so it is removed again.
    if (m_before.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", m_before);
    tzset();
}
QString TempProgramFolder::path() const { return m_path; }
QString TempProgramFolder::file(const QString &relative) const { return m_path + relative; }

bool TempProgramFolder::write(const QString &relative, const QByteArray &content) const
{
    return writeFile(file(relative), content);
}

QByteArray TempProgramFolder::read(const QString &relative) const
{
    QFile f(file(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A short write counts as a failure too.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

RunResult runProgram(const QString &program, const QStringList &arguments,
                     const QStringList &extraEnvironment, int timeoutMs,
                     const QString &workingFolder)
{
    RunResult result;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &kv : extraEnvironment) {
        const int eq = kv.indexOf(QLatin1Char('='));
        // Splits at the first "=", so "A=b=c" sets A to "b=c"; an entry without a name or without
        // "=" is skipped.
        if (eq > 0)
            env.insert(kv.left(eq), kv.mid(eq + 1));
    }
    p.setProcessEnvironment(env);
    if (!workingFolder.isEmpty())
        p.setWorkingDirectory(workingFolder);
    p.start(program, arguments);
    // A program that does not start leaves the defaults: exit code -1, neither crashed nor timed
    // out.
    if (!p.waitForStarted(10000))
        return result;
    if (!p.waitForFinished(timeoutMs)) {
        result.timedOut = true;
        p.kill();
        // Waits for the killed program to end before its status and output are read. It can then
        // show as crashed too, so timedOut tells the cases apart.
        p.waitForFinished(5000);
    }
    result.crashed = p.exitStatus() == QProcess::CrashExit;
    result.exitCode = p.exitCode();
    result.out = p.readAllStandardOutput();
    result.err = p.readAllStandardError();
    return result;
}

} // namespace TestSupport
