// Splitting the print helper's argument text and printing one file with its timeout.
#include "batchprint.h"

#include "printcommand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace BatchPrint {

qint64 printTimeoutMinutes(qint64 sizeBytes)
{
    return sizeBytes / 1000000 + 1;
}

int printAll(const QByteArray &argumentText, const std::function<bool(const QByteArray &)> &print)
{
    const int folderEnd = argumentText.indexOf(';');
    if (folderEnd < 0 || folderEnd == argumentText.size() - 1)
        return 0;
    const QByteArray folder = argumentText.left(folderEnd);

    int count = 0;
    QByteArray name;
    int i = folderEnd + 1;
    while (i < argumentText.size()) {
        const char c = argumentText.at(i++);
        if (c != ';') {
            name += c;
            continue;
        }
        // The exit code counts the files printed: a missing one is not among them.
        if (print(folder + name))
            ++count;
        name.clear();
        if (i < argumentText.size())
            name += argumentText.at(i++);
    }
    return count;
}

bool printFile(const QByteArray &path, const PrintCommand &command, int tickMs)
{
    // The file must open as a file; the folder text alone (an empty name) does not, although a
    // folder opens for reading here. Anything else that opens is printed (a pipe must not block
    // the opening); its size is its end position, none where it has no end.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    const bool isFolder = ::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode);
    const qint64 size = isFolder ? 0 : qMax<qint64>(0, ::lseek(fd, 0, SEEK_END));
    ::close(fd);
    if (isFolder)
        return false;

    const qint64 polls = printTimeoutMinutes(size) * 60;
    const pid_t pid = command.start(path);
    for (qint64 i = 0; i < polls; ++i) {
        sleepMs(tickMs);
        // Without a started command there is nothing to wait for.
        if (pid <= 0 || PrintCommand::hasEnded(pid))
            break;
    }
    // A command still running after the timeout is left running; the file was handed to it.
    sleepMs(2 * qint64(tickMs));
    return pid > 0;
}

int tickMs()
{
    const char *value = std::getenv("VESK_PRINT_TICK_MS");
    if (!value)
        return 1000;
    const int ms = std::atoi(value);
    return ms > 0 ? ms : 1000;
}

void sleepMs(qint64 ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace BatchPrint
