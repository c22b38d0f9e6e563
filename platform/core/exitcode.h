// Exit codes of child processes as the system reads them.
#pragma once

class QProcess;

namespace Platform {

// The exit code of a finished process, with "broke down" as -1: a crash (signal) and the code
// 255 (what exit(-1) leaves on this platform) give -1; any other code is returned as it is.
int normalisedExitCode(const QProcess &process);

} // namespace Platform
