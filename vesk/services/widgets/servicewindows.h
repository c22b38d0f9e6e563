// Small pieces the service capture windows share: timed notices (and the wait cursor).
#pragma once

#include "messagesink.h"
#include "waitcursor.h"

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

} // namespace ServiceWindows
