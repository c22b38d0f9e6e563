// Small pieces the catalogue windows share: box headings, timed notices (and the wait cursor).
#pragma once

#include "messagesink.h"
#include "waitcursor.h"

#include <QApplication>
#include <QString>

namespace CatalogueWindows {

// A box heading: bold and dark red after a small indent.
inline QString heading(const QString &text)
{
    return QStringLiteral("<b>&nbsp;&nbsp;<font color=#500000>") + text + QStringLiteral("</b>");
}

// Shows text for ms milliseconds; an empty caption keeps the message window's own.
inline void notice(const QString &text, int ms, const QString &caption = QString(),
                   int alignment = 0)
{
    Messages::show({text, ms, caption, alignment, 0, 0});
}

} // namespace CatalogueWindows
