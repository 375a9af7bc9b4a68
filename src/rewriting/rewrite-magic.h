// Magic-sets rewriting of IDB for a ground query (-OMS).
//
// The rewriting specialises IDB to the query so that grounding derives only
// what the query can need. First the adornment: from the query, every
// rule-head predicate that the query reaches is copied once per binding
// pattern into an adorned predicate "p#bf" (one letter per argument: bound or
// free when the predicate is used), and the rules of each adorned predicate are
// copied with adorned body literals, the body taken in the order of a sideways
// information passing strategy (isPermissible / isPreferable). Then, for every
// adorned predicate with a bound argument, a magic predicate "_p#bf" collects
// the bound values under which it is asked for: magic rules pass them along the
// bodies, seed facts start them from the query's constants, each adorned rule
// is guarded by its head's magic atom, and query rules lead back from the
// adorned query atoms to the predicates the query names. IDB becomes: query
// rules, magic rules, seed facts, guarded adorned rules; rules the query does
// not reach are dropped.
//
// The rewriting refuses (and leaves IDB as it is) when the query has no
// rule-head atom with arguments, when constraints exist, or when a rule is
// disjunctive. In the driver the ground query has already become constraints
// when the rewriting runs, so there it always refuses; the steps below are the
// full rewriting as a library.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "model/rule.h"

// The whole step on IDB for Query, with its refusals (reason lines and a
// closing line on standard error). Pre: Query is present, ground and mentions
// no facts-only predicate.
void MagicRewriting();

namespace magicsets {

// The naming rules: a name is adorned when it contains "#"; its adornment is
// the text after the first "#", its unadorned name the text before it.
bool isAdorned(const NAMES_ITEM& name);
std::string getAdornment(const NAMES_ITEM& name);
std::string getUnadornedName(const NAMES_ITEM& name);

// The adorned rules of the predicates that Query reaches, in the order they are
// produced; `adornedQuery` receives the adorned query (the query's rule-head
// atoms with arguments, adorned all bound, and its propositional rule-head
// literals). Registers the adorned predicates in ATOM::Predicates.
std::vector<RULE> adorn(CONJUNCTION& adornedQuery);

// The strategy's tests with the variables `bound` known to be bound: whether a
// body literal may be taken next, and whether the literal taken so far stays
// before a later permissible one.
bool isPermissible(const LITERAL& literal, const std::set<TERM>& bound);
bool isPreferable(const LITERAL& current, const LITERAL& candidate, const std::set<TERM>& bound);

// The magic atom of an adorned atom: predicate "_" + its name, its arguments
// at the bound positions.
ATOM magic(const ATOM& atom);
// The magic rules of adorned rules (in rule order, within a rule in body order).
std::vector<RULE> generate(const std::vector<RULE>& adorned);
// Copies of adorned rules, each with a bound argument in its head guarded by
// the head's magic atom as first body literal.
std::vector<RULE> modify(const std::vector<RULE>& adorned);
// The seed facts (magic atoms of the adorned query atoms) and the query rules
// ("p(a) :- p#b(a).") of an adorned query.
std::vector<RULE> buildMagicQueryFacts(const CONJUNCTION& adornedQuery);
std::vector<RULE> buildQueryRules(const CONJUNCTION& adornedQuery);
// Appends copies of the rules to IDB, each body with its positive literals
// first (both groups in their order).
void addReorderedRules(const std::vector<RULE>& rules);

// Some query literal has a rule-head predicate and arguments.
bool queryIsIDB();
// Some rule of IDB has two or more head atoms.
bool isDisjunctive();

}  // namespace magicsets
