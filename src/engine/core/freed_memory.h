#pragma once
// Giving back to the system the memory a finished pipeline freed. The C library's allocator keeps
// what a pipeline's threads freed (pictures, encoder and decoder state) in its per-thread arenas for
// reuse, so a desk that recorded, exported or sent an output for a while would stay at its largest
// size for the rest of the day. The engine asks for it back when a recording, an export or an output
// ends.

namespace engine {

// A moment later (once the pipeline's last buffers are gone), on a short-lived thread of its own,
// the allocator returns the free pages it holds. Calls that come meanwhile are one. Any thread; without an application
// object it happens at once, on the calling thread.
void returnFreedMemory();

// At the engine's start, once, before its threads allocate:
// - No transparent huge pages for this process. The H.264 encoder asks for huge pages for its
//   pictures, which marks those regions of the allocator's arenas for good; once the pictures are
//   freed and the pages given back, the kernel fills the regions again to whole 2 MB pages on its own,
//   and the memory given back is resident again within a minute.
// - Two arenas for all threads instead of eight a core: each pipeline thread otherwise gets an arena
//   of its own, and the few long-lived allocations left in each keep many pages of it resident.
void keepFreedMemoryReturnable();

// How many times the allocator has been asked so far (for the benchmarks and tests).
int freedMemoryReturns();

}  // namespace engine
