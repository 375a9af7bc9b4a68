// SafeExit and InternalError: the two orderly ways out of the process.
#include "base/exit.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>

#include "base/settings.h"

namespace {
// Where users are asked to report internal errors; the one place it is named.
constexpr const char kMaintainerContact[] = "the Qorvel issue tracker";

// The new-handler: memory is gone, so the message goes out by a plain write
// and the process ends without running exit handlers that might allocate.
[[noreturn]] void outOfMemory() {
  static const char message[] = "Error: out of memory.\n";
  std::fflush(stdout);
  if (write(2, message, sizeof message - 1) < 0) {
    // Nothing more can be reported.
  }
  std::_Exit(kOutOfMemoryStatus);
}
}  // namespace

VerdictPrinter SafeExitVerdictPrinter = nullptr;

void SafeExit(int status) {
  if (status == 0 && (OptionFrontend == 1 || OptionFrontend == 2) && SafeExitVerdictPrinter)
    SafeExitVerdictPrinter();
  // The verdict printer may write through iostreams; keep it ahead of the
  // line end of the pause.
  std::cout.flush();
  if (OptionWait) {
    std::fputs("\n", stdout);
    std::fflush(stdout);
    char line[1024];
    if (!std::fgets(line, sizeof line, stdin)) {
      // End of input or a read error: there is nothing left to wait for.
    }
  }
  std::exit(status);
}

void InternalError(const char* place) {
  std::fprintf(stderr, "\nAn internal error occurred (%s).\nPlease contact <%s>!\n",
               place ? place : "", kMaintainerContact);
  std::exit(kInternalErrorStatus);
}

void InstallOutOfMemoryEnd() { std::set_new_handler(outOfMemory); }
