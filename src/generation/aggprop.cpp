// Aggregate propagation: ground aggregate atoms (#count, #sum, #times, #min, #max) kept in step
// with the truth values of their elements during the search.
//
// Grounding leaves in each ground aggregate set only the elements whose atoms are still open
// and folds the elements it knew to be true into the function's state (count, sum, product,
// largest or smallest true value). At the start of every pass the generator copies that into
// flat tables of its own: the elements of every function sorted by value, the aggregate atoms
// that use the function with their inclusive guards, and a few exact 64-bit figures per
// function (true sum and the sums of the open positive and negative values for #count and
// #sum; the largest true and the largest open value for #max, and for #min the same on negated
// values, so #min is #max mirrored). The figures change only through the figure trail of the
// assignment core (setFigure), so a search level undoes them with everything else.
//
// From the figures each aggregate atom gets an interval of the values the aggregate can still
// take. An atom whose interval lies within its guards is made true, one whose interval misses
// them is made false (a conflict when it already has the other value). An atom that must be
// true or is false derives element atoms: an open element whose truth (or falsity) would put
// the interval wholly outside (or inside) the guards gets the opposite value. All arithmetic is
// exact: values are 32-bit, sums 64-bit, #times products saturate far beyond any 32-bit guard,
// which keeps every comparison with a guard exact.
#include <algorithm>
#include <climits>
#include <iostream>

#include "base/exit.h"
#include "generation/generate.h"
#include "model/aggregate.h"

#include "generation/assignment.h"

using namespace genvalues;

namespace {

constexpr std::int64_t NONE = INT64_MIN;              // no such value (#max / #min)
constexpr std::int64_t CAP = std::int64_t(1) << 62;   // saturation of #times magnitudes

// Saturating product: a magnitude of CAP or more stands for "beyond every guard".
std::int64_t satMul(std::int64_t a, std::int64_t b) {
    __int128 p = static_cast<__int128>(a) * b;
    if (p >= CAP) return CAP;
    if (p <= -CAP) return -CAP;
    return static_cast<std::int64_t>(p);
}


}  // namespace

// --- Tables of one pass --------------------------------------------------------------------

void MODEL_GENERATOR::initialiseAggregates() {
    unsigned const n = GINTERPRET::SIZE;
    aggFunctions_.clear();
    aggElements_.clear();
    aggAtoms_.clear();
    aggState_.clear();
    aggAtomOf_.assign(n, NO_AGGREGATE);
    aggregatesActive_ = false;
    // Aggregate atoms in the program, once each, in order of first occurrence.
    std::vector<unsigned> atoms;
    for (std::uint32_t a : literalAtoms)
        if (a < n && aggAtomOf_[a] == NO_AGGREGATE && GATOM(a).isAggregate()) {
            aggAtomOf_[a] = 0;
            atoms.push_back(a);
        }
    if (atoms.empty()) {
        aggregateOccurrences.clear();
        return;
    }
    aggregatesActive_ = true;
    // Functions by interned index (an atom that owns its function gets one of its own).
    std::vector<std::uint32_t> localOf(AGGREGATEATOM::h2iAggregateFunctionTable.size(), NO_AGGREGATE);
    std::vector<std::vector<std::uint32_t>> atomsOf;  // per local function: its aggregate atoms
    for (unsigned a : atoms) {
        AGGREGATEATOM const& ga = GATOM(a).getAtom().getAggregate();
        AGGREGATEFUNCTION const* f = ga.getAggregateFunctionPtr();
        if (!f) InternalError("model generator: aggregate atom without function");
        std::uint32_t local;
        unsigned const fi = ga.getFunctionIndex();
        if (fi != AGGREGATEATOM::NO_FUNCTION && fi < localOf.size() && localOf[fi] != NO_AGGREGATE) {
            local = localOf[fi];
        } else {
            local = static_cast<std::uint32_t>(aggFunctions_.size());
            if (fi != AGGREGATEATOM::NO_FUNCTION && fi < localOf.size()) localOf[fi] = local;
            AggFunction F;
            F.type = f->getType();
            F.mirrored = F.type == AGGR_MIN;
            F.first = static_cast<std::uint32_t>(aggElements_.size());
            for (AGGREGATEELEMENT const& e : f->getGroundSet()) {
                std::int64_t v = 1;
                if (F.type != AGGR_COUNT) {
                    if (e.first.empty() || !e.first[0].isInteger()) AggregateValueNotInteger();
                    v = e.first[0].getInt();
                    if (F.mirrored) v = -v;
                }
                unsigned const x = e.second.getIndex();
                if (x >= n) InternalError("model generator: aggregate element out of range");
                aggElements_.push_back(AggElement{x, local, v});
            }
            F.last = static_cast<std::uint32_t>(aggElements_.size());
            std::stable_sort(aggElements_.begin() + F.first, aggElements_.begin() + F.last,
                             [](AggElement const& p, AggElement const& q) { return p.value < q.value; });
            // What grounding already knew to be true.
            switch (F.type) {
            case AGGR_COUNT:
            case AGGR_SUM: F.base = f->getLowerBound(); break;
            case AGGR_MAX: F.base = f->getMaxTrue() == AGGR_NONE_LOW ? NONE : f->getMaxTrue(); break;
            case AGGR_MIN: F.base = f->getMinTrue() == AGGR_NONE_HIGH ? NONE : -std::int64_t(f->getMinTrue()); break;
            case AGGR_TIMES: F.base = f->getProduct(); break;
            default: InternalError("model generator: aggregate function without propagation");
            }
            F.state = static_cast<std::uint32_t>(aggState_.size());
            if (F.type == AGGR_COUNT || F.type == AGGR_SUM) {
                std::int64_t pos = 0, neg = 0;
                for (std::uint32_t i = F.first; i < F.last; ++i)
                    (aggElements_[i].value > 0 ? pos : neg) += aggElements_[i].value;
                aggState_.insert(aggState_.end(), {F.base, pos, neg});
            } else if (F.type == AGGR_MAX || F.type == AGGR_MIN) {
                aggState_.insert(aggState_.end(),
                                 {F.base, F.last > F.first ? aggElements_[F.last - 1].value : NONE});
            }
            aggFunctions_.push_back(F);
            atomsOf.emplace_back();
        }
        AggAtom A;
        A.atom = a;
        A.function = local;
        auto guard = [](AGGREGATEATOM::GUARD const& gd, bool lower) -> std::int64_t {
            if (!gd.first.isInteger()) InternalError("model generator: aggregate guard is not an integer");
            std::int64_t v = gd.first.getInt();
            if (!gd.second) v += lower ? 1 : -1;
            return v;
        };
        std::int64_t L = ga.lowerLimit(guard(ga.getLowerGuard(), true));
        std::int64_t U = ga.upperLimit(guard(ga.getUpperGuard(), false));
        if (aggFunctions_[local].mirrored) {
            A.lower = -U;
            A.upper = -L;
        } else {
            A.lower = L;
            A.upper = U;
        }
        aggAtomOf_[a] = static_cast<std::uint32_t>(aggAtoms_.size());
        atomsOf[local].push_back(static_cast<std::uint32_t>(aggAtoms_.size()));
        aggAtoms_.push_back(A);
    }
    // aggregateAtomsOfFunction: the aggregate atoms of each function, contiguous.
    aggregateAtomsOfFunction.clear();
    for (std::uint32_t f = 0; f < aggFunctions_.size(); ++f) {
        aggFunctions_[f].atomsBegin = static_cast<std::uint32_t>(aggregateAtomsOfFunction.size());
        aggregateAtomsOfFunction.insert(aggregateAtomsOfFunction.end(), atomsOf[f].begin(), atomsOf[f].end());
        aggFunctions_[f].atomsEnd = static_cast<std::uint32_t>(aggregateAtomsOfFunction.size());
    }
    // aggregateOccurrences: per element atom, the elements it stands for (CSR).
    OccurrenceList& occ = aggregateOccurrences;
    occ.offsets.assign(std::size_t(n) + 1, 0);
    for (AggElement const& e : aggElements_) ++occ.offsets[e.atom + 1];
    for (unsigned a = 0; a < n; ++a) occ.offsets[a + 1] += occ.offsets[a];
    occ.items.resize(occ.offsets[n]);
    std::vector<std::size_t> fill(occ.offsets.begin(), occ.offsets.end() - 1);
    for (std::uint32_t i = 0; i < aggElements_.size(); ++i) occ.items[fill[aggElements_[i].atom]++] = i;
}

bool MODEL_GENERATOR::hasAggregateOccurrences(unsigned a) const {
    return aggregatesActive_ && !aggregateOccurrences.empty(a);
}

void MODEL_GENERATOR::setBound(std::uint32_t slot, std::int64_t v) {
    if (aggState_[slot] == v) return;
    core_.setFigure(aggState_[slot], v);
}

// --- Element changes -----------------------------------------------------------------------

bool MODEL_GENERATOR::PropagateInAggregate(unsigned a, GINTERPRET& g, bool becameTrue) {
    for (auto p = aggregateOccurrences.begin(a), e = aggregateOccurrences.end(a); p != e; ++p) {
        AggElement const& el = aggElements_[*p];
        AggFunction const& F = aggFunctions_[el.function];
        std::int64_t const v = el.value;
        std::uint32_t const s = F.state;
        switch (F.type) {
        case AGGR_COUNT:
        case AGGR_SUM:
            if (becameTrue) setBound(s, aggState_[s] + v);
            if (v > 0) setBound(s + 1, aggState_[s + 1] - v);
            else if (v < 0) setBound(s + 2, aggState_[s + 2] - v);
            break;
        case AGGR_MAX:
        case AGGR_MIN:
            if (becameTrue && (aggState_[s] == NONE || v > aggState_[s])) setBound(s, v);
            if (v == aggState_[s + 1]) updateAggregate(el.function, g);
            break;
        default: break;  // #times is evaluated from its elements when needed
        }
        for (std::uint32_t k = F.atomsBegin; k < F.atomsEnd; ++k)
            if (!PropagateAggregateBoundUpdate(aggregateAtomsOfFunction[k], g)) return false;
    }
    return true;
}

// The largest open value of a #max (or mirrored #min) function, after one of its elements
// with that value was decided: the walk from the largest finds the next open element.
//
// Both figures are read from the interpretation in one walk, so that they agree with each
// other: an element whose new value is still queued already counts as what it became (reading
// only the open one from the interpretation could miss a true element still queued and
// declare the aggregate empty).
void MODEL_GENERATOR::updateAggregate(std::uint32_t f, GINTERPRET const& g) {
    AggFunction const& F = aggFunctions_[f];
    setBound(F.state, trueExtreme(f, g));
    std::int64_t undef = NONE;
    for (std::uint32_t i = F.last; i-- > F.first;)
        if (val(g, aggElements_[i].atom) == UNDEF) {
            undef = aggElements_[i].value;
            break;
        }
    setBound(F.state + 1, undef);
}

// The largest true (or must-be-true) value of a #max (mirrored #min) function as the
// interpretation has it, with what grounding knew true.
std::int64_t MODEL_GENERATOR::trueExtreme(std::uint32_t f, GINTERPRET const& g) const {
    AggFunction const& F = aggFunctions_[f];
    std::int64_t best = F.base;
    for (std::uint32_t i = F.last; i-- > F.first;)
        if (val(g, aggElements_[i].atom) >= MBT) {
            if (best == NONE || aggElements_[i].value > best) best = aggElements_[i].value;
            break;
        }
    return best;
}

// --- Intervals -----------------------------------------------------------------------------

// The values function f can still take: [lo, hi], whether a value certainly exists (#max and
// #min of an empty set have none) and whether one can exist at all.
MODEL_GENERATOR::AggRange MODEL_GENERATOR::aggregateRange(std::uint32_t f, GINTERPRET const& g) const {
    AggFunction const& F = aggFunctions_[f];
    std::int64_t const* s = aggState_.data() + F.state;
    AggRange r;
    switch (F.type) {
    case AGGR_COUNT:
    case AGGR_SUM:
        r.lo = s[0] + s[2];
        r.hi = s[0] + s[1];
        break;
    case AGGR_MAX:
    case AGGR_MIN:
        if (s[0] != NONE) {
            r.lo = s[0];
            r.hi = s[1] != NONE && s[1] > s[0] ? s[1] : s[0];
        } else if (s[1] != NONE) {
            r.certain = false;
            r.lo = INT64_MIN;  // the smallest open value would do; this is merely weaker
            r.hi = s[1];
        } else {
            r.certain = r.possible = false;
        }
        break;
    case AGGR_TIMES: {
        TimesFigures t = timesFigures(f, g, UINT32_MAX);
        r = timesRange(t);
        break;
    }
    default: break;
    }
    return r;
}

MODEL_GENERATOR::TimesFigures MODEL_GENERATOR::timesFigures(std::uint32_t f, GINTERPRET const& g,
                                                            std::uint32_t skip) const {
    AggFunction const& F = aggFunctions_[f];
    TimesFigures t;
    t.product = F.base;
    for (std::uint32_t i = F.first; i < F.last; ++i) {
        if (i == skip) continue;
        std::int64_t const v = aggElements_[i].value;
        unsigned const x = val(g, aggElements_[i].atom);
        if (x >= MBT) {
            t.product = satMul(t.product, v);
        } else if (x == UNDEF) {
            if (v == 0) ++t.zeros;
            else if (v < 0) ++t.negatives;
            if (v != 0) t.magnitude = satMul(t.magnitude, v < 0 ? -v : v);
        }
    }
    return t;
}

// Product P of the true values times any subset of the open ones: |value| <= |P| * M; zero is
// reachable through an open 0; the sign is fixed unless an open value is negative.
MODEL_GENERATOR::AggRange MODEL_GENERATOR::timesRange(TimesFigures const& t) {
    AggRange r;
    if (t.product == 0) {
        r.lo = r.hi = 0;
        return r;
    }
    std::int64_t const mag = t.product < 0 ? -t.product : t.product;
    std::int64_t const hiMag = satMul(mag, t.magnitude);
    std::int64_t const loMag = t.zeros ? 0 : mag;
    if (t.negatives) {
        r.lo = -hiMag;
        r.hi = hiMag;
    } else if (t.product > 0) {
        r.lo = loMag;
        r.hi = hiMag;
    } else {
        r.lo = -hiMag;
        r.hi = -loMag;
    }
    return r;
}

// --- Aggregate atoms -----------------------------------------------------------------------

// Decides aggregate atom k from its interval, or derives elements from its value. False on a
// conflict.
bool MODEL_GENERATOR::PropagateAggregateBoundUpdate(std::uint32_t k, GINTERPRET& g) {
    AggAtom const& A = aggAtoms_[k];
    AggRange const r = aggregateRange(A.function, g);
    bool const certainlyTrue = r.certain && A.lower <= r.lo && r.hi <= A.upper;
    bool const certainlyFalse = !r.possible || A.upper < A.lower || r.hi < A.lower || A.upper < r.lo;
    unsigned const v = val(g, A.atom);
    if (certainlyTrue) {
        if (v == FALSE_V) return false;
        if (v == UNDEF) core_.assign(A.atom, static_cast<TruthValue>(TRUE_UNDEF));
        else if (v == MBT) core_.assign(A.atom, static_cast<TruthValue>(TRUE_MBT));
        return true;
    }
    if (certainlyFalse) {
        if (v >= MBT) return false;
        if (v == UNDEF) core_.assign(A.atom, static_cast<TruthValue>(FALSE_V));
        return true;
    }
    if (v == UNDEF) return true;
    deriveFromAggregate(k, v != FALSE_V, r, g);
    return true;
}

// An aggregate atom itself became false or must-be-true.
bool MODEL_GENERATOR::aggregateAtomStep(unsigned a, GINTERPRET& g) {
    return PropagateAggregateBoundUpdate(aggAtomOf_[a], g);
}

// Element derivations of aggregate atom k, which must hold (`hold`) or must fail, given its
// open interval r.
void MODEL_GENERATOR::deriveFromAggregate(std::uint32_t k, bool hold, AggRange const& r,
                                          GINTERPRET& g) {
    AggAtom const& A = aggAtoms_[k];
    AggFunction const& F = aggFunctions_[A.function];
    std::int64_t const L = A.lower, U = A.upper;
    auto setFalse = [&](unsigned x) { core_.assign(x, static_cast<TruthValue>(FALSE_V)); };
    auto setMbt = [&](unsigned x) { core_.assign(x, static_cast<TruthValue>(MBT)); };
    switch (F.type) {
    case AGGR_COUNT:
    case AGGR_SUM: {
        std::int64_t const lo = r.lo, hi = r.hi;
        // With e true the interval is [lo + max(v,0), hi + min(v,0)], with e false
        // [lo - min(v,0), hi - max(v,0)]. Every test below grows with |v|, so each walk (the
        // positive values from the largest, the negative ones from the smallest) stops at the
        // first open element that gives nothing.
        for (std::uint32_t i = F.last; i-- > F.first;) {
            std::int64_t const v = aggElements_[i].value;
            if (v <= 0) break;
            unsigned const x = aggElements_[i].atom;
            if (val(g, x) != UNDEF) continue;
            if (hold) {
                if (lo + v > U) setFalse(x);
                else if (hi - v < L) setMbt(x);
                else break;
            } else {
                if (hi <= U && lo + v >= L) setFalse(x);
                else if (lo >= L && hi - v <= U) setMbt(x);
                else break;
            }
        }
        for (std::uint32_t i = F.first; i < F.last; ++i) {
            std::int64_t const v = aggElements_[i].value;
            if (v >= 0) break;
            unsigned const x = aggElements_[i].atom;
            if (val(g, x) != UNDEF) continue;
            if (hold) {
                if (hi + v < L) setFalse(x);
                else if (lo - v > U) setMbt(x);
                else break;
            } else {
                if (lo >= L && hi + v <= U) setFalse(x);
                else if (hi <= U && lo - v >= L) setMbt(x);
                else break;
            }
        }
        break;
    }
    case AGGR_MAX:
    case AGGR_MIN: {
        // Read from the interpretation: a true element whose value is still queued counts.
        std::int64_t const trueMax = trueExtreme(A.function, g);
        if (hold) {
            // No element above the upper guard may be true; when no true element reaches the
            // lower guard, the only open element within the guards must be true.
            std::uint32_t i = F.last;
            for (; i-- > F.first && aggElements_[i].value > U;)
                if (val(g, aggElements_[i].atom) == UNDEF) setFalse(aggElements_[i].atom);
            if (trueMax != NONE && trueMax >= L) break;
            std::uint32_t candidate = UINT32_MAX, seen = 0;
            for (std::uint32_t j = F.last; j-- > F.first;) {
                std::int64_t const v = aggElements_[j].value;
                if (v > U) continue;
                if (v < L) break;
                if (val(g, aggElements_[j].atom) == UNDEF) {
                    candidate = j;
                    if (++seen > 1) break;
                }
            }
            if (seen == 1) setMbt(aggElements_[candidate].atom);
        } else {
            if (trueMax != NONE && trueMax > U) break;
            std::uint32_t above = 0, candidate = UINT32_MAX;
            for (std::uint32_t j = F.last; j-- > F.first && aggElements_[j].value > U;)
                if (val(g, aggElements_[j].atom) == UNDEF) {
                    candidate = j;
                    ++above;
                }
            if (trueMax != NONE && trueMax >= L) {
                // The maximum lies within the guards unless an element above them is true.
                if (above == 1) setMbt(aggElements_[candidate].atom);
            } else if (above == 0) {
                // Nothing above the guards can be true: no element within them may be.
                for (std::uint32_t j = F.last; j-- > F.first;) {
                    std::int64_t const v = aggElements_[j].value;
                    if (v < L) break;
                    if (v <= U && val(g, aggElements_[j].atom) == UNDEF) setFalse(aggElements_[j].atom);
                }
            }
        }
        break;
    }
    case AGGR_TIMES: {
        TimesFigures const all = timesFigures(A.function, g, UINT32_MAX);
        if (all.magnitude >= CAP) break;  // the figures without one element are not exact
        for (std::uint32_t i = F.first; i < F.last; ++i) {
            unsigned const x = aggElements_[i].atom;
            if (val(g, x) != UNDEF) continue;
            std::int64_t const v = aggElements_[i].value;
            TimesFigures without = all;
            if (v == 0) --without.zeros;
            else if (v < 0) --without.negatives;
            if (v != 0) without.magnitude /= (v < 0 ? -v : v);
            TimesFigures with = without;
            with.product = satMul(without.product, v);
            AggRange const rt = timesRange(with), rf = timesRange(without);
            auto misses = [&](AggRange const& q) { return q.hi < L || U < q.lo; };
            auto within = [&](AggRange const& q) { return L <= q.lo && q.hi <= U; };
            if (hold ? misses(rt) : within(rt)) setFalse(x);
            else if (hold ? misses(rf) : within(rf)) setMbt(x);
        }
        break;
    }
    default: break;
    }
}

// After totalisation every element is decided, so every aggregate atom is decided by its
// interval; this settles any the propagation has not reached. False on a conflict.
bool MODEL_GENERATOR::settleAggregates(GINTERPRET& g) {
    if (!aggregatesActive_) return true;
    for (std::uint32_t k = 0; k < aggAtoms_.size(); ++k) {
        if (val(g, aggAtoms_[k].atom) != UNDEF && val(g, aggAtoms_[k].atom) != MBT) continue;
        if (!PropagateAggregateBoundUpdate(k, g) || !Propagate(g)) return false;
    }
    return true;
}
