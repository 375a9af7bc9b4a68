// Aggregate literals in the join.
//
// When the join reaches an aggregate literal, the atoms of its set atom that match the
// current bindings are collected from I: an index on the bound (global) arguments finds
// them, so a group-by aggregate over many groups reads only the atoms of its group. If all
// of them are true, the aggregate's value is exact: it is computed in 64 bits with checked
// arithmetic (a value that cannot be represented is an error, never a wrapped number), the
// guard variable of an assignment is bound to it, and a comparison is decided on the spot.
// #min and #max of an empty set have no value, so such an aggregate is false; #times of an
// empty set is 1. If some elements are undefined, the aggregate function's bounds and its
// ground set of undefined elements are built for the ground body; the literal fails when
// the bounds miss the guards, is dropped from the ground body when they meet them whatever
// happens, and otherwise becomes a ground aggregate atom.
//
// The working function of each literal is a copy of the rule's own, so the rule program is
// never changed while it is grounded.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <iostream>
#include <string>
#include <unordered_map>

#include "base/exit.h"
#include "grounding/grounding-internal.h"
#include "model/print.h"

namespace grounding {

namespace {

[[noreturn]] void guardNotInteger(bool lower, LitInfo const& l) {
    std::cout.flush();
    std::cerr << (lower ? "Lower" : "Upper") << " guard must be an integer in " << (l.neg ? "not " : "")
              << l.lit->getAggregate() << std::endl;
    SafeExit(1);
}

[[noreturn]] void valueError(char const* what) {
    std::cout.flush();
    std::cerr << "Error: " << what << std::endl;
    SafeExit(1);
}

int elementInt(TERM const& t) {
    if (!t.isInteger()) AggregateValueNotInteger();
    return t.getInt();
}

// Key of a tuple of values for the duplicate test (kind and value word of each term).
std::string tupleKey(TERM const* v, std::size_t n) {
    std::string k;
    k.reserve(n * 8);
    for (std::size_t i = 0; i < n; ++i) {
        uint32_t kind = static_cast<uint32_t>(v[i].getKind()), val = v[i].getValue();
        k.append(reinterpret_cast<char const*>(&kind), 4);
        k.append(reinterpret_cast<char const*>(&val), 4);
    }
    return k;
}

// Whether an element may be counted more than once without changing the aggregate's value.
bool duplicateHarmless(int type, TERM const* v) {
    switch (type) {
        case AGGR_MIN:
        case AGGR_MAX: return true;
        case AGGR_SUM: return v && v->isInteger() && v->getInt() == 0;
        case AGGR_TIMES: return v && v->isInteger() && v->getInt() == 1;
        default: return false;
    }
}

// Saturating product for the #times interval: a magnitude of kCap or more stands for
// "beyond every guard" (guards are 32-bit integers, adjusted by one at most).
constexpr int64_t kCap = int64_t(1) << 62;
int64_t satMul(int64_t x, int64_t y) {
    __int128 p = static_cast<__int128>(x) * y;
    if (p >= kCap) return kCap;
    if (p <= -kCap) return -kCap;
    return static_cast<int64_t>(p);
}

// The values an aggregate over true and undefined elements can still take, whatever the
// undefined ones become: every reachable value lies in [lo, hi]; `certain` when a value
// exists in every case (#min and #max of an empty set have none); `possible` when one can
// exist at all.
struct Range {
    int64_t lo = 0, hi = 0;
    bool certain = true, possible = true;
};

}  // namespace

AggregateWork* GroundingState::reachedWork(LitInfo const& l) const {
    if (l.work) return l.work;
    auto it = aggWork.find(l.lit);
    return it == aggWork.end() ? nullptr : (l.work = it->second.get());
}

AggregateWork& GroundingState::aggregateWork(LitInfo const& l) {
    if (l.work) return *l.work;
    std::unique_ptr<AggregateWork>& slot = aggWork[l.lit];
    l.work = slot.get();
    if (slot) return *slot;
    slot = std::make_unique<AggregateWork>();
    l.work = slot.get();
    AggregateWork& w = *slot;
    AGGREGATEATOM const& a = l.lit->getAggregate();
    AGGREGATEFUNCTION const* f = a.getAggregateFunctionPtr();
    if (!f || f->getConjunction().empty()) {
        std::cerr << "Error: the aggregate " << a << " cannot be grounded (no aggregate function)." << std::endl;
        SafeExit(1);
    }
    w.fn = f->newAggregateFunction();
    if (!w.fn) {
        std::cerr << "Error: the aggregate " << a << " cannot be grounded (no aggregate function)." << std::endl;
        SafeExit(1);
    }
    w.type = f->getType();
    ATOM const& x = f->getAuxAtom();
    w.set.pred = x.getIndex();
    w.set.type = x.getType();
    w.set.arity = static_cast<unsigned>(x.getArity());
    w.set.args = w.set.arity ? x.getArgs().data() : nullptr;
    for (unsigned j = 0; j < w.set.arity; ++j)
        if (w.set.args[j].isVar()) w.set.vars |= bit(w.set.args[j].getVar());
    w.aggVars = f->getAggregateVariables();
    for (TERM const& t : w.aggVars)
        if (t.isVar()) w.aggVarMask |= bit(t.getVar());
    return w;
}

bool GroundingState::MatchAggregate(LitInfo const& l) {
    AggregateWork& w = aggregateWork(l);
    AGGREGATEATOM const& a = l.lit->getAggregate();
    auto const& lo = a.getLowerGuard();
    auto const& up = a.getUpperGuard();
    w.fails = false;
    w.decided = false;
    w.assignedVar = -1;
    w.fn->initBounds();
    if (w.fn->hasOwnGroundSet()) w.fn->getOwnGroundSet().clear();

    bool assignment = a.isAssignment() && lo.first.isVar() && substitution[lo.first.getVar()].isNull();
    if (assignment && l.neg) {
        std::cerr << "Error: the aggregate assignment " << a << " cannot be negated." << std::endl;
        SafeExit(1);
    }
    // Guard values (inclusive bounds); a guard variable must hold an integer.
    int64_t L = 0, U = 0;
    if (!assignment) {
        auto guardValue = [this, &l](AGGREGATEATOM::GUARD const& g, bool lower) -> int64_t {
            TERM v = g.first.isVar() ? substitution[g.first.getVar()] : g.first;
            if (!v.isInteger()) guardNotInteger(lower, l);
            int64_t x = v.getInt();
            if (!g.second) x += lower ? 1 : -1;
            return x;
        };
        L = a.lowerLimit(guardValue(lo, true));
        U = a.upperLimit(guardValue(up, false));
    }

    // Collect the matching elements of the set.
    w.elements.clear();
    w.values.clear();
    std::size_t nv = w.aggVars.size();
    bool undefinedSeen = false;
    auto take = [&]() {
        uint32_t id = findInstance(w.set.pred, w.set.args, w.set.arity);
        if (id == NO_ID) return;
        uint8_t f = store.flags(id);
        bool isTrue = w.set.type == PREDICATE_NAMES::PRED_EDB ? (f & AtomStore::F_EDB) != 0 : (f & AtomStore::F_ITRUE) != 0;
        bool isUndef = !isTrue && w.set.type != PREDICATE_NAMES::PRED_EDB && (f & AtomStore::F_IUNDEF);
        if (!isTrue && !isUndef) return;
        std::size_t at = w.values.size();
        for (TERM const& t : w.aggVars) w.values.push_back(t.isVar() ? substitution[t.getVar()] : t);
        w.elements.push_back({static_cast<uint32_t>(at), id, isTrue});
        undefinedSeen = undefinedSeen || isUndef;
    };
    bool hasAtoms = w.set.pred < sizeI.size() && sizeI[w.set.pred] != 0;
    VarMask freeAtArrival = 0;
    if (hasAtoms) {
        // Match records the atom it matched in the slot of the cell's body index; the walk
        // borrows slot 0 and gives it back, so the ground body keeps its own atoms.
        if (matchedId.empty()) matchedId.assign(1, NO_ID);
        uint32_t const borrowed = matchedId[0];
        cell c;
        makeCell(c, w.set, rI);
        c.bodyIndex = 0;
        for (unsigned j = 0; j < w.set.arity; ++j)
            if (c.freeVars >> j & 1) freeAtArrival |= bit(w.set.args[j].getVar());
        if (c.allBound) {
            take();
        } else if (c.hasCursor) {
            while (Match(w.set, c)) {
                take();
                Restore(w.set, c);
            }
        }
        matchedId[0] = borrowed;
    }

    // Elements are tuples of values: when the set atom has local variables that are not
    // aggregate variables, two atoms can give the same tuple, which counts once. A tuple with
    // a true atom is certainly in the set: it is kept once, as true, and its undefined atoms
    // are dropped. A tuple given only by undefined atoms is in the set when any of them is
    // true; the ground set cannot say "any of", and the search counts every element of it, so
    // such a tuple may only stay as several elements where counting it twice changes nothing
    // (#min, #max, a #sum value 0, a #times value 1); elsewhere the aggregate is refused
    // rather than answered wrongly.
    if ((freeAtArrival & ~w.aggVarMask) && w.elements.size() > 1) {
        struct Tuple {
            bool hasTrue = false, trueKept = false;
            unsigned undefined = 0;
        };
        std::unordered_map<std::string, Tuple> tuples;
        for (auto const& e : w.elements) {
            Tuple& t = tuples[tupleKey(&w.values[e.value], nv)];
            if (e.isTrue) t.hasTrue = true;
            else ++t.undefined;
        }
        std::size_t keep = 0;
        undefinedSeen = false;
        for (std::size_t i = 0; i < w.elements.size(); ++i) {
            AggregateWork::Element e = w.elements[i];
            Tuple& t = tuples[tupleKey(&w.values[e.value], nv)];
            if (e.isTrue) {
                if (t.trueKept) continue;
                t.trueKept = true;
            } else {
                if (t.hasTrue) continue;
                if (t.undefined > 1 && !duplicateHarmless(w.type, nv ? &w.values[e.value] : nullptr)) {
                    std::cout.flush();
                    std::cerr << "Error: the aggregate " << a
                              << " has an element given by several atoms whose truth is not yet known; "
                                 "such an aggregate cannot be grounded."
                              << std::endl;
                    SafeExit(1);
                }
                undefinedSeen = true;
            }
            w.elements[keep++] = e;
        }
        w.elements.resize(keep);
    }

    if (!undefinedSeen) {
        // Every element is true: the value is exact.
        bool hasValue = true;
        int64_t value = 0;
        switch (w.type) {
            case AGGR_COUNT: value = static_cast<int64_t>(w.elements.size()); break;
            case AGGR_SUM:
                for (auto const& e : w.elements)
                    if (__builtin_add_overflow(value, int64_t(elementInt(w.values[e.value])), &value))
                        valueError("the value of a #sum aggregate exceeds the representable range.");
                break;
            case AGGR_TIMES:
                value = 1;
                for (auto const& e : w.elements)
                    if (__builtin_mul_overflow(value, int64_t(elementInt(w.values[e.value])), &value))
                        valueError("the value of a #times aggregate exceeds the representable range.");
                break;
            case AGGR_MIN:
            case AGGR_MAX:
                hasValue = !w.elements.empty();
                for (std::size_t i = 0; i < w.elements.size(); ++i) {
                    int64_t v = elementInt(w.values[w.elements[i].value]);
                    if (i == 0 || (w.type == AGGR_MIN ? v < value : v > value)) value = v;
                }
                break;
            default: break;
        }
        w.decided = true;
        if (assignment) {
            if (!hasValue) {
                w.fails = true;
                return true;
            }
            if (value < INT_MIN || value > INT_MAX)
                valueError("the value of an aggregate assignment does not fit in an integer.");
            unsigned var = lo.first.getVar();
            substitution[var] = TERM::integer(static_cast<int>(value));
            w.assignedVar = static_cast<int>(var);
            return true;
        }
        bool holds = hasValue && L <= value && value <= U;
        w.fails = holds == l.neg;
        return true;
    }

    if (assignment) {
        std::cerr << "Aggregate function cannot be applied on disjunctive or unstratified predicates, if it is used "
                     "in an assignment with an unbounded variable."
                  << std::endl;
        status = GROUND_ERROR;
        return true;
    }
    // Some elements are undefined: bounds and ground set for the ground aggregate atom.
    AGGREGATEFUNCTION& fn = *w.fn;
    AGGREGATESET& set = fn.getOwnGroundSet();
    std::vector<TERM>& tuple = w.tuple;
    tuple.resize(nv);
    for (auto const& e : w.elements) {
        TERM const& v0 = nv ? w.values[e.value] : TERM::integer(1);
        if (e.isTrue) {
            fn.updateBounds(v0, true);
        } else {
            for (std::size_t i = 0; i < nv; ++i) tuple[i] = w.values[e.value + i];
            set.add(tuple, gatomOf(e.id));
        }
        fn.updateBounds(v0);
    }
    fn.finishBounds();
    // The decision reads its own interval, not the function's bounds: those fold the true
    // elements and all elements, which is no interval of the reachable values once an
    // undefined value is negative or zero (#sum, #times), and #min / #max keep sentinels for
    // "no element". The function's bounds stay as they are for the ground aggregate.
    Range r;
    switch (w.type) {
        case AGGR_COUNT:
        case AGGR_SUM: {
            int64_t base = 0, pos = 0, neg = 0;
            for (auto const& e : w.elements) {
                int64_t v = w.type == AGGR_COUNT ? 1 : elementInt(w.values[e.value]);
                if (e.isTrue) base += v;  // 32-bit values: no 64-bit overflow for any real set
                else (v > 0 ? pos : neg) += v;
            }
            r.lo = base + neg;
            r.hi = base + pos;
            break;
        }
        case AGGR_TIMES: {
            int64_t product = 1, magnitude = 1;
            bool zeros = false, negatives = false;
            for (auto const& e : w.elements) {
                int64_t v = elementInt(w.values[e.value]);
                if (e.isTrue) {
                    product = satMul(product, v);
                } else {
                    if (v == 0) zeros = true;
                    else if (v < 0) negatives = true;
                    if (v != 0) magnitude = satMul(magnitude, v < 0 ? -v : v);
                }
            }
            // The product of the true values times any subset of the undefined ones: its
            // magnitude lies between |P| (or 0 through an undefined 0) and |P| * M; its sign is
            // fixed unless an undefined value is negative.
            if (product == 0) break;
            int64_t mag = product < 0 ? -product : product;
            int64_t hiMag = satMul(mag, magnitude), loMag = zeros ? 0 : mag;
            if (negatives) {
                r.lo = -hiMag;
                r.hi = hiMag;
            } else if (product > 0) {
                r.lo = loMag;
                r.hi = hiMag;
            } else {
                r.lo = -hiMag;
                r.hi = -loMag;
            }
            break;
        }
        case AGGR_MIN:
        case AGGR_MAX: {
            // For #max: with a true value T the result lies in [T, max(T, largest undefined)];
            // without one it is an undefined value, or there is none. #min is the mirror.
            bool isMax = w.type == AGGR_MAX, hasTrue = false, hasOpen = false;
            int64_t t = 0, openMin = 0, openMax = 0;
            for (auto const& e : w.elements) {
                int64_t v = elementInt(w.values[e.value]);
                if (e.isTrue) {
                    if (!hasTrue || (isMax ? v > t : v < t)) t = v;
                    hasTrue = true;
                } else {
                    if (!hasOpen || v < openMin) openMin = v;
                    if (!hasOpen || v > openMax) openMax = v;
                    hasOpen = true;
                }
            }
            if (hasTrue) {
                r.lo = isMax ? t : (hasOpen ? std::min(t, openMin) : t);
                r.hi = isMax ? (hasOpen ? std::max(t, openMax) : t) : t;
            } else if (hasOpen) {
                r.certain = false;
                r.lo = openMin;
                r.hi = openMax;
            } else {
                r.certain = r.possible = false;
            }
            break;
        }
        default:  // no interval known: leave the literal undecided
            r.certain = false;
            r.lo = INT64_MIN;
            r.hi = INT64_MAX;
            break;
    }
    if (L > U || !r.possible || L > r.hi || U < r.lo) {  // false whatever the undefined elements become
        w.decided = true;
        w.fails = !l.neg;
    } else if (r.certain && L <= r.lo && r.hi <= U) {  // true whatever they become
        w.decided = true;
        w.fails = l.neg;
    }
    return true;
}

bool GroundingState::checkViolatedAggregate(LitInfo const& l) {
    AggregateWork const* w = reachedWork(l);
    return w && w->fails;
}

void GroundingState::RestoreAggregate(LitInfo const& l) {
    AggregateWork* found = reachedWork(l);
    if (!found) return;
    AggregateWork& w = *found;
    if (w.assignedVar >= 0) substitution[w.assignedVar] = TERM::null();
    w.assignedVar = -1;
    w.fn->initBounds();
    if (w.fn->hasOwnGroundSet()) w.fn->getOwnGroundSet().clear();
}

void GroundingState::fillAggregate(GCONJUNCTION& ground, LitInfo const& l) {
    AggregateWork* found = reachedWork(l);
    if (!found || found->decided) return;  // decided by the join
    AggregateWork& w = *found;
    AGGREGATEATOM const& a = l.lit->getAggregate();
    ATOM pattern(l.pred, std::make_unique<AGGREGATEATOM>(w.fn->newAggregateFunction(), a.getLowerGuard(),
                                                        a.getUpperGuard(), false));
    pattern.getAggregate().setGuardsWritten(a.isLowerGuardWritten(), a.isUpperGuardWritten());
    ATOM inst(pattern, substitution);
    AGGREGATEATOM& ga = inst.getAggregate();
    if (AGGREGATEFUNCTION* f = ga.getOwnFunction()) f->moveGroundSetToHash();
    ga.moveAggregateFunctionToHash();
    GLITERAL g(GATOM(std::move(inst)), l.neg);
    if (!ground.contains(g)) ground.add(std::move(g));
}

}  // namespace grounding
