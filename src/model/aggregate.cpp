// Aggregate functions: construction, instantiation, bound keeping, equality
// and the interning tables of ground sets and ground functions.
#include "model/aggregate.h"

#include <cstdlib>
#include <iostream>

#include "base/exit.h"

// The name pair binds both identifiers to the same table: i2hAggregateSetTable is a reference to
// h2iAggregateSetTable, and the same holds for the function tables below.
AGGREGATEFUNCTION::SETTABLE AGGREGATEFUNCTION::h2iAggregateSetTable;
AGGREGATEFUNCTION::SETTABLE& AGGREGATEFUNCTION::i2hAggregateSetTable = AGGREGATEFUNCTION::h2iAggregateSetTable;
AGGREGATEATOM::FUNCTIONTABLE AGGREGATEATOM::h2iAggregateFunctionTable;
AGGREGATEATOM::FUNCTIONTABLE& AGGREGATEATOM::i2hAggregateFunctionTable = AGGREGATEATOM::h2iAggregateFunctionTable;
// This counts distinct interned functions; it grows only when moveAggregateFunctionToHash actually
// creates a table entry, not on every intern call.
unsigned AGGREGATEATOM::aggregateFunctionsCount = 0;

const char* aggregateName(int type) {
    static const char* const names[] = {"#any", "#avg", "#count", "#max", "#min", "#sum", "#times"};
    return type >= 0 && type <= 6 ? names[type] : "";
}

// ---------------------------------------------------------------- ground-set table

int64_t AGGREGATEFUNCTION::SETTABLE::find(const AGGREGATESET& s, uint32_t h) const {
    // The multimap maps a set's hash to positions in sets_. Equal hashes can belong to different
    // sets, so each candidate is compared in full.
    auto [b, e] = index_.equal_range(h);
    for (auto it = b; it != e; ++it)
        if ((sets_[it->second] != s) == 0) return it->second;
    return -1;
}

// Interning deduplicates: an equal set already present gives back its old index. Otherwise the set
// is appended. Because sets_ is a deque, push_back keeps references handed out by operator[]
// valid.
unsigned AGGREGATEFUNCTION::SETTABLE::insert(const AGGREGATESET& s) {
    uint32_t h = s.hash();
    int64_t i = find(s, h);
    if (i >= 0) return unsigned(i);
    unsigned n = size();
    sets_.push_back(s);
    hashes_.push_back(h);
    index_.emplace(h, n);
    return n;
}

unsigned AGGREGATEFUNCTION::SETTABLE::insert(AGGREGATESET&& s) {
    uint32_t h = s.hash();
    int64_t i = find(s, h);
    if (i >= 0) return unsigned(i);
    unsigned n = size();
    sets_.push_back(std::move(s));
    hashes_.push_back(h);
    index_.emplace(h, n);
    return n;
}

// ---------------------------------------------------------------- functions

AGGREGATEFUNCTION::AGGREGATEFUNCTION(int type, const std::vector<TERM>& variables, const CONJUNCTION& conjunction)
    : variables_(variables), conjunction_(conjunction), ownSet_(std::make_unique<AGGREGATESET>()), type_(type) {
    conjunction_.compute_separator();
}

AGGREGATEFUNCTION::AGGREGATEFUNCTION(const AGGREGATEFUNCTION& o)
    : lower_(o.lower_), upper_(o.upper_), variables_(o.variables_), conjunction_(o.conjunction_),
      setIndex_(o.setIndex_), ownSet_(o.ownSet_ ? std::make_unique<AGGREGATESET>(*o.ownSet_) : nullptr),
      type_(o.type_) {
    conjunction_.compute_separator();
}

AGGREGATEFUNCTION::AGGREGATEFUNCTION(const AGGREGATEFUNCTION& o, const TERM* binding)
    : lower_(o.lower_), upper_(o.upper_), variables_(o.variables_), setIndex_(o.setIndex_),
      ownSet_(o.ownSet_ ? std::make_unique<AGGREGATESET>(*o.ownSet_) : nullptr), type_(o.type_) {
    // Only the atom of the source's first literal survives, instantiated and made positive. An
    // empty source conjunction leaves this one empty.
    if (!o.conjunction_.empty()) conjunction_.add(LITERAL(ATOM(o.conjunction_[0].getAtom(), binding), false));
}

AGGREGATEFUNCTION::~AGGREGATEFUNCTION() = default;

// The base constructor does not call initBounds. COUNT and SUM rely on the member defaults of 0,
// while the MAX, MIN and TIMES constructors call initBounds themselves. Type codes other than
// these five, #any and #avg included, give null.
std::unique_ptr<AGGREGATEFUNCTION> AGGREGATEFUNCTION::create(int type, const std::vector<TERM>& variables,
                                                             const CONJUNCTION& conjunction) {
    switch (type) {
    case AGGR_COUNT: return std::make_unique<COUNTFUNCTION>(type, variables, conjunction);
    case AGGR_MAX: return std::make_unique<MAXFUNCTION>(type, variables, conjunction);
    case AGGR_MIN: return std::make_unique<MINFUNCTION>(type, variables, conjunction);
    case AGGR_SUM: return std::make_unique<SUMFUNCTION>(type, variables, conjunction);
    case AGGR_TIMES: return std::make_unique<TIMESFUNCTION>(type, variables, conjunction);
    default: return nullptr;
    }
}

// An own set takes precedence over the index. A fresh function without an own set has index 0, so
// it reads table entry 0, or the static empty set while the table is still empty.
const AGGREGATESET& AGGREGATEFUNCTION::getGroundSet() const {
    static const AGGREGATESET none;
    if (ownSet_) return *ownSet_;
    if (setIndex_ < h2iAggregateSetTable.size()) return h2iAggregateSetTable[setIndex_];
    return none;
}

AGGREGATESET& AGGREGATEFUNCTION::getOwnGroundSet() {
    if (!ownSet_) ownSet_ = std::make_unique<AGGREGATESET>();
    return *ownSet_;
}

void AGGREGATEFUNCTION::moveGroundSetToHash() {
    if (!ownSet_) return;
    // Once the set is moved in, ownSet_ is dropped, so getGroundSet and hashing read the interned
    // copy from then on.
    setIndex_ = h2iAggregateSetTable.insert(std::move(*ownSet_));
    ownSet_.reset();
}

void AggregateValueNotInteger() {
    std::cout.flush();
    std::cerr << "Error: the free variable inside the aggregate can be " << std::endl
              << "instantiated only with integers values." << std::endl;
    SafeExit(1);
}

int AGGREGATEFUNCTION::checkedInt(const TERM& value) {
    if (value.isInteger()) return value.getInt();
    // AggregateValueNotInteger never returns, so only integers reach a return.
    AggregateValueNotInteger();
}

// Ends the run: a bound of the named aggregate left the 64-bit range.
[[noreturn]] static void aggregateOverflow(const char* function) {
    std::cout.flush();
    std::cerr << "Error: the value of a " << function
              << " aggregate exceeds the representable range." << std::endl;
    SafeExit(1);
}

int64_t AGGREGATEFUNCTION::checkedMul(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_mul_overflow(a, b, &r)) aggregateOverflow("#times");
    return r;
}

static int64_t checkedAdd(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_add_overflow(a, b, &r)) aggregateOverflow("#sum");
    return r;
}

// For count, each possible element raises upper, a true one raises lower, and a false one lowers
// upper. Three possible elements give upper 3; then one true gives lower 1 and one false gives
// upper 2.
void COUNTFUNCTION::updateBounds(const TERM&) { ++upper_; }
void COUNTFUNCTION::updateBounds(const TERM&, bool becameTrue) {
    if (becameTrue) ++lower_; else --upper_;
}

// For sum, upper adds every possible value and lower adds the true ones. For values 2 and 5: upper
// 7; 5 true gives lower 5; 2 false gives upper 5.
void SUMFUNCTION::updateBounds(const TERM& value) { upper_ = checkedAdd(upper_, checkedInt(value)); }
void SUMFUNCTION::updateBounds(const TERM& value, bool becameTrue) {
    int v = checkedInt(value);
    // The value is negated in 64 bits because negating the most negative int would overflow in
    // int.
    if (becameTrue) lower_ = checkedAdd(lower_, v); else upper_ = checkedAdd(upper_, -int64_t(v));
}

// For max, lower is the largest true value and upper is the largest possible or true value. With 3
// and 8 possible and 3 true: lower 3, upper 8. A false element changes neither extra.
void MAXFUNCTION::recompute() {
    lower_ = maxTrue_;
    upper_ = std::max(maxUndef_, maxTrue_);
}
void MAXFUNCTION::updateBounds(const TERM& value) {
    maxUndef_ = std::max(maxUndef_, checkedInt(value));
    recompute();
}
void MAXFUNCTION::updateBounds(const TERM& value, bool becameTrue) {
    if (becameTrue) maxTrue_ = std::max(maxTrue_, checkedInt(value));
    recompute();
}

void MINFUNCTION::recompute() {
    upper_ = minTrue_;
    lower_ = std::min(minUndef_, minTrue_);
}
void MINFUNCTION::updateBounds(const TERM& value) {
    int v = checkedInt(value);
    // Since minUndef_ starts at AGGR_NONE_LOW, below every value, a plain min would never move it;
    // the sentinel test takes the first value instead. Values 4 then 2 give 4, then 2.
    if (minUndef_ == AGGR_NONE_LOW || v < minUndef_) minUndef_ = v;
    recompute();
}
void MINFUNCTION::updateBounds(const TERM& value, bool becameTrue) {
    if (becameTrue) {
        int v = checkedInt(value);
        // minTrue_ starts at AGGR_NONE_HIGH, so upper stays at that sentinel until some element is
        // true.
        minTrue_ = minTrue_ == AGGR_NONE_HIGH ? v : std::min(minTrue_, v);
    }
    recompute();
}

void TIMESFUNCTION::updateBounds(const TERM& value) {
    int v = checkedInt(value);
    // Only positive possible values are multiplied into upper, which starts at 1. Values 2, 3 and
    // -4 give upper 6.
    if (v > 0) upper_ = checkedMul(upper_, v);
}
void TIMESFUNCTION::updateBounds(const TERM& value, bool becameTrue) {
    int v = checkedInt(value);
    // When lower, upper and product are all 0, no later change moves the bounds.
    if (lower_ == 0 && upper_ == 0 && product_ == 0) return;
    if (becameTrue) {
        // While lower is 0, true values collect in product_ instead; once lower is nonzero they
        // multiply lower directly.
        if (lower_ != 0) lower_ = checkedMul(lower_, v);
        else product_ = checkedMul(product_, v);
        // A true zero makes the product 0, and that pins upper at 0.
        if (product_ == 0) upper_ = 0;
    } else {
        // The upper bound is the product of the positive possible values, so
        // only a positive value is divided out again.
        if (v > 0) upper_ /= v;
        else if (v == 0) lower_ = product_;
    }
}
void TIMESFUNCTION::finishBounds() {
    const AGGREGATESET& s = getGroundSet();
    // The check reads only the first term of the first ground element. Unless that is the integer
    // 0, lower is set to the collected product.
    bool smallestIsZero = !s.empty() && !s[0].first.empty() && s[0].first[0].isInteger() && s[0].first[0].getInt() == 0;
    if (!smallestIsZero) lower_ = product_;
    if (product_ == 0) upper_ = 0;
}

// This defines clone and instantiateImpl for each concrete class through its copy and binding
// constructors, so each class clones its extras. The base versions return null.
#define AGGREGATE_CLONES(CLASS)                                                                  \
    std::unique_ptr<AGGREGATEFUNCTION> CLASS::clone() const { return std::make_unique<CLASS>(*this); } \
    std::unique_ptr<AGGREGATEFUNCTION> CLASS::instantiateImpl(const TERM* binding) const {        \
        return std::make_unique<CLASS>(*this, binding);                                           \
    }
AGGREGATE_CLONES(COUNTFUNCTION)
AGGREGATE_CLONES(SUMFUNCTION)
AGGREGATE_CLONES(MAXFUNCTION)
AGGREGATE_CLONES(MINFUNCTION)
AGGREGATE_CLONES(TIMESFUNCTION)
#undef AGGREGATE_CLONES

// The state that makes two ground functions interchangeable besides their set.
static bool sameState(const AGGREGATEFUNCTION& f, const AGGREGATEFUNCTION& g) {
    // Classes without extras return 0 from the base getters, so comparing every extra still works
    // across all five classes.
    return f.getType() == g.getType() && f.getLowerBound() == g.getLowerBound() &&
           f.getUpperBound() == g.getUpperBound() && f.getMaxUndef() == g.getMaxUndef() &&
           f.getMaxTrue() == g.getMaxTrue() && f.getMinUndef() == g.getMinUndef() &&
           f.getMinTrue() == g.getMinTrue() && f.getProduct() == g.getProduct();
}

int operator!=(const AGGREGATEFUNCTION& f, const AGGREGATEFUNCTION& g) {
    const auto& fv = f.getAggregateVariables();
    const auto& gv = g.getAggregateVariables();
    if (fv.size() != gv.size()) return 1;
    for (size_t i = 0; i < fv.size(); ++i)
        if (!(fv[i] == gv[i])) return 1;
    // The aux atoms are compared only when the conjunctions are non-empty, because getAuxAtom
    // indexes element 0.
    if (f.getConjunction().empty() != g.getConjunction().empty()) return 1;
    if (!f.getConjunction().empty())
        if (int c = (f.getAuxAtom() != g.getAuxAtom())) return c;
    if (int c = (f.getGroundSet() != g.getGroundSet())) return c;
    return sameState(f, g) ? 0 : 1;
}

static uint32_t groundSetHash(const AGGREGATEFUNCTION& f) {
    // An own set is hashed on demand; an interned set reuses the hash stored at insert. An index
    // outside the table hashes to 0.
    if (f.hasOwnGroundSet()) return f.getGroundSet().hash();
    unsigned i = f.getGroundSetIndex();
    return i < AGGREGATEFUNCTION::h2iAggregateSetTable.size() ? AGGREGATEFUNCTION::h2iAggregateSetTable.hashOf(i) : 0;
}

static inline uint64_t mix64(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

// ---------------------------------------------------------------- function table

unsigned AGGREGATEATOM::FUNCTIONTABLE::insert(const AGGREGATEFUNCTION& f, bool* created) {
    // Interning works on a clone whose set is interned first, so the set index alone identifies
    // the set. A function without a clone, as for #any or #avg, is an internal error.
    std::unique_ptr<AGGREGATEFUNCTION> key = f.newAggregateFunction();
    if (!key) InternalError("interning an aggregate without function");
    key->moveGroundSetToHash();
    uint64_t h = mix64(mix64(mix64(uint64_t(key->getType()), key->getGroundSetIndex()), uint64_t(key->getLowerBound())),
                       uint64_t(key->getUpperBound()));
    auto [b, e] = index_.equal_range(h);
    for (auto it = b; it != e; ++it) {
        const AGGREGATEFUNCTION& g = *functions_[it->second];
        // Both sets are interned, so equal indices mean equal sets, and sameState covers type,
        // bounds and extras.
        if (g.getGroundSetIndex() == key->getGroundSetIndex() && sameState(g, *key)) {
            if (created) *created = false;
            return it->second;
        }
    }
    unsigned n = size();
    functions_.push_back(std::move(key));
    index_.emplace(h, n);
    if (created) *created = true;
    return n;
}

// ---------------------------------------------------------------- aggregate atoms

AGGREGATEATOM::AGGREGATEATOM(std::unique_ptr<AGGREGATEFUNCTION> function, GUARD lower, GUARD upper, bool assignment)
    : own_(std::move(function)), lower_(lower), upper_(upper), assignment_(assignment) {}

AGGREGATEATOM::AGGREGATEATOM(const AGGREGATEATOM& o)
    : own_(o.own_ ? o.own_->newAggregateFunction() : nullptr), functionIndex_(o.functionIndex_), lower_(o.lower_),
      upper_(o.upper_), assignment_(o.assignment_), lowerWritten_(o.lowerWritten_), upperWritten_(o.upperWritten_) {}

AGGREGATEATOM& AGGREGATEATOM::operator=(const AGGREGATEATOM& o) {
    if (this == &o) return *this;
    own_ = o.own_ ? o.own_->newAggregateFunction() : nullptr;
    functionIndex_ = o.functionIndex_;
    lower_ = o.lower_;
    upper_ = o.upper_;
    assignment_ = o.assignment_;
    lowerWritten_ = o.lowerWritten_;
    upperWritten_ = o.upperWritten_;
    return *this;
}

AGGREGATEATOM::~AGGREGATEATOM() = default;

// The value of a guard under a binding; false when it has none.
static bool guardValue(const TERM& t, const TERM* binding, int64_t& value) {
    if (t.isInteger()) { value = t.getInt(); return true; }
    // A variable guard takes its value from the binding, indexed by variable number. An unbound or
    // non-integer value counts as no value.
    if (t.isVar() && binding && binding[t.getVar()].isInteger()) { value = binding[t.getVar()].getInt(); return true; }
    return false;
}

// The adjust argument turns a strict guard inclusive: +1 for lower, -1 for upper, so a strict
// lower guard 3 becomes inclusive 4. A guard without a value is returned unchanged.
static AGGREGATEATOM::GUARD instantiateGuard(const AGGREGATEATOM::GUARD& g, const TERM* binding, int adjust) {
    int64_t v;
    if (!guardValue(g.first, binding, v)) return g;
    if (g.second) return {g.first.isInteger() ? g.first : TERM::integer(int(v)), true};
    v += adjust;
    // After the adjustment the value must still fit in an int, since it becomes an INTEGER term.
    if (v < -2147483647 - 1 || v > 2147483647) {
        std::cout.flush();
        std::cerr << "Error: an aggregate guard is out of the integer range." << std::endl;
        SafeExit(1);
    }
    return {TERM::integer(int(v)), true};
}

AGGREGATEATOM::AGGREGATEATOM(const AGGREGATEATOM& o, const TERM* binding)
    : functionIndex_(o.own_ ? NO_FUNCTION : o.functionIndex_), lower_(instantiateGuard(o.lower_, binding, +1)),
      upper_(instantiateGuard(o.upper_, binding, -1)), assignment_(o.assignment_), lowerWritten_(o.lowerWritten_),
      upperWritten_(o.upperWritten_) {
    if (o.own_) own_ = o.own_->instantiate(binding);
}

AGGREGATEFUNCTION* AGGREGATEATOM::getAggregateFunctionPtr() const {
    if (own_) return own_.get();
    // NO_FUNCTION is never below the table size, so an atom with neither an own function nor an
    // interned one yields null.
    if (functionIndex_ < h2iAggregateFunctionTable.size()) return &h2iAggregateFunctionTable[functionIndex_];
    return nullptr;
}

static int compareGuards(const AGGREGATEATOM::GUARD& a, const AGGREGATEATOM::GUARD& b) {
    if (a.second != b.second) return 1;
    return a.first != b.first;
}

int AGGREGATEATOM::operator!=(const AGGREGATEATOM& o) const {
    if (int c = compareGuards(lower_, o.lower_)) return c;
    if (int c = compareGuards(upper_, o.upper_)) return c;
    if (assignment_ != o.assignment_) return 1;
    if (lowerWritten_ != o.lowerWritten_ || upperWritten_ != o.upperWritten_) return 1;
    const AGGREGATEFUNCTION* f = getAggregateFunctionPtr();
    const AGGREGATEFUNCTION* g = o.getAggregateFunctionPtr();
    if (!f || !g) return f == g ? 0 : 1;
    // Two interned atoms with the same index share one table object, so they are equal without a
    // deep comparison.
    if (!own_ && !o.own_ && functionIndex_ == o.functionIndex_) return 0;
    return *f != *g;
}

uint32_t AGGREGATEATOM::hash() const {
    // Each guard term is folded in as its kind in the upper 32 bits and its value in the lower 32
    // bits.
    uint64_t h = mix64(mix64(uint64_t(lower_.first.getKind()) << 32 | lower_.first.getValue(), lower_.second),
                       uint64_t(upper_.first.getKind()) << 32 | upper_.first.getValue());
    h = mix64(mix64(h, upper_.second), assignment_ | lowerWritten_ << 1 | upperWritten_ << 2);
    if (const AGGREGATEFUNCTION* f = getAggregateFunctionPtr())
        // Only what never changes once the function is interned: the model
        // generator moves the bounds of interned functions during the search.
        h = mix64(mix64(h, uint64_t(f->getType())), groundSetHash(*f));
    // The 64-bit mix is folded into 32 bits by xoring its high half into the low half.
    return uint32_t(h ^ (h >> 32));
}

void AGGREGATEATOM::moveAggregateFunctionToHash() {
    if (!own_) return;
    bool created = false;
    functionIndex_ = h2iAggregateFunctionTable.insert(*own_, &created);
    // created is set only for a new table entry, so the counter counts distinct functions.
    if (created) ++aggregateFunctionsCount;
    own_.reset();
}

bool AGGREGATEATOM::isViolated(const TERM* binding) const {
    int64_t l, u;
    // A guard without a value under the binding cannot be judged, so the atom is not reported
    // violated.
    if (!guardValue(lower_.first, binding, l) || !guardValue(upper_.first, binding, u)) return false;
    if (!lower_.second) ++l;
    if (!upper_.second) --u;
    l = lowerLimit(l);
    u = upperLimit(u);
    // Take written guards 2 < f <= 5 and bounds 0..1: l becomes 3 and u becomes 5. The interval is
    // not empty, but 3 exceeds the upper bound 1, so the atom is violated.
    if (l > u) return true;
    const AGGREGATEFUNCTION* f = getAggregateFunctionPtr();
    if (!f) return false;
    return l > f->getUpperBound() || u < f->getLowerBound();
}
