// The after-parsing hook of the planning front-end: the action description
// becomes rules of the main language.
//
// The background program (the main-language input) must fit planning: no
// weak constraints, no aggregates, no predicate named like a fluent or an
// action. Then come, in this order: the cost weak constraints and cost rules
// of the action declarations, the rewrite of cyclic executability conditions,
// one rule per statement (timestamp.cpp), the limits on the actions per step,
// the plan length, the time facts and the goal. Every answer set of the
// result is a plan of length L: its true action atoms with time t < L are the
// actions of step t.
#include <functional>
#include <iostream>
#include <sstream>

#include "base/exit.h"
#include "base/settings.h"
#include "frontends/planning/kprogram.h"
#include "frontends/planning/plan.h"
#include "input/builders.h"
#include "input/parser.tab.h"
#include "model/depgraph.h"
#include "model/program.h"

namespace {

// Prints the message and ends the run with status 1. Being noreturn, it can end any check below
// without an else-branch.
[[noreturn]] void refuse(const char* message) {
    std::cerr << message << std::endl;
    SafeExit(1);
}

bool upperInitial(const std::string& s) { return !s.empty() && s[0] >= 'A' && s[0] <= 'Z'; }

// Refuses weak constraints, aggregates in constraints or rule bodies, and fluent or action names
// that the background already uses as predicates. An unstratified or disjunctive background only
// draws a warning.
void checkBackground() {
    if (!WConstraints.empty()) refuse("Background knowledge must not contain weak constraints.");
    auto aggregate = [](const CONJUNCTION& body) {
        for (const LITERAL& l : body)
            if (l.isAggregate() || l.getType() == PREDICATE_NAMES::PRED_AGGREGATE) return true;
        return false;
    };
    for (const CONSTRAINT& c : Constraints)
        if (aggregate(c)) refuse("Background knowledge must not contain aggregates.");
    for (const RULE& r : IDB)
        if (r.getBody() && aggregate(*r.getBody())) refuse("Background knowledge must not contain aggregates.");

    {
        // The graph covers only the background rules, with no constraints. The break keeps the
        // warning to one line however many components fail.
        DEPGRAPH<ATOM> graph(IDB, CONSTRAINTS{}, DG_RECURSION_BY_PREDICATE | DG_NEGATIVE_DISJUNCTIVE_EDGES);
        for (unsigned c = 0; c < graph.getNumberOfComponents(); ++c) {
            if (!graph.isStratified(c) || graph.isDisjunctive(c)) {
                std::cerr << "Warning: Background knowledge is either unstratified or includes disjunction."
                          << std::endl;
                break;
            }
        }
    }

    // Both the name and its strongly negated form "-name" count as used, so a background rule
    // about -p also bars a fluent p.
    auto used = [](const char* name) {
        return ATOM::Predicates.find(name).second ||
               ATOM::Predicates.find(("-" + std::string(name)).c_str()).second;
    };
    for (unsigned i = 0; i < fluents.size(); ++i)
        if (used(fluents.getName(i)))
            refuse("Predicate names used in the background knowledge can not be used as fluent names.");
    for (unsigned i = 0; i < actions.size(); ++i)
        if (used(actions.getName(i)))
            refuse("Predicate names used in the background knowledge can not be used as action names.");
}

// True when the executability conditions among the actions form a cycle: an
// executable statement for a whose if-part has the positive action literal b
// makes a depend on b. Depth-first search with an explicit stack.
bool executabilityCyclic() {
    // Edges run from the action of an executability statement to each positive action literal of
    // its if-part. For example, "executable a if b" and "executable b if a" give a→b and b→a, and
    // the search from a meets a again while a is still on the path.
    const unsigned n = actions.size();
    std::vector<std::vector<unsigned>> edges(n);
    for (const KRULE& s : krules) {
        if (!s.head || s.ifPart.empty() || !isAction(s.head->name)) continue;
        const unsigned a = actions.find(s.head->name.c_str()).first;
        for (const KLITERAL& l : s.ifPart)
            if (!l.naf && isAction(l.atom.name)) edges[a].push_back(actions.find(l.atom.name.c_str()).first);
    }
    std::vector<unsigned char> state(n, 0);   // 0 new, 1 on the path, 2 done
    std::vector<std::pair<unsigned, size_t>> stack;
    for (unsigned root = 0; root < n; ++root) {
        if (state[root]) continue;
        stack.push_back({root, 0});
        state[root] = 1;
        while (!stack.empty()) {
            auto& [v, next] = stack.back();
            if (next == edges[v].size()) {
                state[v] = 2;
                stack.pop_back();
                continue;
            }
            const unsigned w = edges[v][next++];
            // Reaching a node still on the path closes a cycle; a self-loop such as "executable a
            // if a" is found at once. A node marked done was fully explored without finding one,
            // so it is not entered again.
            if (state[w] == 1) return true;
            if (state[w] == 0) {
                state[w] = 1;
                stack.push_back({w, 0});
            }
        }
    }
    return false;
}

// The weak constraint and the rule that charge the cost of an action.
void translateCosts() {
    for (const KRULE& d : declarations) {
        if (!d.costs) continue;
        const std::string& cost = *d.costs;
        // The cost text is "value" or "value:level", split at the first colon. For "C:2" on a(X)
        // with levels in use, the key atom is $costs_a(X,T$,2,C), the weak constraint is ":~
        // $costs_a(X,T$,2,C), 0 < C. [C:2]" and the rule is "$costs_a(X,T$,2,C) :- a(X,T$)"
        // followed by the declaration's conditions.
        const size_t colon = cost.find(':');
        const std::string value = cost.substr(0, colon);
        const std::string level = colon == std::string::npos ? std::string() : cost.substr(colon + 1);
        KPARAMS params = d.head->params;
        params.push_back("T$");
        std::ostringstream args;
        print_list(args, params, ",");
        std::ostringstream k;
        k << "$costs_" << d.head->name << "(" << args.str();
        if (costLevelsUsed) k << "," << level;
        k << "," << value << ")";

        std::ostringstream weak;
        weak << ":~ " << k.str();
        // A value or level with an upper-case initial is a variable, and the guard lets the weak
        // constraint apply only when that amount is positive.
        if (upperInitial(value)) weak << ", 0 < " << value;
        if (upperInitial(level)) weak << ", 0 < " << level;
        weak << ". [" << cost << "]";

        std::ostringstream rule;
        rule << k.str() << " :- " << (d.head->negated ? "-" : "") << d.head->name << "(" << args.str() << ")";
        if (!d.ifPart.empty()) {
            rule << ", ";
            print_list(rule, d.ifPart, ",");
        }
        // T$1 occurs only when the cost or an after-part literal mentions it. The $nexttime
        // literal then binds it to the step after T$.
        bool nextTime = cost.find("T$1") != std::string::npos;
        if (!d.afterPart.empty()) {
            rule << ", ";
            print_list(rule, d.afterPart, ",");
            for (const KLITERAL& l : d.afterPart)
                for (const std::string& p : l.atom.params)
                    if (p == "T$1") nextTime = true;
        }
        if (nextTime) rule << ", $nexttime(T$,T$1)";
        rule << ".\n";

        if (!parseStringStream(weak) || !parseStringStream(rule)) {
            std::cerr << "Error while translating declaration:\n   " << d << std::endl;
            SafeExit(1);
        }
    }
}

// Cyclic executability: each executable statement S for a derives $exec_a
// instead, a itself becomes freely executable (E1), and taking a without its
// executability derives $abs (E2).
void rewriteCyclicExecutability() {
    // New statements are collected apart and appended after the loop, since pushing into krules
    // while s refers into it could move its elements.
    std::vector<KRULE> added;
    for (KRULE& s : krules) {
        if (!s.head || s.ifPart.empty() || !isAction(s.head->name)) continue;
        KRULE e1;
        e1.isTotal = true;
        // E1 and E2 copy the head before it is renamed to $exec_ below. E1 is total with an empty
        // if-part, so translate() lets a be chosen freely at every action time. E2 has no head, so
        // it becomes a rule for $abs, or a plain constraint when bit 2 of FPlan is set.
        e1.head = s.head;
        KRULE e2;
        e2.afterPart.push_back(KLITERAL{false, *s.head});
        e2.afterPart.push_back(KLITERAL{true, KATOM{false, "$exec_" + s.head->name, s.head->params}});
        s.head = KATOM{false, "$exec_" + s.head->name, s.head->params};
        // The $exec_ head is derived, never guessed, so the statement is no longer total.
        s.isTotal = false;
        added.push_back(std::move(e1));
        added.push_back(std::move(e2));
    }
    for (KRULE& r : added) krules.push_back(std::move(r));
}

void parseOrFail(std::ostringstream& text, const char* place) {
    // The text is generated here, so a parse failure is reported as an internal error rather than
    // as a user error.
    if (!parseStringStream(text)) InternalError(place);
}

void actionLimits() {
    // A limit of 0 means none: both zero leaves the number of actions per step free, and
    // maxActions 0 with minActions set gives only a lower bound.
    if (minActions == 0 && maxActions == 0) return;
    if (maxActions != 0 && maxActions < minActions)
        refuse("-planminactions: Minimum number of actions must be less than or equal to maximum number of "
               "actions per time.");
    // At most one action per step is written as pairwise constraints. Every other combination of
    // limits uses a #count aggregate.
    if (minActions == 0 && maxActions == 1) processNoConc();
    else constrainNumberOfActions();
}

void fixPlanLength() {
    // A length given in the input overrides one set otherwise. A negative value means no length
    // was given.
    if (maxPlanLengthParsed >= 0) {
        maxPlanLength = maxPlanLengthParsed;
    } else if (maxPlanLength < 0) {
        maxPlanLength = 0;
        std::cerr << "Warning: No plan length given. Plan length defaults to zero." << std::endl;
    }
    // The time facts use the integers 0..L, so the largest integer seen is raised to at least L.
    if (MaxIntegerSeen < maxPlanLength) MaxIntegerSeen = maxPlanLength;
    if (MaxInteger >= 0 && MaxInteger < maxPlanLength)
        std::cerr << "Warning: #maxint is smaller than plan length." << std::endl;
}

void addTimeFacts() {
    const int L = maxPlanLength;
    // For L = 2 this gives $time(0), $time(1) and $time(2), $actiontime(0) and $actiontime(1),
    // $nexttime(0,1) and $nexttime(1,2). The last state has no $actiontime.
    for (int t = 0; t <= L; ++t) {
        EDB.add(ATOM("$time", std::vector<TERM>{TERM::integer(t)}, PREDICATE_NAMES::PRED_EDB));
        if (t < L) {
            EDB.add(ATOM("$actiontime", std::vector<TERM>{TERM::integer(t)}, PREDICATE_NAMES::PRED_EDB));
            EDB.add(ATOM("$nexttime", std::vector<TERM>{TERM::integer(t), TERM::integer(t + 1)},
                         PREDICATE_NAMES::PRED_EDB));
        }
    }
}

// The goal rule $goal :- G(L) and the constraint :- not $goal.
void addGoal() {
    if (!Goal) refuse("No goal query has been specified.");
    // This keeps the goal as written, before the time argument is added, for the unsafety message.
    const KLITERALS written = *Goal;
    const std::string L = std::to_string(maxPlanLength);
    for (KLITERAL& l : *Goal) {
        if (!isFluent(l.atom.name)) refuse("Only fluent literals allowed in planning goal queries.");
        l.atom.params.push_back(L);
    }
    {
        CONJUNCTION body;
        body.add(LITERAL(ATOM("$goal", nullptr, PREDICATE_NAMES::PRED_IDB), true));
        Constraints.push_back(CONSTRAINT(body));
    }
    CONJUNCTION body;
    for (const KLITERAL& l : *Goal) {
        std::vector<TERM> args;
        for (const std::string& p : l.atom.params) {
            // A parameter starting with a digit becomes an integer, "_" becomes a fresh variable,
            // and anything else is parsed as a term. LocalVariables is cleared after the rule so
            // these fresh numbers do not carry into later rules.
            if (!p.empty() && p[0] >= '0' && p[0] <= '9') {
                args.push_back(TERM::integer(static_cast<int>(std::strtol(p.c_str(), nullptr, 10))));
            } else if (p == "_") {
                args.push_back(TERM::variable(LocalVariables.fresh()));
            } else {
                TERM* t = newTERM(p.c_str());
                args.push_back(*t);
                delete t;
            }
        }
        if (l.atom.negated) {
            ATOM* a = newNegativeATOM(l.atom.name.c_str(), &args);
            body.add(LITERAL(std::move(*a), l.naf));
            delete a;
        } else {
            body.add(LITERAL(ATOM(l.atom.name.c_str(), &args, PREDICATE_NAMES::PRED_IDB), l.naf));
        }
    }
    if (!body.isSafe()) {
        std::cerr << "Goal query is not safe:\n   ";
        print_list(std::cerr, written, ",");
        std::cerr << "? (" << L << ")" << std::endl;
        SafeExit(1);
    }
    DISJUNCTION head;
    head.push_back(ATOM("$goal", nullptr, PREDICATE_NAMES::PRED_IDB));
    IDB.push_back(RULE(&head, &body));
    LocalVariables.clear();
}

} // namespace

void processNoConc() {
    std::ostringstream text;
    const unsigned n = actions.size();
    for (unsigned i = 0; i < n; ++i) {
        const std::string a = actions.getName(i);
        // The last argument of every action is time, so m counts the other parameters.
        const unsigned m = actions.getArity(i) - 1;
        std::string a1 = a + "(", a2 = a + "(";
        // The two copies of a use disjoint variables, even numbers in a1 and odd in a2. For
        // a(P,Q,T), m = 2 gives a1 = a(X4,X2,T) and a2 = a(X3,X1,T). The constraints with "X4!=
        // X3" and "X2!= X1" then forbid two distinct instances of a at the same T.
        for (unsigned k = m; k >= 1; --k) {
            a1 += "X" + std::to_string(2 * k) + ",";
            a2 += "X" + std::to_string(2 * k - 1) + ",";
        }
        a1 += "T)";
        a2 += "T)";
        for (unsigned k = m; k >= 1; --k)
            text << ":- " << a1 << ", " << a2 << ", X" << 2 * k << "!= X" << 2 * k - 1 << ".\n";
        // Each later action b gets variables numbered above 2m, so none clashes with a1's. This
        // yields one constraint per unordered pair of actions, forbidding both at the same step.
        for (unsigned j = i + 1; j < n; ++j) {
            const unsigned bn = actions.getArity(j) - 1;
            text << ":- " << a1 << ", " << actions.getName(j) << "(";
            for (unsigned v = 2 * m + bn; v >= 2 * m + 1; --v) text << "X" << v << ", ";
            text << "T).\n";
        }
    }
    parseOrFail(text, "processNoConc");
}

void constrainNumberOfActions() {
    std::ostringstream text;
    for (unsigned i = 0; i < actions.size(); ++i) {
        const unsigned m = actions.getArity(i) - 1;
        text << "$proj_action(" << actions.getName(i) << ",";
        // Every action is projected to the same arity by padding with 0, so one #count covers all
        // actions. With maxActionArity 2, a(X,T) gives "$proj_action(a,X1,0,T) :- a(X1,T)."
        for (unsigned u = 1; u <= maxActionArity; ++u) {
            if (u <= m) text << "X" << u << ",";
            else text << "0,";
        }
        text << "T) :- " << actions.getName(i) << "(";
        for (unsigned u = 1; u <= m; ++u) text << (u > 1 ? "," : "") << "X" << u;
        if (m > 0) text << ",";
        text << "T).\n";
    }
    std::string vars;
    for (unsigned u = 1; u <= maxActionArity; ++u) vars += ",X" + std::to_string(u);
    text << ":-$actiontime(T), not " << minActions << " <= #count{A" << vars << ":$proj_action(A" << vars
         << ",T)}";
    if (maxActions != 0) text << "<= " << maxActions;
    text << ".\n";
    parseOrFail(text, "constrainNumberOfActions");
}

void PlanCallbackAfterParsing() {
    checkBackground();
    // Cyclicity is judged on the statements as parsed, before the rewrite adds E1 and E2.
    execCyclic = executabilityCyclic();
    translateCosts();
    // The rewrite runs before the loop below, so the added statements are saved and translated
    // too.
    if (execCyclic) rewriteCyclicExecutability();
    for (size_t i = 0; i < krules.size(); ++i) {
        // save() must run first, because it adds the requires-literals that translate() then
        // time-stamps into the rule.
        krules[i].save();
        krules[i].translate();
    }
    actionLimits();
    fixPlanLength();
    addTimeFacts();
    addGoal();
    GATOM(ATOM("$abs", nullptr, PREDICATE_NAMES::PRED_IDB));
    GATOM(ATOM("$goal", nullptr, PREDICATE_NAMES::PRED_IDB));
}
