// Placeholders of the planning front-end's hooks. The driver refuses the
// planning options (FrontendAvailable), so reaching one is a broken invariant.
#include "frontends/planning/plan.h"

#include "base/exit.h"

FILE* planyyin = nullptr;
unsigned planCheckCounter = 0;
unsigned planCacheHit = 0;

int planyyparse() { InternalError("planning front-end not built"); }
void PlanCallbackAfterParsing() { InternalError("planning front-end not built"); }
void PlanCallbackAfterGrounding() { InternalError("planning front-end not built"); }
bool PlanCallbackCheck(MODEL_GENERATOR*, const INTERPRET*, const GINTERPRET*) {
    InternalError("planning front-end not built");
}
bool PlanCallback(MODEL_GENERATOR*, const INTERPRET*, const GINTERPRET*) {
    InternalError("planning front-end not built");
}
