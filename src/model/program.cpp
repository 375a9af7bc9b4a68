// Definitions of the process-wide program.
#include "model/program.h"

// Facts and rules point into heap objects owned by this OID, so the pointers stay valid when the
// OID is moved, e.g. as ObjectIDs grows.
OID::OID(TERM id_, std::vector<unsigned>* parents_)
    : id(id_), parents(parents_), ownFacts_(std::make_unique<VATOMSET>()), ownRules_(std::make_unique<RULES>()) {
    facts = ownFacts_.get();
    rules = ownRules_.get();
    defeasible = std::make_unique<ATOMSET>();
}

// Owns nothing; defeasible and parents stay null.
OID::OID(TERM id_, VATOMSET* facts_, RULES* rules_) : id(id_), facts(facts_), rules(rules_) {}

VATOMSET EDB;
RULES IDB;
CONSTRAINTS Constraints;
WEAKCONSTRAINTS WConstraints;
CONJUNCTION* Query = nullptr;
std::vector<OID> ObjectIDs;

GRULES GroundIDB;
GCONSTRAINTS GroundConstraints;
GWEAKCONSTRAINTS GroundWConstraints;
GWEAKCONSTRAINTS ViolatedWConstraints;
INTERPRET I;
unsigned MaxWeakConstraintLevel = 0;

bool ObjectsExist = false;
bool StrictRulesExist = false;
bool ProjectionsExist = false;
bool IsIDBGround = true;
bool IsConstraintsGround = true;
bool IsWConstraintsGround = true;
bool IsQueryGround = true;
