// The hooks of the busy note.
#include "busynote.h"

namespace {

// Keeps the two callbacks in function-local statics, created on first use, and forwards show and
// clear to them; while a callback is empty, the call does nothing.
BusyNote::ShowHook &showHook()
{
    static BusyNote::ShowHook hook;
    return hook;
}

BusyNote::ClearHook &clearHook()
{
    static BusyNote::ClearHook hook;
    return hook;
}

} // namespace

namespace BusyNote {

void setHooks(ShowHook show, ClearHook clear)
{
    showHook() = std::move(show);
    clearHook() = std::move(clear);
}

void show(const QString &text, bool animate)
{
    if (showHook())
        showHook()(text, animate);
}

void clear()
{
    if (clearHook())
        clearHook()();
}

} // namespace BusyNote
