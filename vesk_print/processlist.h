// The running processes as /proc lists them, and the wait for earlier print helpers.
#pragma once

#include <QByteArray>
#include <QList>

#include <sys/types.h>

struct ProcessEntry {
    pid_t pid = 0;
    QByteArray name; // base name of the executable (/proc/<pid>/exe)
    quint64 startTime = 0; // clock ticks after boot (/proc/<pid>/stat)

    // Order of start; two processes started in the same tick are ordered by pid.
    bool startedBefore(const ProcessEntry &other) const;
};

namespace ProcessList {

// Every process whose executable can be read; a process that cannot is passed over. False when
// /proc cannot be read at all.
bool snapshot(QList<ProcessEntry> *processes);

// The entry of one process, or false when it is gone or cannot be read.
bool entry(pid_t pid, ProcessEntry *process);

// The program's own name: base name of argv[0], else of its executable.
QByteArray ownName(const char *argv0);

// The instances of the own name that were running before this process started.
QList<ProcessEntry> earlierInstances(const QByteArray &ownName);

// Waits until none of the earlier instances runs any more, reading /proc every pollMs; stops
// waiting as well when /proc cannot be read.
void waitForEnd(const QList<ProcessEntry> &earlier, const QByteArray &ownName, int pollMs);

} // namespace ProcessList
