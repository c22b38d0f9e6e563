// Stand-in for an outside program whose start is to be checked (Word, Excel, server messages ...).
//   RECORDER_LOG  file to which one line per start is appended: the working folder, argv[0] and
//                 the arguments argv[1..], separated by TAB
// Exits with 0 at once.
#include "arglog.h"

#include <climits>
#include <cstdlib>

int main(int argc, char **argv)
{
    char cwd[PATH_MAX + 1];
    std::string record = ArgLog::escaped(::getcwd(cwd, sizeof cwd) ? cwd : "");
    for (int i = 0; i < argc; ++i) {
        record += '\t';
        record += ArgLog::escaped(argv[i]);
    }
    return ArgLog::append(::getenv("RECORDER_LOG"), record) ? 0 : 125;
}
