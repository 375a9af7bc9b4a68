// Queries and the consistency constraints of true negation.
//
// A ground query restricts the answer sets: each ground literal becomes a
// constraint with the opposite literal, so every answer set found settles it
// (under cautious reasoning the whole query becomes one constraint, and an
// answer set found is a counterexample). A non-ground query under brave or
// cautious reasoning becomes the rule that derives one "#query" atom per
// answer; its head lists exactly the variables of the query, in increasing
// number, so every head variable is bound by the body.
#include "driver/query.h"

#include <iostream>
#include <set>
#include <vector>

#include "driver/options.h"
#include "input/safety.h"
#include "model/print.h"
#include "model/program.h"
#include "rewriting/rewrite-magic.h"

namespace {

bool hasVariableArgument(const LITERAL& l) {
    for (const TERM& t : l.getArgs())
        if (t.isVar()) return true;
    return false;
}

CONSTRAINT systemConstraint(CONJUNCTION body) {
    CONSTRAINT c(std::move(body));
    c.compute_separator();
    c.setInternal(true);
    return c;
}

} // namespace

bool HandleQuery() {
    const bool brave = OptionFrontend == 1, cautious = OptionFrontend == 2;
    if (!Query) {
        if (brave || cautious) {
            std::cerr << "No query supplied. Cannot continue." << std::endl;
            return false;
        }
        return true;
    }

    // The variables of the query, in increasing number. An aggregate literal
    // carries its variables in its own conjunction and guards, which do not
    // map onto query answers; such queries are refused.
    std::set<unsigned> variables;
    for (const LITERAL& l : *Query) {
        if (l.isAggregate()) {
            std::cerr << "Aggregates are not supported in queries." << std::endl;
            return false;
        }
        for (const TERM& t : l.getArgs())
            if (t.isVar()) variables.insert(t.getVar());
    }
    IsQueryGround = variables.empty();

    if (cautious && IsQueryGround) {
        // The query holds in every answer set exactly when no answer set
        // satisfies this constraint.
        Constraints.push_back(systemConstraint(*Query));
        return true;
    }
    if (!cautious) {
        if (!brave && !IsQueryGround) {
            std::cerr << "Non-ground queries are only supported with brave and cautious reasoning."
                      << std::endl;
            return false;
        }
        for (const LITERAL& l : *Query) {
            if (hasVariableArgument(l)) continue;
            LITERAL opposite(l.getAtom(), !l.isNegative());
            Constraints.push_back(systemConstraint(CONJUNCTION(std::vector<LITERAL>{opposite})));
        }
        if (IsQueryGround) return true;
    }

    // Non-ground query under brave or cautious reasoning.
    std::vector<TERM> head;
    for (unsigned v : variables) head.push_back(TERM::variable(v));
    DISJUNCTION headAtoms;
    headAtoms.push_back(ATOM("#query", &head, PREDICATE_NAMES::PRED_IDB));
    RULE rule(&headAtoms, Query);
    if (!isSafeRule(rule)) {
        std::cerr << "Query is not safe." << std::endl;
        return false;
    }
    IDB.push_back(std::move(rule));
    IsIDBGround = false;
    return true;
}

bool Magic() {
    if (!Query) {
        std::cerr << "No query supplied. Cannot apply Magic Sets Optimization." << std::endl;
        return false;
    }
    for (const LITERAL& l : *Query) {
        if (hasVariableArgument(l)) {
            std::cerr << "Non-ground queries are not supported yet for the Magic Sets Technique."
                      << std::endl;
            return false;
        }
        if (l.getType() == PREDICATE_NAMES::PRED_EDB) {
            std::cerr << "EDB predicates are not allowed in queries (" << l << ")." << std::endl;
            return false;
        }
    }
    MagicRewriting();
    return true;
}

bool createConstraint(unsigned negIndex) {
    const PREDICATE_NAMES& preds = ATOM::Predicates;
    const char* negName = preds.getName(negIndex);
    const char* posName = preds.getItem(negIndex).getPositiveName();
    auto [posIndex, posExists] = preds.find(posName);
    const unsigned arity = preds.getArity(negIndex);

    if (posExists && preds.getArity(posIndex) != arity) {
        std::cerr << posName << " and " << negName << " seen with different arities ("
                  << preds.getArity(posIndex) << " and " << arity << ", respectively)." << std::endl;
        return false;
    }
    std::vector<TERM> args;
    for (unsigned i = 0; i < arity; ++i) args.push_back(TERM::variable(i));
    if (arity > 0) IsConstraintsGround = false;

    if (preds.getType(negIndex) == PREDICATE_NAMES::PRED_UNCLASSIFIED || !posExists ||
        preds.getType(posIndex) == PREDICATE_NAMES::PRED_UNCLASSIFIED)
        return true;

    std::vector<LITERAL> body;
    body.emplace_back(ATOM(posIndex, &args), false);
    body.emplace_back(ATOM(negIndex, &args), false);
    Constraints.push_back(systemConstraint(CONJUNCTION(std::move(body))));
    return true;
}
