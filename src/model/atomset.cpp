// Atom sets, answer printing and ground aggregate sets.
#include "model/atomset.h"

#include <algorithm>
#include <bit>
#include <ostream>

#include "base/exit.h"

#include "model/program.h"

// Implements ATOMSET, a set of ordinary atoms whose terms sit in one flat arena, together with
// VATOMSET, GATOMSET and AGGREGATESET. An ATOMSET keeps an order of member ids whose first sorted_
// entries are sorted; while members arrive in ascending order the ids stay implicit and lookups
// are binary searches. An out-of-order addition spells the order out, and from then on lookups use
// a lazily built open-addressing table until normalize merges the unsorted tail back. While every
// member shares one predicate and arity, the predicate and offset vectors stay empty and offsets
// are computed from the position. AGGREGATESET follows the same lazily sorted pattern for
// aggregate elements.
const ATOMSET VATOMSET::emptySet;
unsigned GATOMSET::SIZE = 0;

// ---------------------------------------------------------------- ATOMSET

namespace {

inline uint32_t mixWord(uint32_t h, uint32_t v) {
    h ^= v + 0x9e3779b9u + (h << 6) + (h >> 2);
    return h;
}

// The mixing follows the ground-atom table's hash; only the low bits are used, through & mask.
uint32_t tupleHash(unsigned predicate, const TERM* args, size_t n) {
    uint32_t h = predicate * 0x85ebca6bu + 0x27d4eb2fu;
    for (size_t i = 0; i < n; ++i)
        h = mixWord(h, uint32_t(args[i].getKind()) * 0x9e3779b1u ^ args[i].getValue() * 0xc2b2ae35u);
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    return h;
}

}  // namespace

void ATOMSET::load(size_t pos, ATOM& out) const {
    uint32_t id = idAt(pos);
    // assign reuses out's argument storage, so loading member after member into one ATOM allocates
    // only while it grows.
    out.assign(predOf(id), argsOf(id), arityOf(id));
}

int ATOMSET::compareWith(uint32_t id, unsigned predicate, const TERM* args, size_t n) const {
    uint32_t p = predOf(id);
    // Predicate index first, then the arguments: the same order ATOM's operator!= gives.
    if (p != predicate) return p < predicate ? -1 : 1;
    return compare(argsOf(id), arityOf(id), args, n);
}

int ATOMSET::compareIds(uint32_t a, uint32_t b) const { return compareWith(a, predOf(b), argsOf(b), arityOf(b)); }

// Binary search over the first sorted_ positions only; the result is the member id found, not its
// position.
int64_t ATOMSET::lookupSorted(unsigned predicate, const TERM* args, size_t n) const {
    size_t lo = 0, hi = sorted_;
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        int c = compareWith(idAt(mid), predicate, args, n);
        if (c == 0) return idAt(mid);
        if (c < 0) lo = mid + 1;
        else hi = mid;
    }
    return -1;
}

// Fills a table of `capacity` slots (a power of two) with every member.
void ATOMSET::buildHash(size_t capacity) const {
    // Zero marks a free slot; a member is stored as id + 1.
    hash_.assign(capacity, 0);
    size_t mask = capacity - 1;
    for (size_t pos = 0, n = size(); pos < n; ++pos) {
        uint32_t id = idAt(pos);
        size_t s = tupleHash(predOf(id), argsOf(id), arityOf(id)) & mask;
        while (hash_[s]) s = (s + 1) & mask;
        hash_[s] = id + 1;
    }
    hashed_ = size();
}

// Enters the member `id`, the last one added, into a built table.
void ATOMSET::hashInsert(uint32_t id) const {
    // Load is kept at half or less; buildHash enters id with the rest because count_ already
    // counts it.
    if ((hashed_ + 1) * 2 > hash_.size()) {
        buildHash(hash_.size() * 2);   // enters `id` with the others
        return;
    }
    size_t mask = hash_.size() - 1;
    size_t s = tupleHash(predOf(id), argsOf(id), arityOf(id)) & mask;
    while (hash_[s]) s = (s + 1) & mask;
    hash_[s] = id + 1;
    ++hashed_;
}

int64_t ATOMSET::lookupHash(unsigned predicate, const TERM* args, size_t n) const {
    // The table is built on first use; for example, 100 members give bit_ceil(202) = 256 slots.
    if (hash_.empty()) buildHash(std::max<size_t>(64, std::bit_ceil(size() * 2 + 2)));
    size_t mask = hash_.size() - 1;
    // The half-full bound guarantees a free slot, so the probe always ends.
    for (size_t s = tupleHash(predicate, args, n) & mask;; s = (s + 1) & mask) {
        uint32_t v = hash_[s];
        if (v == 0) return -1;
        if (compareWith(v - 1, predicate, args, n) == 0) return v - 1;
    }
}

int64_t ATOMSET::locate(unsigned predicate, const TERM* args, size_t n) const {
    if (empty()) return -1;
    if (sorted_ == size()) return lookupSorted(predicate, args, n);
    return lookupHash(predicate, args, n);
}

void ATOMSET::spellOutLayout() {
    pred_.assign(count_, pred0_);
    off_.resize(count_);
    // For example, with arity0_ 3 the offsets become 0, 3, 6, matching where the terms already sit
    // in args_.
    for (uint32_t i = 0; i < count_; ++i) off_[i] = i * arity0_;
    uniform_ = false;
}

void ATOMSET::spellOutOrder() const {
    order_.resize(count_);
    for (uint32_t i = 0; i < count_; ++i) order_[i] = i;
    identity_ = false;
}

void ATOMSET::reserve(size_t atoms, size_t terms) {
    args_.reserve(args_.size() + terms);
    // A uniform set keeps no pred_ or off_, so only the terms need room.
    if (!uniform_) {
        pred_.reserve(pred_.size() + atoms);
        off_.reserve(off_.size() + atoms);
    }
}

bool ATOMSET::add(unsigned predicate, const TERM* args, size_t n) {
    // Only terms are stored per member, and an aggregate atom cannot be kept that way.
    if (predicate < ATOM::Predicates.size() && ATOM::Predicates.getType(predicate) == PREDICATE_NAMES::PRED_AGGREGATE)
        InternalError("aggregate atom in an atom set");
    size_t members = size();
    bool inOrder = sorted_ == members;
    // Fast path: a new member that sorts after the last one keeps the whole set sorted.
    if (inOrder && members > 0) {
        int c = compareWith(idAt(members - 1), predicate, args, n);
        if (c == 0) return false;
        // The new atom sorts before the last one, so the set stops being sorted; the binary search
        // over the still fully sorted members rules out a duplicate first.
        if (c > 0) {
            inOrder = false;
            if (lookupSorted(predicate, args, n) >= 0) return false;
        }
    } else if (!inOrder && lookupHash(predicate, args, n) >= 0) {
        return false;
    }
    // Member ids and term offsets are 32-bit.
    if (args_.size() + n > UINT32_MAX || count_ == UINT32_MAX) InternalError("atom set full");
    // The first member fixes the shared predicate and arity of a uniform set.
    if (count_ == 0 && uniform_) {
        pred0_ = predicate;
        arity0_ = static_cast<uint32_t>(n);
    } else if (uniform_ && (predicate != pred0_ || n != arity0_)) {
        // A member with another predicate or arity ends the uniform layout for good.
        spellOutLayout();
    }
    uint32_t id = count_;
    if (!uniform_) {
        pred_.push_back(predicate);
        off_.push_back(static_cast<uint32_t>(args_.size()));
    }
    args_.insert(args_.end(), args, args + n);
    // The implicit order is written out before the new id is counted, so order_ holds exactly the
    // earlier members.
    if (identity_ && !inOrder) spellOutOrder();   // the members so far, in arena order
    ++count_;
    if (!identity_) order_.push_back(id);
    // The sorted prefix only grows when the addition arrived in order.
    if (inOrder) sorted_ = size();
    // A built table is kept current; one is built now when the set first goes out of order, since
    // binary search no longer covers every member.
    if (!hash_.empty() || !inOrder) {
        if (hash_.empty()) buildHash(std::max<size_t>(64, std::bit_ceil(size() * 2 + 2)));
        else hashInsert(id);
    }
    return true;
}

size_t ATOMSET::erase(const ATOM& a) {
    // Sorting first lets the binary search below see every member.
    normalize();
    int64_t id = lookupSorted(a.getIndex(), a.getArgs().data(), a.getArity());
    if (id < 0) return 0;
    if (identity_) spellOutOrder();
    // Only the id leaves the order; its terms stay in the arena.
    order_.erase(std::find(order_.begin(), order_.end(), static_cast<uint32_t>(id)));
    sorted_ = order_.size();
    // The table still holds the erased id, so it is dropped rather than patched.
    hash_.clear();   // rebuilt from the members when next needed
    hashed_ = 0;
    return 1;
}

void ATOMSET::clear() {
    args_.clear();
    pred_.clear();
    off_.clear();
    count_ = pred0_ = arity0_ = 0;
    uniform_ = identity_ = true;
    order_.clear();
    sorted_ = 0;
    hash_.clear();
    hashed_ = 0;
}

void ATOMSET::normalize() const {
    if (sorted_ == size()) return;
    auto less = [this](uint32_t a, uint32_t b) { return compareIds(a, b) < 0; };
    // For example, order 0,2,5 | 3,1 with sorted_ 3 sorts the tail, then merges it with the sorted
    // prefix in place.
    std::sort(order_.begin() + static_cast<std::ptrdiff_t>(sorted_), order_.end(), less);
    std::inplace_merge(order_.begin(), order_.begin() + static_cast<std::ptrdiff_t>(sorted_), order_.end(), less);
    sorted_ = order_.size();
}

bool ATOMSET::print(std::ostream& os, bool printedBefore) const {
    bool printed = printedBefore, printedHere = false;
    for (const ATOM& a : *this) {
        if (a.getPredItem().isCensored()) continue;
        // A separator goes first whenever anything was printed before, including by an earlier
        // call that passed printedBefore.
        if (printed) os.write(", ", 2);
        os << a;
        printed = printedHere = true;
    }
    // The result tells whether this set printed anything, not whether anything was printed at all.
    return printedHere;
}

ATOMSET::FIND_RESULT::FIND_RESULT(const NAMES_ITEM& name, const ATOMSET& set)
    : name_(name), current_(set.begin()), end_(set.end()) {
    while (current_ != end_ && !(current_->getPredItem() == name_)) ++current_;
}

ATOMSET::FIND_RESULT& ATOMSET::FIND_RESULT::operator++() {
    ++current_;
    // The walk ends at the first member of another name, so only the run that follows the first
    // match is visited.
    if (current_ != end_ && !(current_->getPredItem() == name_)) current_ = end_;
    return *this;
}

void ATOMSET::printFilter::operator()(const ATOM& a) {
    if (a.getPredItem().isCensored()) return;
    if (printedSoFar) os << ", ";
    printedSoFar = true;
    if (ObjectsExist)
        a.printWithoutObjectID(os);
    else
        os << a;
    printedHere = true;
}

void AtomPrinter::operator()(const ATOM& a) const { os << a << ' '; }

void InterpretAtomAsRulePrinter::operator()(const ATOM& a) const { os << a << ".\n"; }

void VATOMSET::grow() {
    // sets_ holds one ATOMSET per predicate index and is kept as long as the predicate registry.
    if (sets_.size() < ATOM::Predicates.size()) sets_.resize(ATOM::Predicates.size());
}

bool VATOMSET::add(const ATOM& a) {
    grow();
    // An index past the registered predicates still gets its own slot.
    if (a.getIndex() >= sets_.size()) sets_.resize(a.getIndex() + 1);
    return sets_[a.getIndex()].insert(a);
}

bool VATOMSET::add(ATOM&& a) {
    grow();
    if (a.getIndex() >= sets_.size()) sets_.resize(a.getIndex() + 1);
    return sets_[a.getIndex()].insert(a);
}

bool VATOMSET::remove(const ATOM& a) {
    return a.getIndex() < sets_.size() && sets_[a.getIndex()].erase(a) > 0;
}

size_t VATOMSET::size() const {
    size_t n = 0;
    for (const ATOMSET& s : sets_) n += s.size();
    return n;
}

bool GATOMSET::operator<(const GATOMSET& o) const {
    // Bytes compare lexicographically; when one set is a prefix of the other, the shorter sorts
    // first.
    size_t n = std::min(bytes_.size(), o.bytes_.size());
    for (size_t i = 0; i < n; ++i)
        if (bytes_[i] != o.bytes_[i]) return bytes_[i] < o.bytes_[i];
    return bytes_.size() < o.bytes_.size();
}

int compare(const AGGREGATEELEMENT& a, const AGGREGATEELEMENT& b) {
    size_t n = std::min(a.first.size(), b.first.size());
    for (size_t i = 0; i < n; ++i)
        if (int c = (a.first[i] != b.first[i])) return c;
    if (a.first.size() != b.first.size()) return a.first.size() < b.first.size() ? -1 : 1;
    // Last, the ground atoms compare three-way by index.
    return a.second != b.second;
}

static bool elementLess(const AGGREGATEELEMENT& a, const AGGREGATEELEMENT& b) { return compare(a, b) < 0; }

void AGGREGATESET::add(AGGREGATEELEMENT&& e) {
    // While sorted, only the last element is checked for a duplicate; the rest are removed by
    // normalize.
    if (sorted_ && !elements_.empty()) {
        int c = compare(elements_.back(), e);
        if (c == 0) return;
        if (c > 0) sorted_ = false;
    }
    elements_.push_back(std::move(e));
}

void AGGREGATESET::normalize() const {
    if (sorted_) return;
    std::sort(elements_.begin(), elements_.end(), elementLess);
    // After sorting, equal elements are adjacent, so unique drops every duplicate.
    elements_.erase(std::unique(elements_.begin(), elements_.end(),
                                [](const AGGREGATEELEMENT& a, const AGGREGATEELEMENT& b) { return compare(a, b) == 0; }),
                    elements_.end());
    sorted_ = true;
}

bool AGGREGATESET::remove(const AGGREGATEELEMENT& e) {
    normalize();
    // The elements are sorted, so lower_bound finds the only place an equal element can be.
    auto it = std::lower_bound(elements_.begin(), elements_.end(), e, elementLess);
    if (it == elements_.end() || compare(*it, e) != 0) return false;
    elements_.erase(it);
    return true;
}

uint32_t AGGREGATESET::hash() const {
    normalize();
    uint32_t h = 0;
    // A sum does not depend on element order, and normalize has already removed duplicates that
    // would count twice.
    for (const AGGREGATEELEMENT& e : elements_) h += e.second.getAtom().hash();
    return h;
}

int operator!=(const AGGREGATESET& s, const AGGREGATESET& t) {
    // Sets of different sizes order by size; otherwise elements are compared pairwise and the
    // first difference decides.
    if (s.size() != t.size()) return s.size() < t.size() ? -1 : 1;
    for (auto a = s.begin(), b = t.begin(); a != s.end(); ++a, ++b) {
        if (a->first.size() != b->first.size()) return 1;
        for (size_t i = 0; i < a->first.size(); ++i)
            if (!(a->first[i] == b->first[i])) return 1;
        if (a->second != b->second) return a->second.getIndex() < b->second.getIndex() ? 1 : -1;
    }
    return 0;
}
