// Small helpers shared by the tests: where things are, temporary program folders, child programs.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace TestSupport {

QString sourceDir();     // the repository
QString sharedDir();     // ../shared beside the repository (schemas, samples); read only
QString binaryDir();     // the CMake build folder
QString programFolder(); // the program folder the build laid out (build/vesk0000)

// A temporary program folder whose path ends in "vesk0000/"; kept when the test fails.
class TempProgramFolder
{
public:
    TempProgramFolder();
    ~TempProgramFolder();
    bool isValid() const;
    QString path() const; // with a final "/"
    QString file(const QString &relative) const;
    bool write(const QString &relative, const QByteArray &content) const;
    QByteArray read(const QString &relative) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// Sets the time zone of the process (TZ, "Europe/Zurich" for the practice's clock changes) for
// its lifetime; the zone before comes back when it goes.
class TimeZoneForTest
{
public:
    explicit TimeZoneForTest(const QByteArray &zone);
    ~TimeZoneForTest();
    TimeZoneForTest(const TimeZoneForTest &) = delete;
    TimeZoneForTest &operator=(const TimeZoneForTest &) = delete;

private:
    QByteArray m_before;
};

// Writes a file whole, making its folders; false when it could not be written.
bool writeFile(const QString &path, const QByteArray &content);
// A file's bytes; "<missing>" when it cannot be read, so that a lost file never compares equal
// to an empty one.
QByteArray readFile(const QString &path);

struct RunResult {
    int exitCode = -1;
    bool crashed = false;
    bool timedOut = false;
    QByteArray out;
    QByteArray err;
};

// Runs a program with arguments (no shell) and waits at most timeoutMs.
RunResult runProgram(const QString &program, const QStringList &arguments,
                     const QStringList &extraEnvironment = {}, int timeoutMs = 60000,
                     const QString &workingFolder = QString());

} // namespace TestSupport
