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
// array indexed by the rule's number (tables.h; the ground TRULE itself stays untouched, so
// one ground program may serve nested generators). Search, lookahead, propagation and the
// unfounded-set computation share one assignment core (assignment.h): every value goes in
// through its assign, every counter change onto its trails, and a search level or a lookahead
// is left by one undoTo, in time proportional to what it changed; the search depth is bounded
// only by memory. The search itself runs on an explicit stack of frames: a million nested
// choices do not touch the call stack.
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

#include "generation/assignment.h"
#include "generation/heuristics.h"
#include "generation/tables.h"
#include "model/atom.h"
#include "model/atomset.h"
#include "model/cost.h"
#include "model/interpret.h"
#include "model/rule.h"
#include "model/timer.h"

template <class A> class DEPGRAPH;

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
    struct Statistics {
        unsigned maxLevel = 0;          // highest level entered
        unsigned inconsistentChoices = 0, choicePoints = 0, internalChoicePoints = 0;
        unsigned modelCandidates = 0, totalModelChecks = 0;
        unsigned partialChecksForwards = 0, partialChecksForwardsFailed = 0;
        unsigned partialChecksBacktracking = 0, partialChecksBacktrackingQuick = 0;
        unsigned lookaheadsPerformed = 0, inconsistentLookaheads = 0, pruningLookaheads = 0;
        bool wellFoundedInconsistent = false;
    };
    Statistics const& statistics() const { return stats_; }
    // The last answer set found (values and cost), null before the first.
    GINTERPRET const* bestAnswerSet() const { return bestModel; }
    // Unfounded sets of head-cycle-free components are propagated in this run.
    bool propagatesUnfoundedSets() const { return gusActive; }
    // No search level is open: every undo trail is empty (true between passes).
    bool trailsEmpty() const { return core_.trailsEmpty(); }

private:
    FLAGS modeFlags;
    CALLBACK answerCallback;        // may be null
    CALLBACK checkCallback;         // may be null
    bool aggregatesOccur;
    bool everyOptimumWanted;
    Statistics stats_;
    std::vector<unsigned> levelCounts;  // -stats++: entries into level i+1

    // The interpretation of the pass, the level, the trails, the marks, the propagation queue
    // and the check marks (assignment.h).
    ASSIGNMENT core_;

    COST* costBound = nullptr;      // owned copy of the bound (zero levels when none)
    COST* lowerBound = nullptr;     // owned: initial cost, then the cost the start forced
    COST initialCost_;              // the initial cost, for the second pass
    COST* bestCost = nullptr;       // owned, null until needed: the cost to beat
    GINTERPRET* bestModel = nullptr;  // owned: copy of the last answer set found
    bool costChanged = false;
    unsigned costLevels;
    unsigned aggregateFunctionCount;

    HeuristicCounters counters, lookaheadCounters, complementCounters;
    // Set while a lookahead propagates: the counts of `counters` are read only after a
    // lookahead (which resets them first), so work that only feeds those counts is skipped
    // while it is clear.
    bool measuring_ = false;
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
    // false are queued for the next pass of propagation.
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
    // Empties the propagation queue and, when active, gusQueue with its marks (after a failure).
    void clearPropagationQueues();

    // The remembered unfounded set of the last failed check.
    GATOMSET* unfoundedSet = nullptr;          // owned
    bool unfoundedSetValid = false;
    std::vector<GRULE const*> unfoundedSetRules;
    unsigned unfoundedWitness = 0;
    unsigned lastStableLevel = 0, lastCandidateLevel = 0;

public:
    // --- Propagation data ---------------------------------------------------------------------
    // The layout types (tables.h) are named here for the file-local helpers that build the
    // tables; the tables themselves are private.
    using RuleState = ::RuleState;
    using ConstraintState = ::ConstraintState;
    using Shape = ::Shape;
    using OccurrenceList = ::OccurrenceList;

private:
    std::vector<RuleState> ruleStates;
    std::vector<ConstraintState> constraintStates, weakConstraintStates;
    // Per constraint: how many constraints with the same body atoms it stands for in the
    // occurrence lists (0: it is such a duplicate and occurs in no list).
    std::vector<std::uint32_t> constraintWeight;
    // A constraint of two literals over different atoms keeps no marks or counters during the
    // search: whether it is satisfied, or open in both literals, follows from the processed
    // marks of its partner atom (ASSIGNMENT::partnerFalse and the like).
    static constexpr std::uint32_t NO_PARTNER = OccurrenceList::NO_PARTNER;
    static constexpr std::uint8_t PROCESSED_FALSE = ASSIGNMENT::PROCESSED_FALSE;
    static constexpr std::uint8_t PROCESSED_TRUE = ASSIGNMENT::PROCESSED_TRUE;
    // Sets the partners of a constraint list (after the list is built).
    void findPartners(OccurrenceList& list);
    std::vector<Shape> ruleShapes, constraintShapes, weakConstraintShapes;
    std::vector<std::uint32_t> literalAtoms;  // atom numbers of all rules and constraints
    OccurrenceList headOccurrences, posBodyOccurrences, negBodyOccurrences;
    OccurrenceList constraintPosOccurrences, constraintNegOccurrences;
    OccurrenceList weakConstraintPosOccurrences, weakConstraintNegOccurrences;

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
    // Per level, for one sweep over the weak constraints: the least weight whose violation
    // would reach the cost to beat, and whether any weight does (see weakThresholds).
    std::vector<std::uint64_t> weakThreshold_;
    std::vector<char> weakReachable_;
    std::vector<std::int8_t> weakBelow_;   // scratch: comparison of the levels below each one
    std::vector<std::uint64_t> weakMaxWeight_;   // per level: the largest weight at that level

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
    // Calls an answer or check callback on g, under callbackTimer when statistics are on.
    bool timedCallback(CALLBACK callback, GINTERPRET const* g);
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
    // The possibly-true literals of a cache rebuild's first sweep, in atom order (atom << 1 |
    // negative); kept here so that rebuilds reuse one array.
    std::vector<unsigned> lookaheadCandidates_;
    // Bit per literal (2 * atom + negative), set by markPossiblyTrueLiterals and cleared by
    // the rebuild that reads it.
    std::vector<std::uint64_t> lookaheadMarks_;
    // Marks every possibly-true literal (and perhaps decided atoms' literals, and aggregate
    // atoms to be tested) in lookaheadMarks_; both polarities under --negpts or negativesToo.
    void markPossiblyTrueLiterals(bool bothPolarities);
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
    // being tried (the level opened for it is left through core_.undoTo).
    struct Frame {
        PT pt;
        unsigned atom = 0;
        bool negative = false;
        bool take = true;
        bool consistentSeen = false;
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
    // Fills weakThreshold_ and weakReachable_ from the current cost and the cost to beat, so
    // that weakThresholdHolds(w) is weakReachable_[l] && weight >= weakThreshold_[l] (or the
    // sum overflows) for w at level l. Pre: bestCost is set.
    void weakThresholds();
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

    // A change of a rule's satisfied flags or positive open count, which decide whether the
    // rule is a candidate of the possibly-true literal scan (ptCandidates_).
    void setRuleCounter(std::uint32_t ri, std::uint32_t& field, std::uint32_t value) {
        core_.setRule(ri, field, value);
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
        core_.loseSupport(a);
        if (gusActive && queue) pushComponent(componentOf(a));
    }
    // Orders the head and positive-body lists for the unfounded-set computation.
    void orderOccurrencesByComponent();

    // Search helpers.
    bool assertComplement(unsigned atom, bool negative, bool take, GINTERPRET& g);
    // Leaves every level above L (a search level or a lookahead): the core undoes its
    // changes, and each rule whose counters come back is re-tested as a scan candidate.
    void undoTo(unsigned L) {
        core_.undoTo(L, [this](std::uint32_t r) { updatePTCandidate(r); });
    }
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

    std::vector<unsigned char> isAggregateAtom_;  // per atom: of an aggregate predicate
    std::vector<unsigned> aggregateAtoms_;        // the atoms marked there, in order
    // Bit per rule: not satisfied and no open positive body atom. Only these rules can yield a
    // possibly-true literal, so the scan skips the others 64 at a time, in rule order.
    std::vector<std::uint64_t> ptCandidates_;

    bool shapesBuilt_ = false;
    bool hcfKnown_ = false;    // the ground program was found head-cycle-free
};
