/*
 * Prints start-up timings from one shared timer, which start() must set running first, as step()
 * stays silent until then; the environment variable is read only once.
 */
#include "startupclock.h"

#include <QElapsedTimer>
#include <QtGlobal>

#include <cstdio>

namespace StartupClock {

namespace {

QElapsedTimer &clock()
{
    static QElapsedTimer timer;
    return timer;
}

bool enabled()
{
    static const bool on = qEnvironmentVariableIntValue("VESK_BENCH_STEPS") == 1;
    return on;
}

} // namespace

void start()
{
    clock().start();
}

void step(const char *name)
{
    if (!enabled() || !clock().isValid())
        return;
    std::printf("step %s %.1f\n", name, double(clock().nsecsElapsed()) / 1e6);
    std::fflush(stdout);
}

} // namespace StartupClock
