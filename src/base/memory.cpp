// Allocator set-up: large blocks mapped directly (see memory.h).
#include "base/memory.h"

#include <cstdlib>   // defines __GLIBC__ on glibc systems

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Blocks of this size or more are mapped directly. Smaller blocks (the many short
// vectors of rules and atoms, the working buffers reused by each iteration) stay in the
// heap, where reusing them costs no page faults: at 256 KiB the fresh pages of the mapped
// working buffers cost a tenth of the time of a small closure, at 2 MiB nothing measurable,
// while the peak of large groundings stays as low.
constexpr int kMappedBlock = 2 * 1024 * 1024;

}  // namespace

void ConfigureLargeBlocks() {
#if defined(__GLIBC__)
    // A fixed threshold also stops glibc from raising it after the first large free, which
    // would send later large blocks back into the heap.
    mallopt(M_MMAP_THRESHOLD, kMappedBlock);
#endif
}

void ReturnFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
