// The action description as the planning parser leaves it: atoms, literals,
// statements and declarations of the "K" and "C" action languages, their text
// form, and the front-end's process-wide state.
//
// Everything is a value: a KRULE owns its head, its literals and its cost text,
// and copies are deep, so the process-wide vectors can hold statements by
// value. A missing part (no parameters, no if-part, no after-part) is an empty
// vector; the language never writes an empty part that differs from a missing
// one. The state lives from program start to exit and is not reset between
// ".plan" files: a later file continues the same planning problem.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "model/atom.h"
#include "model/print.h"

class GATOMSET;

/// Parameters in the order written: identifiers (upper-case first letter: a
/// variable), quoted strings, decimal integers, "_", or "T$1" for "time".
using KPARAMS = std::vector<std::string>;

struct KATOM {
    bool negated = false;   // true negation ("-" or "~")
    std::string name;       // predicate name without sign, or a built-in's keyword/operator
    KPARAMS params;         // empty for a propositional atom
};

struct KLITERAL {
    bool naf = false;       // default negation ("not" / "non")
    KATOM atom;
};

using KLITERALS = std::vector<KLITERAL>;

/// One statement (in krules) or one declaration (in declarations).
struct KRULE {
    bool isInitial = false;            // statement of an "initially" block
    bool isTotal = false;              // the head is made total (atom or its negation)
    bool isDecl = false;               // a declaration
    std::optional<std::string> costs;  // declaration's cost text "value:level"
    std::optional<KATOM> head;         // none for a constraint
    KLITERALS ifPart;                  // if-literals; a declaration's requires-literals
    KLITERALS afterPart;               // after-literals; a declaration's where-literals

    /// Adds the requires-literals of the declarations of the fluents and
    /// actions the statement mentions, so that its rule is safe.
    void save();
    /// Stamps the statement with times, writes its rule and parses it; ends
    /// the process with status 1 when the rule is refused.
    void translate();
};

/// Writes the text form of a statement or declaration, for error messages.
std::ostream& operator<<(std::ostream& os, const KRULE& r);
/// "not " when naf, "-" when negated, the name, "(" parameters ")" when any.
/// Parameter and literal lists print with the program printers' print_list.
std::ostream& operator<<(std::ostream& os, const KLITERAL& l);

// --- Process-wide state --------------------------------------------------------------------
extern PREDICATE_NAMES fluents;          // declared fluents, arity = parameters + 1 (time)
extern PREDICATE_NAMES actions;          // declared actions, likewise
extern std::vector<KRULE> declarations;  // in input order
extern std::vector<KRULE> krules;        // statements in input order
extern KLITERALS* Goal;                  // the goal literals; null before any goal (owned)
extern int maxPlanLengthParsed;          // plan length written with the goal; -1 none
extern unsigned maxActionArity;          // most parameters of a declared action
extern bool costsUsed;                   // some action declaration has costs
extern bool costLevelsUsed;              // some action cost has an explicit level
extern int declType;                     // section being read: 0 actions, 1 fluents
extern bool init;                        // statements being read are initial
extern bool timeAllowed;                 // "time" may stand as a term (cost where-part)
extern bool execCyclic;                  // the executability conditions are cyclic

// Ground-atom classes, made after grounding (null before).
extern GATOMSET* fluentGatoms;
extern GATOMSET* actionGatoms;
extern GATOMSET* costGatoms;

/// True in the "C" dialect (-FPc).
bool planningLanguageC();
bool isFluent(const std::string& name);
bool isAction(const std::string& name);
/// The integer value of the last argument of a fluent or action atom; -1
/// when it is not an integer.
int atomTime(const ATOM& a);

// --- What the planning grammar calls --------------------------------------------------------
/// Checks a statement and appends it to krules (copies of the arguments).
void processRule(const KATOM* head, const KLITERALS* ifPart, const KLITERALS* afterPart, bool isTotal);
/// Checks a declaration, registers its name and appends it to declarations.
void processDecl(const KATOM& atom, const KLITERALS* requiresPart, const KLITERALS* where, const std::string* costs);
/// Installs the goal (taking the literals), with the warning when it replaces one.
void processGoal(KLITERALS* literals, int planLength);
/// Reports a message through yyerror and counts it.
void planCountedError(const char* message);
