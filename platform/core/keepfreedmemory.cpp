// Freed memory stays with the program for its next use. glibc hands blocks of more than 128 KB
// back to the system at once and trims the top of the heap beyond 128 KB free: a list of
// twenty thousand rows, or a batch of files, filled again and again then takes its memory back
// from the system each time, a page fault for every page, on a busy machine as long again as
// the work itself. Compiled into every program, module and benchmark of the suite (see
// CommonConfig.cmake), so that it holds from before main().
#include <malloc.h>

namespace {

[[maybe_unused]] const int veskFreedMemoryKept = [] {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    return 0;
}();

} // namespace
