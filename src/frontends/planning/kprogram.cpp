// The action description's records: the process-wide state, the text form of
// statements, and the checks that the planning grammar runs on every
// declaration, statement and goal it reduces.
//
// Every check reports through yyerror and counts the error; the statement is
// kept anyway (the run stops after all input is read, before any translation).
#include "frontends/planning/kprogram.h"

#include <iostream>

#include "base/settings.h"
#include "input/builders.h"
#include "input/parse_state.h"
#include "model/atomset.h"

PREDICATE_NAMES fluents;
PREDICATE_NAMES actions;
std::vector<KRULE> declarations;
std::vector<KRULE> krules;
// Owned by the front-end: processGoal deletes the previous goal before it installs a new one, and
// stays null when the goal has no literals.
KLITERALS* Goal = nullptr;
// Set only when no plan length was given on the command line (maxPlanLength < 0); a goal without a
// length resets it to -1.
int maxPlanLengthParsed = -1;
unsigned maxActionArity = 0;
bool costsUsed = false;
bool costLevelsUsed = false;
int declType = 0;
bool init = false;
bool timeAllowed = false;
bool execCyclic = false;
GATOMSET* fluentGatoms = nullptr;
GATOMSET* actionGatoms = nullptr;
GATOMSET* costGatoms = nullptr;

bool planningLanguageC() { return OptionFrontend == 6; }
bool isFluent(const std::string& name) { return fluents.find(name.c_str()).second; }
bool isAction(const std::string& name) { return actions.find(name.c_str()).second; }

// The time is the last argument. A fluent at(x,3) gives 3. A propositional atom, or one whose last
// argument is not an integer, gives -1.
int atomTime(const ATOM& a) {
    if (a.getArity() == 0) return -1;
    const TERM& t = a.getParam(a.getArity() - 1);
    return t.isInteger() ? t.getInt() : -1;
}

// Every failed check counts one error, and the parser goes on. So one statement can add several
// errors to parser_errors.
void planCountedError(const char* message) {
    yyerror(message);
    ++parser_errors;
}

std::ostream& operator<<(std::ostream& os, const KLITERAL& l) {
    if (l.naf) os << "not ";
    if (l.atom.negated) os << "-";
    os << l.atom.name;
    if (!l.atom.params.empty()) {
        os << "(";
        print_list(os, l.atom.params, ",");
        os << ")";
    }
    return os;
}

// The keyword depends on the head. A declaration prints "fluents:" or "actions:". A total
// statement prints "total" on a fluent and "executable" on an action. Any other statement prints
// "caused". A statement without a head prints "caused false".
std::ostream& operator<<(std::ostream& os, const KRULE& r) {
    if (r.head) {
        const bool fluent = isFluent(r.head->name);
        if (r.isDecl) os << (fluent ? "fluents: " : "actions: ");
        else if (r.isTotal) os << (fluent ? "total " : "executable ");
        else os << "caused ";
        os << KLITERAL{false, *r.head};
    } else {
        os << "caused false";
    }
    if (!r.ifPart.empty()) {
        os << (r.isDecl ? " requires " : " if ");
        print_list(os, r.ifPart, ",");
    }
    if (r.isDecl && r.costs) {
        os << " costs ";
        // Without levels only the value before ':' is written, so "5:2" prints "5". Text without
        // ':' makes find return npos, and substr keeps all of it.
        if (costLevelsUsed) os << *r.costs;
        else os << r.costs->substr(0, r.costs->find(':'));
    }
    if (!r.afterPart.empty()) {
        os << (r.isDecl ? " where " : " after ");
        print_list(os, r.afterPart, ",");
    }
    return os << ".";
}

void processRule(const KATOM* head, const KLITERALS* ifPart, const KLITERALS* afterPart, bool isTotal) {
    // A null part and an empty part are treated alike. Checks report but never stop the statement
    // from being stored.
    const bool hasIf = ifPart && !ifPart->empty();
    const bool hasAfter = afterPart && !afterPart->empty();
    if (!head && !hasIf && !hasAfter) planCountedError("Empty rules not allowed");
    if (init && hasAfter) planCountedError("No dynamic rules allowed in initial section");
    // Total statements escape this check, which lets "executable" statements have action heads.
    if (head && !isTotal && !isFluent(head->name)) planCountedError("Only fluents can be caused");
    KRULE r;
    r.isInitial = init;
    r.isTotal = isTotal;
    if (head) r.head = *head;
    if (hasIf) r.ifPart = *ifPart;
    if (hasAfter) r.afterPart = *afterPart;
    krules.push_back(std::move(r));
    LocalVariables.clear();
}

void processDecl(const KATOM& atom, const KLITERALS* requiresPart, const KLITERALS* where, const std::string* costs) {
    if (costs && declType == 1) planCountedError("Costs not allowed for fluents");
    // Only a first upper-case letter counts as a variable. Strings, integers, "_" and empty text
    // are reported once per parameter.
    for (const std::string& p : atom.params)
        if (p.empty() || p[0] < 'A' || p[0] > 'Z')
            planCountedError("Only variables allowed in action/fluent declaration");
    // Fluents and actions share one name space, so redeclaring a name in either section is
    // reported.
    if (isFluent(atom.name) || isAction(atom.name)) planCountedError("Action/Fluent name already in use");
    // One extra argument holds the time: move(X,Y) is registered with arity 3, while
    // maxActionArity records 2.
    const unsigned arity = static_cast<unsigned>(atom.params.size()) + 1;
    if (declType == 0) {
        actions.add(atom.name.c_str(), arity, PREDICATE_NAMES::PRED_IDB);
        if (atom.params.size() > maxActionArity) maxActionArity = static_cast<unsigned>(atom.params.size());
    } else {
        fluents.add(atom.name.c_str(), arity, PREDICATE_NAMES::PRED_IDB);
    }
    KRULE d;
    d.isTotal = true;
    d.isDecl = true;
    d.head = atom;
    if (requiresPart) d.ifPart = *requiresPart;
    if (where) d.afterPart = *where;
    if (costs) d.costs = *costs;
    declarations.push_back(std::move(d));
    LocalVariables.clear();
}

void processGoal(KLITERALS* literals, int planLength) {
    // An empty goal is freed and treated like no goal literals at all.
    if (literals && literals->empty()) {
        delete literals;
        literals = nullptr;
    }
    if (Goal) {
        std::cerr << "Warning: goal: ";
        if (literals) print_list(std::cerr, *literals, ",");
        std::cerr << "? (";
        if (planLength >= 0) {
            // The command-line plan length overrides the one written with the goal, both in this
            // warning and in maxPlanLengthParsed below.
            std::cerr << (maxPlanLength >= 0 ? maxPlanLength : planLength) << ") replaces goal: ";
        } else {
            std::cerr << (maxPlanLength >= 0 ? maxPlanLength : 0) << ") replaces goal:";
        }
        print_list(std::cerr, *Goal, ",");
        const int old = maxPlanLength >= 0 ? maxPlanLength : maxPlanLengthParsed;
        std::cerr << "? (" << (old < 0 ? 0 : old) << ")" << std::endl;
        delete Goal;
        Goal = nullptr;
    }
    if (planLength >= 0) {
        // For "g? (4)" with maxPlanLength -1, maxPlanLengthParsed becomes 4. With maxPlanLength 6
        // it stays unchanged.
        if (maxPlanLength < 0) maxPlanLengthParsed = planLength;
    } else {
        maxPlanLengthParsed = -1;
    }
    // Takes ownership of the literals, which may be null.
    Goal = literals;
}
