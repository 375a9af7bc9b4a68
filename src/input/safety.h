// The safety test: does every variable of a statement that needs a binding
// get one from the statement's own body?
//
// Every positive ordinary literal binds its variables here, built-in and
// external literals and #int included (whether such a literal can really
// produce values is decided at grounding by the choice of an oracle). A
// positive `==` binds a variable only against a constant, string or integer;
// a positive assignment aggregate binds its guard variable; nothing else
// binds. Negative literals, positive `==` literals and non-assignment
// aggregates need their own variables bound. Only VARIABLE terms are tested.
// The body's own member TCONJUNCTION<LITERAL>::isSafe() is defined here too.
#pragma once

#include <utility>

#include "model/rule.h"

/// True when some literal of `body` binds the variable `var`.
bool Saves(const CONJUNCTION& body, const TERM& var);
/// True when every head variable is bound by the body (a rule without body is
/// unsafe as soon as a head atom has a variable) and the body is safe.
bool isSafeRule(const RULE& rule);
/// True when a variable weight and a variable level are bound by the body.
bool safeWeights(const std::pair<TERM, TERM>& weights, const CONJUNCTION& body);
/// True when the aggregate literal `aggregate` of `body` is safe there: its
/// variable guards are bound by the body, and every variable of a negative,
/// `==` or non-assignment aggregate literal of its conjunction is bound by the
/// body or by that conjunction.
bool safeAggregate(const CONJUNCTION& body, const LITERAL& aggregate);
