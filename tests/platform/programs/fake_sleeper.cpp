// A process that runs until it is ended, for the tests of ending processes by name.
//   FAKE_SLEEPER_IGNORE_TERM=1  SIGTERM is ignored, only SIGKILL ends it
//   FAKE_SLEEPER_MAX_MS         ends by itself after this time (default 300000; 0: never), so
//                               that a failed test leaves no process behind for long
// Writes "ready" and a line feed to standard output once its signal handling is in place.
#include "arglog.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

int main()
{
    const char *ignore = ::getenv("FAKE_SLEEPER_IGNORE_TERM");
    if (ignore && std::strcmp(ignore, "1") == 0)
        std::signal(SIGTERM, SIG_IGN);
    const int maxMs = ArgLog::envInt("FAKE_SLEEPER_MAX_MS", 300000);

    static const char ready[] = "ready\n";
    if (::write(STDOUT_FILENO, ready, sizeof ready - 1) < 0)
        ::close(STDOUT_FILENO); // nobody listens; keep running all the same

    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        ArgLog::sleepMs(100);
        if (maxMs <= 0)
            continue;
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (elapsed >= maxMs)
            return 0;
    }
}
