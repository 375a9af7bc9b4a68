// The stability check: the unfounded-set fixpoint for head-cycle-free programs and the
// unfounded-set tests that the search uses to re-check a remembered set cheaply.
#include "generation/check.h"

#include <chrono>
#include <iostream>

#include "base/exit.h"
#include "base/settings.h"
#include "generation/generate.h"
#include "generation/modelcheck.h"
#include "model/depgraph.h"

double global_worst_time = 0;
double global_worst_inner_time = 0;
unsigned global_max_rwiplus = 0;

using genvalues::trueOrMbt;

int IsUnfounded(GATOMSET const& X, GINTERPRET const& I, GRULE const& r) {
    bool inX = false, outsideTrue = false;
    if (GDISJUNCTION const* h = r.getHead())
        for (GATOM const& a : *h) {
            if (X.contains(a)) inX = true;
            else if (trueOrMbt(I.getTruthValue(a))) outsideTrue = true;
        }
    if (!inX) return 0;
    if (outsideTrue) return 1;
    GCONJUNCTION const* b = r.getBody();
    if (!b) return 2;
    for (auto it = b->pos_begin(); it != b->pos_end(); ++it)
        if (X.contains(*it) || I.isFalse(*it)) return 1;
    for (auto it = b->neg_begin(); it != b->neg_end(); ++it)
        if (trueOrMbt(I.getTruthValue(*it))) return 1;
    return 2;
}

bool IsUnfoundedSet(GATOMSET const& X, GINTERPRET const& I, std::vector<GRULE> const& rules,
                    std::vector<GRULE const*>* noSupport) {
    for (GRULE const& r : rules) {
        int c = IsUnfounded(X, I, r);
        if (c == 2) return false;
        if (c == 1 && noSupport) noSupport->push_back(&r);
    }
    return true;
}

bool IsUnfoundedSet(GATOMSET const& X, GINTERPRET const& I, std::vector<GRULE const*> const& rules) {
    for (GRULE const* r : rules)
        if (IsUnfounded(X, I, *r) == 2) return false;
    return true;
}

void ModelCheckerStats() {
    std::cerr << "Worst single MC time      : " << global_worst_time << "s" << std::endl;
    std::cerr << "Worst single inner MC time: " << global_worst_inner_time << "s" << std::endl;
    std::cerr << "Max. atoms for inner MC   : " << global_max_rwiplus << std::endl;
}

// Worklist form of the fixpoint of R: every rule counts its positive body atoms still in X;
// a rule that is not blocked, has exactly one true or must-be-true head atom and no positive
// body atom left in X founds that head atom, which leaves X and lowers the counts of the rules
// with it in their positive bodies. The set left over is the same as that of repeated passes.
// Returns true when a non-empty set remains; its atoms go to `remainder` when given.
bool MODEL_GENERATOR::fixpointLeavesUnfounded(GINTERPRET const& g, std::vector<unsigned>* remainder) {
    unsigned const n = GINTERPRET::SIZE;
    checkInX_.assign(n, 0);
    std::size_t count = 0;
    for (unsigned a = 0; a < n; ++a)
        if (trueOrMbt(g[a]) && !isAggregateAtom_[a]) {
            checkInX_[a] = 1;
            ++count;
        }
    if (count == 0) return false;
    std::size_t const rules = ruleShapes.size();
    checkUseful_.assign(rules, 0);
    checkPending_.assign(rules, 0);
    checkWork_.clear();
    for (std::uint32_t r = 0; r < rules; ++r) {
        Shape const s = ruleShapes[r];
        bool blocked = false;
        for (std::uint32_t p = s.posEnd; p < s.end && !blocked; ++p)
            if (trueOrMbt(g[literalAtoms[p]])) blocked = true;
        for (std::uint32_t p = s.headEnd; p < s.posEnd && !blocked; ++p)
            if (g[literalAtoms[p]] == FALSE) blocked = true;
        if (blocked) continue;
        // A rule founds only its single true head atom. The same atom written twice in a head
        // counts once: `a v a :- b.` supports a like `a :- b.` does.
        bool single = true;
        unsigned h = 0;
        bool seenTrue = false;
        for (std::uint32_t p = s.begin; p < s.headEnd && single; ++p) {
            unsigned x = literalAtoms[p];
            if (!trueOrMbt(g[x])) continue;
            if (seenTrue && x != h) single = false;
            h = x;
            seenTrue = true;
        }
        if (!seenTrue || !single) continue;
        std::uint32_t pending = 0;
        for (std::uint32_t p = s.headEnd; p < s.posEnd; ++p)
            if (checkInX_[literalAtoms[p]]) ++pending;
        checkUseful_[r] = 1;
        checkPending_[r] = pending;
        if (pending == 0) checkWork_.push_back(r);
    }
    while (!checkWork_.empty() && count > 0) {
        std::uint32_t r = checkWork_.back();
        checkWork_.pop_back();
        Shape const s = ruleShapes[r];
        unsigned h = 0;
        for (std::uint32_t p = s.begin; p < s.headEnd; ++p)
            if (trueOrMbt(g[literalAtoms[p]])) {
                h = literalAtoms[p];
                break;
            }
        if (!checkInX_[h]) continue;
        checkInX_[h] = 0;
        --count;
        for (auto q = posBodyOccurrences.begin(h), e = posBodyOccurrences.end(h); q != e; ++q)
            if (checkUseful_[*q] && --checkPending_[*q] == 0) checkWork_.push_back(*q);
    }
    if (count == 0) return false;
    if (remainder) {
        remainder->clear();
        for (unsigned a = 0; a < n; ++a)
            if (checkInX_[a]) remainder->push_back(a);
    }
    return true;
}

bool MODEL_GENERATOR::checkModel(GINTERPRET& g, GATOMSET* unfounded, bool* unfoundedValid) {
    if (!groundGraph && (!(modeFlags & HCF_PROGRAM) || OptionModelCheckMode == 1)) {
        depgraphTimer.start();
        groundGraph = new DEPGRAPH<GATOM>(programRules, std::vector<GCONSTRAINT>(), 0);
        depgraphTimer.stop();
    }
    bool const wasLogging = g.isLogging();
    g.setLogging(false);
    if (unfoundedValid) *unfoundedValid = false;
    auto const start = std::chrono::steady_clock::now();
    bool stable = true;
    bool const hcf = (modeFlags & HCF_PROGRAM) || (groundGraph && groundGraph->isHCF());
    if (OptionModelCheckMode == 0) {
        // The fixpoint first; what it leaves is unfounded in a head-cycle-free program, and
        // otherwise goes to the SAT test, which also yields the unfounded set it finds.
        std::vector<unsigned> remainder;
        if (fixpointLeavesUnfounded(g, &remainder))
            stable = !hcf && IsUnfoundedFreeRemainder(programRules, g, core_.checks(), remainder,
                                                      unfounded, unfoundedValid);
    } else {
        stable = IsStable(g, programRules, hcf, groundGraph, core_.checks(), unfounded, unfoundedValid);
    }
    double const elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (elapsed > global_worst_time) global_worst_time = elapsed;
    g.setLogging(wasLogging);
    return stable;
}
