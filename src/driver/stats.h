// Statistics of a run (-stats, -stats++), written to standard error.
//
// Two blocks: right after grounding the option settings and the size of the program before
// and after grounding (PrintGroundingStatistics), and at the end the model generator's own
// figures and all timers (PrintFinalStatistics). The size figures of -stats++ include rough
// estimates of a naive grounding, computed by the tally functions below in unsigned 32-bit
// arithmetic, which wraps on purpose (the estimates are informational and may be huge).
#pragma once

#include <iosfwd>
#include <set>
#include <vector>

#include "model/atom.h"
#include "model/rule.h"
#include "model/timer.h"

class MODEL_GENERATOR;

// The block after grounding. Pre: OptionStatsLevel != 0 and grounding is done (GATOM::frozen).
void PrintGroundingStatistics();

// The final block; `generator` is null when no search was run (then the total timer gives
// both answer-set times and a placeholder generator prints the generator's timers).
void PrintFinalStatistics(MODEL_GENERATOR const* generator);

// Sum over the predicates of `type` (except the native built-ins at indexes 0 and 1) of
// U to the power of the arity.
unsigned tallyGroundAtoms(PREDICATE_NAMES::TYPE type, unsigned U);
// Sum over the rules of U to the power of the number of distinct variables of the rule.
unsigned tallyGroundRules(std::vector<TRULE<ATOM, TLITERAL<ATOM>>> const& rules, unsigned U);
// Sum over the constraints of U to the power of the number of distinct variables.
unsigned tallyGroundConstraints(std::vector<TCONSTRAINT<TLITERAL<ATOM>>> const& constraints,
                                unsigned U);
// Head atoms plus body literals of every ground rule, body literals of every ground constraint
// and weak constraint, plus the ground-set size of every aggregate literal of a rule or
// constraint body.
unsigned tallyStructuralSize(std::vector<TRULE<GATOM, TLITERAL<GATOM>>> const& rules,
                             std::vector<TCONSTRAINT<TLITERAL<GATOM>>> const& constraints,
                             std::vector<TWEAKCONSTRAINT<TLITERAL<GATOM>>> const& wconstraints);

// Add the variable numbers occurring as arguments of the atoms (aggregate atoms skipped, so
// variables local to an aggregate are not counted).
void addVarsTo(TCONJUNCTION<TLITERAL<ATOM>> const& conjunction, std::set<unsigned>& vars);
void addVarsTo(TDISJUNCTION<ATOM> const& disjunction, std::set<unsigned>& vars);
void addVarsTo(TCONSTRAINT<TLITERAL<ATOM>> const& constraint, std::set<unsigned>& vars);
