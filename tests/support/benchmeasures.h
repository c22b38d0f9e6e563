// Measures of the benchmark programs: the best wall time of a few rounds of the same work, the
// median of runs, the peak memory of the process.
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QList>

#include <algorithm>
#include <functional>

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

} // namespace TestSupport
