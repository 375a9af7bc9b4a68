// Oracle choice for external built-in literals.
//
// An external built-in (a `#name(...)` literal, the comparisons and arithmetic included) is
// evaluated by one of the oracles of its predicate; each oracle has an input/output pattern
// over `i` (needs the argument), `o` (fills it, or checks it when known) and `x` (either),
// possibly ending in `r` (the letter before it repeats for the remaining arguments). Which
// oracle serves depends on which arguments are known where the literal is placed; among
// those that serve, the cheapest pattern wins (known inputs are cheaper than outputs).
#pragma once

#include <string>
#include <vector>

#include "input/library.h"

namespace grounding {

struct LitInfo;

// One letter per argument: `i` for a constant or a variable marked in `bound`, else `o`.
std::string getActualPattern(LitInfo const& lit, bool const* bound);

// Whether an oracle with `pattern` can evaluate a literal whose arguments are known as
// `actual` says.
bool checkForCompatibility(std::string const& actual, std::string const& pattern);

// Fills `out` with the compatible oracles of the literal's predicate, in their stored
// order; true when there is one. A predicate without an entry in ExtBuiltins has none.
bool isAdmissible(LitInfo const& lit, std::string const& actual, std::vector<ORACLE>& out);

// The cost of a pattern for a literal of actual.size() arguments: 2 per `i`, 3 per `x`,
// 5 per `o`; an `r` at index t adds (L - t) times the cost of the letter before it.
int getValue(std::string const& pattern, std::string const& actual);

// The cheapest of the admissible oracles; ties keep the earlier one. Pre: !admissible.empty().
ORACLE const& cheapestOracle(std::vector<ORACLE> const& admissible, std::string const& actual);

}  // namespace grounding
