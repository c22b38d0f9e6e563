// The running processes as /proc lists them, and the wait for earlier print helpers.
#include "processlist.h"

#include "batchprint.h"

#include <QFile>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>

namespace {

QByteArray baseName(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

QByteArray exeName(pid_t pid)
{
    char buffer[4096];
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
    const ssize_t n = ::readlink(link.constData(), buffer, sizeof buffer - 1);
    if (n <= 0)
        return QByteArray();
    QByteArray target(buffer, int(n));
    // A program file replaced while it runs still is the same program.
    if (target.endsWith(" (deleted)"))
        target.chop(10);
    return baseName(target);
}

bool startTime(pid_t pid, quint64 *ticks)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = f.readAll();
    // The command name in parentheses may hold blanks and parentheses itself.
    const int close = stat.lastIndexOf(')');
    if (close < 0)
        return false;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // Field 22 of the whole line; the list starts at field 3.
    if (fields.size() < 20)
        return false;
    bool ok = false;
    *ticks = fields.at(19).toULongLong(&ok);
    return ok;
}

} // namespace

bool ProcessEntry::startedBefore(const ProcessEntry &other) const
{
    return startTime != other.startTime ? startTime < other.startTime : pid < other.pid;
}

namespace ProcessList {

bool entry(pid_t pid, ProcessEntry *process)
{
    process->pid = pid;
    process->name = exeName(pid);
    return !process->name.isEmpty() && startTime(pid, &process->startTime);
}

bool snapshot(QList<ProcessEntry> *processes)
{
    processes->clear();
    DIR *dir = ::opendir("/proc");
    if (!dir)
        return false;
    while (const dirent *d = ::readdir(dir)) {
        char *end = nullptr;
        const long pid = std::strtol(d->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        ProcessEntry e;
        if (entry(pid_t(pid), &e))
            processes->append(e);
    }
    ::closedir(dir);
    return true;
}

QByteArray ownName(const char *argv0)
{
    const QByteArray name = argv0 ? baseName(QByteArray(argv0)) : QByteArray();
    return name.isEmpty() ? exeName(::getpid()) : name;
}

QList<ProcessEntry> earlierInstances(const QByteArray &ownName)
{
    QList<ProcessEntry> earlier;
    ProcessEntry self;
    if (!entry(::getpid(), &self))
        return earlier;
    QList<ProcessEntry> all;
    snapshot(&all);
    for (const ProcessEntry &e : qAsConst(all)) {
        // Instances started in the same instant would each see the other; the later one waits.
        if (e.pid != self.pid && e.name == ownName && e.startedBefore(self))
            earlier.append(e);
    }
    return earlier;
}

void waitForEnd(const QList<ProcessEntry> &earlier, const QByteArray &ownName, int pollMs)
{
    if (earlier.isEmpty())
        return;
    for (;;) {
        QList<ProcessEntry> now;
        if (!snapshot(&now) || now.isEmpty())
            return;
        bool running = false;
        for (const ProcessEntry &e : earlier) {
            for (const ProcessEntry &n : qAsConst(now)) {
                // Same pid, start time and name: not a new process that got the pid again.
                if (n.pid == e.pid && n.startTime == e.startTime && n.name == ownName)
                    running = true;
            }
        }
        if (!running)
            return;
        BatchPrint::sleepMs(pollMs);
    }
}

} // namespace ProcessList
