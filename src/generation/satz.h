// The SAT back end of the model checker.
//
// run_satz decides whether a set of propositional clauses over a set of ground atoms is
// satisfiable and, when it is, writes a satisfying assignment back as a ground-atom set. The
// model checker hands it the transformed rules and constraints of one stability check, whose
// models are the unfounded sets of the candidate; a satisfying assignment is such a set.
//
// The procedure is DPLL with chronological backtracking, unit propagation, pure-literal
// fixing and a failed-literal look-ahead on one and two levels that both fixes forced values
// and scores the branching candidates. Every table grows with the instance it is given (no
// fixed capacity a large candidate could overflow) and is kept between calls, so that the
// search itself allocates nothing. The state is process-wide: run_satz is not re-entrant.
#pragma once

#include <vector>

#include "model/atomset.h"
#include "model/rule.h"

// Encodes every rule as the clause "head atoms or the negation of every body atom" (the body
// literals' negation flags are not read: transformed rules have positive bodies only), every
// constraint as the clause "not all of its body atoms", and searches for a model.
//
// Pre: every atom of a head, a body or a constraint is a member of `atoms`; otherwise the run
//      ends through InternalError. An empty clause (a rule without head and body, a
//      constraint without literals) is allowed and makes the clauses unsatisfiable.
// Post: true when the clauses are satisfiable; then, when `out` is given, every one of its
//       GATOMSET::SIZE bytes is written: 1 for an atom whose variable is true in the
//       assignment found, 0 for every other atom (atoms outside `atoms` included). On false
//       `out` is left as it was.
bool run_satz(std::vector<GRULE> const& rules, std::vector<GCONSTRAINT> const& constraints,
              GATOMSET const& atoms, GATOMSET* out);

// Counters of the last run_satz call, for tests and statistics.
struct SATZ_STATS {
    unsigned variables = 0;      // members of the atom set
    unsigned clauses = 0;        // clauses encoded
    unsigned activeClauses = 0;  // clauses left active by the initial propagation
    unsigned choices = 0;        // choices made (one per call of the choice step)
    unsigned branches = 0;       // branching variables
    unsigned backtracks = 0;     // conflicts undone by backtracking
};
SATZ_STATS const& satzLastStats();
