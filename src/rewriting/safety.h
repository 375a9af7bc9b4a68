// Value-invention check: external predicates must not bring new values into
// recursion.
//
// Not implemented yet: the check accepts every program, so a program that the
// full check would refuse is grounded as it stands (the grounder then bounds
// what it produces by its own rules).
#pragma once

#include <vector>

#include "model/rule.h"

// True when no external built-in that is not relaxed can bring new values into
// a recursive component. Prints "NOT VI-RESTRICTED" and the offending rules on
// standard output before returning false.
bool checkVISafety(const std::vector<TRULE<ATOM, TLITERAL<ATOM>>>& rules,
                   const std::vector<TCONSTRAINT<TLITERAL<ATOM>>>& constraints);
