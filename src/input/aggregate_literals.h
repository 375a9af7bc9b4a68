// Aggregate literals as the parser reads them.
//
// The parser turns each written guard into a standard bound (standardizeGuard),
// builds the aggregate atom (newAggregate) and, before a statement goes to its
// builder, standardises the body (standardizeBody): an aggregate whose
// conjunction needs more than the aggregate itself provides gets an auxiliary
// predicate "aux#...", defined by an auxiliary rule stored through newRule,
// and its conjunction becomes that one auxiliary atom. After this step the
// conjunction of every aggregate of a stored statement is a single literal.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "model/aggregate.h"
#include "model/rule.h"

/// A guard: the bound term and whether it is inclusive.
using GUARD = AGGREGATEATOM::GUARD;

/// An aggregate as the parser reads it: the function's type code
/// (AGGREGATE_TYPE), the aggregation terms in the order written, and the
/// conjunction after the colon.
struct AGGREGATEPRED {
    int type = AGGR_COUNT;
    std::vector<TERM> variables;
    CONJUNCTION conjunction;
};

/// The largest guard value, the default upper guard.
inline constexpr int AGGREGATE_MAXINT = 2147483647;

/// Checks a written guard and returns it standardised (owned by the caller):
/// a variable as given, an integer inclusive (v + 1 for a strict lower guard,
/// v - 1 for a strict upper one). A refused guard (reported and counted)
/// becomes the constant "#invalid_guard#", inclusive.
GUARD* standardizeGuard(const TERM* term, bool inclusive, bool lower);
/// The aggregate atom over `aggregate` with the two guards; takes and deletes
/// the two guards and the AGGREGATEPRED. #any and #avg have no function: they
/// are reported (counted) and the atom owns no function.
ATOM* newAggregate(GUARD* lower, GUARD* upper, AGGREGATEPRED* aggregate);
/// Rewrites the aggregates of `body` in place, storing auxiliary rules.
void standardizeBody(CONJUNCTION& body);

// The steps of standardizeBody, exposed for tests.
bool freeVarsToBeAggregatedOver(const AGGREGATEATOM& aggregate, const CONJUNCTION& body);
/// The auxiliary body R (first) and success (second). A positive built-in
/// taken into R also brings the body literals that bind the inputs its
/// oracles need, so that R stays evaluable where the body is.
std::pair<CONJUNCTION, bool> buildAuxRuleBody(const CONJUNCTION& body, const CONJUNCTION& conjunction);
ATOM buildAuxAtom(const AGGREGATEATOM& aggregate, const CONJUNCTION& body, const CONJUNCTION& auxBody);
std::string createAuxAtomName(const AGGREGATEATOM& aggregate, const CONJUNCTION& auxBody, unsigned arity);
bool varsOccurInConjunction(const std::vector<TERM>& vars, const CONJUNCTION& conjunction);
bool isPartiallyBoundBy(const LITERAL& a, const LITERAL& b);
bool checkBinding(const LITERAL& l, const CONJUNCTION& body, const CONJUNCTION& conjunction);
