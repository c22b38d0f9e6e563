// The start-up's heap reserve.
#include "startupheap.h"

#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

bool active = false;

} // namespace

namespace StartupHeap {

void begin()
{
    if (active)
        return;
    active = true;
    // Large blocks from the heap (up to the allocator's limit for this setting, 32 MiB), no
    // trimming, and every growth of the heap by the reserve.
    mallopt(M_MMAP_THRESHOLD, kReserveBytes);
    mallopt(M_TRIM_THRESHOLD, kReserveBytes * 2);
    mallopt(M_TOP_PAD, kReserveBytes);
    // A block larger than any free piece of the heap grows the heap now, by the block and the
    // reserve; freed at once, all of it stays at the heap's end. Nothing of it is touched here.
    auto *const before = static_cast<char *>(sbrk(0));
    // (volatile: the compiler may drop an allocation that is freed unused.)
    void *volatile block = std::malloc(kReserveBytes / 2);
    std::free(block);
    auto *const after = static_cast<char *>(sbrk(0));
    if (before == reinterpret_cast<char *>(-1) || after <= before)
        return;
    // Large pages only fit whole 2 MiB steps of the address space.
    const std::uintptr_t step = 2u << 20;
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(before) + step - 1) & ~(step - 1);
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(after);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE); // a hint: errors ignored
}

void end()
{
    if (!active)
        return;
    active = false;
    mallopt(M_TOP_PAD, kLargeBlockBytes);
    mallopt(M_TRIM_THRESHOLD, kLargeBlockBytes);
    mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
    // What is left of the reserve goes back to the system.
    malloc_trim(0);
}

} // namespace StartupHeap
