// The model generator: the search for the answer sets of one ground program.
//
// MODEL_GENERATOR takes the ground rules, constraints and weak constraints that grounding left
// and enumerates the answer sets by a DPLL-style search over possibly-true literals with
// chronological backtracking. Every pass starts from the well-founded start (the deterministic
// consequences of the program), chooses a literal, propagates it through counters kept per
// rule and per constraint, recurses, undoes the level through typed trails and asserts the
// opposite. When no literal is left the interpretation is totalised (every open atom false)
// and checked for stability; a stable candidate is reported through the answer callback.
//
// A creator (the driver, or a check that needs a search of its own) describes everything but
// the ground program in one Config record and calls solve, or detcons under -det. The answer
// and check callbacks share a handful of public fields with the generator; the state of every
// technique (counters, trails, lookahead caches, unfounded sets, aggregate tables, costs) is
// private.
//
// Propagation never scans the program: each atom has compact occurrence lists (CSR arrays of
// rule and constraint numbers, in program order) and each rule carries its counters in a flat
// array indexed by the rule's number (the ground TRULE itself stays untouched, so one ground
// program may serve nested generators). Every counter change is recorded on a trail with
// 32-bit level marks, so a search level is undone in time proportional to what it changed and
// the search depth is bounded only by memory. The search itself runs on an explicit stack of
// frames: a million nested choices do not touch the call stack.
//
// Weak constraints (weak.cpp) keep an exact 64-bit cost per level and prune branches against
// the best cost; solve (generate.cpp) completes an optimisation by a second pass when the first
// could not prove its best answer set optimal. Ground aggregate atoms are decided and their
// elements derived by aggregate propagation (aggprop.cpp). Atoms of cyclic
// head-cycle-free components that only derive each other are made false during propagation
// by the greatest-unfounded-set computation (unfounded.cpp). Literals are chosen by lookahead
// (lookahead.cpp), or under -OH- in the plain rule order. The stability check of programs
// with head cycles is the SAT test of modelcheck.h, reached through checkModel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <memory>
#include <vector>

#include "generation/heuristics.h"
#include "model/atom.h"
#include "model/atomset.h"
#include "model/cost.h"
#include "model/interpret.h"
#include "model/rule.h"
#include "model/timer.h"

template <class A> class DEPGRAPH;

// An undo trail of (address, old value) entries with level marks. A mark opens a level; its
// level number is a full unsigned, so the depth of the search is not limited by the trail.
// The marks are kept apart from the entries (the entry count when each level opened), so
// undoing a level is one tight loop over its entries.
template <class T>
class STACK {
public:
    struct ELEMENT {
        T* address;    // changed value
        T value;       // old value
        unsigned tag;  // the owner's tag (0 none)
    };

    // Records the current value at `address` for level L, first opening every level between
    // the trail's current level and L. The caller then writes the new value.
    // `tag` is handed back to the visitor of unroll when the value is written back.
    void push(unsigned L, T* address, unsigned tag = 0) {
        if (level_ < static_cast<long long>(L)) openLevels(L);
        entries_.push_back(ELEMENT{address, *address, tag});
    }
    // Undoes every change recorded at a level above L, newest first; post: level() <= L.
    // `restored(tag)` is called after each change with a non-zero tag is written back.
    template <class F>
    void unroll(unsigned L, F restored) {
        if (static_cast<long long>(L) >= level_) return;
        std::size_t const keep = starts_[std::size_t(L) + 1];
        for (std::size_t i = entries_.size(); i > keep;) {
            ELEMENT const& e = entries_[--i];
            *e.address = e.value;
            if (e.tag) restored(e.tag);
        }
        entries_.resize(keep);
        starts_.resize(std::size_t(L) + 1);
        level_ = L;
    }
    void unroll(unsigned L) { unroll(L, [](unsigned) {}); }
    // Writes every recorded value back, newest first; the level stays.
    void restore();
    // Empties the trail and sets its level back to -1.
    void clear() { entries_.clear(); starts_.clear(); level_ = -1; }
    // No change recorded and no level opened.
    bool empty() const { return entries_.empty() && starts_.empty(); }
    long long level() const { return level_; }
    std::size_t size() const { return entries_.size(); }

private:
    // Opens every level from the current one up to L (kept out of push, which runs for every
    // counter change).
    void openLevels(unsigned L) {
        while (level_ < static_cast<long long>(L)) {
            ++level_;
            starts_.push_back(entries_.size());
        }
    }
    std::vector<ELEMENT> entries_;
    std::vector<std::size_t> starts_;  // per open level: the entry count when it opened
    long long level_ = -1;
};

// An undo trail of the items whose 0/1 mark went from 0 to 1, with level marks: undoing a
// level clears the marks its items got. A change costs one 32-bit entry (the old value is
// always 0), and a loop that may mark up to n items reserves room for them once (`room`) and
// writes without further checks, so marking a long occurrence list is a tight loop.
class MARKTRAIL {
public:
    MARKTRAIL() = default;
    MARKTRAIL(MARKTRAIL const&) = delete;
    MARKTRAIL& operator=(MARKTRAIL const&) = delete;

    // Opens every level up to L and makes room for n more items; returns where the next item
    // goes. The caller writes items there and hands the end back to `commit`.
    std::uint32_t* room(unsigned L, std::size_t n) {
        if (level_ < static_cast<long long>(L)) openLevels(L);
        if (capacity_ - size_ < n) grow(n);
        return items_.get() + size_;
    }
    void commit(std::uint32_t const* end) { size_ = static_cast<std::size_t>(end - items_.get()); }
    // Clears the marks of every item recorded at a level above L, newest first; post:
    // level() <= L. `clear(item)` clears one mark.
    template <class F>
    void unroll(unsigned L, F clear) {
        if (static_cast<long long>(L) >= level_) return;
        std::size_t const keep = starts_[L + 1];
        while (size_ > keep) clear(items_[--size_]);
        starts_.resize(std::size_t(L) + 1);
        level_ = L;
    }
    // Clears every recorded mark, newest first; the trail is then empty at level -1.
    template <class F>
    void restore(F clear) {
        while (size_ > 0) clear(items_[--size_]);
        starts_.clear();
        level_ = -1;
    }
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    long long level() const { return level_; }

private:
    void openLevels(unsigned L) {
        while (level_ < static_cast<long long>(L)) {
            ++level_;
            starts_.push_back(size_);
        }
    }
    void grow(std::size_t n) {
        std::size_t cap = capacity_ ? capacity_ : 1024;
        while (cap - size_ < n) cap *= 2;
        std::unique_ptr<std::uint32_t[]> bigger(new std::uint32_t[cap]);
        for (std::size_t i = 0; i < size_; ++i) bigger[i] = items_[i];
        items_ = std::move(bigger);
        capacity_ = cap;
    }
    std::unique_ptr<std::uint32_t[]> items_;
    std::size_t size_ = 0, capacity_ = 0;
    std::vector<std::size_t> starts_;  // per open level: the item count when it opened
    long long level_ = -1;
};

class MODEL_GENERATOR {
public:
    // Mode bits of the configuration: 1 the program is known to be head-cycle-free, 2 stability
    // checks on, 4 greatest-unfounded-set propagation requested.
    typedef unsigned FLAGS;
    static constexpr FLAGS HCF_PROGRAM = 1;
    static constexpr FLAGS CHECK_STABILITY = 2;
    static constexpr FLAGS COMPUTE_GUS = 4;

    typedef bool (*CALLBACK)(MODEL_GENERATOR*, INTERPRET const*, GINTERPRET const*);

    typedef TLITERAL<GATOM> GLITERAL;
    typedef TRULE<GATOM, TLITERAL<GATOM>> GRULE;
    typedef TCONSTRAINT<TLITERAL<GATOM>> GCONSTRAINT;
    typedef TWEAKCONSTRAINT<TLITERAL<GATOM>> GWEAKCONSTRAINT;

    // Everything a generator is told besides its ground program, filled once by its creator.
    // The defaults describe a bare nested search: no callbacks, no weak constraints, no
    // aggregates, every answer set counted, no mode bits and no heuristic criteria; a caller
    // sets only what differs (designated initialisers follow the order below).
    struct Config {
        unsigned modelsWanted = 0;         // answer sets wanted, 0 all (read by the callbacks)
        FLAGS flags = 0;
        CALLBACK answerCallback = nullptr; // null: the answer sets are only counted
        CALLBACK checkCallback = nullptr;  // null: every stable candidate is accepted
        // What the callbacks and -det see, owned by the caller and outliving the generator.
        TCONJUNCTION<TLITERAL<ATOM>> const* query = nullptr;  // kept, not used by the search
        VATOMSET const* facts = nullptr;          // printed by detcons under -facts
        INTERPRET const* interpretation = nullptr;  // what grounding decided, for the callbacks
        // Ground aggregate atoms occur, and the number of ground aggregate functions.
        bool aggregatesOccur = false;
        unsigned aggregateFunctionCount = 0;
        // The heuristic criteria and their complementary-literal combinations (empty: every
        // literal ranks alike).
        std::vector<unsigned> heuristicSequence{}, combinationSequence{};
        // Weak constraints: the number of cost levels (0 none), the bound (no levels: none;
        // COST::UNBOUNDED on a level it leaves open) and the cost that facts already cause.
        unsigned costLevels = 0;
        COST costBound{}, initialCost{};
        bool weakConstraintsPresent = false;   // ground weak constraints, or ones facts violate
        bool weakConstraintsDeclared = false;  // the program declares weak constraints
        bool traceWeakConstraints = false;     // -wctrace: report every improving answer set
        bool costBoundGiven = false;           // -costbound=: report every answer set in bound
        // When the optimum is proven only at the end of the first pass and one answer set is
        // wanted, the saved best answer set is reported instead of a second pass, unless every
        // optimal answer set must be seen (brave or cautious reasoning on a non-ground query).
        bool everyOptimumWanted = false;
    };

    // The ground program stays owned by the caller and must outlive the generator; the rule,
    // constraint and weak-constraint vectors must not be resized while it lives.
    MODEL_GENERATOR(std::vector<GRULE>& rules, std::vector<GCONSTRAINT>& constraints,
                    std::vector<GWEAKCONSTRAINT>& weakConstraints, Config config);
    MODEL_GENERATOR(MODEL_GENERATOR const&) = delete;
    MODEL_GENERATOR& operator=(MODEL_GENERATOR const&) = delete;
    ~MODEL_GENERATOR();

    // The whole search: one pass, then the optimum protocol. When the pass found answer sets
    // under weak constraints but proved none optimal before it ended, the best one found is
    // optimal; it is reported at once when one answer set is wanted (see everyOptimumWanted),
    // otherwise a second pass from the initial cost reports every answer set of optimal cost.
    void solve();
    // One search pass: reports the answer sets through the callbacks. May be called again;
    // statistics accumulate over passes.
    void run();
    // The deterministic consequences: prints "{...}" or "Inconsistency!" on standard output.
    void detcons();
    // The generator's part of the -stats block (counters; then timers).
    void printStatistics(std::ostream& out) const;
    void printTimers(std::ostream& out) const;

    // --- Shared with the answer and check callbacks ----------------------------------------
    // A callback counts what it prints in answerSetsPrinted, stops firstAnswerTimer when it
    // prints the first answer set and sets stopRequest to 1 to end the search.
    unsigned modelsWanted;          // answer sets wanted, 0 = all (read by the callbacks only)
    int stopRequest = 0;            // 0 search on, 1 end the search, 2 reject the branch
    unsigned answerSetsComputed = 0, answerSetsPrinted = 0;
    bool weakConstraintsPresent, weakConstraintsDeclared, traceWeakConstraints;
    bool optimumKnown;              // answer sets are reported (and counted) as optimal
    bool costBoundGiven;
    TIMER totalTimer, firstAnswerTimer;

    // --- Results of the passes, read by the statistics and the tests -----------------------
    unsigned maxLevel = 0;          // highest level entered
    unsigned inconsistentChoices = 0, choicePoints = 0, internalChoicePoints = 0;
    unsigned modelCandidates = 0, totalModelChecks = 0;
    unsigned partialChecksForwards = 0, partialChecksForwardsFailed = 0;
    unsigned partialChecksBacktracking = 0, partialChecksBacktrackingQuick = 0;
    unsigned lookaheadsPerformed = 0, inconsistentLookaheads = 0, pruningLookaheads = 0;
    bool wellFoundedInconsistent = false;
    // The last answer set found (values and cost), null before the first.
    GINTERPRET const* bestAnswerSet() const { return bestModel; }
    // Unfounded sets of head-cycle-free components are propagated in this run.
    bool propagatesUnfoundedSets() const { return gusActive; }
    // No search level is open: every undo trail is empty (true between passes).
    bool trailsEmpty() const {
        return counterTrail.empty() && supportTrail.empty() && boundTrail.empty() &&
               costTrail.empty();
    }

private:
    FLAGS modeFlags;
    CALLBACK answerCallback;        // may be null
    CALLBACK checkCallback;         // may be null
    bool aggregatesOccur;
    bool everyOptimumWanted;
    unsigned currentLevel = 0;      // 0 in the well-founded start, 1 at the top of the search
    std::vector<unsigned> levelCounts;  // -stats++: entries into level i+1

    GATOMSET* atomsToCheck = nullptr;   // atoms whose truth the stability check must examine
    std::vector<GATOM> atomsToCheckList;  // the same atoms in order of assignment

    COST* costBound = nullptr;      // owned copy of the bound (zero levels when none)
    COST* lowerBound = nullptr;     // owned: initial cost, then the cost the start forced
    COST initialCost_;              // the initial cost, for the second pass
    COST* bestCost = nullptr;       // owned, null until needed: the cost to beat
    GINTERPRET* bestModel = nullptr;  // owned: copy of the last answer set found
    bool costChanged = false;
    unsigned costLevels;
    unsigned aggregateFunctionCount;

    HeuristicCounters counters, lookaheadCounters, complementCounters;
    std::vector<unsigned> heuristicSequence, combinationSequence;

    TIMER initTimer, wellFoundedTimer, depgraphTimer;
    TIMER totalCheckTimer, partialCheckTimer, quickCheckTimer, ptTimer, callbackTimer;

    // Ground program (owned by the caller).
    std::vector<GRULE>& programRules;
    std::vector<GCONSTRAINT>& programConstraints;
    std::vector<GWEAKCONSTRAINT>& programWeakConstraints;
    TCONJUNCTION<TLITERAL<ATOM>> const* queryConjunction;  // stored, never read
    VATOMSET const* edbFacts;                  // read only by detcons
    INTERPRET const* baseInterpretation;       // handed to the callbacks

    DEPGRAPH<GATOM>* groundGraph = nullptr;    // owned, may be null

    // --- Greatest unfounded sets of head-cycle-free components (unfounded.cpp) -----------
    // Set by the constructor when the propagation is requested and the ground graph has a
    // cyclic head-cycle-free component; never cleared.
    bool gusActive = false;
    std::deque<unsigned> gusQueue;             // components waiting for their computation
    std::vector<unsigned char> gusQueued;      // per component: in gusQueue
    // Founded marks of the component being computed, per ground atom: UNDEFINED (not founded
    // yet), FALSE (false in the interpretation), TRUE_FROM_UNDEFINED (founded). Reset for a
    // component's atoms at the start of each computation, never undone by the search.
    std::vector<TruthValue> gusInterpretation;
    std::vector<std::uint32_t> gusFoundedQueue;  // atoms newly founded, worked off in order
    // Per rule, meaningful during one computation only: positive body atoms in the component
    // not founded yet, and whether the rule can still found its head atom in the component.
    std::vector<std::uint32_t> gusPosBodyCount;
    std::vector<unsigned char> gusUseful;
    // The foundation of each component's last successful computation: its founded atoms in
    // founding order, in gusFoundation_ from gusFoundationBegin_[c] (room for every atom of
    // the component), gusFoundationSize_[c] of them; valid while gusFoundationValid_[c].
    std::vector<std::uint32_t> gusFoundation_, gusFoundationBegin_, gusFoundationSize_;
    std::vector<unsigned char> gusFoundationValid_;
    std::vector<std::uint32_t> gusSource_;     // per atom: the rule that founded it last
    std::vector<std::uint32_t> gusStamp_;      // per atom: epoch at which refound founded it
    std::vector<std::uint32_t> gusSeen_;       // per atom: epoch at which refound met it
    std::vector<std::uint32_t> gusRefounded_, gusPending_;  // refound's founded and waiting atoms
    std::uint32_t gusEpoch_ = 0;
    // Rule r founds its head atom in c from atoms stamped in this epoch.
    bool foundedBy(unsigned c, GINTERPRET const& g, std::uint32_t r) const;
    // Pre: c has a valid recorded foundation. Computes the unfounded atoms of c starting from
    // that record, with the same effect as the full computation: 1 consistent, 0 inconsistent
    // (an unfounded atom is true or must-be-true), -1 undecided (the full computation must run;
    // nothing was assigned then).
    int refound(unsigned c, GINTERPRET& g);

    // Per component: cyclic (a self-recursive rule or two atoms) and head-cycle-free.
    std::vector<unsigned char> gusEligible_;
    // Queues component c when it is cyclic, head-cycle-free and not queued yet. Called when a
    // rule stops supporting a head atom of c, only while gusActive.
    void pushComponent(unsigned c);
    // Makes the atoms of c that are neither founded (by `founded`) nor aggregate atoms false,
    // in graph order; false as soon as one of them is true or must-be-true.
    template <class Founded>
    bool falsifyUnfounded(unsigned c, GINTERPRET& g, Founded founded);
    // Records `atoms` (founded in this order, sources in gusSource_) as c's foundation.
    void recordFoundation(unsigned c, std::vector<std::uint32_t> const& atoms);
    // Makes every atom of c that cannot be founded from outside c through rules that can still
    // fire false; false (inconsistent) when such an atom is true or must-be-true. The atoms made
    // false are queued on propagationQueue for the next pass.
    bool computeGUS(unsigned c, GINTERPRET& g);
    // Second half of computeGUS: spreads the founded marks and makes the rest false.
    bool propagateGUS(unsigned c, GINTERPRET& g);
    // Rule r can still found its head atom in c: not satisfied by its body, not made true by a
    // head atom outside c.
    bool usefulRule(unsigned c, GINTERPRET const& g, std::uint32_t r) const;
    // Rule r is satisfied by its head, or has a must-be-true head atom, and a head atom
    // outside c is true or must-be-true.
    bool trueByExternal(std::uint32_t r, unsigned c, GINTERPRET const& g) const;
    // Positive body literals of r over non-aggregate atoms of c.
    unsigned countPosBodyOccInC(unsigned c, std::uint32_t r) const;
    // Position (in literalAtoms) of r's first head atom in c; the head's end when none.
    std::uint32_t findHeadGatomInC(unsigned c, std::uint32_t r) const;
    // Pre: groundGraph exists. The component of atom a, or all bits set for an atom that is
    // no node.
    unsigned componentOf(unsigned a) const;
    // Pre: groundGraph exists. Some head atom of rule r other than a lies in a's component.
    bool sameComponentInHead(std::uint32_t r, unsigned a) const;
    // Empties propagationQueue and, when active, gusQueue with its marks (after a failure).
    void clearPropagationQueues();

    // The remembered unfounded set of the last failed check.
    GATOMSET* unfoundedSet = nullptr;          // owned
    bool unfoundedSetValid = false;
    std::vector<GRULE const*> unfoundedSetRules;
    unsigned unfoundedWitness = 0;
    unsigned lastStableLevel = 0, lastCandidateLevel = 0;

public:
    // --- Propagation data ---------------------------------------------------------------------
    // The layout types are public for the file-local helpers that build the tables; the tables
    // themselves are private.
    // Counters of one rule (indexed by the rule's position in programRules).
    struct RuleState {
        std::uint32_t satisfied;     // bit 1: a body literal is false; bit 2: a head atom is true
        std::uint32_t undefHead;     // head atoms undefined or must-be-true
        std::uint32_t undefPosBody;  // positive body atoms undefined or must-be-true
        std::uint32_t undefNegBody;  // negative body atoms undefined
        std::uint32_t mbtHead;       // head atoms must-be-true
        std::uint32_t mbtPosBody;    // positive body atoms must-be-true
        std::uint32_t trueHeadIndex; // 1 + head position of the single supported true atom; 0 none
    };
    // Counters of one constraint or weak constraint. The satisfied flag of a constraint lives
    // in constraintSatisfied (marked on satisfiedTrail); weak constraints use the field.
    struct ConstraintState {
        std::uint32_t satisfied;     // weak constraints: 1 once a body literal is false
        std::uint32_t undefPosBody;  // positive body atoms undefined (must-be-true counts true)
        std::uint32_t undefNegBody;  // negative body atoms undefined
    };
    // Layout of one rule or constraint in `literalAtoms`: [begin, headEnd) head atoms,
    // [headEnd, posEnd) positive body atoms, [posEnd, end) negative body atoms.
    struct Shape {
        std::uint32_t begin, headEnd, posEnd, end;
    };
    // Per-atom list of rule or constraint numbers, CSR: entries of atom a are
    // items[offsets[a] .. offsets[a+1]), in program order, once per occurrence. While
    // gusActive the head and positive-body lists of an atom start with the rules that have a
    // head atom (other than the atom) in the atom's component, latest rule first, up to
    // separator(a); the other rules follow in program order.
    struct OccurrenceList {
        std::vector<std::size_t> offsets;
        std::vector<std::uint32_t> items;
        std::vector<std::uint32_t> prefix;  // per atom: length of that prefix (empty: none)
        // Constraint lists only, parallel to items: for a constraint of two literals over two
        // different atoms, the other literal (atom * 2 + 1 when negative); NO_PARTNER else.
        std::vector<std::uint32_t> partners;
        std::uint32_t const* begin(unsigned a) const { return items.data() + offsets[a]; }
        std::uint32_t const* end(unsigned a) const { return items.data() + offsets[a + 1]; }
        std::uint32_t const* separator(unsigned a) const {
            return begin(a) + (prefix.empty() ? 0 : prefix[a]);
        }
        bool empty(unsigned a) const { return offsets[a] == offsets[a + 1]; }
        void clear() { offsets.clear(); items.clear(); prefix.clear(); partners.clear(); }
    };

private:
    std::vector<RuleState> ruleStates;
    std::vector<ConstraintState> constraintStates, weakConstraintStates;
    // Per constraint: 1 once a body literal is false. Bytes apart from the counters, so the
    // sweep that marks the constraints of a false literal touches a dense array only.
    std::vector<std::uint8_t> constraintSatisfied;
    // Per constraint: how many constraints with the same body atoms it stands for in the
    // occurrence lists (0: it is such a duplicate and occurs in no list).
    std::vector<std::uint32_t> constraintWeight;
    // A constraint of two literals over different atoms keeps no marks or counters during the
    // search: whether it is satisfied, or open in both literals, follows from which
    // transitions its partner atom has had processed. Per atom: PROCESSED_FALSE once its false
    // transition was worked off, PROCESSED_TRUE once its must-be-true or true one was
    // (undone with the level on processedTrail); the value it had when the pass began else.
    static constexpr std::uint32_t NO_PARTNER = 0xffffffffu;
    static constexpr std::uint8_t PROCESSED_FALSE = 1, PROCESSED_TRUE = 2;
    std::vector<std::uint8_t> processed;
    MARKTRAIL processedTrail;
    void markProcessed(unsigned a, std::uint8_t how) {
        std::uint32_t* out = processedTrail.room(currentLevel, 1);
        *out = a;
        processedTrail.commit(out + 1);
        processed[a] = how;
    }
    // The partner literal `p` of a two-literal constraint is false (true) by a processed
    // transition.
    bool partnerFalse(std::uint32_t p) const { return processed[p >> 1] == 1 + (p & 1); }
    bool partnerTrue(std::uint32_t p) const { return processed[p >> 1] == 2 - (p & 1); }
    // Sets the partners of a constraint list (after the list is built).
    void findPartners(OccurrenceList& list);
    std::vector<Shape> ruleShapes, constraintShapes, weakConstraintShapes;
    std::vector<std::uint32_t> literalAtoms;  // atom numbers of all rules and constraints
    OccurrenceList headOccurrences, posBodyOccurrences, negBodyOccurrences;
    OccurrenceList constraintPosOccurrences, constraintNegOccurrences;
    OccurrenceList weakConstraintPosOccurrences, weakConstraintNegOccurrences;
    std::vector<std::uint32_t> potentiallySupportingRules;

    STACK<std::uint32_t> counterTrail;   // changes of rule and constraint counters
    STACK<std::uint32_t> supportTrail;   // changes of potentiallySupportingRules
    MARKTRAIL satisfiedTrail;            // constraints marked in constraintSatisfied
    STACK<std::int64_t> boundTrail;      // aggregate figures (aggState_)
    STACK<std::uint64_t> costTrail;      // levels of the current cost (currentCost_)

    // (value, atom) pairs awaiting propagation; a vector worked off from `queueHead`.
    std::vector<std::pair<TruthValue, unsigned>> propagationQueue;
    std::size_t queueHead = 0;

    // --- Operations -------------------------------------------------------------------------
    void init(GINTERPRET& g);
    // init and the well-founded start, each under its timer; sets wellFoundedInconsistent.
    void startFrom(GINTERPRET& g);
    void done();
    bool initialiseLinearDataStructures(GINTERPRET& g);
    void freeLinearDataStructures();
    bool ComputeWellFounded(GINTERPRET& g);
    bool Propagate(GINTERPRET& g);
    bool Totalise(GINTERPRET& g);
    // Every open atom false, must-be-true atoms left as they are (for --pospts).
    bool TotaliseKeepingMustBeTrue(GINTERPRET& g);
    bool checkModel(GINTERPRET& g, GATOMSET* unfounded, bool* unfoundedValid);
    // Weak constraints with one open literal whose violation would reach the best cost become
    // hard ones (their literal is derived to falsify the body). Always true.
    bool inferenceFromWeakConstraints(GINTERPRET& g);
    // Aggregate propagation: element atom a became true (or must-be-true) or false; false on a
    // conflict. Aggregate atoms are decided from their intervals.
    bool PropagateInAggregate(unsigned a, GINTERPRET& g, bool becameTrue);
    // Decides aggregate atom k (index into aggAtoms_) or derives its elements; false on conflict.
    bool PropagateAggregateBoundUpdate(std::uint32_t k, GINTERPRET& g);
    // Settles aggregate atoms still open after totalisation; false on a conflict.
    bool settleAggregates(GINTERPRET& g);

    // --- Weak-constraint state (weak.cpp) ---------------------------------------------------
    std::vector<std::uint64_t> currentCost_;  // exact cost of the interpretation, per level
    std::vector<std::uint64_t> weakWeight_;   // per ground weak constraint: weight (thousandths)
    std::vector<unsigned> weakLevel_;         // per ground weak constraint: level - 1

    // --- Aggregate tables of one pass (aggprop.cpp) -----------------------------------------
    static constexpr std::uint32_t NO_AGGREGATE = 0xffffffffu;
    struct AggElement {
        std::uint32_t atom;      // the element's ground atom
        std::uint32_t function;  // index into aggFunctions_
        std::int64_t value;      // first term (1 for #count; negated for #min)
    };
    struct AggFunction {
        int type = 0;                       // AGGR_COUNT .. AGGR_TIMES
        bool mirrored = false;              // #min, kept as #max of negated values
        std::uint32_t first = 0, last = 0;  // its elements in aggElements_, ascending by value
        std::uint32_t atomsBegin = 0, atomsEnd = 0;  // its atoms in aggregateAtomsOfFunction
        std::uint32_t state = 0;            // its figures in aggState_
        std::int64_t base = 0;              // what grounding knew true (sum, extreme, product)
    };
    struct AggAtom {
        std::uint32_t atom, function;
        std::int64_t lower, upper;          // inclusive guards (negated and swapped for #min)
    };
    struct AggRange {
        std::int64_t lo = 0, hi = 0;
        bool certain = true;                // a value certainly exists
        bool possible = true;               // a value can exist
    };
    struct TimesFigures {
        std::int64_t product = 1;           // of the true values (saturated)
        std::int64_t magnitude = 1;         // product of max(1,|v|) of the open values (saturated)
        std::uint32_t zeros = 0, negatives = 0;  // open values 0 and below 0
    };
    std::vector<AggFunction> aggFunctions_;
    std::vector<AggElement> aggElements_;
    std::vector<AggAtom> aggAtoms_;
    std::vector<std::int64_t> aggState_;      // #count/#sum: true, open positive, open negative
                                              // sums; #max/#min: largest true, largest open
    std::vector<std::uint32_t> aggAtomOf_;    // per ground atom: index into aggAtoms_ or NONE
    std::vector<std::uint32_t> aggregateAtomsOfFunction;
    OccurrenceList aggregateOccurrences;      // per element atom: indices into aggElements_
    bool aggregatesActive_ = false;           // the program has ground aggregate atoms
    void foundModelCandidate(GINTERPRET& g);
    void foundStableModel(GINTERPRET const& g);
    void findModelsContaining(GINTERPRET& g);

    // Possibly-true literal tests (both definitions; read-only).
    bool isPT(unsigned a, GINTERPRET const& g) const;
    bool isPositivePT(unsigned a, GINTERPRET const& g) const;
    bool isNegativePT(unsigned a, GINTERPRET const& g) const;

    // The plain possibly-true literal iterator over the rules, in rule order.
    struct PT {
        MODEL_GENERATOR const* generator = nullptr;
        std::uint32_t rulesBegin = 0, rule = 0, rulesEnd = 0;
        std::uint32_t headPosition = 0;  // index into literalAtoms
        std::uint32_t negPosition = 0;   // index into literalAtoms
        GINTERPRET const* interpretation = nullptr;
        bool positive = false;
        bool exhausted = false;
        // --pospts only: negative literals were admitted because a must-be-true atom was left
        // when no positive literal was (see findNextPTRule).
        bool negativesToo = false;

        void findNextPTRule(bool wrap);
        bool findPT(std::uint32_t r);
        void operator++();
        // The current literal: its atom and whether it is negative.
        unsigned atom() const;
        bool negative() const { return !positive; }
    };

    // --- Lookahead (lookahead.cpp; the default choice, -OH- uses PT instead) --------------
    // The cache of ranked possibly-true literals of one search level, best first.
    struct HeuristicPT {
        MODEL_GENERATOR* generator = nullptr;
        GINTERPRET* interpretation = nullptr;
        bool exhausted = false;           // no possibly-true literal is left at this level
        bool negativesToo = false;        // --pospts: negative literals admitted (must-be-true left)
        std::vector<unsigned> cache;      // slot numbers of the entries, best first
        unsigned capacity = 0;            // most entries kept (--ptcache=)
        unsigned count = 0;               // entries inserted since the last rebuild
        std::vector<HeuristicItem> slots; // entry storage, reused over rebuilds and levels
        std::vector<unsigned> freeSlots;

        // Rebuilds the cache until its front is still possibly true or no literal is left
        // (exhausted); false when the level is inconsistent.
        bool init();
        // One rebuild: lookahead sweeps over the possibly-true literals in atom order.
        bool createPTs();
        // Looks ahead on one literal (and its complement) and caches it; forced complements
        // of inconsistent lookaheads are asserted. False when the level is inconsistent.
        bool HandlePT(unsigned a, bool negative, GINTERPRET& I, unsigned& consistent,
                      unsigned& inconsistent);
        // Inserts by the comparator; `complement` may be null.
        void insertIntoCache(unsigned a, bool negative, HeuristicCounters const* own,
                             HeuristicCounters const* complement);
        // Drops front entries that are no longer possibly true.
        void getFirstRealPT();
        // Pre: cache not empty. The front literal, and whether to try it (take) or its
        // complement first.
        void getLiteral(unsigned& atom, bool& negative, bool& take) const;
        void removeFront();
        void clearCache();
        bool empty() const { return cache.empty(); }
    };

    std::vector<std::uint64_t> ptHandledPositive, ptHandledNegative;  // bit per atom
    std::vector<unsigned> binaryOccurrencesPositive, binaryOccurrencesNegative;
    // Forced literals of inconsistent lookaheads not yet asserted: (FALSE or MUST_BE_TRUE, atom).
    std::vector<std::pair<TruthValue, unsigned>> lookaheadQueue;

    // Looks ahead on the literal and/or its complement into own/complement (either may be
    // null); true when every lookahead run was consistent.
    bool CalculateHeuristicValue(unsigned a, bool negative, GINTERPRET& I, HeuristicCounters* own,
                                 HeuristicCounters* complement);
    // One lookahead (a false, a true, else a must-be-true), undone afterwards; true when it
    // was inconsistent (the complement is then queued on lookaheadQueue).
    bool Lookahead(unsigned a, bool assumeFalse, bool assumeTrue, GINTERPRET& I);
    // Asserts the queued forced literals at the current level and propagates.
    bool LookaheadPropagate(GINTERPRET& I);
    // Adds to binaryOccurrences{Positive,Negative}[a] the binary rules and constraints the
    // literal would shorten.
    void initialiseBinaryClauseOccurrences(unsigned a, bool negative);

    friend struct PT;
    friend struct HeuristicPT;
    // Drives single search steps (a lookahead, a measurement, a cache rebuild) from
    // outside a search; the unit tests of those steps define it.
    friend struct GeneratorSteps;

    void ensureLookaheadBuffers();
    // The cache of search depth `depth`, emptied and set up for a new level.
    HeuristicPT& heuristicLevel(std::size_t depth, GINTERPRET& g);
    std::vector<std::unique_ptr<HeuristicPT>> heuristicLevels_;
    COST lookaheadSavedCost_;

    // One level of the search on the explicit stack: its literal iterator and the literal
    // being tried, with the marks that undo the level opened for it.
    struct Frame {
        PT pt;
        unsigned atom = 0;
        bool negative = false;
        bool take = true;
        bool consistentSeen = false;
        std::size_t atomsToCheckMark = 0;
        std::size_t logMark = 0;
    };

    // Transitions of one queued value.
    bool PropagateNegative(unsigned a, GINTERPRET& g);
    bool PropagateMustBeTrue(unsigned a, GINTERPRET& g);
    bool PropagatePositiveFromMustBeTrue(unsigned a, GINTERPRET& g);
    bool PropagatePositiveFromUndefined(unsigned a, GINTERPRET& g);
    // Shared steps of the transitions above. The element or aggregate atom a changed
    // (mustBeTrue: towards true).
    bool aggregateTransition(unsigned a, GINTERPRET& g, bool mustBeTrue);
    // The literals of a in these constraint and weak-constraint occurrence lists became false.
    void satisfyConstraints(unsigned a, OccurrenceList const& constraints,
                            OccurrenceList const& weakConstraints);
    // The literals of a in these occurrence lists became true: the open count `open` of each
    // unsatisfied constraint and weak constraint goes down, and each is checked.
    bool constraintLiteralsTrue(unsigned a, OccurrenceList const& constraints,
                                OccurrenceList const& weakConstraints,
                                std::uint32_t ConstraintState::*open, GINTERPRET& g);

    // Rule and constraint steps.
    bool Propagate_RuleBecomesSatisfiedByHead(std::uint32_t r, unsigned a, GINTERPRET& g);
    bool Propagate_RuleBecomesSatisfiedByBody(std::uint32_t r, GINTERPRET& g);
    bool Propagate_RuleSatisfaction_AdjustPotentialSupport(std::uint32_t r, unsigned const* a,
                                                           GINTERPRET& g);
    bool dropSingleSupport(std::uint32_t r);
    bool becomeSatisfied(std::uint32_t r, std::uint32_t flags, unsigned const* a, GINTERPRET& g);
    bool Propagate_OnePotentiallySupportingRule(unsigned a, GINTERPRET& g);
    bool Propagate_DeriveFromRule(std::uint32_t r, GINTERPRET& g);
    bool Propagate_DeriveMBTFromHead(std::uint32_t r, GINTERPRET& g);
    bool Propagate_DeriveFromConstraint(ConstraintState const& c, Shape const& s, GINTERPRET& g);
    bool ruleCheck(std::uint32_t r, GINTERPRET& g);
    bool weakConstraintStep(std::uint32_t w, GINTERPRET& g);
    void initialiseWeights(GINTERPRET const& g);
    void addWeakWeight(std::uint32_t w);
    bool costReachesBest(std::vector<std::uint64_t> const& cost) const;
    bool costPruned() const;  // the current cost reaches the cost to beat
    bool weakThresholdHolds(std::uint32_t w);
    bool initialWeakInference(GINTERPRET& g);
    void syncCost(GINTERPRET& g) const;

    void initialiseAggregates();
    bool hasAggregateOccurrences(unsigned a) const;
    void setBound(std::uint32_t slot, std::int64_t v);
    void updateAggregate(std::uint32_t f, GINTERPRET const& g);
    std::int64_t trueExtreme(std::uint32_t f, GINTERPRET const& g) const;
    AggRange aggregateRange(std::uint32_t f, GINTERPRET const& g) const;
    TimesFigures timesFigures(std::uint32_t f, GINTERPRET const& g, std::uint32_t skip) const;
    static AggRange timesRange(TimesFigures const& t);
    bool aggregateAtomStep(unsigned a, GINTERPRET& g);
    void deriveFromAggregate(std::uint32_t k, bool hold, AggRange const& r, GINTERPRET& g);
    bool isAggregateAtomIndex(unsigned a) const {
        return aggregatesActive_ && aggAtomOf_[a] != NO_AGGREGATE;
    }

    // Assignment through the one contract: write, log, count, queue.
    void assign(GINTERPRET& g, unsigned a, TruthValue v);
    void addAtomToCheck(unsigned a);

    // Trailed counter writes.
    void setCounter(std::uint32_t& field, std::uint32_t value) {
        counterTrail.push(currentLevel, &field);
        field = value;
    }
    // A change of a rule's satisfied flags or positive open count, which decide whether the
    // rule is a candidate of the possibly-true literal scan (ptCandidates_).
    void setRuleCounter(std::uint32_t ri, std::uint32_t& field, std::uint32_t value) {
        counterTrail.push(currentLevel, &field, ri + 1);
        field = value;
        updatePTCandidate(ri);
    }
    void updatePTCandidate(std::uint32_t ri) {
        RuleState const& r = ruleStates[ri];
        std::uint64_t const bit = std::uint64_t(1) << (ri & 63);
        if (r.satisfied == 0 && r.undefPosBody == 0) ptCandidates_[ri >> 6] |= bit;
        else ptCandidates_[ri >> 6] &= ~bit;
    }
    // First candidate rule at or after r (rulesEnd when none before it).
    std::uint32_t nextPTCandidate(std::uint32_t r, std::uint32_t rulesEnd) const;
    // A rule stops supporting head atom a; its component is queued for the unfounded-set
    // computation unless a is false already (`queue` false).
    void decSupport(unsigned a, bool queue) {
        supportTrail.push(currentLevel, &potentiallySupportingRules[a]);
        --potentiallySupportingRules[a];
        if (gusActive && queue) pushComponent(componentOf(a));
    }
    // The first rule in a's head list that can still support a (not satisfied, or satisfied
    // only by a itself being its one true head atom); false when none is left.
    bool findSupportingRule(unsigned a, std::uint32_t& rule) const;
    // Orders the head and positive-body lists for the unfounded-set computation.
    void orderOccurrencesByComponent();

    // Search helpers.
    bool assertComplement(unsigned atom, bool negative, bool take, GINTERPRET& g);
    void undoLevel(GINTERPRET& g, Frame const& f);
    // Undoes every counter, support, mark, bound and cost change recorded above level L (the
    // trail part of leaving a search level or a lookahead).
    void undoTrailsTo(unsigned L);
    bool recheckAfterReject(GINTERPRET& g);
    void refuseUnsupported(char const* what) const;
    void checkSupported();

    bool initialiseRules(GINTERPRET const& g);
    bool initialiseConstraints(GINTERPRET const& g);
    void initialiseWeakConstraints(GINTERPRET& g);
    void buildShapes();
    // Sets constraintWeight (see there).
    void findDuplicateConstraints();

    std::vector<Frame> frames_;

    // Unfounded-set fixpoint of the stability check (scratch buffers reused over checks).
    bool fixpointLeavesUnfounded(GINTERPRET const& g, std::vector<unsigned>* remainder);
    std::vector<unsigned char> checkInX_, checkUseful_;
    std::vector<std::uint32_t> checkPending_, checkWork_;

    std::vector<unsigned char> isAggregateAtom_;
    // Bit per rule: not satisfied and no open positive body atom. Only these rules can yield a
    // possibly-true literal, so the scan skips the others 64 at a time, in rule order.
    std::vector<std::uint64_t> ptCandidates_;  // per atom: of an aggregate predicate

    bool shapesBuilt_ = false;
    bool hcfKnown_ = false;    // the ground program was found head-cycle-free
};
