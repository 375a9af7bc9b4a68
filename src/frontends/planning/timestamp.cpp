// Time-stamping: every statement of the action description becomes one rule
// or constraint of the main language over time-stamped fluents and actions.
//
// Time is an extra last argument of every fluent and action atom: "T$1" for
// the head and the if-part (the state reached, or the step an action is taken
// at), "T$" for the after-part (the state before the transition and its
// actions), linked by $nexttime(T$,T$1); "0" for the statements of an
// "initially" block. save() first brings in the requires-literals of the
// declarations the statement mentions, so that the rule is safe; translate()
// stamps the atoms, adds the time guard, writes the text and parses it.
#include <cstring>
#include <iostream>
#include <sstream>

#include "base/exit.h"
#include "base/settings.h"
#include "frontends/planning/kprogram.h"
#include "input/parser.tab.h"

namespace {

constexpr const char* kExecPrefix = "$exec_";

bool hasExecPrefix(const std::string& name) { return name.rfind(kExecPrefix, 0) == 0; }

bool upperInitial(const std::string& s) { return !s.empty() && s[0] >= 'A' && s[0] <= 'Z'; }

const KRULE* declarationOf(const std::string& name) {
    const std::string base = hasExecPrefix(name) ? name.substr(std::strlen(kExecPrefix)) : name;
    for (const KRULE& d : declarations)
        if (d.head && d.head->name == base) return &d;
    return nullptr;
}

// The requires-literals of the declaration of X, with the declaration's head
// parameters replaced by X's and every other variable renamed apart for X.
void addRequirements(const KATOM& x, KLITERALS& into) {
    const KRULE* d = declarationOf(x.name);
    if (!d) return;
    std::string suffix = "_" + x.name;
    for (const std::string& p : x.params) suffix += p;
    for (const KLITERAL& r : d->ifPart) {
        KLITERAL l = r;
        for (std::string& q : l.atom.params) {
            bool replaced = false;
            for (size_t i = 0; i < x.params.size() && i < d->head->params.size(); ++i) {
                if (q == d->head->params[i]) {
                    q = x.params[i];
                    replaced = true;
                    break;
                }
            }
            if (!replaced && upperInitial(q)) q += suffix;
        }
        into.push_back(std::move(l));
    }
}

} // namespace

void KRULE::save() {
    const bool c = planningLanguageC();
    std::vector<KATOM> collected;
    if (head) collected.push_back(*head);
    for (const KLITERAL& l : ifPart)
        if (isFluent(l.atom.name) && (l.naf || (head && c))) collected.push_back(l.atom);
    for (const KLITERAL& l : afterPart)
        if ((isAction(l.atom.name) || isFluent(l.atom.name)) && l.naf) collected.push_back(l.atom);
    for (const KATOM& x : collected) addRequirements(x, ifPart);
}

void KRULE::translate() {
    std::ostringstream kept;
    kept << *this;
    const std::string t = isInitial ? "0" : "T$1";
    const bool actionHead = head && (isAction(head->name) || hasExecPrefix(head->name));
    const bool c = planningLanguageC();

    std::ostringstream text;
    if (head) {
        head->params.push_back(t);
        const KLITERAL h{false, *head};
        text << h;
        if (isTotal) text << " v -" << h;
    } else if (ifPart.empty() && !(FPlan & 2)) {
        text << "$abs";
    }
    text << " :- ";

    bool written = false;
    if (!ifPart.empty()) {
        for (KLITERAL& l : ifPart) {
            const bool action = isAction(l.atom.name);
            if (!action && !isFluent(l.atom.name)) continue;
            if (action && !actionHead) {
                std::cerr << "Actions must not be used in the " << "if-part of causation rules." << std::endl;
                SafeExit(1);
            }
            if (c && head) {
                l.naf = !l.naf;
                l.atom.negated = !l.atom.negated;
            }
            l.atom.params.push_back(t);
        }
        print_list(text, ifPart, ",");
        written = true;
    }
    if (!afterPart.empty()) {
        for (KLITERAL& l : afterPart)
            if (isAction(l.atom.name) || hasExecPrefix(l.atom.name) || isFluent(l.atom.name))
                l.atom.params.push_back("T$");
        if (written) text << ", ";
        print_list(text, afterPart, ",");
        written = true;
    }
    std::string guard;
    if (!afterPart.empty()) guard = "$nexttime(T$," + t + ")";
    else if (actionHead) guard = "$actiontime(" + t + ")";
    else if (head || !ifPart.empty()) guard = "$time(" + t + ")";
    if (written && !guard.empty()) text << ", ";
    text << guard << ".";

    if (!parseStringStream(text)) {
        std::cerr << "Error while translating rule:\n   " << kept.str() << std::endl;
        SafeExit(1);
    }
}
