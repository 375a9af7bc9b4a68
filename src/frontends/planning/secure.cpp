// After grounding: the ground atoms sorted into fluents, actions and action
// costs, and the ground constraint that forbids $abs in every answer set;
// the check callback that the main search calls for each candidate plan.
//
// A planned action that is not executable, or a violated dynamic constraint,
// derives $abs; forbidding it here (and not in the rule program) lets a check
// of the plan's security build its own program from the same ground rules.
#include <iostream>

#include "base/exit.h"
#include "base/settings.h"
#include "frontends/planning/kprogram.h"
#include "frontends/planning/plan.h"
#include "model/program.h"

unsigned planCheckCounter = 0;
unsigned planCacheHit = 0;

namespace {

constexpr const char* kCostPrefix = "$costs_";

} // namespace

void PlanCallbackAfterGrounding() {
    fluentGatoms = new GATOMSET;
    actionGatoms = new GATOMSET;
    costGatoms = new GATOMSET;
    for (unsigned i = 0; i < GATOMSET::SIZE; ++i) {
        const NAMES_ITEM& name = GATOM(i).getAtom().getPredItem();
        if (fluents.find(name.getPositiveName()).second) (*fluentGatoms)[i] = 1;
        else if (actions.find(name.getName()).second) (*actionGatoms)[i] = 1;
        else if (costsUsed && name.view().rfind(kCostPrefix, 0) == 0) (*costGatoms)[i] = 1;
    }
    const int64_t abs = GATOM::h2iTable.find(ATOM("$abs", nullptr, PREDICATE_NAMES::PRED_IDB));
    if (abs < 0) InternalError("freeze violation");
    GCONJUNCTION body;
    body.add(GLITERAL(GATOM(unsigned(abs)), false));
    GroundConstraints.push_back(GCONSTRAINT(body));
}

bool PlanCallbackCheck(MODEL_GENERATOR*, const INTERPRET*, const GINTERPRET* G) {
    if (!(FPlan & 1)) return true;
    if (FPsoundcheck >= 0 && checkPlan(*G, GroundIDB, GroundConstraints, unsigned(FPsoundcheck))) return true;
    if (FPcompletecheck >= 0 && checkPlan(*G, GroundIDB, GroundConstraints, unsigned(FPcompletecheck)))
        return true;
    return checkPlan(*G, GroundIDB, GroundConstraints, FPcheck);
}

bool SecurePlanningAvailable() { return false; }

bool checkPlan(const GINTERPRET&, const std::vector<GRULE>&, const std::vector<GCONSTRAINT>&, unsigned) {
    InternalError("secure-plan check not built");
}
