// Subsumption rewriting of IDB (-OS).
//
// A rule R1 subsumes a rule R2 when one substitution of R1's variables maps
// every head atom of R1 onto a head atom of R2 and every body literal of R1
// onto a body literal of R2 of the same sign; R2 is then redundant. The
// substitution is searched greedily, one atom or literal at a time and without
// backtracking, so a subsumption that is reported always holds while one that
// exists may be missed. Erasing a subsumed rule never changes an answer set.
//
// SubsumptionCheckingRewriting itself is declared with the other rewritings
// (rewriting/rewrite.h).
#pragma once

#include <cstddef>

#include "model/rule.h"
#include "rewriting/rewrite.h"

// True when the greedy search finds that r1 subsumes r2.
bool subsumes(const RULE& r1, const RULE& r2);

// Compares r with rules[first, min(last, rules.size())) in order: returns true
// at the first rule that subsumes r (r is then to be erased); a rule that r
// subsumes is erased from `rules` and the rule taking its place is examined
// next. False when the rules run out. r must not be one of the rules compared.
bool subsumption(const RULE& r, RULES& rules, size_t first, size_t last);
