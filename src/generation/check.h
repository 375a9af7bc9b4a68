// The stability check of model candidates (the model checker).
//
// A candidate, or a partial interpretation during the search, is unfounded-free when no
// non-empty set of its true or must-be-true atoms is unfounded with respect to the ground
// rules. For head-cycle-free programs the test is exact and polynomial: the atoms that some
// rule founds (a rule whose body is not blocked and whose only true or must-be-true head atom
// the atom is, its positive body atoms already founded) are removed from the candidate set
// until nothing changes; what remains is unfounded. The generator's checkModel runs this
// fixpoint with a worklist over its own occurrence lists (MODEL_GENERATOR::checkModel in
// check.cpp).
//
// Programs with head cycles need the transformed-program test with the SAT back end
// (modelcheck.h): checkModel hands it what the fixpoint left, and -OMm=1, 5 and 9 go to
// IsStable there.
#pragma once

#include <vector>

#include "model/atomset.h"
#include "model/interpret.h"
#include "model/rule.h"

// Classification of one rule against a set X: 0 no head atom of r is in X; 1 r gives X no
// support; 2 r supports an atom of X.
int IsUnfounded(GATOMSET const& X, GINTERPRET const& I, GRULE const& r);

// True when no rule supports an atom of X; the rules classified 1 are appended to `noSupport`
// when it is given.
bool IsUnfoundedSet(GATOMSET const& X, GINTERPRET const& I, std::vector<GRULE> const& rules,
                    std::vector<GRULE const*>* noSupport);
// The same over a remembered list of rules.
bool IsUnfoundedSet(GATOMSET const& X, GINTERPRET const& I, std::vector<GRULE const*> const& rules);

// Writes the checker's statistics (worst check times, largest inner candidate set) to
// standard error.
void ModelCheckerStats();

// Statistics of all checks of the process.
extern double global_worst_time;        // longest single check, seconds
extern double global_worst_inner_time;  // longest single inner check, seconds
extern unsigned global_max_rwiplus;     // largest candidate count handed to an inner check
