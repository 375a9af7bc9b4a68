// Objects with inheritance, translated into plain rules.
//
// An object program groups facts and rules into objects that inherit from
// their parents; a more specific object overrides what an ancestor derives by
// deriving the complementary atom (p for -p, -p for p). The translation gives
// every atom of a predicate with a complementary predicate the object's
// identifier as an extra first argument, states which object precedes which
// ancestor (__prec facts), derives when an ancestor's conclusion is defeated
// (^p rules), guards the rules of defeasible conclusions by an override atom
// (__ovrN), and reads a negated literal as "in no object" through the
// projection @p over the object argument. Everything after it sees a plain
// program in EDB, IDB, Constraints and WConstraints. Answer sets print these
// atoms without their object argument.
#pragma once

#include <vector>

#include "model/program.h"

// Translates all objects (object 0 first) into EDB and IDB and adds object
// arguments to the constraints and weak constraints. False, after printing
// the reason on standard error, when the program cannot be translated
// faithfully: a fact that a descendant object contradicts (it would have to
// be a rule to be overridable), a rule or atom that the object arguments take
// past the limits of 60 variables or 60 arguments, or a query over a
// predicate with a complement under magic sets (-OMS), which reads the query
// as written. The caller then ends the run before grounding.
bool InheritanceRewriting(std::vector<OID>& objects);
