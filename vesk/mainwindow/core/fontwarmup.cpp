// The font configuration read ahead on a thread of its own.
#include "fontwarmup.h"

#include <fontconfig/fontconfig.h>

#include <system_error>
#include <thread>

namespace {

std::thread &reader()
{
    static std::thread thread;
    return thread;
}

} // namespace

namespace FontWarmUp {

void start()
{
    if (reader().joinable())
        return;
    try {
        reader() = std::thread([] { FcInit(); });
    } catch (const std::system_error &) {
        // No thread to be had: the first text drawn reads the configuration as it always does.
    }
}

void finish()
{
    if (reader().joinable())
        reader().join();
}

} // namespace FontWarmUp
