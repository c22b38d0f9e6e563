#include "processtable.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Platform {

namespace {

std::atomic<ProcessTable *> g_table{nullptr};

constexpr int kKillDelayMs = 2000;
constexpr int kPollMs = 50;

// Parses /proc/<pid>/stat: the state letter and the start time (field 22). The short name in
// brackets may itself hold blanks and brackets, so the fields are counted from the last ')'.
// Uses no allocation: it also runs in the forked waiter below.
bool parseStat(const char *buf, size_t size, char *state, unsigned long long *startTime)
{
    size_t close = size;
    for (size_t i = 0; i < size; ++i)
        if (buf[i] == ')')
            close = i;
    if (close == size)
        return false;
    int field = 2; // the short name was field 2
    size_t i = close + 1;
    while (i < size) {
        while (i < size && buf[i] == ' ')
            ++i;
        if (i >= size)
            break;
        ++field;
        if (field == 3)
            *state = buf[i];
        if (field == 22) {
            unsigned long long v = 0;
            for (; i < size && buf[i] >= '0' && buf[i] <= '9'; ++i)
                v = v * 10 + static_cast<unsigned long long>(buf[i] - '0');
            *startTime = v;
            return true;
        }
        while (i < size && buf[i] != ' ')
            ++i;
    }
    return false;
}

// Reads a whole small /proc file with plain system calls (async-signal-safe).
ssize_t readSmallFile(const char *path, char *buf, size_t size)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, buf + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    return static_cast<ssize_t>(got);
}

struct KillTarget {
    pid_t pid;
    unsigned long long startTime;
    std::string statPath;
};

// Still the same process (not a later one that got the pid) and not yet ended?
bool stillRunning(const KillTarget &t)
{
    char buf[1024];
    const ssize_t n = readSmallFile(t.statPath.c_str(), buf, sizeof buf);
    char state = 0;
    unsigned long long start = 0;
    if (n <= 0 || !parseStat(buf, static_cast<size_t>(n), &state, &start))
        return false;
    return start == t.startTime && state != 'Z' && state != 'X';
}

long long monotonicMs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Waits until the targets have ended or the delay is over, then sends SIGKILL to those left.
// Only async-signal-safe calls: it runs in a forked child of a multi-threaded process.
void killSurvivorsLater(const std::vector<KillTarget> &targets)
{
    const long long deadline = monotonicMs() + kKillDelayMs;
    for (;;) {
        bool anyLeft = false;
        for (const KillTarget &t : targets)
            anyLeft = anyLeft || stillRunning(t);
        if (!anyLeft)
            return;
        const long long left = deadline - monotonicMs();
        if (left <= 0)
            break;
        const long long step = left < kPollMs ? left : kPollMs;
        const timespec pause{static_cast<time_t>(step / 1000), static_cast<long>((step % 1000) * 1000000)};
        ::nanosleep(&pause, nullptr);
    }
    for (const KillTarget &t : targets)
        if (stillRunning(t))
            ::kill(t.pid, SIGKILL);
}

// The SIGKILL must come even when the caller's event loop ends (vesk quits) or never runs, so
// it is sent by a separate waiter process rather than a timer: a double fork, so that the
// waiter is no child of ours to collect. Should fork fail, a detached thread does the waiting;
// it only keeps its promise while this process lives.
void scheduleKill(std::vector<KillTarget> targets)
{
    rlimit limit{};
    const int maxFd = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                          ? static_cast<int>(qMin<rlim_t>(limit.rlim_cur, 65536))
                          : 4096;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::fork() != 0)
            ::_exit(0);
        // The waiter must not hold our pipes, sockets or terminal open.
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        for (int fd = 3; fd < maxFd; ++fd)
            ::close(fd);
        killSurvivorsLater(targets);
        ::_exit(0);
    }
    if (child < 0) {
        qDebug() << "fork failed, ending processes from a thread";
        std::thread([targets = std::move(targets)]() { killSurvivorsLater(targets); }).detach();
        return;
    }
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

QString baseName(const QString &path)
{
    const int cut = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QByteArray readProcFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? f.readAll() : QByteArray();
}

// The real user id from the "Uid:" line of /proc/<pid>/status (real, effective, saved, file
// system); -1 when it cannot be read.
qint64 realUid(const QByteArray &status)
{
    for (const QByteArray &line : status.split('\n')) {
        if (!line.startsWith("Uid:"))
            continue;
        const QList<QByteArray> fields = line.mid(4).simplified().split(' ');
        bool ok = false;
        const qint64 uid = fields.value(0).toLongLong(&ok);
        return ok ? uid : -1;
    }
    return -1;
}

} // namespace

ProcessInfo ProcessTable::read(qint64 pid)
{
    ProcessInfo info;
    const QString dir = QStringLiteral("/proc/") + QString::number(pid) + QLatin1Char('/');
    const QByteArray stat = readProcFile(dir + QStringLiteral("stat"));
    char state = 0;
    unsigned long long start = 0;
    if (stat.isEmpty() || !parseStat(stat.constData(), static_cast<size_t>(stat.size()), &state, &start))
        return info;
    info.pid = pid;
    info.startTime = start;
    info.zombie = state == 'Z' || state == 'X';

    QByteArray comm = readProcFile(dir + QStringLiteral("comm"));
    if (comm.endsWith('\n'))
        comm.chop(1);
    info.comm = QFile::decodeName(comm);
    info.uid = realUid(readProcFile(dir + QStringLiteral("status")));

    char target[4096];
    const QByteArray exeLink = QFile::encodeName(dir + QStringLiteral("exe"));
    const ssize_t n = ::readlink(exeLink.constData(), target, sizeof target);
    if (n > 0) {
        QString exePath = QFile::decodeName(QByteArray(target, static_cast<int>(n)));
        // The kernel marks a program file removed after the start.
        const QLatin1String deleted(" (deleted)");
        if (exePath.endsWith(deleted))
            exePath.chop(deleted.size());
        info.exeName = baseName(exePath);
    }

    const QByteArray cmdline = readProcFile(dir + QStringLiteral("cmdline"));
    const int end = cmdline.indexOf('\0');
    info.argv0Name = baseName(QFile::decodeName(end < 0 ? cmdline : cmdline.left(end)));
    return info;
}

QList<ProcessInfo> ProcessTable::snapshot() const
{
    QList<ProcessInfo> list;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        const ProcessInfo info = read(pid);
        if (info.pid != 0)
            list.append(info);
    }
    return list;
}

bool ProcessTable::matches(const ProcessInfo &process, const QString &name)
{
    if (name.isEmpty())
        return false;
    QString bare = name;
    if (bare.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        bare.chop(4);
    for (const QString *field : {&process.exeName, &process.argv0Name, &process.comm}) {
        if (field->isEmpty())
            continue;
        if (field->compare(name, Qt::CaseInsensitive) == 0
            || (!bare.isEmpty() && field->compare(bare, Qt::CaseInsensitive) == 0))
            return true;
    }
    return false;
}

bool ProcessTable::killProcessByName(const QString &name)
{
    const qint64 self = ::getpid();
    const qint64 user = ::getuid();
    bool matched = false;
    std::vector<KillTarget> signalled;
    const QList<ProcessInfo> processes = snapshot();
    for (const ProcessInfo &p : processes) {
        if (p.pid == self || p.zombie || p.uid != user || !matches(p, name))
            continue;
        matched = true;
        const pid_t pid = static_cast<pid_t>(p.pid);
        if (::kill(pid, SIGTERM) != 0) {
            qDebug() << "could not end process" << p.pid << name << ::strerror(errno);
            continue;
        }
        signalled.push_back({pid, p.startTime, "/proc/" + std::to_string(p.pid) + "/stat"});
    }
    if (!signalled.empty())
        scheduleKill(std::move(signalled));
    return matched;
}

ProcessTable &ProcessTable::instance()
{
    static ProcessTable real;
    ProcessTable *installed = g_table.load();
    return installed ? *installed : real;
}

void ProcessTable::setInstance(ProcessTable *table)
{
    g_table.store(table);
}

} // namespace Platform
