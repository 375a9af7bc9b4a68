// Rule builders: what the main-language parser calls to turn what it has read
// into the program.
//
// Terms, built-in and truly negated atoms, object references, and finally the
// statements: newRule files a fact or rule (into EDB, IDB or the current
// object), newConstraint a constraint into Constraints, newWeakConstraint a
// weak constraint into WConstraints. Each statement builder applies the
// equality binding, the safety test and the limit of 60 variables; a refused
// statement is reported through yyerror, counted in parser_errors and
// dropped. Every builder stores deep copies: the caller keeps what it passed.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/rule.h"

/// The variables of the statement being read. Variables are numbered from 0
/// in order of first appearance; `_` and the variable standing for a function
/// term take a number from the same counter (a function term's variable also
/// enters the map under its generated name).
struct LOCAL_VARIABLES {
    unsigned count = 0;                          ///< numbers handed out so far
    std::map<std::string, unsigned> names;       ///< variable name -> number

    /// The number of `name`, entering it with the next number when new.
    unsigned lookup(const std::string& name);
    /// A fresh number that no name maps to.
    unsigned fresh() { return count++; }
    bool empty() const { return count == 0; }
    void clear() { count = 0; names.clear(); }
};

extern LOCAL_VARIABLES LocalVariables;
extern unsigned CurrentOID;               ///< object whose block is being read; 0 outside blocks
extern std::set<unsigned> NegativeAtoms;  ///< predicate indexes of the truly negated predicates met
extern int MaxIntegerSeen;                ///< largest integer constant read so far (-1: none)

/// The native built-ins, used directly as predicate indexes (the driver enters
/// "==" at index 0 and "#int" at index 1 before parsing).
enum BUILTIN : unsigned { BUILTIN_EQUAL = 0, BUILTIN_INT = 1 };

/// A variable when the text begins with an upper-case letter A-Z (numbered in
/// LocalVariables), else a symbolic constant or quoted string (interned).
TERM* newTERM(const char* text);
/// A vector of copies of t1 and of those of t2, t3 that are not null.
std::vector<TERM>* newTERMS(const TERM* t1, const TERM* t2 = nullptr, const TERM* t3 = nullptr);
/// An atom of the native built-in `kind` over a copy of `args` (none when null);
/// the predicate table is not consulted.
ATOM* newBuiltin(BUILTIN kind, const std::vector<TERM>* args);
/// An atom of the predicate "-" + name (TYPE 0); its index enters NegativeAtoms.
ATOM* newNegativeATOM(const char* name, const std::vector<TERM>* args = nullptr);
/// Appends the index of the first object named `name` to `parents` (a new list
/// when null) and returns it; reports "Undefined object identifier" (counted)
/// and returns the list unchanged when no such object was opened before.
std::vector<unsigned>* newOIDindex(std::vector<unsigned>* parents, const char* name);

/// The facts of `predicate` stored in EDB become rules without body in IDB,
/// in the order of its fact set (the predicate now heads a rule).
void moveFactsToIDB(unsigned predicate);

/// Files a fact or rule into the current object (object 0: EDB / IDB).
/// Post: LocalVariables is cleared, whatever the outcome.
void newRule(const RULE& rule);
/// Files a constraint into Constraints. Post: LocalVariables is cleared.
void newConstraint(CONJUNCTION& body);
/// Files a weak constraint into WConstraints; `weights` (weight in
/// thousandths, level) is null when its weight form was refused, and then
/// nothing is stored. Post: LocalVariables is cleared.
void newWeakConstraint(CONJUNCTION* body, const std::pair<TERM, TERM>* weights);

/// For every positive `==` literal with a variable on one side and a constant,
/// string or integer on the other, replaces that variable by the value in the
/// head (when given) and throughout the body; the literal becomes value == value.
void bindTermOfBuiltinEquality(DISJUNCTION* head, CONJUNCTION& body);
/// Replaces `oldTerm` by `value` in every literal of the body: the arguments of
/// ordinary and built-in literals, and in an aggregate literal the literals of
/// its own conjunction and each guard equal to `oldTerm` (not its aggregation terms).
void substitute(CONJUNCTION& body, const TERM& value, const TERM& oldTerm);
/// Marks `atom` defeasible in the parent objects (recursively up the hierarchy).
void set_defeasible(const ATOM& atom, const std::vector<unsigned>* parents);
