// The heuristic measurements of lookaheads, their arithmetic and the criteria that compare
// them. Counts are 64-bit and every formula saturates, so no program size can make a
// comparison overflow; only the sign of a criterion is ever used.
#include "generation/heuristics.h"

#include <iostream>
#include <limits>

#include "base/exit.h"

namespace {

using ll = long long;
// Bounds at which the signed helpers clamp: a sum, difference or product past either end stays
// there, so sadd(MAXV, 1) is MAXV and ssub(MINV, 1) is MINV.
constexpr ll MAXV = std::numeric_limits<ll>::max();
constexpr ll MINV = std::numeric_limits<ll>::min();

ll sadd(ll x, ll y) {
    ll r;
    // On overflow the sign of y alone tells which end was passed, since x + y can only overflow
    // upward when y is positive.
    if (__builtin_add_overflow(x, y, &r)) return y > 0 ? MAXV : MINV;
    return r;
}
ll ssub(ll x, ll y) {
    ll r;
    // Subtracting a negative y can only overflow upward, so that case clamps to MAXV and any other
    // overflow clamps to MINV.
    if (__builtin_sub_overflow(x, y, &r)) return y < 0 ? MAXV : MINV;
    return r;
}
ll smul(ll x, ll y) {
    ll r;
    // An overflowing product takes the sign of the exact one: operands of opposite sign clamp to
    // MINV, like signs to MAXV.
    if (__builtin_mul_overflow(x, y, &r)) return ((x < 0) != (y < 0)) ? MINV : MAXV;
    return r;
}
// Three-way comparison giving -1, 0 or 1 without subtracting, so cmp(MAXV, MINV) is 1 rather than
// an overflowed difference.
int cmp(ll x, ll y) { return (x > y) - (x < y); }

// Cost levels are unsigned 64-bit; sums and products saturate at the largest value.
constexpr std::uint64_t CMAX = std::numeric_limits<std::uint64_t>::max();
// Example: cadd(CMAX - 1, 5) sees CMAX - 1 > CMAX - 5 and returns CMAX.
std::uint64_t cadd(std::uint64_t x, std::uint64_t y) { return x > CMAX - y ? CMAX : x + y; }
std::uint64_t cmul(std::uint64_t x, std::uint64_t y) {
    // The x != 0 test keeps CMAX / x from dividing by zero; a zero factor gives 0.
    if (x != 0 && y > CMAX / x) return CMAX;
    return x * y;
}
std::uint64_t cplus(std::uint64_t x, int n) {
    if (n < 0) {
        // n is widened before negating, so n = INT_MIN yields 2147483648 without int overflow;
        // cplus(3, -5) then clamps to 0.
        std::uint64_t const m = static_cast<std::uint64_t>(-static_cast<long long>(n));
        return x < m ? 0 : x - m;
    }
    return cadd(x, static_cast<std::uint64_t>(n));
}
std::uint64_t ctimes(std::uint64_t x, int n) {
    // Multiplying an unsigned level by zero or a negative number gives 0, the lowest level.
    if (n <= 0) return 0;
    return cmul(x, static_cast<std::uint64_t>(n));
}

// Net must-be-true atoms resolved: removed 5, added 2 gives 3; d2 and d3 do the same for the
// second and third counts.
ll d1(HeuristicCounters const& x) { return ssub(x.mbtRemoved, x.mbtAdded); }
ll d2(HeuristicCounters const& x) { return ssub(x.mbt2Removed, x.mbt2Added); }
ll d3(HeuristicCounters const& x) { return ssub(x.mbt3Removed, x.mbt3Added); }
// Negative or zero unless more satisfied closed rules than closed rules are counted.
ll sigma(HeuristicCounters const& x) { return ssub(x.satisfiedClosed, x.closedRules); }

// w1·x1 + w2·x2 + w3·x3, saturating.
ll weighted(ll w1, ll x1, ll w2, ll x2, ll w3, ll x3) {
    // Each product saturates before the sums, so a huge weighted term pins the total to an end
    // rather than wrapping.
    return sadd(sadd(smul(w1, x1), smul(w2, x2)), smul(w3, x3));
}

// 1 when a's cost is lower, -1 when higher, 0 when equal or either is absent.
int compareCost(HeuristicCounters const& a, HeuristicCounters const& b) {
    // A null vector on either side means no cost verdict, so counters made without cost levels tie
    // here.
    if (!a.cost || !b.cost) return 0;
    return -(*a.cost != *b.cost);
}
// 1 when a's satisfied weight is higher, -1 when lower, 0 when equal or either is absent.
int compareWeight(HeuristicCounters const& a, HeuristicCounters const& b) {
    if (!a.satisfiedWeight || !b.satisfiedWeight) return 0;
    return *a.satisfiedWeight != *b.satisfiedWeight;
}

// Applies f to every count pair of r (a copy of the left operand) and o.
template <class F>
void eachCount(HeuristicCounters& r, HeuristicCounters const& o, F f) {
    // Only the ten counts are touched; cost vectors are left to eachLevel, since they need
    // unsigned saturating operators.
    r.mbtRemoved = f(r.mbtRemoved, o.mbtRemoved);
    r.mbt2Removed = f(r.mbt2Removed, o.mbt2Removed);
    r.mbt3Removed = f(r.mbt3Removed, o.mbt3Removed);
    r.mbtAdded = f(r.mbtAdded, o.mbtAdded);
    r.mbt2Added = f(r.mbt2Added, o.mbt2Added);
    r.mbt3Added = f(r.mbt3Added, o.mbt3Added);
    r.satisfiedRules = f(r.satisfiedRules, o.satisfiedRules);
    r.satisfiedClosed = f(r.satisfiedClosed, o.satisfiedClosed);
    r.closedRules = f(r.closedRules, o.closedRules);
    r.assigned = f(r.assigned, o.assigned);
}

template <class F>
void eachLevel(COST* r, COST const* o, F f) {
    // Nothing happens when either side has no vector or o has no levels, so r keeps its values.
    if (!r || !o || o->getLevels() == 0) return;
    // Levels are paired up to the shorter vector; any extra levels of r stay as they were.
    for (unsigned i = 0; i < r->getLevels() && i < o->getLevels(); ++i)
        r->setValue(i, f(r->getValue(i), o->getValue(i)));
}

// h with the number n combined into every count (countOp) and every cost level (costOp).
template <class CountOp, class CostOp>
void withNumber(HeuristicCounters& h, int n, CountOp countOp, CostOp costOp) {
    HeuristicCounters k;
    // A measurement holding n in every count lets eachCount apply the same operator as with a
    // second measurement.
    k.mbtRemoved = k.mbt2Removed = k.mbt3Removed = k.mbtAdded = k.mbt2Added = k.mbt3Added = n;
    k.satisfiedRules = k.satisfiedClosed = k.closedRules = k.assigned = n;
    eachCount(h, k, countOp);
    // Both vectors take n through the unsigned helpers, so adding -5 to level 3 gives 0 and
    // multiplying by 0 or less gives 0.
    for (COST* c : {h.cost, h.satisfiedWeight})
        if (c)
            for (unsigned i = 0; i < c->getLevels(); ++i) c->setValue(i, costOp(c->getValue(i), n));
}

// The working measurements of the entry comparison: both entries merged with their
// complements, and the space the merge works in. They live from call to call, so that once
// they hold cost vectors a comparison allocates nothing (it runs for every cache insertion).
// Within one comparison of two entries (`within`), `left`, `right` and `k` name what a and b
// hold, so that the criteria that follow with the same combination reuse the merge; they are
// forgotten when it ends, since entries change between comparisons.
struct MergeSpace {
    // spare is scratch for the combinations that must scale the complement without altering it.
    HeuristicCounters a, b, spare;
    bool within = false;
    HeuristicItem const* left = nullptr;
    HeuristicItem const* right = nullptr;
    unsigned k = 0;
};
// Function-local static: one space shared by every comparison, created on first use and kept for
// reuse.
MergeSpace& mergeSpace() {
    static MergeSpace space;
    return space;
}

// Never returns, so a switch default that calls it needs no value for r.
[[noreturn]] void invalidCriterion(unsigned c) {
    std::cerr << c << ": Invalid heuristic comparison index." << std::endl;
    SafeExit(1);
}

// Strips the reversals of a criterion number: the number below 1000 and the sign to apply.
unsigned plainCriterion(unsigned c, int& s) {
    // Odd thousands reverse the sign: 1007 gives criterion 7 with s = -1, 2007 gives 7 with s = 1.
    s = ((c / 1000) % 2 == 0) ? 1 : -1;
    return c % 1000;
}

}  // namespace

// --- HeuristicCounters --------------------------------------------------------------------

HeuristicCounters::HeuristicCounters(HeuristicCounters const& o)
    : mbtRemoved(o.mbtRemoved), mbt2Removed(o.mbt2Removed), mbt3Removed(o.mbt3Removed),
      mbtAdded(o.mbtAdded), mbt2Added(o.mbt2Added), mbt3Added(o.mbt3Added),
      satisfiedRules(o.satisfiedRules), satisfiedClosed(o.satisfiedClosed),
      closedRules(o.closedRules), assigned(o.assigned),
      cost(o.cost ? new COST(*o.cost) : nullptr),
      satisfiedWeight(o.satisfiedWeight ? new COST(*o.satisfiedWeight) : nullptr) {}

// Self-assignment returns at once; otherwise counts are copied and existing cost vectors are
// overwritten in place.
HeuristicCounters& HeuristicCounters::operator=(HeuristicCounters const& o) {
    if (this == &o) return *this;
    mbtRemoved = o.mbtRemoved;
    mbt2Removed = o.mbt2Removed;
    mbt3Removed = o.mbt3Removed;
    mbtAdded = o.mbtAdded;
    mbt2Added = o.mbt2Added;
    mbt3Added = o.mbt3Added;
    satisfiedRules = o.satisfiedRules;
    satisfiedClosed = o.satisfiedClosed;
    closedRules = o.closedRules;
    assigned = o.assigned;
    // Reusing an existing vector avoids an allocation; a null source frees the target so both end
    // up absent.
    auto copy = [](COST*& to, COST const* from) {
        if (!from) {
            delete to;
            to = nullptr;
        } else if (to) {
            *to = *from;
        } else {
            to = new COST(*from);
        }
    };
    copy(cost, o.cost);
    copy(satisfiedWeight, o.satisfiedWeight);
    return *this;
}

HeuristicCounters::~HeuristicCounters() {
    delete cost;
    delete satisfiedWeight;
}

// Previous vectors are freed first; levels 0 leaves both null, which makes the cost and weight
// criteria tie.
void HeuristicCounters::allocateCosts(unsigned levels) {
    delete cost;
    delete satisfiedWeight;
    cost = satisfiedWeight = nullptr;
    if (levels != 0) {
        cost = new COST(levels, 0);
        satisfiedWeight = new COST(levels, 0);
    }
}

// Cost vectors are kept untouched here; reset also zeroes their levels while keeping the
// allocations.
void HeuristicCounters::resetCounts() {
    mbtRemoved = mbt2Removed = mbt3Removed = 0;
    mbtAdded = mbt2Added = mbt3Added = 0;
    satisfiedRules = satisfiedClosed = closedRules = 0;
    assigned = 0;
}

void HeuristicCounters::reset() {
    resetCounts();
    if (cost) cost->setAll(0);
    if (satisfiedWeight) satisfiedWeight->setAll(0);
}

// Counts always combine; levels only where both sides hold vectors.
HeuristicCounters& HeuristicCounters::operator+=(HeuristicCounters const& o) {
    eachCount(*this, o, sadd);
    eachLevel(cost, o.cost, cadd);
    eachLevel(satisfiedWeight, o.satisfiedWeight, cadd);
    return *this;
}

HeuristicCounters& HeuristicCounters::operator*=(HeuristicCounters const& o) {
    eachCount(*this, o, smul);
    eachLevel(cost, o.cost, cmul);
    eachLevel(satisfiedWeight, o.satisfiedWeight, cmul);
    return *this;
}

// n joins every count and every cost level alike, e.g. += 1 turns counts 0 and 4 into 1 and 5.
HeuristicCounters& HeuristicCounters::operator+=(int n) {
    withNumber(*this, n, sadd, cplus);
    return *this;
}

HeuristicCounters& HeuristicCounters::operator*=(int n) {
    withNumber(*this, n, smul, ctimes);
    return *this;
}

// The copy owns its own cost vectors, so the result never shares storage with *this or o.
HeuristicCounters HeuristicCounters::operator+(HeuristicCounters const& o) const {
    HeuristicCounters r(*this);
    return r += o;
}

HeuristicCounters HeuristicCounters::operator*(HeuristicCounters const& o) const {
    HeuristicCounters r(*this);
    return r *= o;
}

HeuristicCounters HeuristicCounters::operator+(int n) const {
    HeuristicCounters r(*this);
    return r += n;
}

HeuristicCounters HeuristicCounters::operator*(int n) const {
    HeuristicCounters r(*this);
    return r *= n;
}

// --- HeuristicItem ------------------------------------------------------------------------

HeuristicItem::HeuristicItem(HeuristicItem const& o)
    : atom(o.atom), negative(o.negative), counters(o.counters) {
    // The copy points at its own storage, never at the source's, so it stays valid after the
    // source is gone.
    if (o.complement) {
        complementStorage_ = *o.complement;
        complement = &complementStorage_;
    }
}

HeuristicItem& HeuristicItem::operator=(HeuristicItem const& o) {
    // set copies the complement into this item's storage the same way the copy constructor does.
    if (this != &o) set(o.atom, o.negative, o.counters, o.complement);
    return *this;
}

void HeuristicItem::set(unsigned a, bool neg, HeuristicCounters const& own,
                        HeuristicCounters const* comp) {
    atom = a;
    negative = neg;
    counters = own;
    if (comp) {
        complementStorage_ = *comp;
        complement = &complementStorage_;
    } else {
        complement = nullptr;
    }
}

// --- GreaterEqualHeuristic ----------------------------------------------------------------

bool GreaterEqualHeuristic::operator()(HeuristicCounters const& a,
                                       HeuristicCounters const& b) const {
    // The first criterion with a verdict decides; if every criterion ties, a counts as greater or
    // equal.
    for (unsigned c : *sequence) {
        int r = compareByIndex(c, a, b);
        if (r != 0) return r > 0;
    }
    return true;
}

bool GreaterEqualHeuristic::operator()(HeuristicItem const& a, HeuristicItem const& b) const {
    MergeSpace& m = mergeSpace();
    // Setting the flag on entry and clearing it in the destructor limits merge reuse to this one
    // comparison, on every path out.
    struct Within {  // the merges are reused inside this comparison only
        MergeSpace& m;
        explicit Within(MergeSpace& s) : m(s) { m.within = true; }
        ~Within() {
            m.within = false;
            m.left = m.right = nullptr;
        }
    } within(m);
    for (std::size_t i = 0; i < sequence->size(); ++i) {
        int r;
        if (considerComplements) {
            // The driver gives the combination sequence the criteria's length; a missing
            // entry counts as combination 0.
            unsigned k = i < combination->size() ? (*combination)[i] : 0;
            r = compareByIndex((*sequence)[i], k, a, b);
        } else {
            r = compareByIndex((*sequence)[i], a.counters, b.counters);
        }
        // A criterion returning 0 passes the decision to the next one in the sequence.
        if (r != 0) return r > 0;
    }
    return true;
}

int GreaterEqualHeuristic::compareByIndex(unsigned criterion, HeuristicCounters const& a,
                                          HeuristicCounters const& b) const {
    int s;
    // Criteria 0 to 21 and 29 to 34 are recognised; others end the program.
    unsigned const c = plainCriterion(criterion, s);
    // Example: criterion 1 with a.mbtRemoved 0 and b.mbtRemoved 3 gives 0, and the next criterion
    // decides.
    auto gate = [&] {  // criteria 1, 3, 5: no verdict when only one resolved a must-be-true atom
        return (a.mbtRemoved == 0) != (b.mbtRemoved == 0);
    };
    int r;
    switch (c) {
    case 0: r = cmp(d1(a), d1(b)); break;
    case 1: r = gate() ? 0 : cmp(d1(a), d1(b)); break;
    case 2: r = cmp(d2(a), d2(b)); break;
    case 3: r = gate() ? 0 : cmp(d2(a), d2(b)); break;
    case 4: r = cmp(d3(a), d3(b)); break;
    case 5: r = gate() ? 0 : cmp(d3(a), d3(b)); break;
    case 6: r = cmp(a.satisfiedRules, b.satisfiedRules); break;
    case 7: r = compareCost(a, b); break;
    case 8: r = compareWeight(a, b); break;
    case 9: r = cmp(a.mbtRemoved, b.mbtRemoved); break;
    case 10: r = cmp(a.mbt2Removed, b.mbt2Removed); break;
    case 11: r = cmp(a.mbt3Removed, b.mbt3Removed); break;
    case 12: r = compareHardWired(a, b); break;
    // 1 when only a removed a must-be-true atom, -1 when only b did, 0 when both or neither did.
    case 13: r = int(a.mbtRemoved != 0) - int(b.mbtRemoved != 0); break;
    case 14:  // the smaller weighted sum wins
        // Example: d1 1 for a and 2 for b with other counts zero gives cmp(2, 1) = 1, so a wins.
        r = cmp(weighted(1, d1(b), 2, d2(b), 1, d3(b)), weighted(1, d1(a), 2, d2(a), 1, d3(a)));
        break;
    case 15: r = cmp(a.satisfiedClosed, b.satisfiedClosed); break;
    case 16: r = cmp(sigma(a), sigma(b)); break;
    case 21: r = cmp(a.assigned, b.assigned); break;
    case 29: r = cmp(weighted(1, d1(a), -24, d2(a), -4, d3(a)), weighted(1, d1(b), -24, d2(b), -4, d3(b))); break;
    case 30: r = cmp(weighted(1, d1(a), -8, d2(a), -2, d3(a)), weighted(1, d1(b), -8, d2(b), -2, d3(b))); break;
    case 31: r = cmp(weighted(1, d1(a), -3, d2(a), -1, d3(a)), weighted(1, d1(b), -3, d2(b), -1, d3(b))); break;
    case 33: r = cmp(weighted(4, d1(a), -5, d2(a), -2, d3(a)), weighted(4, d1(b), -5, d2(b), -2, d3(b))); break;
    case 34: r = cmp(weighted(9, d1(a), -7, d2(a), -3, d3(a)), weighted(9, d1(b), -7, d2(b), -3, d3(b))); break;
    default: invalidCriterion(c);
    }
    // The reversal from plainCriterion is applied once, after the criterion's own verdict.
    return s * r;
}

int GreaterEqualHeuristic::compareByIndex(unsigned criterion, unsigned k, HeuristicItem const& a,
                                          HeuristicItem const& b) const {
    // Without both complements, k is ignored and the items compare by their own counters.
    if (!a.complement || !b.complement) return compareByIndex(criterion, a.counters, b.counters);
    int s;
    unsigned const c = plainCriterion(criterion, s);
    HeuristicCounters const& ao = a.counters;
    HeuristicCounters const& ac = *a.complement;
    HeuristicCounters const& bo = b.counters;
    HeuristicCounters const& bc = *b.complement;
    auto C1 = [&](HeuristicCounters const& o, HeuristicCounters const& x) {
        // Each C applies the number combination k to the item's own difference and its
        // complement's.
        return CombineHeuristics(k, d1(o), d1(x));
    };
    auto C2 = [&](HeuristicCounters const& o, HeuristicCounters const& x) {
        return CombineHeuristics(k, d2(o), d2(x));
    };
    auto C3 = [&](HeuristicCounters const& o, HeuristicCounters const& x) {
        return CombineHeuristics(k, d3(o), d3(x));
    };
    // w1·C1 + w2·C2 + w3·C3 of a against b; the larger sum wins.
    auto weightedC = [&](ll w1, ll w2, ll w3) {
        return cmp(weighted(w1, C1(ao, ac), w2, C2(ao, ac), w3, C3(ao, ac)),
                   weighted(w1, C1(bo, bc), w2, C2(bo, bc), w3, C3(bo, bc)));
    };
    MergeSpace& m = mergeSpace();
    auto merge = [&] {
        // Inside one item comparison, the same items and k reuse the last merge instead of
        // recomputing it.
        if (m.within && m.left == &a && m.right == &b && m.k == k) return;
        CombineHeuristics(k, a, m.a, m.spare);
        CombineHeuristics(k, b, m.b, m.spare);
        // Outside a comparison the merge is not recorded, so the next call always merges again.
        if (m.within) {
            m.left = &a;
            m.right = &b;
            m.k = k;
        }
    };
    auto gate = [&] {
        merge();
        return (m.a.mbtRemoved == 0) != (m.b.mbtRemoved == 0);
    };
    int r;
    switch (c) {
    case 0: r = cmp(C1(ao, ac), C1(bo, bc)); break;
    case 2: r = cmp(C2(ao, ac), C2(bo, bc)); break;
    case 4: r = cmp(C3(ao, ac), C3(bo, bc)); break;
    case 1: r = gate() ? 0 : cmp(C1(ao, ac), C1(bo, bc)); break;
    case 3: r = gate() ? 0 : cmp(C2(ao, ac), C2(bo, bc)); break;
    case 5: r = gate() ? 0 : cmp(C3(ao, ac), C3(bo, bc)); break;
    // These criteria compare whole merged measurements; c, already stripped of reversals, is
    // passed so the sign is applied once.
    case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 15: case 21:
        merge();
        r = compareByIndex(c, m.a, m.b);
        break;
    case 14: r = weightedC(1, 2, 1); break;
    case 16:
        // Criterion 16 combines sigma of the item and its complement with k.
        r = cmp(CombineHeuristics(k, sigma(ao), sigma(ac)), CombineHeuristics(k, sigma(bo), sigma(bc)));
        break;
    case 29: r = weightedC(1, 24, 4); break;
    case 30: r = weightedC(1, 8, 2); break;
    case 31: r = weightedC(1, 3, 1); break;
    case 33: r = weightedC(4, 5, 2); break;
    case 34: r = weightedC(9, 7, 3); break;
    default: invalidCriterion(c);
    }
    return s * r;
}

int GreaterEqualHeuristic::compareHardWired(HeuristicCounters const& a,
                                            HeuristicCounters const& b) const {
    // The first unequal measure decides, in a fixed order from d1 down to the third removed count.
    if (int r = cmp(d1(a), d1(b))) return r;
    if (int r = cmp(d2(a), d2(b))) return r;
    if (int r = cmp(d3(a), d3(b))) return r;
    if (int r = cmp(a.satisfiedClosed, b.satisfiedClosed)) return r;
    if (int r = compareCost(a, b)) return r;
    if (int r = compareWeight(a, b)) return r;
    if (int r = cmp(a.mbtRemoved, b.mbtRemoved)) return r;
    if (int r = cmp(a.mbt2Removed, b.mbt2Removed)) return r;
    if (int r = cmp(a.mbt3Removed, b.mbt3Removed)) return r;
    // A full tie favours a, so the comparator reports a as greater or equal.
    return 1;
}

// Example for k = 7 with x = 1, y = 3: 2 + 6 + min 1 gives 9.
long long GreaterEqualHeuristic::CombineHeuristics(unsigned k, long long x, long long y) const {
    switch (k) {
    case 0: return sadd(x, y);
    case 1: return smul(x, y);
    case 2: {
        ll const s = sadd(x, y);
        ll const p = smul(1024, smul(x, y));
        // Example: x = 2, y = 3 gives s = 5, p = 6144, result 6149.
        if (x >= 0 && y >= 0) return sadd(s, p);
        // Example: x = -1, y = 3 gives s = 2, p = -3072, so 2 - (-3072) = 3074; with s negative,
        // as for x = -5, y = 1, s = -4 is returned.
        if (s >= 0) return ssub(s, p);
        return s;
    }
    // Example: x = 2, y = -1 gives 3 × 0 = 0.
    case 3: return smul(sadd(x, 1), sadd(y, 1));
    case 4: return sadd(smul(2, x), y);
    case 5: return x < y ? x : y;
    case 6: return x < y ? y : x;
    case 7: return sadd(sadd(smul(2, x), smul(2, y)), x < y ? x : y);
    case 8: return sadd(sadd(smul(3, x), smul(3, y)), x < y ? x : y);
    // Any other k combines to 0.
    default: return 0;
    }
}

HeuristicCounters GreaterEqualHeuristic::CombineHeuristics(unsigned k,
                                                          HeuristicItem const& item) const {
    // Uses fresh out and spare on each call; the four-argument form lets the caller supply reused
    // storage.
    HeuristicCounters out, spare;
    CombineHeuristics(k, item, out, spare);
    return out;
}

void GreaterEqualHeuristic::CombineHeuristics(unsigned k, HeuristicItem const& item,
                                              HeuristicCounters& out,
                                              HeuristicCounters& spare) const {
    HeuristicCounters const& o = item.counters;
    // With no complement the item's own counters are the merge, whatever k is.
    if (!item.complement) {
        out = o;
        return;
    }
    HeuristicCounters const& c = *item.complement;
    // The plain comparison decides which of the two is the worse and the better.
    auto worse = [&]() -> HeuristicCounters const& { return (*this)(c, o) ? o : c; };
    auto better = [&]() -> HeuristicCounters const& { return (*this)(c, o) ? c : o; };
    // Each formula is worked left to right, as written: o * 2 + c * 2 + worse() is
    // ((o * 2) + (c * 2)) + worse().
    switch (k) {
    case 0: (out = o) += c; break;
    case 1: (out = o) *= c; break;
    case 2: ((((out = o) *= c) *= 1024) += o) += c; break;  // (o * c) * 1024 + o + c
    // spare holds c + 1 so the complement itself stays unchanged.
    case 3: ((out = o) += 1) *= ((spare = c) += 1); break;   // (o + 1) * (c + 1)
    case 4: ((out = o) *= 2) += c; break;
    case 5: out = worse(); break;
    case 6: out = better(); break;
    // worse() reads o and c, not out, so modifying out first does not change which is chosen.
    case 7: (((out = o) *= 2) += ((spare = c) *= 2)) += worse(); break;
    case 8: (((out = o) *= 3) += ((spare = c) *= 3)) += worse(); break;
    default:
        // Not fixed by the combination table: the natural continuation of the two-number
        // form, which gives 0, is the all-zero measurement.
        out = o;
        // out = o keeps o's level count, so the zero measurement has cost vectors of the same
        // length.
        out.reset();
        break;
    }
}
