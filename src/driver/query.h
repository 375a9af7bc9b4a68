// Queries and the consistency constraints of true negation.
//
// After parsing, the driver calls createConstraint for every truly negated
// predicate, then HandleQuery, which turns the query into constraints (ground
// literals, and the whole ground query under cautious reasoning) or into the
// rule that derives "#query" atoms (a non-ground query under brave or cautious
// reasoning). Magic guards the magic-sets rewriting under -OMS.
#pragma once

// Prepares the query. False after a message on standard error (the driver
// then ends with status 1). Clears IsQueryGround for a non-ground query.
bool HandleQuery();

// Checks that the query allows the magic-sets rewriting and runs it. False
// after a message on standard error.
bool Magic();

// Adds ":- p(X0..Xn-1), -p(X0..Xn-1)." for the truly negated predicate with
// index `negIndex` (the predicate "-p") when both p and -p are classified.
// False after the arity message on standard error.
bool createConstraint(unsigned negIndex);
