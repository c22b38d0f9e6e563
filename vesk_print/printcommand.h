// The print command that stands for the desktop's "print" action of a file.
#pragma once

#include <QByteArray>
#include <QList>

#include <sys/types.h>

// Runs the configured print command on one file: [Desktop] PrintCommand of platform.ini (beside
// the executable, else in its parent folder), overridden by VESK_PRINT_COMMAND, default "lp %1".
// The file replaces "%1" or is appended when the command has none; it is always one argument, and
// the command runs without a shell, its output discarded.
class PrintCommand
{
public:
    explicit PrintCommand(const QByteArray &commandTemplate);

    static QByteArray configuredTemplate();
    // The value of [section] key of an INI text, or a null array.
    static QByteArray iniValue(const QByteArray &iniText, const QByteArray &section, const QByteArray &key);

    // Program and arguments for one file; empty when the template names no program.
    QList<QByteArray> argumentsFor(const QByteArray &path) const;

    // The process id of the started command, or -1 when it could not be started.
    pid_t start(const QByteArray &path) const;
    // True once the command has exited (it is then reaped).
    static bool hasEnded(pid_t pid);

private:
    QList<QByteArray> m_words;
};
