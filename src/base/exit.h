// Orderly ends of the process.
//
// SafeExit is the end every stage of the run uses once the command line has
// been read: it prints a still pending brave or cautious verdict, honours
// -wait, and exits with the status. InternalError reports a broken invariant
// and exits with status 99 at once, without verdict or pause.
//
// Exit statuses of the process:
//   0    normal end (answer sets, no answer set, -instantiate, --depgraph,
//        -help, -license, -v without input)
//   1    refused input or options (also: facts already exceed -costbound)
//   2    fatal scanner error
//   12   out of memory
//   99   internal error
//   255  unknown option, missing input (main returns -1)
#pragma once

/// Exit status of InternalError.
inline constexpr int kInternalErrorStatus = 99;
/// Exit status of the end on exhausted memory (outside the SQL front-end's 1 to 9).
inline constexpr int kOutOfMemoryStatus = 12;

/// Prints the final verdict of brave or cautious reasoning when none has been
/// printed yet. The answer-printing module (driver/answers.*) owns the verdict
/// state (QueryAnswered, QueryI) and fills this hook, e.g. in main before the
/// option stage: `SafeExitVerdictPrinter = &PrintPendingVerdict;`. SafeExit
/// calls it only when the status is 0 and OptionFrontend is 1 (brave) or 2
/// (cautious); the hook itself tests QueryAnswered and prints nothing when the
/// verdict is already out. A null hook (the default) prints nothing, so the
/// program links and runs before the answer module exists.
using VerdictPrinter = void (*)();
extern VerdictPrinter SafeExitVerdictPrinter;

/// Ends the process with `status`. With status 0 under brave or cautious
/// reasoning it first calls SafeExitVerdictPrinter; then under -wait
/// (OptionWait) it writes a line end to standard output and reads one line
/// (up to 1024 characters) from standard input. Never returns.
[[noreturn]] void SafeExit(int status);

/// Reports a broken invariant at `place` on standard error, names where to
/// report it, and ends the process with status 99 at once (no verdict, no
/// -wait pause). Never returns.
[[noreturn]] void InternalError(const char* place);

/// Makes an allocation that cannot be served end the process: "Error: out of
/// memory." on standard error and status kOutOfMemoryStatus, at once, in any
/// stage (no verdict, no -wait pause, nothing allocated on the way, no core
/// dump). main installs it first.
void InstallOutOfMemoryEnd();
