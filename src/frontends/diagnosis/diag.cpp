// Placeholders of the diagnosis front-end's hooks. The driver refuses the
// diagnosis options and input files, so reaching one is a broken invariant.
#include "frontends/diagnosis/diag.h"

#include "base/exit.h"

FILE* diagyyin = nullptr;
bool diagParseLiterals = false;

int diagyyparse() { InternalError("diagnosis front-end not built"); }
void CreateDiagnosis() { InternalError("diagnosis front-end not built"); }
bool DiagCallback(MODEL_GENERATOR*, const INTERPRET*, const GINTERPRET*) {
    InternalError("diagnosis front-end not built");
}
