// The grounder's own storage of ground atoms: every ground tuple interned once.
//
// The grounder meets the same ground atom many times (as a candidate, as a head, in a
// lookup), so it interns each tuple (predicate, argument terms) once, in an arena, under a
// dense 32-bit id, and keeps all its sets as ids. An id is not a GATOM: derived facts are
// never registered as ground atoms, and the order in which GATOM indexes are given out is
// observable, so the GATOM of an id is looked up (and cached) only where a ground atom is
// really needed.
//
// Membership of an id in the fixed sets (facts, true part of I, undefined part of I) is one
// byte; membership in the two deltas is an epoch stamp, so that emptying a delta is one
// increment. The ordered lists (the iteration order of a set, which is the order of the
// program's atom sets: term by term, strings by interning index, integers by value) are
// "sorted prefix plus unsorted tail", the tail sorted and merged only when the list is
// next read. Secondary indexes over the bound argument positions of a literal keep their
// buckets in the same order, so a lookup yields exactly the candidates a scan would, in the
// same order: the numbering of ground atoms and the output stay those of a plain scan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "base/exit.h"
#include "base/zeroedarray.h"
#include "model/term.h"
#include "model/termarena.h"

namespace grounding {

// Terms are stored as they are: two 32-bit words, compared word by word (equal constants
// have equal words, since they are interned).
using RawTerm = TERM;

inline constexpr uint32_t NO_ID = ~0u;

// The parts of the interpretation an id can belong to. The first three are flag bits.
enum Part : int { P_EDB = 0, P_ITRUE = 1, P_IUNDEF = 2, P_DTRUE = 3, P_DUNDEF = 4, P_COUNT = 5 };

// An ordered list of ids: a sorted prefix and an unsorted tail, merged when read.
struct OrderedIds {
    std::vector<uint32_t> ids;   // ids[0, sorted) in order, the rest appended since
    std::size_t sorted = 0;
};

class AtomStore {
public:
    AtomStore();

    // --- Interning -------------------------------------------------------------------
    // The id of the tuple, NO_ID when it was never interned. No allocation.
    uint32_t find(uint32_t pred, RawTerm const* args, uint32_t n) const;
    // The id of the tuple, interning it when new.
    uint32_t intern(uint32_t pred, RawTerm const* args, uint32_t n);
    // The same for a tuple whose terms are not copied: they stay at base + offset, which the
    // caller keeps in place for the store's lifetime (the program's facts, held by the
    // program for the whole run, would otherwise be stored twice). Every such tuple of one
    // predicate has the same base. Pre: every tuple interned so far was interned this way.
    uint32_t internExternal(uint32_t pred, RawTerm const* base, uint32_t offset, uint32_t n);
    uint32_t size() const { return static_cast<uint32_t>(pred_.size()); }
    uint32_t predOf(uint32_t id) const { return pred_[id]; }
    uint32_t arityOf(uint32_t id) const { return arity_[id]; }
    RawTerm const* argsOf(uint32_t id) const {
        return id < external_ ? externalBase_[pred_[id]] + off_[id] : terms_.at(off_[id]);
    }

    // Three-way order of two ids of one predicate: argument count, then term by term.
    int compare(uint32_t a, uint32_t b) const;
    // Two 64-bit keys whose order is the order of `compare` on the arity and the first two
    // arguments; ids whose keys are equal and that have more arguments need `compare`.
    std::pair<uint64_t, uint64_t> sortKey(uint32_t id) const;
    // Three-way order of two terms (kind, then value; integers by their value).
    int compareTerms(RawTerm a, RawTerm b) const;
    int intValue(uint32_t index) const { return TERM::Integers[index]; }

    // Cached GATOM index of an id, -1 when not registered yet.
    // A fact rarely becomes a ground atom (a rule with a fact in its head or in a negative
    // literal is decided), so the facts' links are kept apart and the array starts after them.
    int32_t gatom(uint32_t id) const {
        if (id >= external_) return gatom_[id - external_];
        auto it = factGatom_.find(id);
        return it == factGatom_.end() ? -1 : it->second;
    }
    void setGatom(uint32_t id, int32_t g) {
        if (id >= external_) gatom_[id - external_] = g;
        else factGatom_[id] = g;
    }

    // --- Membership ------------------------------------------------------------------
    static constexpr uint8_t F_EDB = 1, F_ITRUE = 2, F_IUNDEF = 4;
    uint8_t flags(uint32_t id) const { return flags_[id]; }
    void setFlag(uint32_t id, uint8_t f) { flags_[id] |= f; }
    void clearFlag(uint32_t id, uint8_t f) { flags_[id] &= static_cast<uint8_t>(~f); }

    // Deltas: 16-bit epoch stamps, the true part's in the low half of an id's stamp word and
    // the undefined part's in the high half. The new delta has epoch epoch_, the old one
    // epoch_ - 1; 0 is no delta. Before the epoch runs out the stamps are renumbered.
    // Once the deltas are released no id is in either (and none may be stamped).
    bool inDelta(uint32_t id, bool oldDelta, bool truePart) const {
        if (deltasReleased_) return false;
        uint32_t e = oldDelta ? epoch_ - 1 : epoch_;
        return ((stamps_[id] >> (truePart ? 0 : 16)) & 0xffffu) == e;
    }
    void stampDelta(uint32_t id, bool truePart, bool on) {
        if (deltasReleased_) InternalError("delta stamped after the deltas were released");
        unsigned shift = truePart ? 0 : 16;
        stamps_[id] = (stamps_[id] & ~(0xffffu << shift)) | ((on ? epoch_ : 0u) << shift);
    }
    // Empties both deltas (two epochs on, so nothing stamped so far is in either).
    void clearDeltas() {
        epoch_ += 2;
        if (epoch_ >= kLastEpoch) renumberEpochs();
    }
    // Makes the new delta the old one and starts an empty new delta.
    void advanceEpoch() {
        ++epoch_;
        if (epoch_ >= kLastEpoch) renumberEpochs();
    }

    // Frees the delta stamps once the rules are grounded: constraints read only I, and the
    // stamps of every tuple are a fifth of the store. Afterwards no id is in a delta.
    void releaseDeltas();
    // Frees the lookup table and the delta stamps once grounding is over; afterwards only
    // the tuples, flags and GATOM links are read (find, intern and the deltas must not be used).
    // The arrays keep their growth slack: the whole store goes once I is materialized.
    void releaseLookup();

private:
    uint64_t hashTuple(uint32_t pred, RawTerm const* args, uint32_t n) const;
    bool equalTuple(uint32_t id, uint32_t pred, RawTerm const* args, uint32_t n) const;
    void grow();
    uint32_t lookup(uint32_t pred, RawTerm const* args, uint32_t n, uint64_t h, std::size_t& slot) const;
    void append(uint32_t pred, uint32_t n, uint64_t h, std::size_t slot);   // after off_ is set
    static void checkArity(uint32_t n);   // a user error beyond 65535 arguments
    RawTerm* place(uint32_t n);   // room for n terms; sets the offset of the next id
    void renumberEpochs();

    static constexpr uint32_t kLastEpoch = 0xfff0;

    std::vector<uint32_t> pred_;
    std::vector<uint32_t> off_;     // id -> offset of its arguments (in terms_, or from its base)
    uint32_t external_ = 0;         // ids below this keep their terms outside the store
    std::vector<RawTerm const*> externalBase_;   // predicate -> base of its external terms
    std::vector<uint16_t> arity_;   // id -> number of arguments
    TermArena terms_{"ground tuple arena full"};  // the argument terms, in pages
    ZeroedArray<uint64_t> slots_;   // open addressing: hash fingerprint and id + 1, 0 empty
    std::vector<int32_t> gatom_;    // id - external_ -> GATOM index, -1 none yet
    std::unordered_map<uint32_t, int32_t> factGatom_;   // the same for the external ids
    std::vector<uint8_t> flags_;
    std::vector<uint32_t> stamps_;  // delta stamps: true part low, undefined part high
    uint32_t epoch_ = 2;
    bool deltasReleased_ = false;
};

// A secondary index of one ordered list over a mask of bound argument positions: buckets of
// ids keyed by a hash of the bound values, each bucket in list order. Different keys may
// share a bucket when their hashes collide; the matcher compares every bound argument anyway.
struct BoundIndex {
    uint64_t mask = 0;
    std::unordered_map<uint64_t, uint32_t> bucketOf;  // key hash -> bucket number
    std::vector<OrderedIds> buckets;
    std::size_t covered = 0;  // ids of the source list already distributed
};

uint64_t hashBound(AtomStore const& store, RawTerm const* args, uint32_t n, uint64_t mask);

}  // namespace grounding
