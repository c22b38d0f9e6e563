// Starting Word and Excel, or what stands in for them, with one file.
#pragma once

#include <QString>
#include <QStringList>

namespace Platform {

// Word and Excel are "candidates": command lines, not only program paths, so that
// "libreoffice --writer" can stand where the system expects the path of winword.exe. A candidate
// is read as a program with fixed arguments; the file to open is added as the last argument.
// One process-wide instance; tests install a FakeOfficeLauncher with setInstance().
class OfficeLauncher
{
public:
    struct Command {
        QString program;
        QStringList arguments;
    };

    virtual ~OfficeLauncher() = default;

    // Whether the candidate's program exists: a program given with a folder ("/" in it, also
    // after turning backslashes into slashes) must name an existing file, whether or not it can
    // be executed; a bare program name must be found on the search path.
    virtual bool exists(const QString &candidate) const;
    // Starts the candidate with the file (native separators) as its last argument and does not
    // wait for it; false when the program could not be started.
    virtual bool start(const QString &candidate, const QString &filePath);

    // The candidate split into program and fixed arguments. A candidate that as a whole names an
    // existing file, or holds a backslash (a Windows path such as
    // "c:\Programme\...\winword.exe"), is one program path without arguments, so paths with
    // blanks need no quotes. Backslashes become slashes; ".exe" is dropped unless the file has it.
    static Command split(const QString &candidate);

    // The candidate lists in the order they are tried: the command lines of platform.ini
    // [Office] Word / Excel (VESK_WORD / VESK_EXCEL; ";"-separated; default
    // "libreoffice --writer" / "libreoffice --calc"), then the system's Windows paths.
    static QStringList wordCandidates();
    static QStringList excelCandidates();

    static OfficeLauncher &instance();
    static void setInstance(OfficeLauncher *launcher); // not owned; nullptr restores the real one
};

} // namespace Platform
