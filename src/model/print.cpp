// Program text output: literals, conjunctions, rules, constraints, weak
// constraints, aggregate literals, aggregate functions and their elements.
#include "model/print.h"

#include <ostream>

// Only the term is read: the bool in the pair is left to the caller, which prints "<=" or "<"
// around the aggregate. A term that is neither a variable nor an integer writes nothing.
void printGuard(const std::pair<TERM, bool>& guard, std::ostream& os) {
    const TERM& t = guard.first;
    if (t.isVar() || t.isInteger()) t.printTo(os);
}

// With two or more terms, the terms are joined by commas in parentheses; one term prints bare;
// none prints nothing. For example, terms X,Y with atom p(X,Y) give "<(X,Y),p(X,Y)>".
std::ostream& operator<<(std::ostream& os, const AGGREGATEELEMENT& e) {
    os << '<';
    if (e.first.size() >= 2) {
        os << '(';
        print_list(os, e.first, ",");
        os << ')';
    } else if (!e.first.empty()) {
        os << e.first[0];
    }
    return os << ',' << e.second.getAtom() << '>';
}

// A non-empty ground set prints its elements. Otherwise the aggregate variables print, then " : ",
// then the auxiliary atom, which prints only when the conjunction has literals.
std::ostream& operator<<(std::ostream& os, const AGGREGATEFUNCTION& f) {
    os << f.getName() << '{';
    const AGGREGATESET& s = f.getGroundSet();
    if (!s.empty()) {
        print_list(os, s, ",");
    } else {
        print_list(os, f.getAggregateVariables(), ",");
        os << " : ";
        if (!f.getConjunction().empty()) os << f.getAuxAtom();
    }
    return os << '}';
}

// A true second member of a guard prints "<=", a false one "<". For example, lower (1,true) and
// upper (3,false) give "1 <= f < 3". Without an aggregate function, `name` followed by "{}" stands
// in the middle.
std::ostream& printAggregateLiteral(std::ostream& os, const AGGREGATEATOM& a, const char* name) {
    printGuard(a.getLowerGuard(), os);
    os << (a.getLowerGuard().second ? " <= " : " < ");
    if (const AGGREGATEFUNCTION* f = a.getAggregateFunctionPtr())
        os << *f;
    else
        os << name << "{}";
    os << (a.getUpperGuard().second ? " <= " : " < ");
    printGuard(a.getUpperGuard(), os);
    return os;
}

// With the empty name, a literal without a function prints just "{}" between its guards.
std::ostream& operator<<(std::ostream& os, const AGGREGATEATOM& a) { return printAggregateLiteral(os, a, ""); }

std::ostream& operator<<(std::ostream& os, const LITERAL& l) {
    if (l.isNegative()) os << "not ";
    return os << l.getAtom();
}

std::ostream& operator<<(std::ostream& os, const GLITERAL& l) {
    if (l.isNegative()) os << "not ";
    return os << l.getAtom();
}

std::ostream& operator<<(std::ostream& os, const CONJUNCTION& c) { return print_list(os, c, ", "); }
std::ostream& operator<<(std::ostream& os, const GCONJUNCTION& c) { return print_list(os, c, ", "); }
std::ostream& operator<<(std::ostream& os, const DISJUNCTION& d) { return print_list(os, d, " v "); }
std::ostream& operator<<(std::ostream& os, const GDISJUNCTION& d) { return print_list(os, d, " v "); }

// A null head prints nothing before " :- ". A null body omits " :- " entirely, so a fact ends
// right after its head.
template <class R> static std::ostream& printRule(std::ostream& os, const R& r) {
    if (r.getHead()) print_list(os, *r.getHead(), " v ");
    if (r.getBody()) {
        os << " :- ";
        print_list(os, *r.getBody(), ", ");
    }
    return os << '.';
}

std::ostream& operator<<(std::ostream& os, const RULE& r) { return printRule(os, r); }
std::ostream& operator<<(std::ostream& os, const GRULE& r) { return printRule(os, r); }

template <class C> static std::ostream& printConstraint(std::ostream& os, const C& c) {
    os << ":- ";
    print_list(os, c.getLiterals(), ", ");
    return os << '.';
}

std::ostream& operator<<(std::ostream& os, const CONSTRAINT& c) { return printConstraint(os, c); }
std::ostream& operator<<(std::ostream& os, const GCONSTRAINT& c) { return printConstraint(os, c); }

// The weight and level text comes from the weak constraint's own printWeights.
template <class W> static std::ostream& printWeak(std::ostream& os, const W& w) {
    os << ":~ ";
    print_list(os, w.getLiterals(), ", ");
    os << ". ";
    return w.printWeights(os);
}

std::ostream& operator<<(std::ostream& os, const WEAKCONSTRAINT& w) { return printWeak(os, w); }
std::ostream& operator<<(std::ostream& os, const GWEAKCONSTRAINT& w) { return printWeak(os, w); }
