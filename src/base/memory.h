// How the process takes its memory from the system.
//
// The grounder and the model generator hold a few very large arrays (hash tables, term
// arenas, the ground program) that grow by doubling. Carved from the heap, the old copy of
// a grown array stays resident after it is freed whenever something else sits above it, so
// the peak carries every abandoned copy. Blocks from a fixed size up are therefore mapped and
// unmapped directly: a freed block goes back to the system at once, and the untouched tail of
// a fresh block costs nothing until it is written.
#pragma once

/// Sets the allocator up for large blocks as described above; called once, first thing in main.
void ConfigureLargeBlocks();

/// Gives the free pages inside the heap back to the system. Freed small blocks stay
/// resident until something reuses them; where a phase has just freed much and the next one
/// takes its memory in mapped blocks, they would only add to the peak.
void ReturnFreeMemory();
