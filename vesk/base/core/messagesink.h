// The one road by which the practice program tells the user something. Logic code that must show a
// notice calls Messages::show; the window library installs the sink that shows a MessageWindow,
// and tests install a recorder instead, so no window pops up.
#pragma once

#include <QString>
#include <functional>

namespace Messages {

struct Notice {
    QString text;          // rich text as MessageWindow shows it
    int ms = 0;            // display time; 0 stays open until closed
    QString caption;       // empty: the window's own caption
    int qt3Alignment = 0;  // 0: the window's default (centred)
    int dx = 0, dy = 0;    // shift from the centre of the screen
};

using Sink = std::function<void(const Notice &)>;

// Installs a sink and returns the one it replaces. Without a sink, notices go to the debug output.
Sink setSink(Sink sink);
void show(const Notice &notice);
// text for ms milliseconds; an empty caption keeps the window's own, alignment 0 its default.
void show(const QString &text, int ms, const QString &caption = QString(), int qt3Alignment = 0);

} // namespace Messages
