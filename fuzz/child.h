// Runs one fuzz input in a child process.
//
// The program keeps its state in process-wide tables and ends through exit(),
// so an input cannot be run twice in one process. Each input therefore runs in
// a forked child: standard input is /dev/null, standard output is discarded and
// standard error is kept aside. The parent caps the child's wall time and
// resident memory, so that a merely slow or large input is not a finding, and
// copies the child's coverage counters back into its own, so that the fuzzer
// still learns from what the child executed.
//
// A finding is a child killed by a signal other than the caps' SIGKILL, or one
// that ends with a status the program never uses for an orderly end (99, the
// internal error, among them). The parent then prints the child's standard
// error and aborts, which makes the fuzzer keep the input.
#pragma once

#include <cstddef>
#include <cstdint>

/// Runs `body` in a child on `path`, a name under which the child reads the
/// input bytes (a memory file, not ending in any front-end suffix).
void RunInChild(const uint8_t* data, size_t size, void (*body)(const char* path));
