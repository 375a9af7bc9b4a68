// Projection and subsumption rewriting of the non-ground program.
//
// Not implemented yet: both leave the program unchanged, which is always
// sound (they only shrink the program).
#pragma once

#include <vector>

#include "model/program.h"

// ProjectionsExist (model/program.h) stays false until the rewriting lands.

// Projection rewriting of the rules, in place (-ORp).
void ProjectionRewriting(std::vector<TRULE<ATOM, TLITERAL<ATOM>>>& rules);
// Projection rewriting of the constraints; auxiliary rules go to `rules`.
void ProjectionRewriting(std::vector<TCONSTRAINT<TLITERAL<ATOM>>>& constraints,
                         std::vector<TRULE<ATOM, TLITERAL<ATOM>>>& rules);
// Removes subsumed rules from IDB (-OS). Always true.
bool SubsumptionCheckingRewriting();
