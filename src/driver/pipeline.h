// The processing pipeline: one run of the system, from the parsed command line
// to the exit status.
//
// The stages run in a fixed order and hand their results to each other through
// the process-wide program (EDB, IDB, Constraints, WConstraints, Query, the
// ground program and I): reading every input by the parser its file name
// selects, the front-end hooks, the consistency constraints of true negation,
// the query, the rewritings in their fixed order and the dumps of the rewritten
// program (ReadAndPrepare); then grounding, the cost bound, freezing the
// ground-atom table and either the answer set that grounding decides or the
// search for answer sets (GroundAndSolve). The run ends through SafeExit.
#pragma once

#include "driver/options.h"

// The first step of main: registers the built-in predicates implemented inside the program.
void RegisterInternalBuiltins();

// Runs everything after the option scan. `args` are the scanned run-local
// settings, `argc`/`argv` the command line (the input files are taken from it
// in order). Never returns.
[[noreturn]] void RunPipeline(int argc, char** argv, const RunSettings& args);

// The front-end hooks, set by the driver when a front-end is selected: after
// all input is read, and after grounding (before any search).
extern void (*CallbackAfterParsing)();
extern void (*CallbackAfterGrounding)();
