// Timing for the benchmark programs: the best wall time of a few rounds of the same work.
#pragma once

#include <QElapsedTimer>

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

} // namespace TestSupport
