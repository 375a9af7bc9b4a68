// Heuristic measurements of lookaheads and the comparator that ranks them.
//
// A lookahead assigns one literal tentatively, propagates and undoes everything; what the
// propagation did is counted into a HeuristicCounters (must-be-true atoms resolved and created,
// rules satisfied and closed, atoms assigned, and the cost after it). GreaterEqualHeuristic
// orders two measurements by a sequence of numbered criteria; for cache entries each criterion
// may first merge an entry's own measurement with its complement's by a numbered combination
// formula. The same comparator decides whether a cached literal or its complement is tried
// first.
//
// The counts are 64-bit and every combination and weighted sum saturates at the bounds of the
// 64-bit range instead of overflowing, so no measurement, however large the program, makes a
// comparison undefined. Only the sign of a criterion matters; a saturated value still orders
// correctly against every value it is not equal to.
#pragma once

#include <cstdint>
#include <vector>

#include "model/cost.h"

// The measurement of one lookahead; a value type (the two cost vectors are owned and copied
// deeply; they exist when the program has weak-constraint levels and are null otherwise).
struct HeuristicCounters {
    long long mbtRemoved = 0;     // must-be-true atoms that became true
    long long mbt2Removed = 0;    // ... with exactly two potentially supporting rules
    long long mbt3Removed = 0;    // ... with exactly three (also a count falling from 3 to 2)
    long long mbtAdded = 0;       // atoms that became must-be-true
    long long mbt2Added = 0;      // ... with two supporting rules (also a count falling 3 -> 2)
    long long mbt3Added = 0;      // ... with three (also a count falling 4 -> 3)
    long long satisfiedRules = 0; // rules and constraints that became satisfied
    long long satisfiedClosed = 0;// of those, rules without open head or body; all constraints
    long long closedRules = 0;    // open rules whose head or body ran out of open literals
    long long assigned = 0;       // atoms that received a value, the own literal included
    COST* cost = nullptr;             // cost after the lookahead, per level (owned, may be null)
    COST* satisfiedWeight = nullptr;  // weights of the weak constraints satisfied (owned)

    HeuristicCounters() = default;
    HeuristicCounters(HeuristicCounters const& o);
    // Copies in place: reuses the target's cost vectors when both sides have them, so that a
    // copy between measurements of one generator never allocates.
    HeuristicCounters& operator=(HeuristicCounters const& o);
    ~HeuristicCounters();

    // Gives both cost vectors `levels` entries of 0 (none when levels is 0).
    void allocateCosts(unsigned levels);
    // The ten counts to 0 (the cost vectors keep their values).
    void resetCounts();
    // The ten counts and every level of both cost vectors to 0.
    void reset();

    // Each count added to (multiplied by) the other's; the cost levels likewise when this one
    // has cost vectors and the other's are present and not empty.
    HeuristicCounters operator+(HeuristicCounters const& o) const;
    HeuristicCounters operator*(HeuristicCounters const& o) const;
    // Each count and each cost level plus (times) n.
    HeuristicCounters operator+(int n) const;
    HeuristicCounters operator*(int n) const;
    // The same in place (no allocation).
    HeuristicCounters& operator+=(HeuristicCounters const& o);
    HeuristicCounters& operator*=(HeuristicCounters const& o);
    HeuristicCounters& operator+=(int n);
    HeuristicCounters& operator*=(int n);
};

// An entry of the lookahead cache: a literal and its measurements. Owns its complement copy.
struct HeuristicItem {
    unsigned atom = 0;
    bool negative = false;                    // the literal is `not atom`
    HeuristicCounters counters;               // the literal's own lookahead
    HeuristicCounters* complement = nullptr;  // the complement's lookahead, or null

    HeuristicItem() = default;
    HeuristicItem(HeuristicItem const& o);
    HeuristicItem& operator=(HeuristicItem const& o);
    ~HeuristicItem() = default;

    // Sets the entry in place (no allocation once the entry has held a complement before).
    void set(unsigned a, bool neg, HeuristicCounters const& own, HeuristicCounters const* comp);

private:
    HeuristicCounters complementStorage_;     // what `complement` points to when not null
};

// a >= b under a criterion sequence; built on the spot, owns nothing.
struct GreaterEqualHeuristic {
    std::vector<unsigned> const* sequence;     // criterion numbers
    std::vector<unsigned> const* combination;  // one combination number per criterion
    bool considerComplements;                  // entries merge with their complements

    GreaterEqualHeuristic(std::vector<unsigned> const* seq, std::vector<unsigned> const* comb,
                          bool complements)
        : sequence(seq), combination(comb), considerComplements(complements) {}

    // a >= b; true when no criterion separates them.
    bool operator()(HeuristicCounters const& a, HeuristicCounters const& b) const;
    bool operator()(HeuristicItem const& a, HeuristicItem const& b) const;

    // Positive when a is better, negative when b is better, 0 when the criterion does not
    // separate them. A number of 1000 or more is its remainder below 1000 negated once per
    // 1000. An unknown number ends the run with "<n>: Invalid heuristic comparison index."
    // and status 1.
    int compareByIndex(unsigned criterion, HeuristicCounters const& a,
                       HeuristicCounters const& b) const;
    // The same for entries, each merged with its complement by `combination` first. An entry
    // without a complement is compared by its own measurement alone.
    int compareByIndex(unsigned criterion, unsigned combination, HeuristicItem const& a,
                       HeuristicItem const& b) const;
    // Criterion 12: a fixed order of criteria; 1 when all are equal.
    int compareHardWired(HeuristicCounters const& a, HeuristicCounters const& b) const;

    // The combination formulas on two numbers (x of the literal, y of its complement); 0 for
    // an unknown combination number. Saturating 64-bit arithmetic.
    long long CombineHeuristics(unsigned combination, long long x, long long y) const;
    // The combination formulas on an entry's two measurements. For a combination number above
    // 8 the measurement is all zero (with zero costs), matching the 0 of the two-number form.
    HeuristicCounters CombineHeuristics(unsigned combination, HeuristicItem const& item) const;
    // The same written into `out`, with `spare` as working space; neither may be a measurement
    // of `item`. No allocation once both have held cost vectors of as many levels.
    void CombineHeuristics(unsigned combination, HeuristicItem const& item, HeuristicCounters& out,
                           HeuristicCounters& spare) const;
};
