// Backjumping: what the join needs to jump back over literals that cannot change an outcome.
//
// For the current order of a body: the binder of each variable (the first literal that can
// give it a value), per position the closest binder of its variables and the closest binder
// of an output variable, the output variables (those whose values tell ground clauses
// apart), and the position to resume at after a solution.
//
// Two deliberate choices keep the join sound and finite:
//  - only literals that can produce a new binding when visited again are binders (positive
//    ordinary literals, #int and positive external built-ins), plus an aggregate assignment
//    `X = #f{...}` for its guard variable X; a negated literal or an `==` never is, and a
//    binder that yields at most one binding per arrival (an external built-in, an
//    assignment) fails when the join comes back to it, so no jump loops;
//  - a negated literal over a predicate that is not solved yet stays in the ground body, so
//    its variables tell ground rules apart: they are output variables. Without this, rules
//    such as `a(X) :- b(X), c(Y), not a(Y).` would keep only the first Y per X;
//  - the conflict set is trimmed, not emptied, when the join jumps back: a failure seen
//    while some value was current at a position below the jump target still bears on that
//    position, even across a solution. Emptying it at a solution lost instances: in
//    `:- d(X), d(Z), Z != X, not p(Z).` the failure of Z = 1 under X = 1 is what makes
//    X = 2 worth trying once d(Z) is used up, although X is no output variable.
#include <algorithm>

#include "grounding/grounding-internal.h"

namespace grounding {

VarMask BACKJUMPING::varsAt(OrderedBody const& body, unsigned pos) const {
    LitInfo const& l = body.getLiteral(pos);
    if (l.agg) return pos < aggregateGlobalVars.size() ? aggregateGlobalVars[pos] : 0;
    return l.vars;
}

int BACKJUMPING::highestBinderBelow(VarMask vars, unsigned pos) const {
    int best = -1;
    while (vars) {
        unsigned v = static_cast<unsigned>(__builtin_ctzll(vars));
        vars &= vars - 1;
        int b = binder[v];
        if (b >= 0 && b < static_cast<int>(pos) && b > best) best = b;
    }
    return best;
}

int BACKJUMPING::computeClosestBinderCS(unsigned pos) const { return highestBinderBelow(conflictSet, pos); }

void BACKJUMPING::keepConflictsBelow(int target) {
    VarMask v = conflictSet;
    while (v) {
        unsigned x = static_cast<unsigned>(__builtin_ctzll(v));
        v &= v - 1;
        if (binder[x] < 0 || binder[x] >= target) conflictSet &= ~bit(x);
    }
}

void BACKJUMPING::resetStructures() {
    outputVars = headVars;
    conflictSet = 0;
    lastPositive = -1;
    greatestBinderOV = -1;
    closestBinder.clear();
    closestOutputBinder.clear();
    aggregateGlobalVars.clear();
}

void BACKJUMPING::computeStructures(OrderedBody const& body, bool const* allTrue, bool const* solved,
                                    int kind) {
    unsigned n = body.size();
    for (int& b : binder) b = -1;
    closestBinder.assign(n, -1);
    closestOutputBinder.assign(n, -1);
    aggregateGlobalVars.assign(n, 0);
    lastPositive = -1;

    // Global variables of aggregates: those of earlier non-aggregate literals. An
    // assignment whose guard variable nothing earlier binds binds it itself: the variable
    // is one of its own (its value depends on the global ones) and is seen from then on.
    VarMask seen = 0;
    std::vector<int> assigns(n, -1);
    for (unsigned p = 0; p < n; ++p) {
        LitInfo const& l = body.getLiteral(p);
        if (l.agg) {
            aggregateGlobalVars[p] = l.aggVars & seen;
            if (l.aggAssignVar >= 0 && !(seen & bit(static_cast<unsigned>(l.aggAssignVar)))) {
                assigns[p] = l.aggAssignVar;
                aggregateGlobalVars[p] |= bit(static_cast<unsigned>(l.aggAssignVar));
                seen |= bit(static_cast<unsigned>(l.aggAssignVar));
            }
        } else {
            seen |= l.vars;
        }
    }

    std::vector<VarMask> depSet(n, 0);
    for (unsigned i = 0; i < n; ++i) {
        LitInfo const& l = body.getLiteral(i);
        if (!l.agg && l.arity > 0) {
            if (!l.neg) {
                lastPositive = static_cast<int>(i);
                // Variables of every literal reachable from i through shared variables.
                VarMask set = l.vars;
                std::vector<char> queued(n, 0);
                std::vector<unsigned> queue{i};
                queued[i] = 1;
                for (std::size_t qi = 0; qi < queue.size(); ++qi) {
                    VarMask qv = varsAt(body, queue[qi]);
                    for (unsigned g = queue[qi] + 1; g < n; ++g) {
                        if (queued[g]) continue;
                        VarMask gv = varsAt(body, g);
                        if (qv & gv) {
                            set |= gv;
                            queued[g] = 1;
                            queue.push_back(g);
                        }
                    }
                }
                depSet[i] = set;
            }
            bool binds = !l.neg && !l.isEq();
            if (binds) {
                VarMask v = l.vars;
                while (v) {
                    unsigned x = static_cast<unsigned>(__builtin_ctzll(v));
                    v &= v - 1;
                    if (binder[x] == -1) binder[x] = static_cast<int>(i);
                }
            }
        }
        if (assigns[i] >= 0 && binder[assigns[i]] == -1) binder[assigns[i]] = static_cast<int>(i);
        closestBinder[i] = highestBinderBelow(varsAt(body, i), i);

        if (kind == 2) {
            outputVars |= varsAt(body, i);
        } else if (l.agg) {
            if (!allTrue[l.aggSetPred]) outputVars |= aggregateGlobalVars[i];
        } else if (l.arity > 0) {
            bool all = (l.type == PREDICATE_NAMES::PRED_IDB || l.type == PREDICATE_NAMES::PRED_EDB ||
                        l.type == PREDICATE_NAMES::PRED_UNCLASSIFIED)
                           ? allTrue[l.pred]
                           : true;
            if (!all) {
                outputVars |= l.vars;
            } else if (l.neg) {
                if (l.type == PREDICATE_NAMES::PRED_IDB && !solved[l.pred]) outputVars |= l.vars;
            } else if (depSet[i] & outputVars) {
                outputVars |= l.vars;
            }
        }
    }

    for (unsigned j = 1; j < n; ++j) {
        LitInfo const& l = body.getLiteral(j);
        if (l.neg || l.agg) continue;
        closestOutputBinder[j] = highestBinderBelow(outputVars, j);
    }

    if (lastPositive == -1) {
        greatestBinderOV = -1;
    } else {
        LitInfo const& l = body.getLiteral(static_cast<unsigned>(lastPositive));
        bool bindsOutput = false;
        VarMask v = l.vars & outputVars;
        while (v) {
            unsigned x = static_cast<unsigned>(__builtin_ctzll(v));
            v &= v - 1;
            if (binder[x] == lastPositive) bindsOutput = true;
        }
        greatestBinderOV = bindsOutput ? lastPositive : closestOutputBinder[static_cast<unsigned>(lastPositive)];
    }
}

}  // namespace grounding
