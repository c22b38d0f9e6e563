// The font configuration read ahead on a thread of its own.
#include "fontwarmup.h"

#include <fontconfig/fontconfig.h>

#include <system_error>
#include <thread>

namespace {

// Joined at the latest when the program ends, so a start that ends before finish() does not
// end on a running thread.
struct Reader {
    std::thread thread;
    ~Reader()
    {
        if (thread.joinable())
            thread.join();
    }
};

std::thread &reader()
{
    static Reader reader;
    return reader.thread;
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
