// Counts the heap allocations of the test process, so that a test can state that a hot path
// allocates nothing once its buffers have reached their working size.
#pragma once

#include <cstddef>

// Allocations made through the global operator new since the process started.
std::size_t AllocationCount();
