// The timed message of the many-patient entry window.
#pragma once

#include "messagewindow.h"

#include <QString>

namespace LEforManyNotice {

// Shows text centred for ms milliseconds; an empty caption keeps the message window's own.
inline void notice(const QString &text, int ms, const QString &caption = QString())
{
    auto *m = new MessageWindow(text);
    if (!caption.isEmpty())
        m->setCaption(caption);
    m->showCentered(ms);
}

} // namespace LEforManyNotice
