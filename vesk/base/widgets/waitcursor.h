// The wait cursor for the life of a scope.
#pragma once

#include <QApplication>

// Shows the wait cursor while it lives and restores the previous cursor on every path.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};
