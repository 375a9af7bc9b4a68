// Candidate iteration: the cell of a literal walks the atoms of its predicate in the sets its
// range names (facts; or true and undefined atoms of I, then of the old delta), each set in
// the order of the program's atom sets.
//
// When some arguments are known as the cell is made, the cell walks the bucket of an index
// on exactly those positions instead of the whole set. A bucket lists its atoms in set order,
// so the matcher meets the same matching candidates in the same order as a full scan; only
// the atoms that could not match are skipped. Small sets are scanned directly.
#include <algorithm>

#include "grounding/grounding-internal.h"

namespace grounding {

bool IndexesEnabled = true;

namespace {

constexpr std::size_t INDEX_THRESHOLD = 8;

}  // namespace

namespace {

// An id with the precomputed keys of its first two arguments.
struct Keyed {
    uint64_t a, b;
    uint32_t id;
};

inline Keyed keyedOf(AtomStore const& store, uint32_t id) {
    auto [a, b] = store.sortKey(id);
    return {a, b, id};
}

// The order of AtomStore::compare on keyed ids: the keys, then compare on ties of atoms
// with more than two arguments. Ids of one list are distinct tuples, so the order is total.
inline bool keyedLess(AtomStore const& store, Keyed const& x, Keyed const& y) {
    if (x.a != y.a) return x.a < y.a;
    if (x.b != y.b) return x.b < y.b;
    return store.arityOf(x.id) > 2 && store.compare(x.id, y.id) < 0;
}

// Merges the neighbouring sorted runs of ids that begin at starts[0, runs) (the last one
// ends at the end of the list) pairwise, in place, until one is left.
template <class Less>
void mergeRuns(std::vector<uint32_t>& ids, std::size_t* starts, std::size_t runs, Less less) {
    auto at = [&ids](std::size_t k) { return ids.begin() + static_cast<std::ptrdiff_t>(k); };
    while (runs > 1) {
        std::size_t w = 0;
        for (std::size_t r = 0; r < runs; r += 2) {
            std::size_t const b = starts[r];
            if (r + 1 < runs) {
                std::size_t const m = starts[r + 1];
                std::size_t const e = r + 2 < runs ? starts[r + 2] : ids.size();
                if (less(ids[m], ids[m - 1])) std::inplace_merge(at(b), at(m), at(e), less);
            }
            starts[w++] = b;
        }
        runs = w;
    }
}

}  // namespace

// Sorts the unsorted tail of an ordered list and merges it into the sorted prefix. The
// order is that of AtomStore::compare; it is decided on precomputed keys of the first two
// arguments and falls back to compare only on ties.
//
// The tail is often a few ascending runs (facts written in order, the atoms of each rule
// derived in order): those are merged in place on ids, which costs a pass per merge and no
// memory beyond the ids. A tail of many runs is keyed and sorted a slice at a time, and the
// sorted slices merged the same way, so the keys never take more than one slice's room.
void normalizeIds(AtomStore const& store, OrderedIds& o) {
    std::size_t const n = o.ids.size();
    if (o.sorted >= n) return;
    auto idLess = [&store](uint32_t x, uint32_t y) {
        return keyedLess(store, keyedOf(store, x), keyedOf(store, y));
    };
    std::size_t const from = o.sorted;
    // Run starts: the prefix is the first run.
    constexpr std::size_t kMaxRuns = 8;
    std::size_t starts[kMaxRuns + 1];
    std::size_t runs = 0;
    if (from > 0) starts[runs++] = 0;
    starts[runs++] = from;
    Keyed prev = keyedOf(store, o.ids[from]);
    for (std::size_t i = from + 1; i < n && runs <= kMaxRuns; ++i) {
        Keyed cur = keyedOf(store, o.ids[i]);
        if (!keyedLess(store, prev, cur)) starts[runs++] = i;
        prev = cur;
    }
    if (runs <= kMaxRuns) {
        mergeRuns(o.ids, starts, runs, idLess);
        o.sorted = n;
        return;
    }
    constexpr std::size_t kSlice = std::size_t(1) << 19;
    std::vector<Keyed> keyed(std::min(n - from, kSlice));
    std::vector<std::size_t> slices;
    if (from > 0) slices.push_back(0);
    for (std::size_t b = from; b < n; b += kSlice) {
        std::size_t const e = std::min(n, b + kSlice);
        for (std::size_t k = b; k < e; ++k) keyed[k - b] = keyedOf(store, o.ids[k]);
        std::sort(keyed.begin(), keyed.begin() + static_cast<std::ptrdiff_t>(e - b),
                  [&store](Keyed const& x, Keyed const& y) { return keyedLess(store, x, y); });
        for (std::size_t k = b; k < e; ++k) o.ids[k] = keyed[k - b].id;
        slices.push_back(b);
    }
    std::vector<Keyed>().swap(keyed);
    mergeRuns(o.ids, slices.data(), slices.size(), idLess);
    o.sorted = n;
}

void GroundingState::normalize(PartSet& ps, int part) {
    if (ps.stale > 0 && part == P_IUNDEF) {
        auto& v = ps.list.ids;
        std::size_t keptSorted = 0, w = 0;
        for (std::size_t r = 0; r < v.size(); ++r) {
            if (!(store.flags(v[r]) & AtomStore::F_IUNDEF)) continue;
            if (r < ps.list.sorted) ++keptSorted;
            v[w++] = v[r];
        }
        v.resize(w);
        ps.list.sorted = keptSorted;
        ps.stale = 0;
    }
    normalizeIds(store, ps.list);
}

std::pair<uint32_t const*, uint32_t const*> GroundingState::spanOf(unsigned pred, int part, uint64_t mask,
                                                                    uint64_t hash) {
    PartSet& ps = partOf(pred, part);
    normalize(ps, part);
    auto const& ids = ps.list.ids;
    if (mask == 0 || !IndexesEnabled || ids.size() < INDEX_THRESHOLD) return {ids.data(), ids.data() + ids.size()};
    BoundIndex* idx = nullptr;
    for (BoundIndex& b : ps.indexes)
        if (b.mask == mask) {
            idx = &b;
            break;
        }
    if (!idx) {
        ps.indexes.emplace_back();
        idx = &ps.indexes.back();
        idx->mask = mask;
        for (uint32_t id : ids) {
            uint64_t h = hashBound(store, store.argsOf(id), store.arityOf(id), mask);
            auto [it, fresh] = idx->bucketOf.try_emplace(h, static_cast<uint32_t>(idx->buckets.size()));
            if (fresh) idx->buckets.emplace_back();
            OrderedIds& b = idx->buckets[it->second];
            b.ids.push_back(id);
            b.sorted = b.ids.size();
        }
    }
    auto it = idx->bucketOf.find(hash);
    if (it == idx->bucketOf.end()) return {nullptr, nullptr};
    OrderedIds& b = idx->buckets[it->second];
    normalizeIds(store, b);
    return {b.ids.data(), b.ids.data() + b.ids.size()};
}

bool GroundingState::openSet(cell& c, int set) {
    int part;
    switch (set) {
        case -1: part = P_EDB; break;
        case 0: part = P_ITRUE; break;
        case 1: part = P_IUNDEF; break;
        case 2: part = P_DTRUE; break;
        default: part = P_DUNDEF; break;
    }
    c.currentSet = set;
    if (c.pred >= preds.size()) {
        c.cur = c.end = nullptr;
        return false;
    }
    auto [b, e] = spanOf(c.pred, part, c.boundMask, c.boundHash);
    c.cur = b;
    c.end = e;
    return true;
}

// Moves the cursor onto a live candidate: past stale entries of the undefined part of I and
// on to the next set of the range while the current one is used up.
void GroundingState::settle(cell& c) {
    for (;;) {
        if (c.currentSet == 1)
            while (c.cur != c.end && !(store.flags(*c.cur) & AtomStore::F_IUNDEF)) ++c.cur;
        if (c.cur != c.end || c.currentSet == -1) return;
        int next;
        if (c.range == rI) next = c.currentSet == 0 ? 1 : -2;
        else if (c.range == rDeltaNF) next = c.currentSet == 2 ? 3 : -2;
        else next = c.currentSet < 3 ? c.currentSet + 1 : -2;
        if (next == -2) return;
        openSet(c, next);
    }
}

void GroundingState::advance(cell& c) {
    if (c.cur != c.end) ++c.cur;
    settle(c);
}

void GroundingState::makeCell(cell& c, LitInfo const& l, INTERPRETATIONS_RANGE range) {
    c = cell{};
    c.range = range;
    c.pred = l.pred;
    if (l.agg || l.arity == 0) return;
    uint64_t hashMaskArgs = 0;
    for (unsigned j = 0; j < l.arity; ++j) {
        TERM const& t = l.args[j];
        if (t.isVar() && substitution[t.getVar()].isNull()) {
            c.freeVars |= uint64_t(1) << j;
            c.allBound = false;
        } else {
            hashMaskArgs |= uint64_t(1) << j;
        }
    }
    if (l.type == PREDICATE_NAMES::PRED_NATIVE || l.type == PREDICATE_NAMES::PRED_EXTBUILTIN) return;
    if (c.allBound) return;
    if (l.type != PREDICATE_NAMES::PRED_EDB && l.type != PREDICATE_NAMES::PRED_IDB) return;
    c.hasCursor = true;
    c.boundMask = hashMaskArgs;
    if (hashMaskArgs) {
        instantiateArgs(l.args, l.arity, scratch);
        c.boundHash = hashBound(store, scratch, l.arity, hashMaskArgs);
    }
    if (l.type == PREDICATE_NAMES::PRED_EDB) {
        openSet(c, -1);
        return;
    }
    openSet(c, range == rDeltaNF ? 2 : 0);
    settle(c);
}

}  // namespace grounding
