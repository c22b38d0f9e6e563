/*
 * Turns configured command lines and fixed Windows paths into programs that can be looked up and
 * started with one file. The candidate lists give the order of preference; a caller passes a
 * candidate to exists() and then to start(), and both read it through split(), so they agree on
 * which program is meant. instance() hands out either the built-in launcher or the one put in its
 * place through a shared pointer. Replacing it changes only the virtual exists() and start(),
 * since the splitting and the lists are static.
 */
#include "officelauncher.h"

#include "platformconfig.h"
#include "platformnames.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <atomic>

namespace Platform {

namespace {

// Null means the built-in launcher. The atomic protects the pointer alone, not the lifetime of the
// object behind it.
std::atomic<OfficeLauncher *> g_launcher{nullptr};

// The program file as this platform names it: backslashes become slashes; a final ".exe" is
// dropped unless the name with it exists.
QString programFile(const QString &name)
{
    const QString slashed = fromWindowsPath(name);
    if (QFileInfo(slashed).isFile())
        return slashed;
    return exe(slashed);
}

QStringList configured(const QString &key, const char *envVar, const QString &fallback)
{
    QStringList list;
    const QStringList parts = setting(QStringLiteral("Office"), key, envVar, fallback)
                                  .split(QLatin1Char(';'));
    for (const QString &part : parts) {
        const QString candidate = part.trimmed();
        // Blank parts are dropped, so "a; ;b" gives a and b, and a stray semicolon makes no empty
        // candidate.
        if (!candidate.isEmpty())
            list.append(candidate);
    }
    return list;
}

} // namespace

OfficeLauncher::Command OfficeLauncher::split(const QString &candidate)
{
    const QString trimmed = candidate.trimmed();
    if (trimmed.isEmpty())
        return {};
    // The system's own candidates and wordexcel lines are Windows paths, blanks included and
    // without arguments.
    const QString whole = programFile(trimmed);
    // The backslash is looked for in the original text, because programFile has already turned it
    // into a slash in whole.
    if (trimmed.contains(QLatin1Char('\\')) || QFileInfo(whole).isFile())
        return {whole, {}};
    QStringList parts = QProcess::splitCommand(trimmed);
    if (parts.isEmpty())
        return {};
    // takeFirst removes the program from parts, leaving the fixed arguments: "libreoffice
    // --writer" gives libreoffice and --writer.
    const QString program = programFile(parts.takeFirst());
    return {program, parts};
}

bool OfficeLauncher::exists(const QString &candidate) const
{
    const Command command = split(candidate);
    if (command.program.isEmpty())
        return false;
    if (command.program.contains(QLatin1Char('/')))
        return QFileInfo(command.program).isFile();
    return !QStandardPaths::findExecutable(command.program).isEmpty();
}

bool OfficeLauncher::start(const QString &candidate, const QString &filePath)
{
    const Command command = split(candidate);
    if (command.program.isEmpty())
        return false;
    // The arguments go over as a list, without a shell, so a file path with blanks stays one
    // argument. True means the process started, not that it could open the file.
    const bool ok = QProcess::startDetached(
        command.program, command.arguments + QStringList{QDir::toNativeSeparators(filePath)});
    if (!ok)
        qDebug() << "could not start" << command.program << "for" << filePath;
    return ok;
}

QStringList OfficeLauncher::wordCandidates()
{
    // The configured command lines come first, so they win over an installed Word when a caller
    // takes the first candidate that exists.
    return configured(QStringLiteral("Word"), "VESK_WORD", QStringLiteral("libreoffice --writer"))
           + QStringList{
               QStringLiteral("c:\\Programme\\Microsoft Office\\Office\\winword.exe"),
               QStringLiteral("c:\\Program Files\\Microsoft Office\\Office\\winword.exe"),
               QStringLiteral("c:\\Program Files (x86)\\Microsoft Office\\Office\\winword.exe"),
               QStringLiteral("C:\\Program Files (x86)\\Microsoft Office\\Office14\\WINWORD.EXE"),
           };
}

QStringList OfficeLauncher::excelCandidates()
{
    return configured(QStringLiteral("Excel"), "VESK_EXCEL", QStringLiteral("libreoffice --calc"))
           + QStringList{
               QStringLiteral("c:\\Programme\\Microsoft Office\\Office\\excel.exe"),
               QStringLiteral("c:\\Program Files\\Microsoft Office\\Office\\excel.exe"),
               QStringLiteral("c:\\Program Files (x86)\\Microsoft Office\\Office\\excel.exe"),
               QStringLiteral("C:\\Program Files (x86)\\Microsoft Office\\Office14\\EXCEL.EXE"),
           };
}

OfficeLauncher &OfficeLauncher::instance()
{
    static OfficeLauncher real;
    // Loaded once, so the null test and the dereference see the same pointer even if setInstance()
    // runs in between.
    OfficeLauncher *installed = g_launcher.load();
    return installed ? *installed : real;
}

void OfficeLauncher::setInstance(OfficeLauncher *launcher)
{
    // References fetched earlier from instance() still point to the previous launcher.
    g_launcher.store(launcher);
}

} // namespace Platform
