// What the start-up upgrades show while they work, supplied by the window that runs them.
#pragma once

#include <QString>

// The upgrades are logic and know no windows. The main window passes an implementation that sets
// the wait cursor, writes the status bar and shows a waiting MessageWindow; without one (tests,
// tools) the upgrades run silently.
class UpgradeFeedback
{
public:
    virtual ~UpgradeFeedback() = default;

    // Wait cursor on; statusText (may be empty) into the status bar; waitingText (lines separated
    // by "\n") shown in a waiting message that stays until end(). Events are processed before it
    // returns.
    virtual void begin(const QString &statusText, const QString &waitingText) = 0;
    // Closes the waiting message, clears the status bar and restores the cursor.
    virtual void end() = 0;
};
