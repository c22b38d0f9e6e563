/*
 * Keeps the process-wide desktop: an installed pointer wins, otherwise a function-local
 * CommandDesktop, built on first use, answers.
 */
#include "desktop.h"

#include "commanddesktop.h"

#include <atomic>

namespace Platform {

static std::atomic<Desktop *> g_desktop{nullptr};

Desktop &Desktop::instance()
{
    static CommandDesktop real;
    Desktop *installed = g_desktop.load();
    return installed ? *installed : real;
}

void Desktop::setInstance(Desktop *desktop)
{
    g_desktop.store(desktop);
}

} // namespace Platform
