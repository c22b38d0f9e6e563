// Setting the computer's local clock. The real clock needs root; it refuses when [Clock] Allow
// (VESK_ALLOW_CLOCK) is 0. Tests always install a FakeSystemClock and never move the host clock.
#pragma once

#include <QDateTime>
#include <QList>

namespace Platform {

class SystemClock
{
public:
    virtual ~SystemClock() = default;
    // Sets local date and time (milliseconds as given); false when the system refused or the
    // value is invalid.
    virtual bool setLocalTime(const QDateTime &local);

    static SystemClock &instance();
    static void setInstance(SystemClock *clock); // not owned; nullptr restores the real clock
};

class FakeSystemClock : public SystemClock
{
public:
    bool setLocalTime(const QDateTime &local) override
    {
        calls.append(local);
        return true;
    }
    QList<QDateTime> calls;
};

} // namespace Platform
