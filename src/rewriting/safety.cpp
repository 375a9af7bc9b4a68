// Value-invention check (see safety.h).
//
// Only recursive components are inspected: a component with a self-recursive
// rule (by predicate) or with two or more predicates. There, every variable
// argument of a positive, not relaxed built-in literal that reaches the head
// without being bound by another literal starts an invention. The invented
// value is followed through the component's rules to every attribute it can
// reach (the NBA table); the recognizer then accepts inventions whose head
// variables are blocked and repeats until nothing changes. Accepting an
// invention only shrinks NBA, which only makes more variables blocked, so the
// inventions left at the end do not depend on the order they are examined in.
#include "rewriting/safety.h"

#include <iostream>

#include "input/builders.h"
#include "input/library.h"
#include "model/print.h"

namespace visafety {

namespace {

using Rule = TRULE<ATOM, TLITERAL<ATOM>>;
using Body = TCONJUNCTION<TLITERAL<ATOM>>;

bool sameTerm(const TERM& a, const TERM& b) { return (a != b) == 0; }

bool isBuiltin(const LITERAL& l) {
    return !l.isAggregate() && l.getType() == PREDICATE_NAMES::PRED_EXTBUILTIN;
}

// A built-in exempt from the check: named by -RBS= or #relaxsafety. The list
// is also consulted directly, since a #relaxsafety directive may follow the
// first use of the built-in.
bool isRelaxed(unsigned predicate) {
    auto it = ExtBuiltins.find(predicate);
    if (it == ExtBuiltins.end()) return false;
    return it->second.relaxed || isARelaxedBuiltin(it->second.name);
}

bool hasArgument(const ATOM& a, const TERM& x) {
    for (const TERM& t : a.getArgs())
        if (sameTerm(t, x)) return true;
    return false;
}

// Whether `l` binds x (the cases of SavesForVIRestriction).
bool binds(const LITERAL& l, const TERM& x, unsigned predicate) {
    if (!l.isAggregate() && l.getIndex() == BUILTIN_EQUAL) {
        if (l.getArity() != 2) return false;
        const TERM& a = l.getParam(0);
        const TERM& b = l.getParam(1);
        return (sameTerm(a, x) && b.isConstant()) || (sameTerm(b, x) && a.isConstant());
    }
    if (l.isNegative() || l.getIndex() == predicate) return false;
    if (l.isAggregate()) {
        const AGGREGATEATOM& agg = l.getAggregate();
        return agg.isAssignment() && sameTerm(agg.getLowerGuard().first, x);
    }
    if (l.getType() == PREDICATE_NAMES::PRED_EXTBUILTIN) return isRelaxed(l.getIndex()) && hasArgument(l, x);
    return hasArgument(l, x);
}

// The first occurrence of variable `var` in the head: head atoms in order,
// positions in order.
bool firstHeadOccurrence(const Rule& rule, const TERM& var, Attribute& attribute) {
    if (!rule.hasHead()) return false;
    for (const ATOM& h : *rule.getHead()) {
        const std::vector<TERM>& args = h.getArgs();
        for (unsigned k = 0; k < args.size(); ++k)
            if (sameTerm(args[k], var)) {
                attribute = {h.getIndex(), k};
                return true;
            }
    }
    return false;
}

// The head attribute that a reached attribute of `atom` passes its value to
// (foundAttrTBC): the positions of `atom` whose attribute is reached, in
// ascending order; the first whose variable occurs in the head decides.
bool foundAttrTBC(const ATOM& atom, const std::set<Attribute>& reached, const Rule& rule, Attribute& attribute) {
    const unsigned p = atom.getIndex();
    const std::vector<TERM>& args = atom.getArgs();
    for (auto it = reached.lower_bound({p, 0}); it != reached.end() && it->first == p; ++it) {
        const unsigned k = it->second;
        if (k >= args.size() || !args[k].isVar()) continue;
        if (firstHeadOccurrence(rule, args[k], attribute)) return true;
    }
    return false;
}

// A head attribute not yet reached that the rule passes a reached value to.
bool hasPoison(const Rule& rule, const std::set<Attribute>& reached, Attribute& attribute) {
    if (!rule.hasBody()) return false;
    const Body& body = *rule.getBody();
    for (auto it = body.pos_begin(); it != body.pos_end(); ++it) {
        if (it->isAggregate()) continue;
        Attribute b;
        if (foundAttrTBC(*it, reached, rule, b) && reached.count(b) == 0) {
            attribute = b;
            return true;
        }
    }
    return false;
}

void printAttribute(const Attribute& a) {
    std::cout << "pred ";
    ATOM::Predicates.print(a.first, std::cout);
    std::cout << " indice " << a.second << "\n";
}

} // namespace

// ---------------------------------------------------------------- NBA

long NBA::find(const Attribute& a) const {
    if (a.first >= byPredicate_.size()) return -1;
    for (unsigned e : byPredicate_[a.first])
        if (entries_[e].first == a) return long(e);
    return -1;
}

bool NBA::contains(const Attribute& a) const {
    long e = find(a);
    return e >= 0 && !entries_[size_t(e)].second.empty();
}

void NBA::add(const Attribute& a, const RuleKey& key) {
    long e = find(a);
    if (e < 0) {
        if (a.first >= byPredicate_.size()) byPredicate_.resize(a.first + 1);
        byPredicate_[a.first].push_back(unsigned(entries_.size()));
        entries_.push_back({a, {key}});
    } else {
        entries_[size_t(e)].second.insert(key);
    }
}

bool NBA::remove(const Attribute& a, const RuleKey& key) {
    long e = find(a);
    return e >= 0 && entries_[size_t(e)].second.erase(key) != 0;
}

void NBA::print() const {
    for (const auto& [attribute, keys] : entries_) {
        if (keys.empty()) continue;
        std::cout << "\n";
        printAttribute(attribute);
        for (const RuleKey& k : keys) std::cout << "componente " << k.first + 1 << " regola " << k.second + 1 << "\n";
        std::cout << "\n\n";
    }
}

void printRTBC(const RTBC& rtbc) {
    for (const RTBCEntry& e : rtbc) {
        std::cout << "\ncomponente " << e.key.first + 1 << " regola " << e.key.second + 1 << "\n";
        for (const Attribute& a : e.reached) printAttribute(a);
        std::cout << "\n\n";
    }
}

// ---------------------------------------------------------------- the steps

const Rule* getRule(const Graph& graph, const RuleKey& key) {
    return graph.getComponentProgram(key.first).rules.at(key.second);
}

bool SavesForVIRestriction(const Body& body, const TERM& x, unsigned predicate) {
    for (const LITERAL& l : body)
        if (binds(l, x, predicate)) return true;
    return false;
}

bool predInHeadAndFree(const TERM& x, const Rule& rule, unsigned predicate, Attribute& attribute) {
    Attribute first;
    if (!firstHeadOccurrence(rule, x, first)) return false;
    if (rule.hasBody() && SavesForVIRestriction(*rule.getBody(), x, predicate)) return false;
    attribute = first;
    return true;
}

std::set<unsigned> varsInHeadAndFree(const Rule& rule) {
    std::set<unsigned> vars;
    if (!rule.hasBody()) return vars;
    const Body& body = *rule.getBody();
    for (auto it = body.pos_begin(); it != body.pos_end(); ++it) {
        if (!isBuiltin(*it)) continue;
        for (const TERM& t : it->getArgs()) {
            Attribute a;
            if (t.isVar() && predInHeadAndFree(t, rule, it->getIndex(), a)) vars.insert(t.getVar());
        }
    }
    return vars;
}

void headAttr(unsigned x, const Rule& rule, Attribute& attribute) {
    firstHeadOccurrence(rule, TERM::variable(x), attribute);
}

void updateRTBC(RTBC& rtbc, const Graph& graph, unsigned component, unsigned rule, const Attribute& attribute,
                NBA& nba) {
    std::set<Attribute> reached{attribute};
    const RuleKey key{component, rule};
    const auto& rules = graph.getComponentProgram(component).rules;
    for (bool added = true; added;) {
        added = false;
        for (const Rule* r : rules) {
            Attribute b;
            if (hasPoison(*r, reached, b)) {
                reached.insert(b);
                nba.add(b, key);
                added = true;
            }
        }
    }
    rtbc.push_back({key, std::move(reached)});
}

bool existsBlockingAttr(const Body& body, unsigned w, const NBA& nba) {
    const TERM var = TERM::variable(w);
    bool occurs = false;
    for (auto it = body.pos_begin(); it != body.pos_end(); ++it) {
        if (it->isAggregate() || it->getType() == PREDICATE_NAMES::PRED_EXTBUILTIN) continue;
        const std::vector<TERM>& args = it->getArgs();
        for (unsigned k = 0; k < args.size(); ++k) {
            if (!sameTerm(args[k], var)) continue;
            if (!nba.contains({it->getIndex(), k})) return true;
            occurs = true;
        }
    }
    return !occurs;
}

bool isBlocked(unsigned x, const Rule& rule, const NBA& nba) {
    if (!rule.hasBody()) return false;
    const Body& body = *rule.getBody();
    const TERM var = TERM::variable(x);
    for (auto it = body.pos_begin(); it != body.pos_end(); ++it) {
        if (!isBuiltin(*it) || !hasArgument(*it, var)) continue;
        bool all = true;
        for (const TERM& w : it->getArgs())
            if (w.isVar() && w.getVar() != x && !existsBlockingAttr(body, w.getVar(), nba)) {
                all = false;
                break;
            }
        if (all) return true;
    }
    return false;
}

bool recognizer(NBA& nba, RTBC& rtbc, const Graph& graph) {
    // Passes over the inventions still open until one changes nothing. An
    // accepted invention is marked and skipped rather than erased, so a pass
    // costs one step per open invention.
    std::vector<char> accepted(rtbc.size(), 0);
    for (bool progress = true; progress;) {
        progress = false;
        for (size_t e = 0; e < rtbc.size(); ++e) {
            if (accepted[e]) continue;
            const RuleKey& key = rtbc[e].key;
            const Rule& rule = *getRule(graph, key);
            bool all = true;
            for (unsigned x : varsInHeadAndFree(rule)) {
                if (isBlocked(x, rule, nba)) {
                    Attribute a{0, 0};
                    headAttr(x, rule, a);
                    if (nba.remove(a, key)) progress = true;
                } else {
                    all = false;
                }
            }
            if (!all) continue;
            for (const Attribute& a : rtbc[e].reached) nba.remove(a, key);
            accepted[e] = 1;
            progress = true;
        }
    }
    RTBC left;
    for (size_t e = 0; e < rtbc.size(); ++e)
        if (!accepted[e]) left.push_back(std::move(rtbc[e]));
    rtbc = std::move(left);
    if (rtbc.empty()) return true;
    std::cout << "NOT VI-RESTRICTED\n";
    for (const RTBCEntry& e : rtbc) std::cout << *getRule(graph, e.key) << "\n";
    std::cout.flush();
    return false;
}

} // namespace visafety

bool checkVISafety(const std::vector<TRULE<ATOM, TLITERAL<ATOM>>>& rules,
                   const std::vector<TCONSTRAINT<TLITERAL<ATOM>>>& /*constraints*/) {
    using namespace visafety;
    // Constraints only get distributed over the components; they add no
    // dependency, so the graph is built without them. That also keeps a
    // constraint without positive literal from ending the run here.
    const Graph graph(rules, std::vector<TCONSTRAINT<TLITERAL<ATOM>>>{},
                      DG_RECURSION_BY_PREDICATE | DG_SPECIAL_ORDERING);
    NBA nba;
    RTBC rtbc;
    for (unsigned c = 0; c < graph.getNumberOfComponents(); ++c) {
        if (!graph.hasSelfRecursiveRule(c) && graph.getComponentSize(c) < 2) continue;
        const auto& list = graph.getComponentProgram(c).rules;
        for (unsigned i = 0; i < list.size(); ++i) {
            const Rule& rule = *list[i];
            if (!rule.hasBody() || !rule.hasHead()) continue;
            const Body& body = *rule.getBody();
            for (auto it = body.pos_begin(); it != body.pos_end(); ++it) {
                if (!isBuiltin(*it) || isRelaxed(it->getIndex())) continue;
                for (const TERM& x : it->getArgs()) {
                    Attribute a;
                    if (!x.isVar() || !predInHeadAndFree(x, rule, it->getIndex(), a)) continue;
                    nba.add(a, {c, i});
                    updateRTBC(rtbc, graph, c, i, a, nba);
                }
            }
        }
    }
    if (rtbc.empty()) return true;
    return recognizer(nba, rtbc, graph);
}
