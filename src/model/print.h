// Program text output in the rule language.
//
// print_list writes any sequence with a separator between elements; the form
// of one element is its operator<<, declared here for every program element:
//   literal      "not " for a negative literal, then the atom
//   conjunction  the literals joined by ", "
//   disjunction  the head atoms joined by " v "
//   rule         head " :- " body "."   (a fact: head ".")
//   constraint   ":- " body "."
//   weak constr. ":~ " body ". " "[" weight ":" level "]"
//   aggregate element "<" term or "(" terms ")" "," atom ">"
// Under -satlike a non-aggregate ground atom prints as its index.
#pragma once

#include <iosfwd>
#include <ostream>
#include <utility>

#include "model/aggregate.h"
#include "model/rule.h"

template <class Seq> std::ostream& print_list(std::ostream& os, const Seq& seq, const char* separator) {
    bool first = true;
    for (const auto& x : seq) {
        if (!first) os << separator;
        first = false;
        os << x;
    }
    return os;
}

template <class It> std::ostream& print_list(std::ostream& os, It begin, It end, const char* separator) {
    for (It it = begin; it != end; ++it) {
        if (it != begin) os << separator;
        os << *it;
    }
    return os;
}

/// A guard's term: a variable as "_" and its number, an integer as its value;
/// other kinds print nothing. The caller writes the inclusiveness.
void printGuard(const std::pair<TERM, bool>& guard, std::ostream& os);

std::ostream& operator<<(std::ostream& os, const LITERAL& l);
std::ostream& operator<<(std::ostream& os, const GLITERAL& l);
std::ostream& operator<<(std::ostream& os, const CONJUNCTION& c);
std::ostream& operator<<(std::ostream& os, const GCONJUNCTION& c);
std::ostream& operator<<(std::ostream& os, const DISJUNCTION& d);
std::ostream& operator<<(std::ostream& os, const GDISJUNCTION& d);
std::ostream& operator<<(std::ostream& os, const RULE& r);
std::ostream& operator<<(std::ostream& os, const GRULE& r);
std::ostream& operator<<(std::ostream& os, const CONSTRAINT& c);
std::ostream& operator<<(std::ostream& os, const GCONSTRAINT& c);
std::ostream& operator<<(std::ostream& os, const WEAKCONSTRAINT& w);
std::ostream& operator<<(std::ostream& os, const GWEAKCONSTRAINT& w);
std::ostream& operator<<(std::ostream& os, const AGGREGATEELEMENT& e);
