/*
 * Simulates kills on a scripted list: the name is logged even without a match, and true means that
 * at least one entry was removed.
 */
#include "fakeprocesstable.h"

namespace Platform {

QList<ProcessInfo> FakeProcessTable::snapshot() const
{
    return processes;
}

bool FakeProcessTable::killProcessByName(const QString &name)
{
    killed.append(name);
    const int before = processes.size();
    processes.erase(std::remove_if(processes.begin(), processes.end(),
                                   [&](const ProcessInfo &p) { return matches(p, name); }),
                    processes.end());
    return processes.size() != before;
}

} // namespace Platform
