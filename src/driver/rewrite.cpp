// Basic rewriting: one pass over the rules and then the constraints.
//
// A predicate that is neither a fact nor a rule head (TYPE unclassified) has no
// true atom in any answer set. Under -ORb a negative literal over it is always
// true and is dropped, and (with -ORdr) a positive literal over it makes the
// whole rule or constraint useless, so it is erased. The same pass records
// which special literals occur, whatever the options: native built-ins
// ("==", "#int"), built-in literals bound to oracles, and aggregates.
#include "driver/rewrite.h"

#include "base/exit.h"
#include "driver/options.h"

namespace {

using TYPE = PREDICATE_NAMES::TYPE;

struct Findings {
    bool& native;
    bool& builtin;
    bool& aggregate;

    // A positive literal: every special kind counts.
    void recordPositive(TYPE t) {
        if (t == PREDICATE_NAMES::PRED_NATIVE) native = true;
        else if (t == PREDICATE_NAMES::PRED_EXTBUILTIN) builtin = true;
        else if (t == PREDICATE_NAMES::PRED_AGGREGATE) aggregate = true;
    }
    // A negative literal: a negated native built-in sets nothing.
    void recordNegative(TYPE t) {
        if (t == PREDICATE_NAMES::PRED_EXTBUILTIN) builtin = true;
        else if (t == PREDICATE_NAMES::PRED_AGGREGATE) aggregate = true;
    }
};

// Walks the positive literals of `body`. True when the clause is to be erased
// (a positive literal over an unclassified predicate under -ORb -ORdr);
// literals after that one are not looked at.
bool scanPositive(const CONJUNCTION& body, Findings& found) {
    for (auto it = body.pos_begin(); it != body.pos_end(); ++it) {
        TYPE t = it->getType();
        if (OptionBasicRewrite && OptionRewriteDeleteRules && t == PREDICATE_NAMES::PRED_UNCLASSIFIED)
            return true;
        found.recordPositive(t);
    }
    return false;
}

// Walks the negative literals of `body`, dropping those over unclassified
// predicates under -ORb (they are always true).
void scanNegative(CONJUNCTION& body, Findings& found) {
    size_t i = body.getSeparator();
    while (i < body.size()) {
        TYPE t = body[i].getType();
        if (OptionBasicRewrite && t == PREDICATE_NAMES::PRED_UNCLASSIFIED) {
            body.remove(i);
            continue;
        }
        found.recordNegative(t);
        ++i;
    }
}

// Removes every head atom equal to the atom of a negative body literal: such a
// head atom could only be derived by making the body false.
void dropHeadAtomsNegatedInBody(DISJUNCTION& head, const CONJUNCTION& body) {
    size_t h = 0;
    while (h < head.size()) {
        bool negated = false;
        for (auto it = body.neg_begin(); it != body.neg_end() && !negated; ++it)
            negated = (head[h] != it->getAtom()) == 0;
        if (negated) head.erase(head.begin() + h);
        else ++h;
    }
}

} // namespace

void BasicRewriting(RULES& rules, CONSTRAINTS& constraints, bool& nativeBuiltinsOccur,
                    bool& builtinLiteralsOccur, bool& aggregatesOccur) {
    nativeBuiltinsOccur = builtinLiteralsOccur = aggregatesOccur = false;
    Findings found{nativeBuiltinsOccur, builtinLiteralsOccur, aggregatesOccur};

    // Rules. The kept rules are moved down over the erased ones in one pass,
    // so the order stays and erasing many rules costs no more than one walk.
    size_t kept = 0;
    auto keep = [&](size_t r) {
        if (kept != r) rules[kept] = std::move(rules[r]);
        ++kept;
    };
    for (size_t r = 0; r < rules.size(); ++r) {
        RULE& rule = rules[r];
        if (!rule.hasBody()) {
            keep(r);
            continue;
        }
        if (scanPositive(*rule.getBody(), found)) continue;
        scanNegative(*rule.getBody(), found);
        if (!OptionBasicRewrite) {
            keep(r);
            continue;
        }
        if (rule.getBody()->empty()) {
            rule.removeBody();
            keep(r);
            continue;
        }
        if (rule.hasHead()) dropHeadAtomsNegatedInBody(*rule.getHead(), *rule.getBody());
        if (!rule.hasHead() || rule.getHead()->empty()) {
            // Nothing can be derived any more: the body must simply not hold.
            CONSTRAINT c(*rule.getBody());
            c.compute_separator();
            c.setInternal(false);
            constraints.push_back(std::move(c));
            continue;
        }
        keep(r);
    }
    rules.erase(rules.begin() + static_cast<std::ptrdiff_t>(kept), rules.end());

    // Constraints, including those just made from rules.
    size_t keptConstraints = 0;
    for (size_t k = 0; k < constraints.size(); ++k) {
        CONSTRAINT& c = constraints[k];
        if (scanPositive(c.getBody(), found)) continue;
        scanNegative(c.getBody(), found);
        if (OptionBasicRewrite && c.empty()) {
            // Violated in every interpretation: there is no answer set.
            SafeExit(0);
        }
        if (keptConstraints != k) constraints[keptConstraints] = std::move(constraints[k]);
        ++keptConstraints;
    }
    constraints.erase(constraints.begin() + static_cast<std::ptrdiff_t>(keptConstraints), constraints.end());
}
