/*
 * Moves the computer's clock through clock_settime, after checking the value and the
 * configuration. Callers reach the clock through instance(), which hands out the object last given
 * to setInstance(), or a built-in real clock when there is none.
 */
#include "systemclock.h"

#include "platformconfig.h"

#include <QDebug>
#include <ctime>

namespace Platform {

static SystemClock *g_clock = nullptr;

bool SystemClock::setLocalTime(const QDateTime &local)
{
    // An invalid value would read as the epoch and move the clock to 1970.
    if (!local.isValid()) {
        qDebug() << "clock not set: invalid date and time";
        return false;
    }
    if (settingInt(QStringLiteral("Clock"), QStringLiteral("Allow"), "VESK_ALLOW_CLOCK", 1) == 0) {
        qDebug() << "clock setting refused by [Clock] Allow";
        return false;
    }
    // The count is in UTC, so the zone of the given time is already applied; 1500 ms become 1 s
    // and 500000000 ns.
    const qint64 ms = local.toMSecsSinceEpoch();
    timespec ts;
    ts.tv_sec = static_cast<time_t>(ms / 1000);
    ts.tv_nsec = static_cast<long>((ms % 1000) * 1000000);
    if (clock_settime(CLOCK_REALTIME, &ts) != 0) {
        qDebug() << "clock_settime failed";
        return false;
    }
    return true;
}

SystemClock &SystemClock::instance()
{
    static SystemClock real;
    return g_clock ? *g_clock : real;
}

void SystemClock::setInstance(SystemClock *clock)
{
    g_clock = clock;
}

} // namespace Platform
