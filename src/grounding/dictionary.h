// The selectivity dictionary: how many distinct values each argument of a predicate takes.
//
// The cost-based body ordering (reordering.cpp) estimates how many candidates a literal
// leaves once some of its variables are bound from these figures. For a facts-only
// predicate, and for a predicate whose component is already grounded (solved), the figures
// are counted once from the atoms and kept for the rest of the run; for a predicate still
// being grounded they are estimated from the caller's atom count as if the values were
// spread evenly over the arguments (count to the power 1/arity), and estimated anew at every
// request. One dictionary lives for one grounding run (created by GroundingState::init).
#pragma once

#include <cstdint>
#include <memory>
#include <initializer_list>
#include <vector>

#include "model/atom.h"

namespace grounding {
struct GroundingState;
struct LitInfo;
}

class DBDICTIONARY {
public:
    static constexpr unsigned ARGUMENTS = 60;  // the data model's limit on atom arguments

    // Slots for the predicates of the table at this moment; counts read the grounder's sets.
    explicit DBDICTIONARY(grounding::GroundingState const& source);
    DBDICTIONARY(DBDICTIONARY const&) = delete;
    DBDICTIONARY& operator=(DBDICTIONARY const&) = delete;

    // Clears every computed flag and sets every figure to 0.
    void initialiseDictionary();

    // The distinct-value figure of argument `a` of the literal: 1 for a non-variable
    // argument; otherwise the (counted or estimated) figure of the predicate's position a.
    // `solved` may be null; `size` is the caller's count of the literal's candidates.
    double getSelectivity(grounding::LitInfo const& lit, bool const* solved, unsigned a, unsigned size);

    // Fills the figures of the literal's predicate (count or estimate, see above).
    void computeSelectivity(grounding::LitInfo const& lit, bool const* solved, unsigned size);

    bool isComputed(unsigned pred) const { return pred < predicateCount && computed[pred]; }

private:
    // One list of atom ids of a predicate to count; an id counts only when it carries
    // `requiredFlag` (0: every id).
    struct CountedList {
        std::vector<uint32_t> const* ids;
        uint8_t requiredFlag;
    };
    // Sets the figure of every position of `pred` to the number of distinct value indexes
    // at that position over the members of the lists. One position's values are sorted at a
    // time: four bytes per atom of scratch, where hashing every (value, position) pair
    // would take a node per pair on the largest fact tables.
    void countDistinct(unsigned pred, std::initializer_list<CountedList> lists);

    grounding::GroundingState const& source;
    unsigned predicateCount;
    std::vector<char> computed;
    std::vector<double> selectivity;  // predicateCount * ARGUMENTS figures
};

namespace grounding {
// The dictionary of the running grounding, null outside a run (the ordering then estimates).
extern std::unique_ptr<DBDICTIONARY> dictionary;
}
