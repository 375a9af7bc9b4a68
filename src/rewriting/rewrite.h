// Projection and subsumption rewriting of the non-ground program.
//
// Projection shrinks what grounding has to join: in a body with at least two
// positive literals that count, a positive literal with variables that occur
// nowhere else in the rule is replaced by an atom of an auxiliary predicate
// that keeps only the arguments still needed, derived by an auxiliary rule
// from the literal it replaces. Built-ins whose variables all occur in one
// positive literal move into that literal's auxiliary rule, so they filter its
// tuples before the join. Auxiliary predicates are named by the shape of what
// they project ("_p,..." in double quotes, hidden in answer sets), so rules
// with the same pattern share one auxiliary predicate and one auxiliary rule.
#pragma once

#include <vector>

#include "model/program.h"

// Projection rewriting of the rules, in place (-ORp). Auxiliary rules are
// appended to `rules` and are not themselves rewritten. Sets ProjectionsExist
// when some body had enough positive literals to be considered.
void ProjectionRewriting(std::vector<TRULE<ATOM, TLITERAL<ATOM>>>& rules);
// Projection rewriting of the constraints; auxiliary rules go to `rules`.
void ProjectionRewriting(std::vector<TCONSTRAINT<TLITERAL<ATOM>>>& constraints,
                         std::vector<TRULE<ATOM, TLITERAL<ATOM>>>& rules);
// Rewrites the body of IDB[index] (isRule) or Constraints[index] in place and
// appends its new auxiliary rules to IDB.
void Project(unsigned index, bool isRule);

// Removes subsumed rules from IDB (-OS); see rewriting/subsumption.h. Always
// true.
bool SubsumptionCheckingRewriting();
