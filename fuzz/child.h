// Runs one fuzz input as a whole program run in a child process.
//
// The program keeps its state in process-wide tables and ends through exit(),
// so an input cannot be run twice in one process. Each input therefore runs in
// a forked child: standard input is /dev/null, standard output is discarded and
// standard error is kept aside. The parent caps the child's wall time and
// resident memory, so that a merely slow or large input is not a finding, and
// copies the child's coverage counters back into its own, so that the fuzzer
// still learns from what the child executed.
//
// One input can stand for several files: the bytes are cut at each line that
// reads exactly `%%%%` (kFileSeparator), and the pieces are written, in order,
// into the named files of a folder private to the fuzzing process (what is
// left after the last name goes into the last file, separators kept). The
// names carry the suffixes by which the program picks a front-end's reader.
//
// A finding is a child killed by a signal other than the caps' SIGKILL, or one
// that ends with a status the program never uses for an orderly end (99, the
// internal error, among them). The parent then prints the child's standard
// error and aborts, which makes the fuzzer keep the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// The line that separates the files of one input.
inline constexpr const char* kFileSeparator = "%%%%";

/// Runs `qorvel OPTIONS FILE...` in a child, FILE... being `fileNames` filled
/// from the input bytes as described above. Aborts on a finding. `moreStatuses`
/// are orderly ends of this target beyond the program's common ones (the SQL
/// front-end refuses with statuses up to 9).
void RunInChild(const uint8_t* data, size_t size, const std::vector<std::string>& options,
                const std::vector<std::string>& fileNames, const std::vector<int>& moreStatuses = {});

/// The option set of a front-end target: the first byte of an input selects one
/// of `table`, the remaining bytes are the files. Returns the bytes consumed.
size_t PickOptions(const uint8_t* data, size_t size, const std::vector<std::vector<std::string>>& table,
                   std::vector<std::string>& options);
