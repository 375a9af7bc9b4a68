// The process-wide program.
//
// Every stage of the pipeline hands its result to the next through these
// objects, which live until the process ends: the parser fills the facts,
// rules, constraints, weak constraints, query and objects; the rewritings
// change them in place; the grounders produce the ground program and the
// interpretation I; the model generator and the answer printers read them.
#pragma once

#include <memory>
#include <set>
#include <vector>

#include "model/atomset.h"
#include "model/interpret.h"
#include "model/rule.h"

/// An object of an object program: its identifier, parent objects (indexes
/// into ObjectIDs), facts, rules and defeasible atoms. Object 0 is
/// #defaultobject, whose facts and rules are EDB and IDB.
class OID {
public:
    /// An object with its own, empty facts, rules and defeasible set; adopts
    /// `parents` (may be null: no parents).
    OID(TERM id, std::vector<unsigned>* parents);
    /// An object whose facts and rules live elsewhere (object 0: EDB, IDB).
    OID(TERM id, VATOMSET* facts, RULES* rules);

    TERM id;
    std::unique_ptr<std::vector<unsigned>> parents;   // null: no parents
    VATOMSET* facts;                                  // EDB for object 0
    RULES* rules;                                     // IDB for object 0
    std::unique_ptr<ATOMSET> defeasible;              // null: none

private:
    std::unique_ptr<VATOMSET> ownFacts_;
    std::unique_ptr<RULES> ownRules_;
};

// Non-ground program.
extern VATOMSET EDB;                        // facts
extern RULES IDB;                           // rules
extern CONSTRAINTS Constraints;
extern WEAKCONSTRAINTS WConstraints;
extern CONJUNCTION* Query;                  // null when there is no query (owned)
extern std::vector<OID> ObjectIDs;

// Ground program.
extern GRULES GroundIDB;
extern GCONSTRAINTS GroundConstraints;
extern GWEAKCONSTRAINTS GroundWConstraints;
extern GWEAKCONSTRAINTS ViolatedWConstraints;   // weak constraints violated by facts
extern INTERPRET I;                             // true and undefined atoms after grounding
extern unsigned MaxWeakConstraintLevel;         // highest level among the ground weak constraints

// Flags shared by several stages.
extern bool ObjectsExist;                   // ObjectIDs holds more than object 0
extern bool StrictRulesExist;               // a rule ended by "!" was read
extern bool ProjectionsExist;               // projection rewriting added auxiliary predicates
extern bool IsIDBGround;
extern bool IsConstraintsGround;
extern bool IsWConstraintsGround;
extern bool IsQueryGround;
