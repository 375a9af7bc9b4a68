// Fuzz target: the main-language parser on arbitrary text, in process.
//
// Parsing is cheap and a fork per input would cost far more than the parse,
// so this target parses in the fuzzer's own process. The program's ends
// (exit from a fatal scanner error, a library that cannot be opened, ...) are
// orderly ends, not findings: an exit handler registered last, which runs
// first, jumps back into the target instead of letting the exit go on. The
// parsed program is dropped and the reading state reset before each input;
// the interning tables only grow. Every finding is to be replayed with the
// pipeline target or the program itself, which run each input in a fresh
// process.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "driver/pipeline.h"
#include "input/builders.h"
#include "input/functerms.h"
#include "input/parse_state.h"
#include "input/scanner.h"
#include "model/program.h"

int yyparse();

namespace {

std::jmp_buf backToTarget;
bool parsing = false;     // an exit now comes from the parser
bool handlerArmed = false;
int exitStatus = 0;

// Runs first among the exit handlers: an exit during a parse returns to the
// target. The handler is consumed by the exit that calls it.
void exitDuringParse(int status, void*) {
    handlerArmed = false;
    if (!parsing) return;
    parsing = false;
    exitStatus = status;
    std::longjmp(backToTarget, 1);
}

void setUp() {
    RegisterInternalBuiltins();
    ATOM::Predicates.add("==", 2, PREDICATE_NAMES::PRED_NATIVE);
    ATOM::Predicates.add("#int", 1, PREDICATE_NAMES::PRED_NATIVE);
    ObjectIDs.emplace_back(TERM::string("#defaultobject"), &EDB, &IDB);
}

void resetProgram() {
    EDB.clear();
    IDB.clear();
    Constraints.clear();
    WConstraints.clear();
    Query = nullptr;
    ObjectIDs.erase(ObjectIDs.begin() + 1, ObjectIDs.end());
    CurrentOID = 0;
    NegativeAtoms.clear();
    MaxIntegerSeen = -1;
    hasFunctionTerm = false;
    LocalVariables.clear();
    StrictRulesExist = false;
    parser_errors = 0;
    parser_file = "input";
    parser_line = 1;
    ParserStateInternal = false;
    scannerRestart();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (setUp(), true);
    (void)ready;
    resetProgram();
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!f) return 0;
    if (!handlerArmed) {
        on_exit(exitDuringParse, nullptr);
        handlerArmed = true;
    }
    yyin = f;
    if (setjmp(backToTarget) == 0) {
        parsing = true;
        yyparse();
        parsing = false;
    }
    (void)exitStatus;
    std::fclose(f);
    yyin = nullptr;
    return 0;
}

// The program keeps its tables until exit and the jumps out of the parser
// abandon what the parse held: neither is a leak worth reporting.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
