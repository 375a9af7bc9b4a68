// Fuzz target: the whole pipeline (parse, rewrite, ground, search, print) on a
// small program, as `qorvel -n=20 FILE` would run it. The child runner caps
// time and memory per input.
#include "child.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RunInChild(data, size, {"-n=20"}, {"input"});
    return 0;
}
