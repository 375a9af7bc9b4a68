// Literals, conjunctions, rules and constraints, and their program text.
#include <gtest/gtest.h>

#include <sstream>

#include "base/settings.h"
#include "model/aggregate.h"
#include "model/print.h"
#include "model/rule.h"

namespace {

using T = PREDICATE_NAMES;

// Renders any value through its stream operator, so each expectation below compares against the
// printed program text rather than against internal fields.
template <class X> std::string str(const X& x) {
    std::ostringstream os;
    os << x;
    return os.str();
}

// Builds a literal on a predicate left unclassified; the arguments travel to ATOM as a pointer to
// a local vector, and neg selects the "not" form.
LITERAL lit(const char* name, std::initializer_list<TERM> a = {}, bool neg = false) {
    std::vector<TERM> v(a);
    return LITERAL(ATOM(name, &v, T::PRED_UNCLASSIFIED), neg);
}
TERM s(const char* t) { return TERM::string(t); }
TERM var(unsigned n) { return TERM::variable(n); }

// add keeps positive literals ahead of negative ones whatever the insertion order, and
// getSeparator is the index of the first negative literal: here mt_a, not mt_b, mt_c ends as mt_a,
// mt_c, not mt_b with separator 2.
TEST(ModelRule, PositiveLiteralsStayBeforeNegativeOnes) {
    CONJUNCTION c;
    c.add(lit("mt_a"));
    c.add(lit("mt_b", {}, true));
    c.add(lit("mt_c"));
    EXPECT_EQ(str(c), "mt_a, mt_c, not mt_b");
    EXPECT_EQ(c.getSeparator(), 2u);
    // Growing far past the first capacity keeps the separator on the first negative literal.
    for (int i = 0; i < 100; ++i) c.add(lit("mt_grow", {TERM::integer(i)}, i % 3 == 0));
    // The loop checks the partition literal by literal: every index below the cached separator
    // must be positive and every index from it on negative.
    size_t sep = c.getSeparator();
    for (size_t i = 0; i < c.size(); ++i) EXPECT_EQ(c[i].isNegative(), i >= sep);
    // compute_separator derives the index from the contents, so it must agree with the value add
    // maintains.
    EXPECT_EQ(sep, c.compute_separator());
    // A copied conjunction must carry the same separator and order, or sign-split searches on the
    // copy would look in the wrong block.
    CONJUNCTION copy(c);
    EXPECT_EQ(copy.getSeparator(), sep);
    EXPECT_EQ(str(copy), str(c));
}

// find looks only inside the block of the searched literal's sign, so the same atom with the other
// sign is not found: a positive mt_f misses a stored not mt_f.
TEST(ModelRule, FindSearchesOnlyItsSign) {
    CONJUNCTION c;
    c.add(lit("mt_f", {}, true));
    c.add(lit("mt_g"));
    EXPECT_EQ(c.find(lit("mt_f")), c.end());
    EXPECT_NE(c.find(lit("mt_f", {}, true)), c.end());
    EXPECT_NE(c.find(lit("mt_g")), c.end());
    EXPECT_EQ(c.find(lit("mt_g", {}, true)), c.end());
}

// addOrderedUnique keeps each sign block sorted by argument terms and skips a literal already
// present with the same sign. The terms are interned in the order a, b, c, so they sort that way.
// not mt_ou(mt_oub) is kept beside the positive mt_ou(mt_oub), because opposite signs are distinct
// literals.
TEST(ModelRule, AddOrderedUnique) {
    TERM a = s("mt_oua"), b = s("mt_oub"), cc = s("mt_ouc");
    CONJUNCTION c;
    c.addOrderedUnique(lit("mt_ou", {cc}));
    c.addOrderedUnique(lit("mt_ou", {a}));
    c.addOrderedUnique(lit("mt_ou", {b}, true));
    c.addOrderedUnique(lit("mt_ou", {b}));
    c.addOrderedUnique(lit("mt_ou", {a}));        // already there
    EXPECT_EQ(str(c), "mt_ou(mt_oua), mt_ou(mt_oub), mt_ou(mt_ouc), not mt_ou(mt_oub)");
    EXPECT_EQ(c.getSeparator(), 3u);
}

// get_next_variable_number is one past the highest variable number, or 0 when there is none.
// Constants do not count, and neither does the function placeholder numbered 9: var(4) alone gives
// 5.
TEST(ModelRule, NextVariableNumber) {
    CONJUNCTION c;
    EXPECT_EQ(c.get_next_variable_number(), 0u);
    c.add(lit("mt_nv", {s("k")}));
    EXPECT_EQ(c.get_next_variable_number(), 0u);
    c.add(lit("mt_nv2", {var(4), var(1)}, true));
    c.add(lit("mt_nv3", {TERM(TERM::FUNCTION_PLACEHOLDER, 9)}));
    EXPECT_EQ(c.get_next_variable_number(), 5u);

    // An aggregate literal counts its guard and inner variables.
    std::vector<TERM> inner{var(8)};
    CONJUNCTION ic;
    ic.add(LITERAL(ATOM("mt_nv_in", &inner, T::PRED_UNCLASSIFIED), false));
    auto f = AGGREGATEFUNCTION::create(AGGR_COUNT, inner, ic);
    // Lower guard is variable 6 and upper guard the integer 9. The inner variable 8 is the highest
    // variable, giving 9; the integer guard 9 plays no part.
    c.add(LITERAL(ATOM("#count", std::make_unique<AGGREGATEATOM>(std::move(f), std::make_pair(var(6), true),
                                                                 std::make_pair(TERM::integer(9), true), false)),
                  false));
    EXPECT_EQ(c.get_next_variable_number(), 9u);
}

// The copy must own a separate body: adding to it leaves the original at two literals. The new
// positive literal lands before not mt_r, so the copy's separator stays 2.
TEST(ModelRule, RulesCopyDeeply) {
    DISJUNCTION head;
    head.push_back(ATOM("mt_h", nullptr, T::PRED_IDB));
    CONJUNCTION body;
    body.add(lit("mt_q", {var(0)}));
    body.add(lit("mt_r", {}, true));
    RULE r(&head, &body);
    RULE copy(r);
    copy.getBody()->add(lit("mt_extra"));
    EXPECT_EQ(r.getBody()->size(), 2u);
    EXPECT_EQ(copy.getBody()->size(), 3u);
    EXPECT_EQ(copy.getBody()->getSeparator(), 2u);
    // Null head and body give a rule with neither. A head with a null body is a fact, and
    // assignment carries that over to r.
    RULE empty(nullptr, nullptr);
    EXPECT_FALSE(empty.hasHead());
    EXPECT_FALSE(empty.hasBody());
    RULE fact(&head, nullptr);
    EXPECT_TRUE(fact.isFact());
    r = fact;
    EXPECT_TRUE(r.isFact());
}

// Builds a one-atom ground rule whose head argument and counters derive from tag. It also sets
// ufsFlag and ufsCount away from their start values, so a copy shows which fields it carries.
GRULE groundRule(unsigned tag) {
    GDISJUNCTION head;
    std::vector<TERM> v{TERM::integer(int(tag))};
    head.push_back(GATOM(ATOM("mt_gr", &v, T::PRED_IDB)));
    GRULE r(std::move(head));
    r.undefHead = tag;
    r.trueHeadPos = tag + 1;
    r.ufsFlag = true;
    r.ufsCount = 77;
    return r;
}

// Copying keeps undefHead and trueHeadPos (5 and 6 here) but starts ufsFlag and ufsCount over at
// false and 0.
TEST(ModelRule, GroundRuleCopiesCarryCountersButNotWorkingState) {
    GRULE r = groundRule(5);
    GRULE c(r);
    EXPECT_EQ(c.undefHead, 5u);
    EXPECT_EQ(c.trueHeadPos, 6u);
    EXPECT_FALSE(c.ufsFlag);
    EXPECT_EQ(c.ufsCount, 0u);
}

// unordered_erase moves the last element into the erased slot and shrinks by one: erasing rule 0
// from [0,1,2] leaves [2,1]. The moved rule keeps its counters, so undefHead becomes 2. Erasing
// the last element just drops it.
TEST(ModelRule, UnorderedErase) {
    GRULES rules;
    for (unsigned i = 0; i < 3; ++i) rules.push_back(groundRule(i));
    unordered_erase(rules, rules.begin());
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(str(rules[0]), "mt_gr(2).");
    EXPECT_EQ(rules[0].undefHead, 2u);
    EXPECT_EQ(str(rules[1]), "mt_gr(1).");
    unordered_erase(rules, rules.end() - 1);
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(str(rules[0]), "mt_gr(2).");

    // Only constraint 2 holds a negative literal. After it moves to slot 0, it still prints with
    // "not", has separator 0 because it has no positive literals, and keeps undefNeg 2.
    GCONSTRAINTS cs(3);
    for (unsigned i = 0; i < 3; ++i) {
        std::vector<TERM> v{TERM::integer(int(i))};
        cs[i].add(GLITERAL(GATOM(ATOM("mt_gc", &v, T::PRED_IDB)), i == 2));
        cs[i].undefNeg = i;
    }
    unordered_erase(cs, cs.begin());
    ASSERT_EQ(cs.size(), 2u);
    EXPECT_EQ(str(cs[0]), ":- not mt_gc(2).");
    EXPECT_EQ(cs[0].getSeparator(), 0u);
    EXPECT_EQ(cs[0].undefNeg, 2u);
}

// Variables print as _n, a rule as head :- body with a final period, disjunctive heads joined by "
// v ", and a constraint with a leading ":- ".
TEST(ModelPrint, ProgramText) {
    DISJUNCTION head;
    std::vector<TERM> x{var(0)};
    head.push_back(ATOM("mt_p", &x, T::PRED_IDB));
    CONJUNCTION body;
    body.add(lit("mt_q", {var(0)}));
    body.add(lit("mt_r", {}, true));
    RULE rule(&head, &body);
    EXPECT_EQ(str(rule), "mt_p(_0) :- mt_q(_0), not mt_r.");

    DISJUNCTION ab;
    ab.push_back(ATOM("mt_a", nullptr, T::PRED_IDB));
    ab.push_back(ATOM("mt_b", nullptr, T::PRED_IDB));
    EXPECT_EQ(str(RULE(&ab, nullptr)), "mt_a v mt_b.");

    CONSTRAINT c(body);
    EXPECT_EQ(str(c), ":- mt_q(_0), not mt_r.");

    // Integer weights print as thousandths: 1000 as 1, 2500 as 2.500, 7 as 0.007. Variable weights
    // and levels print as _n, and integer levels print unscaled.
    struct Case { TERM w, l; const char* text; } weights[] = {
        {TERM::integer(1000), TERM::integer(1), ":~ mt_q(_0), not mt_r. [1:1]"},
        {TERM::integer(2500), TERM::integer(2), ":~ mt_q(_0), not mt_r. [2.500:2]"},
        {TERM::integer(7), TERM::integer(1), ":~ mt_q(_0), not mt_r. [0.007:1]"},
        {var(3), TERM::integer(1), ":~ mt_q(_0), not mt_r. [_3:1]"},
        {TERM::integer(3000), var(1), ":~ mt_q(_0), not mt_r. [3:_1]"},
    };
    for (const Case& k : weights) EXPECT_EQ(str(WEAKCONSTRAINT(body, k.w, k.l)), k.text);

    // print_list puts the separator only between items, so no newline follows the last rule.
    RULES three{rule, rule, RULE(&ab, nullptr)};
    std::ostringstream os;
    print_list(os, three, "\n");
    EXPECT_EQ(os.str(), "mt_p(_0) :- mt_q(_0), not mt_r.\nmt_p(_0) :- mt_q(_0), not mt_r.\nmt_a v mt_b.");

    std::ostringstream terms;
    std::vector<TERM> tv{TERM::integer(1), s("mt_t"), var(2)};
    print_list(terms, tv, ", ");
    EXPECT_EQ(terms.str(), "1, mt_t, _2");
}

// The global OptionPrintSATlike switches ground atoms to print as their table index. It is turned
// back off before the check, so a failure cannot leave later tests printing indexes.
TEST(ModelPrint, SatlikeGroundAtomsPrintAsIndexes) {
    std::vector<TERM> v{s("mt_sat")};
    GATOM g(ATOM("mt_satp", &v, T::PRED_IDB));
    GCONJUNCTION body;
    body.add(GLITERAL(g, true));
    GCONSTRAINT c(body);
    EXPECT_EQ(str(c), ":- not mt_satp(mt_sat).");
    OptionPrintSATlike = true;
    std::string sat = str(c);
    OptionPrintSATlike = false;
    EXPECT_EQ(sat, ":- not " + std::to_string(g.getIndex()) + ".");
}

}  // namespace
