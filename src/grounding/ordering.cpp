// Body ordering: the evaluation order of one body for the join, the semi-naive range of each
// literal, and the hand-over of the delta role between passes.
//
// Mode 0 keeps the body order and only checks that every `==` finds its variables bound.
// Mode 1 sorts the positive literals by their number of candidates (insertion sort, stable),
// moves isolated literals (all arguments variables that occur nowhere else) to the end of the
// positive part, and moves native built-ins behind the literals that bind their variables.
// Mode 2 (cost-based) starts from the mode 1 placement and then runs the greedy of
// reordering.cpp, which also chooses the oracles of external built-ins.
#include <climits>
#include <iostream>

#include "base/exit.h"
#include "base/settings.h"
#include "grounding/grounding-internal.h"

namespace grounding {

namespace {

// A setting of zero or below selects mode 0, exactly 1 selects mode 1, and anything above 1
// selects mode 2.
int currentMode() {
    int m = OptionGroundingReorder;
    return m <= 0 ? 0 : m == 1 ? 1 : 2;
}

}  // namespace

// Each LitInfo points into the given conjunction, so the conjunction must outlive the result. For
// an aggregate only the first atom of its set and the two guards feed aggVars.
std::vector<LitInfo> describeBody(CONJUNCTION const& body) {
    std::vector<LitInfo> out;
    out.reserve(body.size());
    for (LITERAL const& l : body) {
        LitInfo li;
        li.lit = &l;
        li.pred = l.getIndex();
        li.type = l.getType();
        li.neg = l.isNegative();
        li.agg = l.isAggregate();
        if (!li.agg) {
            li.arity = static_cast<unsigned>(l.getArity());
            li.args = li.arity ? l.getArgs().data() : nullptr;
            for (unsigned j = 0; j < li.arity; ++j)
                if (li.args[j].isVar()) li.vars |= bit(li.args[j].getVar());
        } else {
            AGGREGATEATOM const& a = l.getAggregate();
            AGGREGATEFUNCTION const* f = a.getAggregateFunctionPtr();
            if (f && !f->getConjunction().empty()) {
                ATOM const& set = f->getConjunction()[0];
                li.aggSetPred = set.getIndex();
                for (TERM const& t : set.getArgs())
                    if (t.isVar()) li.aggVars |= bit(t.getVar());
            }
            if (a.getLowerGuard().first.isVar()) li.aggVars |= bit(a.getLowerGuard().first.getVar());
            if (a.getUpperGuard().first.isVar()) li.aggVars |= bit(a.getUpperGuard().first.getVar());
            if (a.isAssignment() && a.getLowerGuard().first.isVar())
                li.aggAssignVar = static_cast<int>(a.getLowerGuard().first.getVar());
        }
        out.push_back(li);
    }
    return out;
}

// Negated, EDB and native literals never recurse; an aggregate always counts as recursive; any
// other literal recurses while its predicate is unsolved.
bool OrderedBody::isPositivelyRecursive(LitInfo const& l) const {
    if (l.neg) return false;
    if (l.type == PREDICATE_NAMES::PRED_EDB || l.type == PREDICATE_NAMES::PRED_NATIVE) return false;
    if (l.agg) return true;  // aggregate predicates are never solved
    return !solved[l.pred];
}

// The sort key. Native built-ins and aggregates report UINT_MAX so the sort keeps them behind the
// rest, an external built-in counts as 1, and an ordinary literal counts I, the delta or both by
// its range; a missing delta table counts as zero.
unsigned OrderedBody::getSize(unsigned i) const {
    LitInfo const& l = body[i];
    switch (l.type) {
        case PREDICATE_NAMES::PRED_EDB: return sizeI[l.pred];
        case PREDICATE_NAMES::PRED_NATIVE: return UINT_MAX;
        case PREDICATE_NAMES::PRED_EXTBUILTIN: return 1;
        case PREDICATE_NAMES::PRED_AGGREGATE: return UINT_MAX;
        default: break;
    }
    if (l.agg) return UINT_MAX;
    switch (range[i]) {
        case rI: return sizeI[l.pred];
        case rDeltaNF: return sizeDelta ? sizeDelta[l.pred] : 0;
        default: return sizeI[l.pred] + (sizeDelta ? sizeDelta[l.pred] : 0);
    }
}

// Isolated only when every argument is a variable occurring once in the whole body; p(X,X) already
// counts X twice. Ordinary literals are counted only outside mode 0, the only mode that calls
// this.
bool OrderedBody::isIsolated(unsigned i) const {
    LitInfo const& l = body[i];
    if (l.type == PREDICATE_NAMES::PRED_EXTBUILTIN || l.agg || l.arity == 0) return false;
    for (unsigned j = 0; j < l.arity; ++j) {
        if (!l.args[j].isVar()) return false;
        if (occurrences[l.args[j].getVar()] >= 2) return false;
    }
    return true;
}

OrderedBody::OrderedBody(std::vector<LitInfo> const& b, unsigned const* sI, unsigned const* sD,
                         bool const* sol, bool exit, unsigned iteration)
    : body(b), exitMode(exit), sizeI(sI), sizeDelta(sD), solved(sol), mode(currentMode()) {
    literalCount = static_cast<unsigned>(body.size());
    order.assign(literalCount, 0);
    position.assign(literalCount, 0);
    recursive.assign(literalCount, 0);
    range.assign(literalCount, rI);
    for (unsigned i = 0; i < literalCount; ++i)
        if (!body[i].neg) positiveCount = i + 1;

    // First walk: roles and occurrence counts.
    bool firstRecursive = true;
    for (unsigned i = 0; i < literalCount; ++i) {
        LitInfo const& l = body[i];
        if (l.isInt() && MaxInteger == -1) {
            std::cerr << "Error: #int is used but no upper integer bound is set "
                         "(give #maxint or -N=)." << std::endl;
            SafeExit(1);
        }
        if (l.type == PREDICATE_NAMES::PRED_EXTBUILTIN) hasExternal = true;
        if (exitMode) {
            recursive[i] = 0;
            range[i] = rI;
        } else if (isPositivelyRecursive(l)) {
            lastRecursive = static_cast<int>(i);
            recursive[i] = 1;
            if (firstRecursive && OptionGroundingSemiNaive) {
                deltaLiteral = static_cast<int>(i);
                range[i] = iteration != 0 ? rDeltaNF : rI_DeltaNF;
            } else {
                range[i] = rI_DeltaNF;
            }
            firstRecursive = false;
        }
        if (l.agg) {
            AGGREGATEATOM const& a = l.lit->getAggregate();
            TERM lo = a.getLowerGuard().first, up = a.getUpperGuard().first;
            if (lo.isVar()) ++occurrences[lo.getVar()];
            // An upper guard that is the same variable as the lower guard is counted once.
            if (up.isVar() && !(lo.isVar() && lo.getVar() == up.getVar())) ++occurrences[up.getVar()];
            AGGREGATEFUNCTION const* f = a.getAggregateFunctionPtr();
            if (f && !f->getConjunction().empty())
                for (TERM const& t : f->getConjunction()[0].getArgs())
                    if (t.isVar()) ++occurrences[t.getVar()];
        } else if (mode != 0) {
            for (unsigned j = 0; j < l.arity; ++j)
                if (l.args[j].isVar()) ++occurrences[l.args[j].getVar()];
        }
    }

    // Second walk: place the positive literals.
    bool builtinCheck = false;
    // d is the next free slot once the isolated literals sent to the end are left out; those fill
    // the positive part from its last slot backwards.
    for (unsigned i = 0; i < positiveCount; ++i) {
        unsigned d = i - isolatedCount;
        unsigned s = getSize(i);
        if (s == 0) {
            noInstance = true;
            // An empty literal that is not delta-only, or empty in the last delta pass, marks the
            // body exhausted and ends construction. Otherwise a later pass may still find
            // candidates, and the literal goes to the front so the join fails at once.
            if (range[i] != rDeltaNF || deltaLiteral == lastRecursive) {
                exhausted = true;
                return;
            }
            if (mode == 0) {
                place(i, d);
            } else if (isIsolated(i)) {
                place(i, positiveCount - 1 - isolatedCount);
                ++isolatedCount;
            } else {
                for (unsigned k = d; k > 0; --k) place(order[k - 1], k);
                place(i, 0);
            }
        } else if (mode == 0) {
            place(i, d);
            if (body[i].type == PREDICATE_NAMES::PRED_NATIVE) builtinCheck = true;
        } else if (isIsolated(i)) {
            place(i, positiveCount - 1 - isolatedCount);
            ++isolatedCount;
        } else {
            // Insertion sort: predecessors move right only while strictly larger, so equal sizes
            // keep body order. Example: placed sizes [3, 5] and s = 4 give [3, 4, 5].
            unsigned p = d;
            while (p > 0 && getSize(order[p - 1]) > s) {
                place(order[p - 1], p);
                --p;
            }
            place(i, p);
        }
        // Reorder compares the delta literal's next size against this one.
        if (static_cast<int>(i) == deltaLiteral) deltaSize = s;
    }
    // Negated literals keep their body positions after the positive part.
    for (unsigned i = positiveCount; i < literalCount; ++i) place(i, i);

    if (builtinCheck) reorderBuiltins(false);
    if (!noInstance && mode == 1) reorderBuiltins(true);
    if (!noInstance && mode == 2) AdvancedReordering();
}

// No further pass exists once a literal proved the body exhausted, the delta role sits on the last
// recursive literal, or semi-naive evaluation is off.
bool OrderedBody::atEnd() const {
    return exhausted || deltaLiteral == lastRecursive || !OptionGroundingSemiNaive;
}

void OrderedBody::invert(unsigned a, unsigned b) {
    unsigned x = order[a], y = order[b];
    place(x, b);
    place(y, a);
}

// Moves each native built-in behind the literals that bind its variables (mayMove), or, in
// mode 0, refuses an `==` whose variables no earlier literal binds.
void OrderedBody::reorderBuiltins(bool mayMove) {
    // Per variable: UNSEEN, WANTED by the built-in under examination but not yet bound, or BOUND
    // by an earlier literal.
    enum : char { UNSEEN, WANTED, BOUND };
    char state[MAX_VARIABLES];
    for (char& s : state) s = UNSEEN;
    unsigned limit = literalCount - isolatedCount;
    unsigned p = 0;
    while (p < limit) {
        LitInfo const& l = body[order[p]];
        if (l.type != PREDICATE_NAMES::PRED_NATIVE) {
            if (!l.agg)
                for (unsigned j = 0; j < l.arity; ++j)
                    if (l.args[j].isVar()) state[l.args[j].getVar()] = BOUND;
            ++p;
            continue;
        }
        unsigned count = 0;
        for (unsigned j = 0; j < l.arity; ++j)
            if (l.args[j].isVar() && state[l.args[j].getVar()] == UNSEEN) {
                ++count;
                state[l.args[j].getVar()] = WANTED;
            }
        // An `==` must find every variable bound; another native built-in such as #int may bind
        // one itself, so #int(X) with X unbound gives count 1 and stays.
        unsigned allowance = l.isEq() ? 0 : 1;
        if (count <= allowance) {
            ++p;
            continue;
        }
        if (!mayMove) {
            if (l.isEq()) {
                std::cerr << "Simple built-in predicate used on unbound parameters.\n"
                             "Could not compensate due to -OGo0 - giving up." << std::endl;
                SafeExit(1);
            }
            ++p;
            continue;
        }
        // Later literals shift one slot left; each non-`==` literal using a wanted variable binds
        // it. Once count reaches the allowance the built-in takes the slot behind that literal: [X
        // == Y, p(X), q(Y)] becomes [p(X), q(Y), X == Y]. An #int stops before another native
        // built-in using its variable.
        unsigned moving = order[p];
        unsigned j = p + 1;
        bool placed = false;
        while (j < limit) {
            LitInfo const& m = body[order[j]];
            bool stopBefore = false;
            if (!m.agg)
                for (unsigned k = 0; k < m.arity; ++k) {
                    if (!m.args[k].isVar() || state[m.args[k].getVar()] != WANTED) continue;
                    if (m.type == PREDICATE_NAMES::PRED_NATIVE && l.isInt()) {
                        stopBefore = true;
                        break;
                    }
                    if (!m.isEq()) {
                        if (count > 0) --count;
                        state[m.args[k].getVar()] = UNSEEN;
                    }
                }
            if (stopBefore) break;
            place(order[j], j - 1);
            if (count <= allowance) {
                place(moving, j);
                placed = true;
                break;
            }
            ++j;
        }
        // Without enough binders the built-in goes to the slot the last shifted literal left, or
        // stays when nothing moved.
        if (!placed) {
            unsigned dest = j - 1;  // the position the last moved literal left free
            if (dest == p) {        // nothing moved
                ++p;
                continue;
            }
            place(moving, dest);
        }
        // p now holds the literal that followed the moved built-in: examine it.
    }
}

void OrderedBody::Reorder() {
    noInstance = false;
    unsigned D = static_cast<unsigned>(deltaLiteral);
    range[D] = rI;
    unsigned s = getSize(D);
    if (s == 0) {
        noInstance = true;
        exhausted = true;
        return;
    }
    unsigned limit = positiveCount - isolatedCount;
    // Outside mode 0 the old delta literal is re-sorted by its new size: moved left when it shrank
    // below deltaSize, right past smaller literals when it grew.
    if (mode != 0) {
        unsigned p = position[D];
        if (p < limit) {
            if (s < deltaSize) {
                while (p > 0 && getSize(order[p - 1]) > s) {
                    place(order[p - 1], p);
                    --p;
                }
                place(D, p);
            } else if (s > deltaSize && p + 1 < limit) {
                while (p + 1 < limit && getSize(order[p + 1]) < s) {
                    place(order[p + 1], p);
                    ++p;
                }
                place(D, p);
            }
        }
    }
    unsigned next = D + 1;
    while (next < literalCount && !recursive[next]) ++next;
    if (next >= literalCount) {  // cannot happen when the caller checked atEnd()
        exhausted = true;
        noInstance = true;
        return;
    }
    deltaLiteral = static_cast<int>(next);
    range[next] = rDeltaNF;
    unsigned s2 = getSize(next);
    // An empty new delta literal makes this pass instance-free; unless it is the last recursive
    // one it moves to the front so the join fails at once, otherwise the method returns before
    // updating deltaSize.
    if (s2 == 0) {
        noInstance = true;
        if (deltaLiteral == lastRecursive) return;
        if (mode != 0 && position[next] < limit) {
            unsigned p = position[next];
            for (unsigned k = p; k > 0; --k) place(order[k - 1], k);
            place(next, 0);
        }
    } else if (mode != 0 && position[next] < limit) {
        unsigned p = position[next];
        while (p > 0 && getSize(order[p - 1]) > s2) {
            place(order[p - 1], p);
            --p;
        }
        place(next, p);
    }
    deltaSize = s2;
    if (!noInstance && mode == 1) reorderBuiltins(true);
    if (!noInstance && mode == 2) AdvancedReordering();
}

}  // namespace grounding
