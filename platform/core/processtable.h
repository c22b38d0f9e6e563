// The list of running processes and ending processes by program name.
#pragma once

#include <QList>
#include <QString>

namespace Platform {

// One running process as /proc shows it.
struct ProcessInfo {
    qint64 pid = 0;
    QString exeName;   // base name of the executable file (empty when not readable)
    QString argv0Name; // base name of the first command-line word (empty for kernel threads)
    QString comm;      // the kernel's short name (at most 15 characters)
    quint64 startTime = 0; // clock ticks after boot; tells a process from a later one of equal pid
    bool zombie = false;   // ended, only waiting for its parent to collect it
    qint64 uid = -1;       // the real user id of its owner; -1 when not readable
};

// Reads the process list from /proc and ends processes by name. One process-wide instance;
// tests install a FakeProcessTable with setInstance().
class ProcessTable
{
public:
    virtual ~ProcessTable() = default;

    // Processes that could be read; processes that end while the list is read are left out.
    virtual QList<ProcessInfo> snapshot() const;

    // Ends every running process of this user (same real user id; not this process nor zombies)
    // whose executable name, first command-line word or short name equals `name`, or `name`
    // without a final ".exe", in any letter case: SIGTERM at once, SIGKILL 2000 ms later to those
    // still running. Processes of other users are never signalled, not even by root. Returns at
    // once; true when at least one process matched. Nothing is reported to the user.
    virtual bool killProcessByName(const QString &name);

    static bool matches(const ProcessInfo &process, const QString &name);
    // The process as /proc shows it now; pid 0 when it does not exist.
    static ProcessInfo read(qint64 pid);

    static ProcessTable &instance();
    static void setInstance(ProcessTable *table); // not owned; nullptr restores the real one
};

} // namespace Platform
