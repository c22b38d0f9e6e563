// Appending one record line to a log file, shared by the small test programs of this folder.
#pragma once

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace ArgLog {

// Tabs, line feeds and carriage returns inside a field are written as \t, \n and \r, so that a
// record stays one line and its fields split at TAB.
inline std::string escaped(const char *text)
{
    std::string out;
    for (const char *p = text; *p; ++p) {
        switch (*p) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += *p;
        }
    }
    return out;
}

// Appends the record with one write() on an O_APPEND descriptor, so that records of programs
// running at the same time never interleave. Returns false when the log cannot be written.
inline bool append(const char *logFile, const std::string &record)
{
    if (!logFile || !*logFile)
        return true;
    const int fd = ::open(logFile, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const std::string line = record + '\n';
    const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    return ok;
}

inline int envInt(const char *name, int fallback)
{
    const char *v = ::getenv(name);
    if (!v || !*v)
        return fallback;
    char *end = nullptr;
    const long n = ::strtol(v, &end, 10);
    return end && *end == 0 ? static_cast<int>(n) : fallback;
}

inline void sleepMs(int ms)
{
    if (ms > 0)
        ::usleep(static_cast<useconds_t>(ms) * 1000);
}

} // namespace ArgLog
