// Stands in for a print command in the print helper's tests: appends "path<TAB>start<TAB>end" (ms
// since the epoch) to the file named by FAKE_PRINT_LOG, after sleeping FAKE_PRINT_SLEEP_MS.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

static long long nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int main(int argc, char **argv)
{
    const long long start = nowMs();
    const char *sleepText = std::getenv("FAKE_PRINT_SLEEP_MS");
    if (sleepText)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoll(sleepText)));
    const char *log = std::getenv("FAKE_PRINT_LOG");
    if (!log)
        return 1;
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    line += '\t' + std::to_string(start) + '\t' + std::to_string(nowMs()) + '\n';
    // One write with O_APPEND, so concurrent commands never mix their lines.
    const int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0)
        return 1;
    const bool ok = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
    ::close(fd);
    return ok ? 0 : 1;
}
