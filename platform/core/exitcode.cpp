/*
 * Folds a crash and exit code 255 into -1 for callers.
 */
#include "exitcode.h"

#include <QProcess>

namespace Platform {

int normalisedExitCode(const QProcess &process)
{
    if (process.exitStatus() == QProcess::CrashExit || process.exitCode() == 255)
        return -1;
    return process.exitCode();
}

} // namespace Platform
