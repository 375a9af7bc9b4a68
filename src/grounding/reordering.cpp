// Cost-based body ordering (-OGo2, the default): after the size-based placement, position by
// position the literal that is cheapest to evaluate given the variables bound so far goes
// next. The estimate combines a literal's candidate count with the distinct-value figures of
// the selectivity dictionary; an external built-in is cheap as soon as one of its oracles
// can evaluate it with the arguments known there, and that oracle is recorded for the join.
//
// Two choices beyond the plain greedy keep the result sound:
//  - the isolated literals (all arguments fresh variables used nowhere else) are first moved
//    behind every other literal, so the greedy covers all the others, negated external
//    literals included, and every external literal gets its oracle where it is placed;
//  - an assignment aggregate binds its guard variable, so the literals that read that
//    variable (e.g. `X = #count{...}, X > 1`) become admissible behind it; and only literals
//    that give their variables values in the join (not negated literals) mark them bound.
#include <climits>
#include <cmath>
#include <iostream>

#include "base/exit.h"
#include "base/settings.h"
#include "grounding/dictionary.h"
#include "grounding/grounding-internal.h"
#include "grounding/oracles.h"
#include "model/print.h"

namespace grounding {

namespace {

constexpr double W_WAIT = 999999999.0;
constexpr double W_ASSIGNMENT = 999999998.0;
constexpr double W_NATIVE_WAIT = 999999997.0;

double figure(LitInfo const& l, bool const* solved, unsigned a, unsigned size) {
    if (dictionary) return dictionary->getSelectivity(l, solved, a, size);
    if (a >= l.arity || !l.args[a].isVar()) return 1;
    return l.arity ? std::pow(static_cast<double>(size), 1.0 / l.arity) : 1;
}

// The unbound guard variable of an assignment aggregate, -1 when it is none.
int assignedGuard(LitInfo const& l, bool const* bound) {
    if (!l.agg || l.aggAssignVar < 0) return -1;
    return bound[l.aggAssignVar] ? -1 : l.aggAssignVar;
}

}  // namespace

unsigned OrderedBody::getCardinality(unsigned bodyIdx, unsigned boundCount) const {
    LitInfo const& l = body[bodyIdx];
    if (l.agg) return 1;
    if (l.type == PREDICATE_NAMES::PRED_NATIVE) {
        if (l.isEq()) return 1;
        if (boundCount != 0) return 1;
        return MaxInteger < 0 ? 1u : static_cast<unsigned>(MaxInteger) + 1u;
    }
    return getSize(bodyIdx);
}

unsigned OrderedBody::getNumberBound(LitInfo const& l, bool const* bound) const {
    if (l.agg || l.arity == 0) return 0;
    unsigned k = 0;
    for (unsigned j = 0; j < l.arity; ++j)
        if (!l.args[j].isVar() || bound[l.args[j].getVar()]) ++k;
    return k;
}

void OrderedBody::moveSimpleBuiltins(unsigned rangeEnd) {
    if (rangeEnd == 0) return;
    unsigned f = rangeEnd - 1;
    for (unsigned p = rangeEnd; p-- > 0;) {
        if (!body[order[p]].isEq()) continue;
        if (p != f) invert(p, f);
        if (f == 0) break;
        --f;
    }
}

void OrderedBody::computeDomains(double* dom, unsigned* occ) const {
    for (unsigned k = 0; k < literalCount; ++k) {
        unsigned bi = order[k];
        LitInfo const& l = body[bi];
        if (l.agg || l.arity == 0) continue;
        unsigned s = getSize(bi);
        for (unsigned a = 0; a < l.arity; ++a) {
            if (!l.args[a].isVar()) continue;
            unsigned v = l.args[a].getVar();
            ++occ[v];
            double x = l.type == PREDICATE_NAMES::PRED_NATIVE ? static_cast<double>(MaxInteger)
                                                               : figure(l, solved, a, s);
            if (x > dom[v]) dom[v] = x;
        }
    }
}

double OrderedBody::weight_param(unsigned bodyIdx, unsigned c, unsigned k, bool const* bound, double const* sel,
                                 double const* dom, unsigned const* occ) {
    LitInfo const& l = body[bodyIdx];
    unsigned m = l.agg ? 0 : l.arity;
    if (l.agg) return assignedGuard(l, bound) >= 0 ? W_ASSIGNMENT : W_WAIT;
    if (l.type == PREDICATE_NAMES::PRED_EXTBUILTIN) {
        if (l.neg && k < m) return W_WAIT;
        std::string actual = getActualPattern(l, bound);
        if (!isAdmissible(l, actual, admissibleScratch)) return W_WAIT;
        chooseOracle(admissibleScratch, bodyIdx, actual);
        return -(3.0 + m);
    }
    if (k == m) return l.neg ? -1.0 : -2.0;
    if (l.type == PREDICATE_NAMES::PRED_NATIVE) return k == 1 ? 0.0 : W_NATIVE_WAIT;
    if (l.neg) return W_WAIT;
    double w = static_cast<double>(c);
    for (unsigned a = 0; a < l.arity; ++a) {
        if (!l.args[a].isVar()) continue;
        unsigned v = l.args[a].getVar();
        double d2 = dom[v] * dom[v];
        if (d2 <= 0) continue;  // no figure for this variable: no correction
        if (occ[v] > 1) w = w * sel[v] / d2;
        if (bound[v]) w = figure(l, solved, a, c) * w / d2;
    }
    return w;
}

void OrderedBody::updateSelectivity(unsigned bodyIdx, double* sel, bool* bound, double const* dom, unsigned s) {
    LitInfo const& l = body[bodyIdx];
    if (l.agg) {
        int g = assignedGuard(l, bound);
        if (g >= 0) bound[g] = true;
        return;
    }
    if (l.arity == 0 || l.neg) return;  // a negated literal gives no values
    for (unsigned a = 0; a < l.arity; ++a) {
        if (!l.args[a].isVar()) continue;
        unsigned v = l.args[a].getVar();
        bound[v] = true;
        double g = l.type == PREDICATE_NAMES::PRED_NATIVE ? 1.0 : figure(l, solved, a, s);
        if (dom[v] > 0) sel[v] = g * sel[v] / dom[v];
    }
}

void OrderedBody::AdvancedReordering() {
    unsigned n = literalCount;
    // Isolated literals go behind all others (a stable partition of the order).
    std::vector<unsigned> kept, isolated;
    kept.reserve(n);
    for (unsigned p = 0; p < n; ++p) {
        unsigned bi = order[p];
        if (!body[bi].neg && isIsolated(bi)) isolated.push_back(bi);
        else kept.push_back(bi);
    }
    unsigned rangeEnd = static_cast<unsigned>(kept.size());
    for (unsigned p = 0; p < rangeEnd; ++p) place(kept[p], p);
    for (unsigned k = 0; k < isolated.size(); ++k) place(isolated[k], rangeEnd + k);

    if (!hasExternal && rangeEnd <= 1) return;

    double dom[MAX_VARIABLES] = {}, sel[MAX_VARIABLES];
    unsigned occ[MAX_VARIABLES] = {};
    bool bound[MAX_VARIABLES] = {};

    moveSimpleBuiltins(rangeEnd);
    computeDomains(dom, occ);
    for (unsigned v = 0; v < MAX_VARIABLES; ++v) sel[v] = dom[v];

    for (unsigned a = 0; a < rangeEnd; ++a) {
        if (body[order[a]].isEq()) break;  // the `==` literals stay at the end of the range
        unsigned best = a;
        unsigned bestK = getNumberBound(body[order[a]], bound);
        unsigned bestC = getCardinality(order[a], bestK);
        double bestW = weight_param(order[a], bestC, bestK, bound, sel, dom, occ);
        for (unsigned b = a + 1; b < rangeEnd; ++b) {
            unsigned bi = order[b];
            LitInfo const& l = body[bi];
            if (l.isEq()) continue;
            unsigned k = getNumberBound(l, bound);
            unsigned c = getCardinality(bi, k);
            double w = weight_param(bi, c, k, bound, sel, dom, occ);
            unsigned bestFree = (body[order[best]].agg ? 0 : body[order[best]].arity) - bestK;
            unsigned free = (l.agg ? 0 : l.arity) - k;
            bool bestStays = w > bestW || (w == bestW && bestC < c) || (w == bestW && bestC == c && bestFree > free);
            if (!bestStays) {
                best = b;
                bestK = k;
                bestC = c;
                bestW = w;
            }
        }
        if (best != a) invert(a, best);
        updateSelectivity(order[a], sel, bound, dom, getSize(order[a]));
    }

    // Every external literal must have an oracle where it stands.
    for (unsigned p = 0; p < n; ++p) {
        LitInfo const& l = body[order[p]];
        if (l.type != PREDICATE_NAMES::PRED_EXTBUILTIN) continue;
        if (associatedOracle(order[p])) continue;
        std::cerr << "The External Builtin " << ATOM::Predicates.getName(l.pred)
                  << " is not in a Safe Rule w.r.t. external builtins..." << std::endl;
        SafeExit(1);
    }
}

}  // namespace grounding
