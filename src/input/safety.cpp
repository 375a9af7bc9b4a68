// The safety test of rules, constraints, weak constraints, queries and
// aggregate literals (see safety.h).
//
// The variables a body binds are computed once per test as a set. Ordinary
// positive literals (built-ins and #int included), positive `==` literals
// against a constant and positive assignment aggregates bind directly. A
// "#function_builtin" literal, which computes a function term, binds only
// conditionally: when its term argument is bound it binds the functor and
// the arguments (taking the term apart), and when the functor and all
// arguments are bound it binds the term (building it). With its inputs
// unbound it binds nothing, so `p(f(X)).` is unsafe. Those conditional
// bindings are applied until nothing changes.
#include "input/safety.h"

#include <cstring>
#include <set>

#include "model/aggregate.h"

namespace {

const char* const FUNCTION_BUILTIN = "#function_builtin";

bool isEquality(const LITERAL& l) { return !l.isAggregate() && l.getIndex() == 0; }

bool isFunctionBuiltin(const LITERAL& l) {
    return !l.isAggregate() && l.getType() == PREDICATE_NAMES::PRED_EXTBUILTIN &&
           std::strcmp(l.getName(), FUNCTION_BUILTIN) == 0;
}

// The function's conjunction of an aggregate literal (null without function).
const CONJUNCTION* conjunctionOf(const LITERAL& l) {
    const AGGREGATEFUNCTION* f = l.getAggregate().getOwnFunction();
    return f ? &f->getConjunction() : nullptr;
}

/// The variable numbers a body binds.
class BoundVariables {
public:
    explicit BoundVariables(const CONJUNCTION& body) {
        std::vector<const LITERAL*> conditional;
        for (const LITERAL& l : body) {
            if (l.isNegative()) continue;
            if (l.isAggregate()) {
                const AGGREGATEATOM& a = l.getAggregate();
                if (a.isAssignment() && a.getLowerGuard().first.isVar()) bind(a.getLowerGuard().first);
            } else if (isEquality(l)) {
                if (l.getArity() == 2) {
                    if (l.getParam(1).isConstant()) bind(l.getParam(0));
                    if (l.getParam(0).isConstant()) bind(l.getParam(1));
                }
            } else if (isFunctionBuiltin(l) && l.getArity() >= 2) {
                conditional.push_back(&l);
            } else {
                for (const TERM& t : l.getArgs()) bind(t);
            }
        }
        // Each pass either binds something new or ends the loop, so there are
        // at most as many passes as conditional literals.
        bool changed = !conditional.empty();
        while (changed) {
            changed = false;
            for (const LITERAL* l : conditional) {
                const std::vector<TERM>& args = l->getArgs();
                if (isBound(args[0])) {
                    for (size_t i = 1; i < args.size(); ++i) changed |= bind(args[i]);
                } else {
                    bool inputsBound = true;
                    for (size_t i = 1; i < args.size() && inputsBound; ++i) inputsBound = isBound(args[i]);
                    if (inputsBound) changed |= bind(args[0]);
                }
            }
        }
    }

    /// True for a variable the body binds; false for any other term.
    bool contains(const TERM& t) const { return t.isVar() && vars_.count(t.getVar()) != 0; }

private:
    // A non-variable term needs no binding.
    bool isBound(const TERM& t) const { return !t.isVar() || vars_.count(t.getVar()) != 0; }
    bool bind(const TERM& t) { return t.isVar() && vars_.insert(t.getVar()).second; }

    std::set<unsigned> vars_;
};

bool allVariablesBound(const LITERAL& l, const BoundVariables& bound) {
    for (const TERM& t : l.getArgs())
        if (t.isVar() && !bound.contains(t)) return false;
    return true;
}

bool aggregateIsSafe(const LITERAL& aggregate, const BoundVariables& bodyBound) {
    const AGGREGATEATOM& a = aggregate.getAggregate();
    if (a.getLowerGuard().first.isVar() && !bodyBound.contains(a.getLowerGuard().first)) return false;
    if (a.getUpperGuard().first.isVar() && !bodyBound.contains(a.getUpperGuard().first)) return false;
    const CONJUNCTION* c = conjunctionOf(aggregate);
    if (!c) return true;
    const BoundVariables innerBound(*c);
    for (const LITERAL& m : *c) {
        bool needsBinding = m.isNegative() || isEquality(m) || (m.isAggregate() && !m.getAggregate().isAssignment());
        if (!needsBinding) continue;
        for (const TERM& t : m.getArgs())
            if (t.isVar() && !bodyBound.contains(t) && !innerBound.contains(t)) return false;
    }
    return true;
}

bool bodyIsSafe(const CONJUNCTION& body, const BoundVariables& bound) {
    for (const LITERAL& l : body) {
        if (l.isAggregate()) {
            if ((l.isNegative() || !l.getAggregate().isAssignment()) && !aggregateIsSafe(l, bound)) return false;
        } else if (l.isNegative() || isEquality(l)) {
            if (!allVariablesBound(l, bound)) return false;
        }
    }
    return true;
}

} // namespace

bool Saves(const CONJUNCTION& body, const TERM& var) { return BoundVariables(body).contains(var); }

template <> bool TCONJUNCTION<LITERAL>::isSafe() const { return bodyIsSafe(*this, BoundVariables(*this)); }

bool isSafeRule(const RULE& rule) {
    const CONJUNCTION* body = rule.getBody();
    if (!body) {
        if (const DISJUNCTION* head = rule.getHead())
            for (const ATOM& h : *head)
                for (const TERM& t : h.getArgs())
                    if (t.isVar()) return false;
        return true;
    }
    const BoundVariables bound(*body);
    if (const DISJUNCTION* head = rule.getHead())
        for (const ATOM& h : *head)
            for (const TERM& t : h.getArgs())
                if (t.isVar() && !bound.contains(t)) return false;
    return bodyIsSafe(*body, bound);
}

bool safeWeights(const std::pair<TERM, TERM>& weights, const CONJUNCTION& body) {
    const BoundVariables bound(body);
    if (weights.first.isVar() && !bound.contains(weights.first)) return false;
    if (weights.second.isVar() && !bound.contains(weights.second)) return false;
    return true;
}

bool safeAggregate(const CONJUNCTION& body, const LITERAL& aggregate) {
    return aggregateIsSafe(aggregate, BoundVariables(body));
}
