// Allocator set-up: large blocks mapped directly (see memory.h).
#include "base/memory.h"

#include <cstdlib>   // defines __GLIBC__ on glibc systems

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Blocks of this size or more are mapped directly. Smaller blocks (the many short
// vectors of rules and atoms, the working buffers reused by each iteration) stay in the
// heap, where reusing them costs no page faults.
constexpr int kMappedBlock = 256 * 1024;

}  // namespace

void ConfigureLargeBlocks() {
#if defined(__GLIBC__)
    // A fixed threshold also stops glibc from raising it after the first large free, which
    // would send later large blocks back into the heap.
    mallopt(M_MMAP_THRESHOLD, kMappedBlock);
#endif
}
