// Aggregate literals in the join. The join and the ground bodies have their branches for
// aggregates; what an aggregate literal contributes (its bounds from the true atoms of its
// set, its ground set of undefined elements, the assignment of its guard variable) is not
// computed by this grounder yet, so a program that needs it is refused with a clear message
// instead of being grounded wrongly.
#include <iostream>

#include "driver/exit.h"
#include "grounding/grounding-internal.h"
#include "model/print.h"

namespace grounding {

namespace {

[[noreturn]] void unsupported(LitInfo const& l) {
    std::cerr << "Error: aggregates are not supported by the grounder yet (" << *l.lit << ")." << std::endl;
    SafeExit(1);
}

}  // namespace

bool GroundingState::MatchAggregate(LitInfo const& l) { unsupported(l); }
bool GroundingState::checkViolatedAggregate(LitInfo const& l) { unsupported(l); }
void GroundingState::RestoreAggregate(LitInfo const&) {}
void GroundingState::fillAggregate(GCONJUNCTION&, LitInfo const& l) { unsupported(l); }

}  // namespace grounding
