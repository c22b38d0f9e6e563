// The desktop actions on Linux: command templates from platform.ini, run without a shell.
#pragma once

#include "desktop.h"

#include <QStringList>

namespace Platform {

// Runs the command templates of platform.ini [Desktop] (environment overrides in brackets):
// OpenCommand (VESK_OPEN_COMMAND, "xdg-open %1") for files and web addresses, FolderCommand
// (VESK_FOLDER_COMMAND, the open command) for folders and PrintCommand (VESK_PRINT_COMMAND,
// "lp %1") for the verb "print". A template is split like a command line; "%1" stands for the
// path, which always stays one argument, and the path is appended when the template has no "%1".
//
// The caller waits at most GraceMs (VESK_OPEN_GRACE_MS, 1500) without processing events: an exit
// code of 0, or a command still running then, counts as accepted; a command that cannot be
// started or exits with another code (xdg-open: 1 syntax, 2 file missing, 3 tool missing,
// 4 action failed) as refused. A command still running is left running.
class CommandDesktop : public Desktop
{
public:
    bool openDocument(const QString &path, const QString &verb = QString()) override;
    bool openUrl(const QString &rawUrl) override;
    bool openFolder(const QString &folder) override;

    // The template split into program and arguments with the target filled in.
    static QStringList commandLine(const QString &commandTemplate, const QString &target);

    static QString openCommand();
    static QString folderCommand();
    static QString printCommand();
    static int graceMs();

private:
    static bool run(const QString &commandTemplate, const QString &target);
};

} // namespace Platform
