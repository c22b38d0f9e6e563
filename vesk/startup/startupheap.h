// The memory of the start-up. Making the first windows touches some megabytes of fresh memory
// (the windows' backing stores, pictures, the fonts' caches), and every first touch of a 4 KiB
// page costs a page fault; on virtual machines a fault costs several microseconds. For the
// start-up the heap is therefore grown once by a reserve that the system may back with 2 MiB
// pages, and large blocks are taken from the heap instead of being mapped one by one; once the
// main window is shown the usual allocation rules apply again.
#pragma once

namespace StartupHeap {

// Grows the heap by at least the reserve (kReserveBytes), asks for large pages in it and keeps
// large blocks and freed memory in the heap. Call first thing in main, before other threads allocate.
void begin();
// Back to the usual rules: blocks from kLargeBlockBytes on mapped by themselves again, the free
// memory of the heap (what is left of the reserve) given back. Memory in use is untouched.
// Nothing when begin() was not called; a second call does nothing more.
void end();

// The reserve the heap is grown by, and the block size from which, outside the start-up, a block
// is mapped by itself (the allocator's usual value).
constexpr int kReserveBytes = 32 << 20;
constexpr int kLargeBlockBytes = 128 << 10;

} // namespace StartupHeap
