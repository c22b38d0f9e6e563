// The wait cursor for the life of a scope.
#pragma once

#include <QApplication>

// Shows the wait cursor while it is on and restores the previous cursor on every path: at
// set(false) and when it goes out of scope. A run that asks questions turns it off before each and
// on again after; turning it on twice sets the cursor once.
class WaitCursor
{
public:
    explicit WaitCursor(bool on = true) { set(on); }
    ~WaitCursor() { set(false); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

    void set(bool on)
    {
        if (on == m_on)
            return;
        m_on = on;
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }

private:
    bool m_on = false;
};
