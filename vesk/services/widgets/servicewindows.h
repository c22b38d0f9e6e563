// Small pieces the service capture windows share: timed notices and the wait cursor.
#pragma once

#include "messagesink.h"

#include <QApplication>
#include <QString>

namespace ServiceWindows {

// Shows text for ms milliseconds; an empty caption keeps the message window's own.
inline void notice(const QString &text, int ms, const QString &caption = QString())
{
    Messages::Notice n;
    n.text = text;
    n.ms = ms;
    n.caption = caption;
    Messages::show(n);
}

// Shows the wait cursor while it lives and restores the previous cursor on every path.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace ServiceWindows
