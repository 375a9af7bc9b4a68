// The translation of objects with inheritance (see inheritance.h).
//
// For a rule h(t) :- B. of object o whose head atoms are all defeasible in o
// (a descendant derives a complementary atom) the translation reads
//     h(o,t) :- B', not __ovrN(o,t).       __ovrN(o,t) :- ^h(o,t).
// and, once per defeasible atom of o,
//     ^h(o,X0,...) :- ~h(Xn,X0,...), __prec(Xn,o).
// where ~h is the complementary predicate and __prec(d,o) holds for every
// descendant d of o: an object's conclusion stands unless a descendant
// derives the opposite. In bodies (B'), a positive literal over a predicate
// with a complement may hold in any object and gets a fresh variable as its
// object argument; a negated one must hold in no object and reads the
// projection @p(t), derived by @p(X0,...) :- p(Xn,X0,...).
//
// The rule vector IDB grows while object 0's rules, which live in it, are
// rewritten: rules are reached by index, never by a reference kept across an
// append.
#include "rewriting/inheritance.h"

#include <algorithm>
#include <iostream>
#include <string>

#include "base/settings.h"
#include "model/aggregate.h"
#include "model/print.h"

namespace {

constexpr size_t MAX_ARGUMENTS = 60;

int RuleID = 0;          // number of the next override predicate
bool Refused = false;    // something could not be translated faithfully
// Projection rules made while a body is rewritten; the body may live in IDB,
// so they join IDB only once the body is done (flushPending).
RULES Pending;

void flushPending() {
    for (RULE& r : Pending) IDB.push_back(std::move(r));
    Pending.clear();
}

bool hasComplement(unsigned predicate) {
    return ATOM::Predicates.findComplement(ATOM::Predicates.getName(predicate)).second;
}

bool hasComplement(const ATOM& a) { return !a.isAggregate() && hasComplement(a.getIndex()); }

void setArity(unsigned predicate, unsigned arity) { ATOM::Predicates.arities[predicate] = arity; }

std::vector<TERM> variables(unsigned from, unsigned to) {
    std::vector<TERM> v;
    for (unsigned i = from; i < to; ++i) v.push_back(TERM::variable(i));
    return v;
}

// Inserts t as the first argument of a and records the new arity.
void addOIDParam(ATOM& a, const TERM& t) {
    if (a.getArity() + 1 > MAX_ARGUMENTS) {
        std::cerr << "The atom " << a << " has too many arguments once the object argument is added." << std::endl;
        Refused = true;
        return;
    }
    std::vector<TERM>& args = *a.getParamsForUpdate();
    args.insert(args.begin(), t);
    setArity(a.getIndex(), unsigned(args.size()));
}

// @p(X0,...,Xn-1) :- p(Xn,X0,...,Xn-1).  The arity of p becomes n + 1.
void generateObjectProjectionRule(const ATOM& a) {
    const unsigned n = unsigned(a.getArity());
    setArity(a.getIndex(), n + 1);
    std::vector<TERM> headArgs = variables(0, n);
    std::vector<TERM> bodyArgs{TERM::variable(n)};
    bodyArgs.insert(bodyArgs.end(), headArgs.begin(), headArgs.end());
    DISJUNCTION head;
    head.emplace_back((std::string("@") + a.getName()).c_str(), &headArgs, PREDICATE_NAMES::PRED_IDB);
    CONJUNCTION body;
    body.add(LITERAL(ATOM(a.getName(), &bodyArgs, PREDICATE_NAMES::PRED_UNCLASSIFIED), false));
    Pending.emplace_back(std::move(head), std::move(body));
}

// The literal of p becomes one of @p with the same arguments (and sign).
void projectOverObjects(LITERAL& l) {
    const std::string name = std::string("@") + l.getName();
    if (!ATOM::Predicates.find(name.c_str()).second) generateObjectProjectionRule(l.getAtom());
    const unsigned at = ATOM::Predicates.find(name.c_str()).first;
    l.getAtom() = ATOM(at, &l.getArgs());
}

// Adds object arguments to the literals of a body; `next` is the first free
// variable number. The conjunction of an aggregate is read "in some object",
// as the answer sets show its atoms, through the projection @p. False when
// the fresh variables would pass the limit of variables per rule.
bool addOIDParamInBody(CONJUNCTION* body, unsigned next) {
    bool fits = true;
    if (!body) return fits;
    for (auto it = body->pos_begin(); it != body->pos_end(); ++it) {
        if (it->isAggregate()) {
            if (AGGREGATEFUNCTION* f = it->getAggregate().getAggregateFunctionPtr())
                for (LITERAL& inner : f->getConjunction())
                    if (hasComplement(inner)) projectOverObjects(inner);
            continue;
        }
        if (!hasComplement(*it)) continue;
        if (next >= MAX_VARIABLES) {
            fits = false;
            continue;
        }
        addOIDParam(*it, TERM::variable(next++));
    }
    for (auto it = body->neg_begin(); it != body->neg_end(); ++it)
        if (hasComplement(*it)) projectOverObjects(*it);
    return fits;
}

unsigned nextVariable(const RULE& rule) {
    unsigned next = rule.hasBody() ? rule.getBody()->get_next_variable_number() : 0;
    if (rule.hasHead()) {
        CONJUNCTION head;
        for (const ATOM& h : *rule.getHead()) head.add(LITERAL(h, false));
        next = std::max(next, head.get_next_variable_number());
    }
    return next;
}

// The arguments of the head atoms, without the object argument of those that have one.
void addHeadParamsWithoutOIDs(std::vector<TERM>* out, const DISJUNCTION& head) {
    for (const ATOM& h : head) {
        const std::vector<TERM>& args = h.getArgs();
        if (args.empty()) continue;
        out->insert(out->end(), args.begin() + (hasComplement(h) ? 1 : 0), args.end());
    }
}

// name(o, A) :- ^p1(B1), ..., ^pk(Bk).
void addOverrideRule(const DISJUNCTION& head, const std::vector<TERM>& args, const char* name) {
    DISJUNCTION ovr;
    ovr.emplace_back(name, &args, PREDICATE_NAMES::PRED_IDB);
    CONJUNCTION body;
    for (const ATOM& h : head)
        body.add(LITERAL(ATOM((std::string("^") + h.getName()).c_str(), h.getParams(),
                              PREDICATE_NAMES::PRED_UNCLASSIFIED), false));
    IDB.emplace_back(std::move(ovr), std::move(body));
}

// __prec(o, a) for every ancestor a of o (one fact per pair).
void generateOIDPrecedence(const OID& o, const std::vector<unsigned>* list, const std::vector<OID>& objects) {
    // Depth-first over the ancestors with an explicit stack, in the order a
    // recursive walk would take.
    std::vector<std::pair<const std::vector<unsigned>*, size_t>> stack;
    if (list) stack.push_back({list, 0});
    while (!stack.empty()) {
        auto& [parents, next] = stack.back();
        if (next >= parents->size()) {
            stack.pop_back();
            continue;
        }
        const OID& a = objects[(*parents)[next++]];
        std::vector<TERM> args{o.id, a.id};
        EDB.add(ATOM("__prec", &args, PREDICATE_NAMES::PRED_EDB));
        if (a.parents) stack.push_back({a.parents.get(), 0});
    }
}

// ^p(o,X0,...,Xn-1) :- ~p(Xn,X0,...,Xn-1), __prec(Xn,o).  for each defeasible atom of o.
void generateDefeasibility(const OID& o) {
    if (!o.defeasible) return;
    for (const ATOM& a : *o.defeasible) {
        const unsigned n = unsigned(a.getArity());
        const std::string other = PREDICATE_NAMES::complementName(a.getName());
        const unsigned otherIndex = ATOM::Predicates.find(other.c_str()).first;
        if (ATOM::Predicates.getArity(otherIndex) < n + 1) setArity(otherIndex, n + 1);
        std::vector<TERM> headArgs{o.id};
        std::vector<TERM> bodyArgs{TERM::variable(n)};
        for (unsigned i = 0; i < n; ++i) {
            headArgs.push_back(TERM::variable(i));
            bodyArgs.push_back(TERM::variable(i));
        }
        std::vector<TERM> precArgs{TERM::variable(n), o.id};
        DISJUNCTION head;
        head.emplace_back((std::string("^") + a.getName()).c_str(), &headArgs, PREDICATE_NAMES::PRED_IDB);
        CONJUNCTION body;
        body.add(LITERAL(ATOM(other.c_str(), &bodyArgs, PREDICATE_NAMES::PRED_UNCLASSIFIED), false));
        body.add(LITERAL(ATOM("__prec", &precArgs, PREDICATE_NAMES::PRED_UNCLASSIFIED), false));
        IDB.emplace_back(std::move(head), std::move(body));
    }
}

// Facts of o: with the object argument where the predicate has a complement,
// filed in EDB. A fact that a descendant contradicts cannot be overridden.
void rewriteFacts(const OID& o) {
    VATOMSET& facts = *o.facts;
    const bool own = &facts != &EDB;
    for (unsigned p = 0; p < facts.sets(); ++p) {
        ATOMSET& set = facts.getSet(p);
        if (set.empty()) continue;
        const bool complement = hasComplement(p);
        if (!own && !complement) continue;
        ATOMSET rewritten;
        for (const ATOM& fact : set) {
            if (o.defeasible && o.defeasible->contains(fact)) {
                std::cerr << "An EDB fact (" << fact << ") would have to be rewritten. Currently, we do not "
                          << "handle this automatically. Please rewrite your program, such that " << fact
                          << " belongs to the IDB." << std::endl;
                Refused = true;
                continue;
            }
            ATOM a(fact);
            if (complement) addOIDParam(a, o.id);
            if (own) EDB.add(a);
            else rewritten.insert(std::move(a));
        }
        if (!own) set = std::move(rewritten);
    }
}

void rewriteRules(const OID& o) {
    RULES& rules = *o.rules;
    const bool own = &rules != &IDB;
    // Rules appended to IDB from here on are already in their final form.
    const size_t n = rules.size();
    for (size_t i = 0; i < n; ++i) {
        bool overridable = o.defeasible && rules[i].hasHead() && !rules[i].getHead()->empty();
        if (overridable)
            for (const ATOM& h : *rules[i].getHead())
                if (!o.defeasible->contains(h)) overridable = false;
        const unsigned next = nextVariable(rules[i]);
        if (rules[i].hasHead())
            for (ATOM& h : *rules[i].getHead())
                if (hasComplement(h)) addOIDParam(h, o.id);
        const bool fits = addOIDParamInBody(rules[i].getBody(), next);
        if (!fits || nextVariable(rules[i]) > MAX_VARIABLES) {
            std::cerr << "The rule " << rules[i] << " needs more than " << MAX_VARIABLES
                      << " variables once object arguments are added." << std::endl;
            Refused = true;
        }
        flushPending();
        if (overridable) {
            const std::string name = "__ovr" + std::to_string(RuleID++);
            std::vector<TERM> args{o.id};
            addHeadParamsWithoutOIDs(&args, *rules[i].getHead());
            if (args.size() > MAX_ARGUMENTS) {
                std::cerr << "The rule " << rules[i] << " has too many head arguments to be overridden." << std::endl;
                Refused = true;
                continue;
            }
            if (!rules[i].hasBody()) rules[i].setBody(CONJUNCTION());
            rules[i].getBody()->add(LITERAL(ATOM(name.c_str(), &args, PREDICATE_NAMES::PRED_UNCLASSIFIED), true));
            const DISJUNCTION head(*rules[i].getHead());
            addOverrideRule(head, args, name.c_str());   // may move IDB
        }
        if (own) IDB.push_back(rules[i]);
    }
}

// A constraint or weak constraint body: fresh object variables after its own.
void rewriteBody(CONJUNCTION& body, const char* what) {
    if (!addOIDParamInBody(&body, body.get_next_variable_number())) {
        std::cerr << "The " << what << " " << body << " needs more than " << MAX_VARIABLES
                  << " variables once object arguments are added." << std::endl;
        Refused = true;
    }
    flushPending();
}

} // namespace

bool InheritanceRewriting(std::vector<OID>& objects) {
    // Magic sets read the query as written; its atoms would not meet the
    // atoms that carry object arguments.
    if (OptionMagicSets && Query)
        for (const LITERAL& l : *Query)
            if (hasComplement(l)) {
                std::cerr << "Magic sets cannot be applied to a query over " << l.getName()
                          << " in a program with objects." << std::endl;
                return false;
            }
    for (const OID& o : objects) {
        generateOIDPrecedence(o, o.parents.get(), objects);
        generateDefeasibility(o);
        if (o.facts) rewriteFacts(o);
        if (o.rules) rewriteRules(o);
    }
    for (CONSTRAINT& c : Constraints) {
        rewriteBody(c.getBody(), "constraint");
        c.compute_separator();
    }
    // Weak constraints are read like constraints, so that one over a
    // predicate with a complement still meets its atoms.
    for (WEAKCONSTRAINT& w : WConstraints) {
        rewriteBody(w.getBody(), "weak constraint");
        w.compute_separator();
    }
    return !Refused;
}
