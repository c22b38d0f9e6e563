// Test double of the process table.
#pragma once

#include "processtable.h"

#include <QStringList>
#include <algorithm>

namespace Platform {

// Answers from `processes` and records the names asked to be ended; ends nothing. A kill
// matches like the real one and removes the matched entries from `processes`.
class FakeProcessTable : public ProcessTable
{
public:
    QList<ProcessInfo> snapshot() const override;
    bool killProcessByName(const QString &name) override;

    QList<ProcessInfo> processes;
    QStringList killed; // the names passed to killProcessByName, in call order
};

} // namespace Platform
