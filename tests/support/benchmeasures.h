// Measures of the benchmark programs: the best wall time of a few rounds of the same work, the
// median of runs, the peak memory of the process, an outside program run beside the work.
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QPair>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace TestSupport {

// The shortest of `rounds` runs of work() in ms; reset(), where given, runs untimed before each.
inline double bestMs(int rounds, const std::function<void()> &work,
                     const std::function<void()> &reset = {})
{
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        if (reset)
            reset();
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

// The middle one of the values (the upper middle one of an even count); -1 for none.
template <typename T> T median(QList<T> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? T(-1) : values.at(values.size() / 2);
}

// Peak resident memory of this process in kB (VmHWM), since the start or the last reset of the
// peak; -1 where the system does not tell.
inline qint64 peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Keeps this process, the threads it starts later and the programs it runs on the `count`
// processors that are fastest now (each timed at the same small piece of work three times, its
// best time counting); call it first thing in main(), before any thread starts. The processors
// of a shared virtual machine do not all run at one speed (some at half speed at any moment,
// which ones changing), and a thread mostly stays on the processor it started on: without this a
// program and the floor it is compared with could run at different speeds. Returns the
// processors taken, as text ("" when the system does not tell).
inline QString runOnFastestProcessors(int count)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0)
        return QString();
    QList<QPair<qint64, int>> timed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed))
            continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        if (sched_setaffinity(0, sizeof(one), &one) != 0)
            continue;
        qint64 best = std::numeric_limits<qint64>::max();
        for (int round = 0; round < 3; ++round) {
            QElapsedTimer clock;
            clock.start();
            volatile quint64 sum = 0;
            for (quint64 i = 0; i < 2000000; ++i)
                sum = sum + i * i;
            best = std::min(best, clock.nsecsElapsed());
        }
        timed << qMakePair(best, cpu);
    }
    std::sort(timed.begin(), timed.end());
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    QStringList names;
    for (int i = 0; i < timed.size() && i < count; ++i) {
        CPU_SET(timed.at(i).second, &chosen);
        names << QString::number(timed.at(i).second);
    }
    if (names.isEmpty() || sched_setaffinity(0, sizeof(chosen), &chosen) != 0) {
        sched_setaffinity(0, sizeof(allowed), &allowed);
        return QString();
    }
    return names.join(QLatin1Char(','));
}

// Runs an outside program (found on PATH when the name has no folder) with its output thrown
// away and waits for its end: its exit code, or -1 when it could not be started or did not end
// normally. It is started without a copy of this process (posix_spawn): after a fork, as QProcess
// makes, every page of this process's heap is write-protected until it is written again, and the
// work measured next would pay one page fault per page it writes (many milliseconds on a virtual
// machine), for a program it never started.
inline int runOutsideProgram(const QString &program, const QStringList &arguments)
{
    QList<QByteArray> words{QFile::encodeName(program)};
    for (const QString &a : arguments)
        words << QFile::encodeName(a);
    std::vector<char *> argv;
    for (QByteArray &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace TestSupport
