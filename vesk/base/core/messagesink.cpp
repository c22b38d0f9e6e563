/*
 * Passes each notice to one replaceable sink shared by the whole process, or to the debug output
 * while none is set; the text form of show() fills a Notice and takes the same path.
 */
#include "messagesink.h"

#include <QDebug>

namespace Messages {

static Sink &currentSink()
{
    static Sink sink;
    return sink;
}

Sink setSink(Sink sink)
{
    Sink previous = currentSink();
    currentSink() = std::move(sink);
    return previous;
}

void show(const Notice &notice)
{
    if (currentSink())
        currentSink()(notice);
    else
        qDebug().noquote() << "Meldung:" << notice.text;
}

void show(const QString &text, int ms, const QString &caption, int qt3Alignment)
{
    Notice n;
    n.text = text;
    n.ms = ms;
    n.caption = caption;
    n.qt3Alignment = qt3Alignment;
    show(n);
}

} // namespace Messages
