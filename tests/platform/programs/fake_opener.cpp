// Stand-in for a desktop opener or print command ("xdg-open %1", "lp %1").
//   FAKE_OPENER_LOG       file to which one line per call is appended: the arguments (argv[1..])
//                         separated by TAB
//   FAKE_OPENER_SLEEP_MS  time to wait after logging, before exiting (default 0)
//   FAKE_OPENER_EXIT      exit code (default 0)
#include "arglog.h"

#include <cstdlib>

int main(int argc, char **argv)
{
    std::string record;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            record += '\t';
        record += ArgLog::escaped(argv[i]);
    }
    if (!ArgLog::append(::getenv("FAKE_OPENER_LOG"), record))
        return 125;
    ArgLog::sleepMs(ArgLog::envInt("FAKE_OPENER_SLEEP_MS", 0));
    return ArgLog::envInt("FAKE_OPENER_EXIT", 0);
}
