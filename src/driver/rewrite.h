// Basic rewriting: the simplification before grounding that always runs.
//
// A predicate that is neither a fact nor a rule head (not classified) has no
// true atom: a positive literal over it makes a body false, a negative one is
// always true. Under -ORb the rules and constraints are simplified by that
// knowledge; in any case the pass reports which special literals occur, which
// steers the choice of grounder and the model generator.
#pragma once

#include <vector>

#include "model/rule.h"

// Simplifies `rules` and `constraints` in place (only under -ORb; deleting
// rules and constraints whose body is always false also needs -ORdr) and sets
// the three findings (they start false): native built-ins ("==", "#int"),
// built-in literals bound to oracles, aggregates. Weak constraints are not
// looked at. A constraint whose body becomes empty is violated in every
// interpretation: the process then ends through SafeExit(0).
void BasicRewriting(RULES& rules, CONSTRAINTS& constraints,
                    bool& nativeBuiltinsOccur, bool& builtinLiteralsOccur,
                    bool& aggregatesOccur);
