// The working parts of the component grounder, shared by its source files.
//
// GroundingState is the grounder proper: the interned atoms and their sets (atomstore.h),
// the per-predicate counters the body ordering reads, the two deltas of semi-naive
// evaluation, the substitution, and the operations of the join: rule, constraint and
// weak-constraint instantiation, literal matching, and the merge of a delta into I. The
// public GROUNDING (grounding.h) owns one and forwards to it.
//
// A body literal is described once per clause instantiation by a LitInfo, so the join never
// goes back to the program model for the predicate class, the sign or the arguments.
// Variable sets are 64-bit masks over variable numbers (at most 60 variables per clause).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "grounding/atomstore.h"
#include "grounding/grounding.h"
#include "input/library.h"
#include "model/aggregate.h"
#include "model/atom.h"
#include "model/interpret.h"
#include "model/rule.h"

namespace grounding {

// Secondary indexes on bound arguments (on by default). They never change what is
// derived or its order; the switch exists so that tests can compare against full scans.
extern bool IndexesEnabled;

using VarMask = uint64_t;
inline VarMask bit(unsigned v) { return VarMask(1) << v; }

struct AggregateWork;

// One body literal as the join sees it.
struct LitInfo {
    LITERAL const* lit = nullptr;
    unsigned pred = 0;
    PREDICATE_NAMES::TYPE type = PREDICATE_NAMES::PRED_UNCLASSIFIED;
    bool neg = false;
    bool agg = false;
    TERM const* args = nullptr;   // the argument terms (none for aggregates)
    unsigned arity = 0;
    VarMask vars = 0;             // variable numbers among the arguments
    VarMask aggVars = 0;          // aggregate: variables of its set atom and guard variables
    unsigned aggSetPred = 0;      // aggregate: predicate of the set atom
    int aggAssignVar = -1;        // aggregate assignment `X = #f{...}`: the guard variable X
    // aggregate: its working state, found once per clause instantiation (null: not yet)
    mutable AggregateWork* work = nullptr;
    bool isEq() const { return type == PREDICATE_NAMES::PRED_NATIVE && pred == 0; }
    bool isInt() const { return type == PREDICATE_NAMES::PRED_NATIVE && pred != 0; }
};

std::vector<LitInfo> describeBody(CONJUNCTION const& body);

// ---------------------------------------------------------------------------------------
// Body ordering (ordering.cpp): the evaluation order of one body, the semi-naive range of
// each literal and the hand-over of the delta role between passes. Mode 2 (cost-based) is
// ordered as mode 1.
class OrderedBody {
public:
    // sizeDelta may be null (constraints and weak constraints: exit mode).
    OrderedBody(std::vector<LitInfo> const& body, unsigned const* sizeI, unsigned const* sizeDelta,
                bool const* solved, bool exitMode, unsigned iteration);

    unsigned size() const { return literalCount; }
    LitInfo const& getLiteral(unsigned pos) const { return body[order[pos]]; }
    unsigned bodyIndex(unsigned pos) const { return order[pos]; }
    INTERPRETATIONS_RANGE rangeAt(unsigned pos) const { return range[order[pos]]; }
    bool noGround() const { return noInstance; }
    // No further pass: exhausted, the delta role is on the last recursive literal, or
    // semi-naive evaluation is off.
    bool atEnd() const;
    // Passes the delta role to the next positively recursive literal and adjusts the order.
    // Pre: !atEnd().
    void Reorder();
    unsigned getSize(unsigned bodyIdx) const;
    void invert(unsigned a, unsigned b);

    // Cost-based mode (reordering.cpp, oracles.cpp). The oracle chosen for an external
    // built-in, by body index: copied into `out` (false when none), or a pointer (null).
    bool getAssociatedOracle(unsigned bodyIdx, ORACLE& out) const;
    ORACLE const* associatedOracle(unsigned bodyIdx) const;
    // Candidates of a literal for the estimate: built-ins and aggregates by their own rule.
    unsigned getCardinality(unsigned bodyIdx, unsigned boundCount) const;

private:
    // The greedy of mode 2 and its steps (reordering.cpp).
    void AdvancedReordering();
    void moveSimpleBuiltins(unsigned rangeEnd);
    void computeDomains(double* dom, unsigned* occ) const;
    unsigned getNumberBound(LitInfo const& l, bool const* bound) const;
    double weight_param(unsigned bodyIdx, unsigned c, unsigned k, bool const* bound, double const* sel,
                        double const* dom, unsigned const* occ);
    void updateSelectivity(unsigned bodyIdx, double* sel, bool* bound, double const* dom, unsigned s);
    // Records the cheapest admissible oracle for the literal (oracles.cpp).
    void chooseOracle(std::vector<ORACLE> const& admissible, unsigned bodyIdx, std::string const& actual);
    std::vector<std::pair<unsigned, ORACLE>> oracles;   // (body index, chosen oracle)
    std::vector<ORACLE> admissibleScratch;

    bool isIsolated(unsigned bodyIdx) const;
    bool isPositivelyRecursive(LitInfo const& l) const;
    void reorderBuiltins(bool mayMove);
    void place(unsigned bodyIdx, unsigned pos) { order[pos] = bodyIdx; position[bodyIdx] = pos; }

    std::vector<LitInfo> const& body;
    std::vector<unsigned> order;      // position -> body index
    bool exitMode;
    std::vector<char> recursive;      // by body index
    std::vector<INTERPRETATIONS_RANGE> range;
    std::vector<unsigned> position;   // body index -> position
    int deltaLiteral = -1;
    int lastRecursive = -1;
    unsigned positiveCount = 0;
    unsigned literalCount = 0;
    unsigned deltaSize = 0;
    unsigned isolatedCount = 0;
    unsigned const* sizeI;
    unsigned const* sizeDelta;
    bool const* solved;
    bool noInstance = false;
    bool exhausted = false;
    bool hasExternal = false;
    int mode;
    unsigned occurrences[MAX_VARIABLES] = {};
};

// ---------------------------------------------------------------------------------------
// Backjumping (backjumping.cpp): binders, conflict sets and output variables of one order.
// Only literals that can produce a new binding on a new visit bind a variable (positive
// ordinary literals, #int, positive external built-ins); so no jump ever lands on a negated
// literal, an `==` or an aggregate.
class BACKJUMPING {
public:
    explicit BACKJUMPING(VarMask headVars) : headVars(headVars), outputVars(headVars) {}
    // kind: 0 rule, 1 constraint, 2 weak constraint.
    void computeStructures(OrderedBody const& body, bool const* allTrue, bool const* solved, int kind);
    void resetStructures();
    void updateConflictSet(OrderedBody const& body, unsigned pos) { conflictSet |= varsAt(body, pos); }
    void resetConflictSet() { conflictSet = 0; }
    // After the join jumps back to position `target` (it takes a new value there and
    // everything above it is unbound): drops the variables bound at `target` or above,
    // whose conflicts no longer apply, and keeps those bound below it, which still
    // decide how far back the join may go once `target` is used up.
    void keepConflictsBelow(int target);
    int computeClosestBinderCS(unsigned pos) const;

    std::vector<int> closestBinder;        // by position
    std::vector<int> closestOutputBinder;  // by position
    int greatestBinderOV = -1;

private:
    VarMask varsAt(OrderedBody const& body, unsigned pos) const;
    int highestBinderBelow(VarMask vars, unsigned pos) const;

    VarMask headVars;
    int binder[MAX_VARIABLES];
    std::vector<VarMask> aggregateGlobalVars;  // by position
    VarMask outputVars;
    VarMask conflictSet = 0;
    int lastPositive = -1;
};

// ---------------------------------------------------------------------------------------
// A candidate iterator over the atoms of one literal (candidates.cpp).
struct cell {
    uint64_t freeVars = 0;           // argument positions holding an unbound variable
    bool allBound = true;
    bool hasCursor = false;
    int builtinCounter = 0;
    INTERPRETATIONS_RANGE range = rI;
    int currentSet = 0;              // 0 I true, 1 I undefined, 2 delta true, 3 delta undefined; -1 facts
    uint32_t const* cur = nullptr;   // the current candidate
    uint32_t const* end = nullptr;
    uint64_t boundMask = 0;          // argument positions known when the cell was made
    uint64_t boundHash = 0;
    unsigned pred = 0;
    unsigned bodyIndex = 0;          // the literal's place in the conjunction
};

// ---------------------------------------------------------------------------------------
// Per-predicate sets of ids.
struct PartSet {
    OrderedIds list;
    std::vector<BoundIndex> indexes;
    std::size_t stale = 0;           // ids in `list` no longer members (undefined part of I)
};

struct PredSets {
    PartSet part[P_COUNT];           // facts, I true, I undefined, old delta true/undefined
    std::vector<uint32_t> newTrue;   // new delta, in insertion order (entries may be stale)
    std::vector<uint32_t> newUndef;
};

// Brings an ordered list into the order of the program's atom sets (candidates.cpp).
void normalizeIds(AtomStore const& store, OrderedIds& o);

// The working state of one aggregate literal while its rule is instantiated (aggregates.cpp):
// a copy of the rule's aggregate function (bounds and ground set of the current arrival),
// the set atom as a literal, and what the last arrival decided.
struct AggregateWork {
    struct Element {
        uint32_t value;   // start of its values in `values`
        uint32_t id;      // the set atom's instance
        bool isTrue;
    };
    std::unique_ptr<AGGREGATEFUNCTION> fn;
    int type = 0;                     // AGGREGATE_TYPE
    LitInfo set;                      // the set atom (the first literal of the conjunction)
    std::vector<TERM> aggVars;        // the aggregate variables, in order
    VarMask aggVarMask = 0;
    std::vector<Element> elements;    // scratch of one arrival
    std::vector<TERM> values;
    std::vector<TERM> tuple;          // scratch: the values of one element of the ground set
    int assignedVar = -1;             // the guard variable this arrival bound, -1 none
    bool decided = false;             // the join decided the literal (not in the ground body)
    bool fails = false;               // the literal does not hold under the current bindings
};

struct GroundingState {
    GroundingState(DEPGRAPH<ATOM> const& graph, bool printInstantiation, int& status);

    // --- driver (grounding.cpp) ----------------------------------------------------------
    void init();
    bool Ground();
    bool isAlreadyInstantiated(RULE const& r, unsigned component) const;
    bool hasUnstratifiedAggregates(RULE const& r, unsigned component) const;
    void UpdateI();
    void swapDeltas();
    void clearDeltas();
    void materializeI();
    // Ends every grounding, successful or not: materializes I, frees the grounder's tables,
    // then makes the buffered rules and constraints into GroundIDB and GroundConstraints.
    void finish();
    // Ground constraints are gathered in fixed-size chunks while the lookup table is alive
    // and moved into GroundConstraints, sized exactly, once it is freed. Growing one vector
    // instead keeps its old block beside the new one, up to twice the constraints, at the
    // very point where a large grounding peaks. A chunk is larger than the blocks the
    // allocator maps directly (base/memory.h), so each one goes back to the system as soon
    // as it has been moved, and only its written pages ever count.
    static constexpr std::size_t kConstraintChunk = (std::size_t(4) << 20) / sizeof(GCONSTRAINT);
    std::vector<std::vector<GCONSTRAINT>> pendingConstraints;
    void flushConstraints();
    // Empties the deltas and frees their lists, the store's delta stamps and the map from
    // ground atoms back to ids once the rules are done and simplified: constraints are
    // instantiated against I alone, and the peak of a large grounding falls there.
    void releaseDeltas();
    // Frees what only the component walk needs (lookup table, indexes, facts lists), once
    // the constraints are grounded; releaseDeltas has run before them.
    void releaseWorkingMemory();
    template <class Clause> bool failedInstantiation(Clause const& c);

    // --- rules (groundrules.cpp) ---------------------------------------------------------
    void InstantiateRule(RULE const& r, bool exit, bool& changed, unsigned iteration, unsigned component);
    void AddToGroundIDB(RULE const& r, bool& changed, unsigned component);
    // Also leaves the id of each head atom in headFound (NO_ID when never interned).
    bool trueHead(RULE const& r);
    bool isAlwaysFalse(RULE const& r) const;
    // Fills `ground` from the body under the substitution; useDelta: consult the old delta.
    void fillGConjunction(GCONJUNCTION& ground, std::vector<LitInfo> const& body, bool useDelta);
    void makeTrue(uint32_t id, bool& changed);
    // Decides what the final I settles in the buffered rules and rebuilds the undefined part
    // of I from the heads of the rules that stay; the rules themselves are simplified when
    // they are made (expandRules), by the same walk, from the truth of their atoms noted here.
    void SimplifyGroundIDB();

    // Ground rules are buffered in a compact form while the grounder's tables are alive and
    // made into GRULEs only once those are freed: a rule of two head atoms takes 16 bytes
    // here against 96 as a GRULE, and the peak of a large grounding falls before the end.
    // A record is a run of words in one chunk: head count h, body count b, then (when b > 0)
    // the separator, then the h head atoms and the b body atoms, positive ones first.
    static constexpr std::size_t kRuleChunkWords = (std::size_t(4) << 20) / sizeof(uint32_t);
    struct RuleBuffer {
        std::vector<std::vector<uint32_t>> chunks;
        std::size_t rules = 0;
        void clear() { chunks.clear(); rules = 0; }
    } pendingRules;
    bool simplifyPending = false;        // SimplifyGroundIDB ran: expandRules applies it
    std::vector<uint8_t> trueAtom;       // GATOM index -> true in the final I (for the above)
    bool atomTrue(uint32_t g) const { return g < trueAtom.size() && trueAtom[g]; }
    void bufferRule(GDISJUNCTION const& head, GCONJUNCTION const* body);
    // Appends the buffered rules to GroundIDB in the order they were found (simplified
    // when SimplifyGroundIDB ran) and frees the buffer.
    void expandRules();
    // Frees the store and the per-predicate sets once I is materialized.
    void releaseTables();

    // --- constraints (constraints.cpp) ---------------------------------------------------
    // The join over the body of a constraint (kind 1) or weak constraint (kind 2); a body
    // without literals goes to `add` as it stands.
    template <class Clause, class Add>
    void instantiateConstraintBody(Clause const& c, int kind, unsigned iteration, Add add);
    void InstantiateConstraint(CONSTRAINT const& c, unsigned iteration);
    void InstantiateWeakConstraint(WEAKCONSTRAINT const& c, unsigned iteration);
    void AddToGroundCONSTRAINTS(CONSTRAINT const& c);
    void AddToGroundWEAKCONSTRAINTS(WEAKCONSTRAINT const& c);
    bool ignoreConstraint(CONSTRAINT const& c) const;

    // --- the join (instantiate.cpp) ------------------------------------------------------
    // kind 0 rule (clause is a RULE), 1 constraint, 2 weak constraint.
    void InstantiateBody(OrderedBody& body, int kind, bool exit, void const* clause,
                         bool& changed, unsigned component, VarMask headVars);
    void addSolution(int kind, void const* clause, bool& changed, unsigned component);
    void pushCell(OrderedBody const& body, unsigned pos);
    void Restore(LitInfo const& l, cell const& c);
    void backToLit(OrderedBody const& body, int& cursor, int target);

    // --- matching (matching.cpp) ---------------------------------------------------------
    bool Match(LitInfo const& l, cell& c);
    bool MatchBuiltin(LitInfo const& l, cell& c);
    bool negatedBuiltinHolds(LitInfo const& l) const;
    bool negativeLiteralIsFalse(LitInfo const& l) const;
    bool matchBoundLiteral(LitInfo const& l, uint32_t* found = nullptr) const;
    bool MatchExternalBuiltin(LitInfo const& l, unsigned bodyIndex, OrderedBody const& body);
    bool bindOutputs(LitInfo const& l, CONSTANT* args, int const* slot);
    // Aggregates (aggregates.cpp).
    bool MatchAggregate(LitInfo const& l);
    bool checkViolatedAggregate(LitInfo const& l);
    void RestoreAggregate(LitInfo const& l);
    // Adds the ground form of an undecided aggregate literal to a ground body.
    void fillAggregate(GCONJUNCTION& ground, LitInfo const& l);
    AggregateWork& aggregateWork(LitInfo const& l);
    // The working state of an aggregate literal that the join has reached, null before.
    AggregateWork* reachedWork(LitInfo const& l) const;
    std::unordered_map<LITERAL const*, std::unique_ptr<AggregateWork>> aggWork;

    // --- candidates (candidates.cpp) -----------------------------------------------------
    void makeCell(cell& c, LitInfo const& l, INTERPRETATIONS_RANGE range);
    void advance(cell& c);
    void settle(cell& c);
    bool openSet(cell& c, int set);   // points the cursor at set `set`; false if none
    void normalize(PartSet& ps, int part);
    std::pair<uint32_t const*, uint32_t const*> spanOf(unsigned pred, int part, uint64_t mask, uint64_t hash);

    // --- atoms ---------------------------------------------------------------------------
    // Instantiates the literal's arguments under the substitution into `buf`.
    void instantiateArgs(TERM const* args, unsigned n, TERM* buf) const;
    uint32_t findInstance(unsigned pred, TERM const* args, unsigned n) const;
    uint32_t internInstance(unsigned pred, TERM const* args, unsigned n);
    GATOM gatomOf(uint32_t id);
    void insertNewDelta(uint32_t id, bool truePart);
    bool inOld(uint32_t id, bool truePart) const { return store.inDelta(id, true, truePart); }
    bool inNew(uint32_t id, bool truePart) const { return store.inDelta(id, false, truePart); }
    PartSet& partOf(unsigned pred, int part) { return preds[pred].part[part]; }

    DEPGRAPH<ATOM> const& depgraph;
    bool printInstantiation;
    int& status;

    TERM substitution[MAX_VARIABLES];
    AtomStore store;
    std::vector<PredSets> preds;
    std::vector<unsigned> newDirty, oldDirty;   // predicates with atoms in the new / old delta
    std::vector<char> newDirtyMark, oldDirtyMark;
    std::vector<unsigned> iDirty;               // predicates whose I lists got atoms (for materializeI)

    unsigned predicateCount = 0;
    std::unique_ptr<bool[]> allTrue, solved;
    std::vector<unsigned> sizeI, sizeDelta, sizeNewDelta;

    std::vector<uint32_t> gatomToId;            // GATOM index -> id (NO_ID: not from this grounder)
    unsigned gatomSource = GATOM::h2iTable.newSource();   // this grounder's insertFresh source
    std::vector<uint32_t> headIds;              // scratch of AddToGroundIDB
    std::vector<uint32_t> headFound;            // ids of the head atoms, by trueHead
    // The id each positive ordinary literal matched last, by body index; valid for the
    // literals on the join's path, so the add operations need no second lookup.
    std::vector<uint32_t> matchedId;
    bool haveMatched = false;

    // Per-call state of the join, reused across calls.
    std::vector<cell> cells;
    std::vector<LitInfo> const* currentBody = nullptr;
    bool useDelta = false;          // matching consults the old delta (rules only)
    TERM scratch[MAX_VARIABLES];
};

}  // namespace grounding
