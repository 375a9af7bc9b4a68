// Entry point of the qorvel program: runs the stages of one reasoning run.
//
// The built-ins implemented inside the program are registered first, so that
// the option scan can already check names against them; then the command line
// is read, and the pipeline runs to the end of the process.
#include "base/exit.h"
#include "base/memory.h"
#include "driver/answers.h"
#include "driver/options.h"
#include "driver/pipeline.h"

int main(int argc, char* argv[]) {
  ConfigureLargeBlocks();
  InstallOutOfMemoryEnd();
  SafeExitVerdictPrinter = &PrintPendingVerdict;
  RegisterInternalBuiltins();
  RunSettings run;
  if (auto status = ProcessCommandLine(argc, argv, run)) return *status;
  RunPipeline(argc, argv, run);
}
