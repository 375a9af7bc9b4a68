// The flat tables of the model generator: how the ground program is laid out for propagation
// (one Shape per rule and constraint over one array of atom numbers, per-atom occurrence lists
// as CSR arrays) and the counters kept per rule and per constraint.
//
// The tables are built once per pass from the ground program, which itself stays untouched, so
// one ground program may serve nested generators. The counters change only through the
// assignment core's trails (assignment.h), which undo them level by level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Counters of one rule (indexed by the rule's position in the program).
struct RuleState {
    std::uint32_t satisfied;     // bit 1: a body literal is false; bit 2: a head atom is true
    std::uint32_t undefHead;     // head atoms undefined or must-be-true
    std::uint32_t undefPosBody;  // positive body atoms undefined or must-be-true
    std::uint32_t undefNegBody;  // negative body atoms undefined
    std::uint32_t mbtHead;       // head atoms must-be-true
    std::uint32_t mbtPosBody;    // positive body atoms must-be-true
    std::uint32_t trueHeadIndex; // 1 + head position of the single supported true atom; 0 none
};

// Counters of one constraint or weak constraint. The satisfied flag of a constraint is a mark
// of the assignment core; weak constraints use the field.
struct ConstraintState {
    std::uint32_t satisfied;     // weak constraints: 1 once a body literal is false
    std::uint32_t undefPosBody;  // positive body atoms undefined (must-be-true counts true)
    std::uint32_t undefNegBody;  // negative body atoms undefined
};

// Layout of one rule or constraint in the atom array: [begin, headEnd) head atoms,
// [headEnd, posEnd) positive body atoms, [posEnd, end) negative body atoms.
struct Shape {
    std::uint32_t begin, headEnd, posEnd, end;
};

// Per-atom list of rule or constraint numbers, CSR: entries of atom a are
// items[offsets[a] .. offsets[a+1]), in program order, once per occurrence. While unfounded
// sets are propagated the head and positive-body lists of an atom start with the rules that
// have a head atom (other than the atom) in the atom's component, latest rule first, up to
// separator(a); the other rules follow in program order.
struct OccurrenceList {
    std::vector<std::size_t> offsets;
    std::vector<std::uint32_t> items;
    std::vector<std::uint32_t> prefix;  // per atom: length of that prefix (empty: none)
    // Constraint lists only, parallel to items: for a constraint of two literals over two
    // different atoms, the other literal (atom * 2 + 1 when negative); NO_PARTNER else.
    std::vector<std::uint32_t> partners;
    static constexpr std::uint32_t NO_PARTNER = 0xffffffffu;
    // Constraint lists only: the same entries of each atom arranged for the sweep that counts
    // and marks the constraints of a false literal, where the order of the entries matters to
    // nobody. Atom a's entries [offsets[a], offsets[a+1]) hold first its two-literal ones as
    // (partner atom, weight), those with a positive partner literal first (pairCount[a].positive
    // of them, then pairCount[a].negative), then the others as (constraint, weight); each part
    // in list order.
    struct SweepEntry {
        std::uint32_t key;
        std::uint32_t weight;
    };
    struct PairCount {
        std::uint32_t positive, negative;
    };
    std::vector<SweepEntry> sweep;
    std::vector<PairCount> pairCount;

    std::uint32_t const* begin(unsigned a) const { return items.data() + offsets[a]; }
    std::uint32_t const* end(unsigned a) const { return items.data() + offsets[a + 1]; }
    std::uint32_t const* separator(unsigned a) const {
        return begin(a) + (prefix.empty() ? 0 : prefix[a]);
    }
    bool empty(unsigned a) const { return offsets[a] == offsets[a + 1]; }
    void clear() {
        offsets.clear();
        items.clear();
        prefix.clear();
        partners.clear();
        sweep.clear();
        pairCount.clear();
    }
};
