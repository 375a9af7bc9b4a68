// Interning of ground tuples for the grounder: an arena of argument terms, an open-addressing
// hash table of ids with a 64-bit mixing hash (the program's own atom hash collides badly on
// integer tuples), and the term order used to sort every list the grounder iterates.
#include "grounding/atomstore.h"

#include <algorithm>
#include <cstring>
#include <iostream>

#include "base/exit.h"

namespace grounding {

namespace {

inline uint64_t mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h *= 0xff51afd7ed558ccdULL;
    return h ^ (h >> 32);
}

inline uint64_t termWord(RawTerm t) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(t.getKind())) << 32) | t.getValue();
}

}  // namespace

AtomStore::AtomStore() { slots_.reset(1024); }

void AtomStore::checkArity(uint32_t n) {
    if (n > 0xffffu) {
        std::cerr << "Error: atoms with more than 65535 arguments are not supported." << std::endl;
        SafeExit(1);
    }
}

RawTerm* AtomStore::place(uint32_t n) {
    checkArity(n);
    off_.push_back(terms_.place(n));
    return terms_.at(off_.back());
}

void AtomStore::renumberEpochs() {
    auto renumber = [this](uint32_t v) -> uint32_t { return v == epoch_ ? 2 : (v == epoch_ - 1 ? 1 : 0); };
    for (uint32_t& w : stamps_) w = renumber(w & 0xffffu) | renumber(w >> 16) << 16;
    epoch_ = 2;
}

uint64_t AtomStore::hashTuple(uint32_t pred, RawTerm const* args, uint32_t n) const {
    uint64_t h = mix(0x12345678ULL, pred);
    h = mix(h, n);
    for (uint32_t i = 0; i < n; ++i) h = mix(h, termWord(args[i]));
    return h;
}

// A slot holds the upper 32 bits of the tuple's hash and id + 1 (0: empty), so that a probe
// touches the tuple itself only when the fingerprints agree.
namespace {
inline uint64_t slotOf(uint64_t h, uint32_t id) { return (h & 0xffffffff00000000ULL) | (uint64_t(id) + 1); }
inline uint32_t idOf(uint64_t slot) { return static_cast<uint32_t>(slot) - 1; }
inline bool sameFingerprint(uint64_t slot, uint64_t h) { return ((slot ^ h) >> 32) == 0; }
// The home slot of a hash in a table of `cap` slots: the low 32 bits scaled to the table
// (the high ones are the fingerprint). Scaling instead of masking lets the table take sizes
// between the powers of two, which keeps it smaller on average.
inline std::size_t homeOf(uint64_t h, std::size_t cap) { return static_cast<std::size_t>(((h & 0xffffffffULL) * cap) >> 32); }
inline std::size_t nextOf(std::size_t s, std::size_t cap) { return s + 1 == cap ? 0 : s + 1; }
}  // namespace

bool AtomStore::equalTuple(uint32_t id, uint32_t pred, RawTerm const* args, uint32_t n) const {
    if (pred_[id] != pred || arityOf(id) != n) return false;
    RawTerm const* a = argsOf(id);
    for (uint32_t i = 0; i < n; ++i)
        if (a[i].getKind() != args[i].getKind() || a[i].getValue() != args[i].getValue()) return false;
    return true;
}

uint32_t AtomStore::find(uint32_t pred, RawTerm const* args, uint32_t n) const {
    if (slots_.empty()) return NO_ID;
    uint64_t h = hashTuple(pred, args, n);
    std::size_t const cap = slots_.size();
    for (std::size_t s = homeOf(h, cap);; s = nextOf(s, cap)) {
        uint64_t v = slots_[s];
        if (v == 0) return NO_ID;
        if (sameFingerprint(v, h) && equalTuple(idOf(v), pred, args, n)) return idOf(v);
    }
}

// The slots are rebuilt from the tuples, so the old table is freed before the new one is
// made: the two never coexist, and growing does not raise the peak by half the new table.
// The new table is not cleared again: a large one is fresh pages, zero already.
void AtomStore::grow() {
    // Sizes alternate between 2^k and 1.5 * 2^k, so the table is never larger than a
    // doubling one would be for the same number of tuples.
    std::size_t const n = slots_.size();
    std::size_t const cap = (n & (n - 1)) == 0 ? n + n / 2 : n / 3 * 4;
    if (cap > (std::size_t(1) << 32)) InternalError("ground tuple table full");  // homeOf scales 32 bits
    slots_.reset(cap);
    for (uint32_t id = 0; id < size(); ++id) {
        uint64_t h = hashTuple(pred_[id], argsOf(id), arityOf(id));  // recomputed: no per-id hash kept
        std::size_t s = homeOf(h, cap);
        while (slots_[s] != 0) s = nextOf(s, cap);
        slots_[s] = slotOf(h, id);
    }
}

// The id of the tuple and NO_ID, or NO_ID and in `slot` the empty slot it would take.
inline uint32_t AtomStore::lookup(uint32_t pred, RawTerm const* args, uint32_t n, uint64_t h, std::size_t& slot) const {
    std::size_t const cap = slots_.size();
    for (std::size_t s = homeOf(h, cap);; s = nextOf(s, cap)) {
        uint64_t v = slots_[s];
        if (v == 0) {
            slot = s;
            return NO_ID;
        }
        if (sameFingerprint(v, h) && equalTuple(idOf(v), pred, args, n)) return idOf(v);
    }
}

inline void AtomStore::append(uint32_t pred, uint32_t n, uint64_t h, std::size_t slot) {
    uint32_t id = size();
    pred_.push_back(pred);
    arity_.push_back(static_cast<uint16_t>(n));
    if (id >= external_) gatom_.push_back(-1);
    flags_.push_back(0);
    if (!deltasReleased_) stamps_.push_back(0);
    slots_[slot] = slotOf(h, id);
    // Grown at three quarters full: the fingerprints keep probes off the tuples.
    if (static_cast<std::size_t>(size()) * 4 > slots_.size() * 3) grow();
}

uint32_t AtomStore::intern(uint32_t pred, RawTerm const* args, uint32_t n) {
    uint64_t h = hashTuple(pred, args, n);
    std::size_t slot;
    uint32_t id = lookup(pred, args, n, h, slot);
    if (id != NO_ID) return id;
    id = size();
    std::copy(args, args + n, place(n));
    append(pred, n, h, slot);
    return id;
}

uint32_t AtomStore::internExternal(uint32_t pred, RawTerm const* base, uint32_t offset, uint32_t n) {
    if (external_ != size()) InternalError("external tuple after the store's own");
    checkArity(n);
    RawTerm const* args = base + offset;
    uint64_t h = hashTuple(pred, args, n);
    std::size_t slot;
    uint32_t id = lookup(pred, args, n, h, slot);
    if (id != NO_ID) return id;
    if (pred >= externalBase_.size()) externalBase_.resize(std::size_t(pred) + 1, nullptr);
    if (externalBase_[pred] == nullptr) externalBase_[pred] = base;
    if (externalBase_[pred] != base) InternalError("external tuples of one predicate with two bases");
    id = size();
    off_.push_back(offset);
    ++external_;   // before append: growing rehashes every tuple, this one included
    append(pred, n, h, slot);
    return id;
}

int AtomStore::compareTerms(RawTerm a, RawTerm b) const {
    if (a.getKind() != b.getKind()) return a.getKind() < b.getKind() ? -1 : 1;
    uint32_t u = a.getValue(), v = b.getValue();
    switch (a.getKind()) {
        case TERM::VARIABLE: case TERM::STRING: case TERM::FUNCTION_PLACEHOLDER:
            return u == v ? 0 : (u < v ? -1 : 1);
        case TERM::INTEGER: {
            if (u == v) return 0;
            int x = intValue(u), y = intValue(v);
            return x == y ? 0 : (x < y ? -1 : 1);
        }
        default:
            return 0;
    }
}

namespace {

// The value word of a term in an order-preserving form: integers by value (sign bit flipped),
// null terms all alike, the others by their value word.
inline uint64_t orderedTerm(AtomStore const& s, RawTerm t) {
    uint64_t kind = static_cast<uint32_t>(t.getKind());
    uint32_t v;
    switch (t.getKind()) {
        case TERM::VARIABLE: case TERM::STRING: case TERM::FUNCTION_PLACEHOLDER: v = t.getValue(); break;
        case TERM::INTEGER: v = static_cast<uint32_t>(s.intValue(t.getValue())) ^ 0x80000000u; break;
        default: v = 0; break;
    }
    return (kind << 32) | v;
}

}  // namespace

std::pair<uint64_t, uint64_t> AtomStore::sortKey(uint32_t id) const {
    uint32_t n = arityOf(id);
    RawTerm const* a = argsOf(id);
    uint64_t first = (uint64_t(n) << 40) | (n > 0 ? orderedTerm(*this, a[0]) : 0);
    uint64_t second = n > 1 ? orderedTerm(*this, a[1]) : 0;
    return {first, second};
}

int AtomStore::compare(uint32_t a, uint32_t b) const {
    uint32_t na = arityOf(a), nb = arityOf(b);
    if (na != nb) return na < nb ? -1 : 1;
    RawTerm const* x = argsOf(a);
    RawTerm const* y = argsOf(b);
    for (uint32_t i = 0; i < na; ++i) {
        int c = compareTerms(x[i], y[i]);
        if (c != 0) return c;
    }
    return 0;
}

void AtomStore::releaseDeltas() {
    std::vector<uint32_t>().swap(stamps_);
    deltasReleased_ = true;
}

void AtomStore::releaseLookup() {
    slots_.release();
    releaseDeltas();
}

uint64_t hashBound(AtomStore const&, RawTerm const* args, uint32_t n, uint64_t mask) {
    uint64_t h = 0x51ed270b27a3c9e1ULL;
    for (uint32_t i = 0; i < n; ++i)
        if (mask & (1ULL << i)) h = mix(h, termWord(args[i]));
    return h;
}

}  // namespace grounding
