// Fuzz target: the whole pipeline (parse, rewrite, ground, search, print) on a
// small program, as `qorvel -n=20 FILE` would run it. The child runner caps
// time and memory per input.
#include <cstdio>
#include <cstdlib>

#include "base/exit.h"
#include "child.h"
#include "driver/answers.h"
#include "driver/options.h"
#include "driver/pipeline.h"

namespace {

void wholeRun(const char* path) {
    char prog[] = "qorvel";
    char models[] = "-n=20";
    char file[256];
    std::snprintf(file, sizeof file, "%s", path);
    char* argv[] = {prog, models, file, nullptr};
    int argc = 3;
    InstallOutOfMemoryEnd();
    SafeExitVerdictPrinter = &PrintPendingVerdict;
    RegisterInternalBuiltins();
    RunSettings run;
    if (auto status = ProcessCommandLine(argc, argv, run)) std::exit(*status & 255);
    RunPipeline(argc, argv, run);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RunInChild(data, size, wholeRun);
    return 0;
}
