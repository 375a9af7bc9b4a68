// Aggregate literals: guard standardisation, the aggregate atom, and the
// standardisation of a body's aggregates into single-literal conjunctions
// defined by auxiliary rules (see aggregate_literals.h).
#include "input/aggregate_literals.h"

#include <map>
#include <memory>
#include <set>
#include <string>

#include "input/builders.h"
#include "input/functerms.h"
#include "input/library.h"
#include "input/parse_state.h"

namespace {

void countedError(const char* message) {
    yyerror(message);
    ++parser_errors;
}

bool sameTerm(const TERM& a, const TERM& b) { return (a != b) == 0; }

bool hasArgument(const LITERAL& l, const TERM& t) {
    for (const TERM& a : l.getArgs())
        if (sameTerm(a, t)) return true;
    return false;
}

bool inList(const std::vector<TERM>& list, const TERM& t) {
    for (const TERM& a : list)
        if (sameTerm(a, t)) return true;
    return false;
}

bool isEquality(const LITERAL& l) { return !l.isAggregate() && l.getIndex() == BUILTIN_EQUAL; }

bool hasArguments(const LITERAL& l) { return !l.isAggregate() && !l.getArgs().empty(); }

bool hasPlaceholder(const CONJUNCTION& c) {
    for (const LITERAL& l : c)
        for (const TERM& t : l.getArgs())
            if (t.isFunctionPlaceholder()) return true;
    return false;
}

// A positive literal that binds every variable among its arguments by itself:
// neither a built-in, nor `==`, nor an aggregate.
bool bindsItsArguments(const LITERAL& l) {
    return l.isPositive() && !l.isAggregate() && !isEquality(l) &&
           l.getType() != PREDICATE_NAMES::PRED_EXTBUILTIN;
}

bool isPositiveBuiltin(const LITERAL& l) {
    return l.isPositive() && !l.isAggregate() && !isEquality(l) &&
           l.getType() == PREDICATE_NAMES::PRED_EXTBUILTIN;
}

// True when an oracle with `pattern` can evaluate a literal whose arguments
// are bound ('i') or not ('o') as `actual` says: an 'i' of the pattern needs
// a bound argument; a pattern ending in 'r' repeats its last letter over the
// remaining arguments.
bool patternServes(const std::string& pattern, const std::string& actual) {
    auto serves = [](char p, char a) { return p != 'i' || a == 'i'; };
    if (pattern.empty() || pattern.back() != 'r') {
        if (pattern.size() != actual.size()) return false;
        for (size_t j = 0; j < actual.size(); ++j)
            if (!serves(pattern[j], actual[j])) return false;
        return true;
    }
    const size_t t = pattern.size() - 1;
    if (t == 0 || t > actual.size()) return false;
    for (size_t j = 0; j < actual.size(); ++j)
        if (!serves(pattern[j < t ? j : t - 1], actual[j])) return false;
    return true;
}

// True when some oracle of the built-in literal `l` can be used with the
// variables in `bound` as its only bound ones. A built-in without a
// registered oracle is never evaluable.
bool builtinEvaluable(const LITERAL& l, const std::set<unsigned>& bound) {
    auto it = ExtBuiltins.find(l.getIndex());
    if (it == ExtBuiltins.end()) return false;
    std::string actual;
    for (const TERM& t : l.getArgs()) actual += (!t.isVar() || bound.count(t.getVar())) ? 'i' : 'o';
    for (const ORACLE& o : it->second.oracles)
        if (patternServes(o.pattern, actual)) return true;
    return false;
}

// The variables `r` binds: those of its self-binding literals, then, until
// nothing changes, those of every positive built-in some oracle can evaluate
// with the variables bound so far.
std::set<unsigned> boundVariables(const CONJUNCTION& r) {
    std::set<unsigned> bound;
    for (const LITERAL& l : r)
        if (bindsItsArguments(l))
            for (const TERM& t : l.getArgs())
                if (t.isVar()) bound.insert(t.getVar());
    bool changed = true;
    while (changed) {   // each pass binds something new or ends the loop
        changed = false;
        for (const LITERAL& l : r) {
            if (!isPositiveBuiltin(l) || !builtinEvaluable(l, bound)) continue;
            for (const TERM& t : l.getArgs())
                if (t.isVar()) changed |= bound.insert(t.getVar()).second;
        }
    }
    return bound;
}

// A positive built-in taken into the auxiliary body (a comparison sharing a
// variable with a negative literal, say) may need inputs that only literals
// of the body left out bind: `X > Z` beside `d(Z), not t(Z,Z)` with X bound
// by `d(X)`. While some built-in of `r` has no oracle that can evaluate it
// there, this adds the body literals holding one of its unbound variables:
// the self-binding ones first, and only when there are none, the positive
// built-in and `==` literals that may compute such a variable (whose own
// inputs the next pass binds in turn). Every added literal belongs to the
// body, so the auxiliary rule still only restricts the aggregate's set by
// what the statement's own body requires; auxiliary bodies whose built-ins
// are evaluable already are left as they are.
void bindBuiltinInputs(CONJUNCTION& r, const CONJUNCTION& body) {
    bool added = true;
    while (added) {   // each pass adds a body literal or ends the loop
        added = false;
        const std::set<unsigned> bound = boundVariables(r);
        std::vector<TERM> missing;
        for (const LITERAL& l : r) {
            if (!isPositiveBuiltin(l) || builtinEvaluable(l, bound)) continue;
            for (const TERM& t : l.getArgs())
                if (t.isVar() && !bound.count(t.getVar()) && !inList(missing, t)) missing.push_back(t);
        }
        if (missing.empty()) return;
        for (const bool selfBinding : {true, false}) {
            for (const LITERAL& b : body) {
                if (b.isNegative() || b.isAggregate() || bindsItsArguments(b) != selfBinding || r.contains(b))
                    continue;
                for (const TERM& t : missing)
                    if (hasArgument(b, t)) {
                        r.addOrderedUnique(b);
                        added = true;
                        break;
                    }
            }
            if (added) break;
        }
    }
}

GUARD* invalidGuard(const char* message) {
    countedError(message);
    return new GUARD(TERM::string("#invalid_guard#"), true);
}

} // namespace

GUARD* standardizeGuard(const TERM* term, bool inclusive, bool lower) {
    if (!term->isVar() && !term->isInteger()) return invalidGuard("A guard should be a number or a variable");
    if (term->isVar()) return new GUARD(*term, inclusive);
    const int v = term->getInt();
    if (lower && v < 0) return invalidGuard("Lower guard should be greater-or-equal than 0");
    if (!lower && v < 0) return invalidGuard("Upper guard should be greater-or-equal than 0");
    if (!lower && !inclusive && v == 0) return invalidGuard("Upper guard should be greater than 0");
    if (lower && !inclusive && v == AGGREGATE_MAXINT) return invalidGuard("Lower guard should be less than MAXINT");
    if (inclusive) return new GUARD(*term, true);
    return new GUARD(TERM::integer(lower ? v + 1 : v - 1), true);
}

ATOM* newAggregate(GUARD* lower, GUARD* upper, AGGREGATEPRED* aggregate) {
    int type = aggregate->type;
    const char* name = aggregateName(type);
    if (type == AGGR_ANY || type == AGGR_AVG) {
        std::string message = std::string("Aggregate function ") + name + " is not supported";
        countedError(message.c_str());
        // The literal stays well-formed for the rest of this statement's
        // processing (the run stops after parsing anyway).
        type = AGGR_COUNT;
    }
    std::unique_ptr<AGGREGATEFUNCTION> function =
        AGGREGATEFUNCTION::create(type, aggregate->variables, aggregate->conjunction);
    const bool assignment = lower->first.isVar() && upper->first.isVar() &&
                            lower->first.getVar() == upper->first.getVar() && lower->second == upper->second;
    auto atom = std::make_unique<AGGREGATEATOM>(std::move(function), *lower, *upper, assignment);
    delete aggregate;
    delete lower;
    delete upper;
    return new ATOM(name, std::move(atom));
}

bool varsOccurInConjunction(const std::vector<TERM>& vars, const CONJUNCTION& conjunction) {
    for (const TERM& v : vars) {
        bool found = false;
        for (const LITERAL& l : conjunction)
            if (hasArguments(l) && hasArgument(l, v)) { found = true; break; }
        if (!found) return false;
    }
    return true;
}

bool freeVarsToBeAggregatedOver(const AGGREGATEATOM& aggregate, const CONJUNCTION& body) {
    const AGGREGATEFUNCTION* f = aggregate.getOwnFunction();
    if (!f) return true;
    const std::vector<TERM>& vars = f->getAggregateVariables();
    if (!varsOccurInConjunction(vars, f->getConjunction())) return false;
    for (const LITERAL& l : body) {
        if (l.isAggregate()) {
            if (inList(vars, l.getAggregate().getLowerGuard().first) ||
                inList(vars, l.getAggregate().getUpperGuard().first))
                return false;
        } else {
            for (const TERM& t : l.getArgs())
                if (inList(vars, t)) return false;
        }
    }
    return true;
}

bool isPartiallyBoundBy(const LITERAL& a, const LITERAL& b) {
    if (!hasArguments(a) || !hasArguments(b)) return false;
    for (const TERM& t : a.getArgs())
        if (hasArgument(b, t)) return true;
    return false;
}

bool checkBinding(const LITERAL& l, const CONJUNCTION& body, const CONJUNCTION& conjunction) {
    auto boundIn = [](const CONJUNCTION& c, const TERM& t) {
        for (const LITERAL& m : c)
            if (m.isPositive() && !m.isAggregate() && !isEquality(m) && hasArgument(m, t)) return true;
        return false;
    };
    for (const TERM& t : l.getArgs())
        if (t.isVar() && !boundIn(body, t) && !boundIn(conjunction, t)) return false;
    return true;
}

std::pair<CONJUNCTION, bool> buildAuxRuleBody(const CONJUNCTION& body, const CONJUNCTION& conjunction) {
    CONJUNCTION r;
    for (const LITERAL& m : conjunction) {
        const bool needsBinding =
            m.isNegative() || isEquality(m) || (m.isAggregate() && !m.getAggregate().isAssignment());
        if (hasArguments(m) && needsBinding && !checkBinding(m, body, conjunction)) {
            countedError("Aggregate conjunction is not safe");
            return {CONJUNCTION(), false};
        }
        r.addOrderedUnique(m);
    }
    for (const LITERAL& l : body) {
        if (!hasArguments(l)) continue;
        if (l.isPositive() && !isEquality(l)) {
            bool shares = false;
            for (const LITERAL& b : body)
                if ((b.isNegative() || isEquality(b)) && !b.isAggregate() && isPartiallyBoundBy(l, b)) {
                    shares = true;
                    break;
                }
            for (const LITERAL& c : conjunction)
                if (!shares && isPartiallyBoundBy(l, c)) shares = true;
            if (shares) r.addOrderedUnique(l);
        } else if (checkBinding(l, body, conjunction)) {
            r.addOrderedUnique(l);
        } else if (!body.isSafe()) {
            // The statement's own builder reports the unsafe body.
            ++parser_errors;
            return {CONJUNCTION(), false};
        }
    }
    bindBuiltinInputs(r, body);
    r.compute_separator();
    return {std::move(r), true};
}

std::string createAuxAtomName(const AGGREGATEATOM& aggregate, const CONJUNCTION& auxBody, unsigned arity) {
    // Variables are renumbered locally, so that aggregates that differ only in
    // the names of their variables share the auxiliary predicate. A
    // function-term placeholder is coded like a variable of its own.
    std::map<std::pair<int, unsigned>, unsigned> renumbered;
    auto code = [&](const TERM& t) -> std::string {
        if (t.isVar() || t.isFunctionPlaceholder()) {
            auto key = std::make_pair(static_cast<int>(t.getKind()), t.getVar());
            auto [it, inserted] = renumbered.emplace(key, static_cast<unsigned>(renumbered.size()));
            return "_" + std::to_string(it->second);
        }
        if (t.isString()) return "$" + std::to_string(t.getValue());
        if (t.isInteger()) return "#" + std::to_string(t.getInt());
        return "";
    };
    std::string name = "aux#";
    if (const AGGREGATEFUNCTION* f = aggregate.getOwnFunction())
        for (const TERM& v : f->getAggregateVariables()) name += code(v);
    for (const LITERAL& l : auxBody) {
        if (l.isNegative()) name += "!";
        name += "~" + std::to_string(l.getIndex());
        for (const TERM& t : l.getArgs()) name += code(t);
    }
    name += "|" + std::to_string(arity);
    return name;
}

ATOM buildAuxAtom(const AGGREGATEATOM& aggregate, const CONJUNCTION& body, const CONJUNCTION& auxBody) {
    std::vector<TERM> args;
    if (const AGGREGATEFUNCTION* f = aggregate.getOwnFunction()) {
        args = f->getAggregateVariables();
        for (const LITERAL& c : f->getConjunction()) {
            if (c.isAggregate()) continue;
            for (const TERM& t : c.getArgs()) {
                if (!t.isVar() || inList(args, t)) continue;
                for (const LITERAL& b : body)
                    if (!b.isAggregate() && hasArgument(b, t)) {
                        args.push_back(t);
                        break;
                    }
            }
        }
    }
    const std::string name = createAuxAtomName(aggregate, auxBody, static_cast<unsigned>(args.size()));
    return ATOM(name.c_str(), &args, PREDICATE_NAMES::PRED_IDB);
}

void standardizeBody(CONJUNCTION& body) {
    for (size_t i = 0; i < body.size(); ++i) {
        if (!body[i].isAggregate()) continue;
        AGGREGATEATOM& aggregate = body[i].getAggregate();
        AGGREGATEFUNCTION* f = aggregate.getOwnFunction();
        if (!f) continue;
        if (!freeVarsToBeAggregatedOver(aggregate, body)) {
            countedError("Variables to be aggregated over must be free");
            continue;
        }
        const CONJUNCTION conjunction = f->getConjunction();
        auto [aux, ok] = buildAuxRuleBody(body, conjunction);
        if (!ok) continue;
        // A body literal taken into the auxiliary rule may hold function-term
        // placeholders; the auxiliary rule gets its own computing literals
        // (before its name is made, so that different terms give different
        // names).
        if (hasPlaceholder(aux)) rewriteFunctionsInBody(aux);
        if (aux.size() == 1) {
            bool local = true;
            for (const TERM& t : aux[0].getArgs())
                if (t.isVar() && !inList(f->getAggregateVariables(), t)) local = false;
            if (local) continue;
        }
        ATOM a = buildAuxAtom(aggregate, body, aux);
        DISJUNCTION head;
        head.push_back(a);
        newRule(RULE(&head, &aux));
        CONJUNCTION& own = body[i].getAggregate().getOwnFunction()->getConjunction();
        own.clear();
        own.add(LITERAL(std::move(a), false));
    }
}
