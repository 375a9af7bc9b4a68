// The grounders: turning the rule program into the ground program.
//
// GROUNDING instantiates a non-ground program component by component, in the evaluation
// order of the dependency graph of IDB: exit rules once, recursive rules semi-naively until
// an iteration derives nothing new. It fills GroundIDB, GroundConstraints,
// GroundWConstraints and ViolatedWConstraints, raises MaxWeakConstraintLevel, and leaves in
// I the atoms true in every answer set (true part) and the heads of the ground rules left
// (undefined part). GroundPropositionalInput is the separate, single-pass translator for a
// program that is ground already; it derives nothing and leaves I empty.
//
// Usage by the pipeline:
//     DEPGRAPH<ATOM> graph(IDB, {}, DG_RECURSION_BY_PREDICATE | DG_SPECIAL_ORDERING);
//     GROUNDING g(graph, instantiate);
//     g.init(); g.status = GROUND_OK;
//     bool consistent = g.Ground();
// A false result means that no answer set exists; grounding errors (a rule with an
// aggregate over a recursive predicate, an aggregate assignment over undefined atoms, a bad
// weight or level, #int without #maxint) print their message and end the process with
// status 1 instead of returning.
#pragma once

#include <memory>
#include <vector>

#include "model/atom.h"
#include "model/atomset.h"
#include "model/depgraph.h"
#include "model/interpret.h"
#include "model/rule.h"

// Values of GROUNDING::status; it only moves away from GROUND_OK.
enum GroundStatus : int {
    GROUND_OK = 0,            // nothing went wrong so far
    GROUND_INCONSISTENT = 1,  // a ground constraint has an empty body: no answer set
    GROUND_ERROR = 2,         // an error was reported
};

// Ranges of a body literal in one semi-naive pass (which atoms it is matched against).
enum INTERPRETATIONS_RANGE : int {
    rI = 0,          // I: true atoms, then undefined atoms
    rDeltaNF = 1,    // the delta of the previous iteration only
    rI_DeltaNF = 2,  // I, then the delta
};

// Largest weak-constraint level accepted: a cost keeps one counter per level up to the
// highest one met, so larger levels are refused with an error instead of exhausting memory.
inline constexpr unsigned MAX_WEAK_CONSTRAINT_LEVEL = 100000;

namespace grounding {
struct GroundingState;  // the working memory of one run (grounding-internal.h)
}

class GROUNDING {
public:
    // `graph` is the dependency graph of IDB built with DG_RECURSION_BY_PREDICATE |
    // DG_SPECIAL_ORDERING and no constraints; it must outlive the object.
    // `printInstantiation` is -instantiate (changes only the report of a violated constraint).
    GROUNDING(DEPGRAPH<ATOM> const& graph, bool printInstantiation);
    ~GROUNDING();
    GROUNDING(GROUNDING const&) = delete;
    GROUNDING& operator=(GROUNDING const&) = delete;

    // Prepares the working memory: per-predicate arrays sized to the predicate table, EDB
    // counted and indexed. Call once, before Ground.
    void init();

    // The whole grounding: components in order, then the simplification of the ground
    // rules by the final I, constraints, weak constraints. True on success; false when
    // grounding proved that no answer set exists. Pre: init() was called. Runs once per
    // object.
    //
    // The simplification (when I has a true atom) removes from the ground rules what the
    // final I decides (a rule with a true head atom or a negative literal over a true atom;
    // positive literals over true atoms are deleted from the bodies) and rebuilds the
    // undefined part of I from the heads left.
    bool Ground();

    int status = GROUND_OK;  // GroundStatus

private:
    DEPGRAPH<ATOM> const& depgraph;
    bool printInstantiation;
    std::unique_ptr<grounding::GroundingState> state;
};

// Translates a ground program directly (chosen under -OGp when rules, constraints, weak
// constraints and query are ground, and no built-in occurs). Literals over facts-only
// predicates are decided by EDB; every other atom becomes a ground atom. False means that a
// constraint holds in every answer set (no answer set); under `instantiate` its comment lines
// are written to standard output and GroundIDB and GroundConstraints are emptied. I stays empty.
bool GroundPropositionalInput(std::vector<TRULE<ATOM, TLITERAL<ATOM>>> const& idb,
                              std::vector<TCONSTRAINT<TLITERAL<ATOM>>> const& constraints,
                              std::vector<TWEAKCONSTRAINT<TLITERAL<ATOM>>> const& wconstraints,
                              VATOMSET const& edb,
                              std::vector<TRULE<GATOM, TLITERAL<GATOM>>>& groundIDB,
                              std::vector<TCONSTRAINT<TLITERAL<GATOM>>>& groundConstraints,
                              std::vector<TWEAKCONSTRAINT<TLITERAL<GATOM>>>& groundWConstraints,
                              std::vector<TWEAKCONSTRAINT<TLITERAL<GATOM>>>& violatedWConstraints,
                              bool instantiate);

// Translates one ground body by the facts in `facts`: literals over facts-only predicates are
// decided and left out, the others are added once each to `ground` (passed empty), positive
// literals before negative ones. False when a facts-only literal is false (the body is false).
bool transformConjunction(TCONJUNCTION<TLITERAL<ATOM>> const& body, VATOMSET const& facts,
                          TCONJUNCTION<TLITERAL<GATOM>>& ground);
