// Aggregate literals as the parser stores them: the fourteen guard forms,
// guard checks, the assignment flag, and the standardisation of bodies into
// auxiliary rules; and the safety test on rules, constraints and aggregates.
#include <gtest/gtest.h>

#include "parser_fixture.h"

using parser_test::parse;

namespace {

// expected is the entire output of parser_test::parse: the printed dump, ending with the error
// count.
struct Case {
    const char* program;
    const char* expected;   // the whole dump
};

class GuardForms : public ::testing::TestWithParam<Case> {};

// Every guard form must parse without an error message and store exactly the expected dump.
TEST_P(GuardForms, Stored) {
    auto o = parse(GetParam().program);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, GetParam().expected) << GetParam().program;
}

// The aggregate as stored: the aggregated variable becomes _0 when it is the statement's first
// variable. Adjacent string literals splice it into the expected text.
#define AGG "#count{_0 : r(_0)}"
// Every form is stored as lower <= aggregate <= upper. Strict integer guards move by one: 1 <
// becomes 2 <=, and < 5 becomes <= 4. A missing lower guard becomes 0 and a missing upper one
// 2147483647. "= 3" sets both guards to 3. Equality with a variable sets the assignment flag,
// which the dump prints as "(assignment)". In rules the head variable Z takes _0, so X becomes _1.
INSTANTIATE_TEST_SUITE_P(
    AllFourteen, GuardForms,
    ::testing::Values(
        Case{":- 1 < #count{X : r(X)}.", "edb:\nconstraint: :- 2 <= " AGG " <= 2147483647.\nerrors: 0\n"},
        Case{":- 1 <= #count{X : r(X)}.", "edb:\nconstraint: :- 1 <= " AGG " <= 2147483647.\nerrors: 0\n"},
        Case{"p(Z) :- Z = #count{X : r(X)}.",
             "edb:\nidb: p(_0) :- _0 <= #count{_1 : r(_1)} <= _0.\n  (assignment)\nerrors: 0\n"},
        Case{":- 3 >= #count{X : r(X)}.", "edb:\nconstraint: :- 0 <= " AGG " <= 3.\nerrors: 0\n"},
        Case{":- 3 > #count{X : r(X)}.", "edb:\nconstraint: :- 0 <= " AGG " <= 2.\nerrors: 0\n"},
        Case{":- #count{X : r(X)} < 5.", "edb:\nconstraint: :- 0 <= " AGG " <= 4.\nerrors: 0\n"},
        Case{":- #count{X : r(X)} <= 5.", "edb:\nconstraint: :- 0 <= " AGG " <= 5.\nerrors: 0\n"},
        Case{":- #count{X : r(X)} = 3.", "edb:\nconstraint: :- 3 <= " AGG " <= 3.\nerrors: 0\n"},
        Case{"p(Z) :- #count{X : r(X)} = Z.",
             "edb:\nidb: p(_0) :- _0 <= #count{_1 : r(_1)} <= _0.\n  (assignment)\nerrors: 0\n"},
        Case{":- #count{X : r(X)} >= 2.", "edb:\nconstraint: :- 2 <= " AGG " <= 2147483647.\nerrors: 0\n"},
        Case{":- #count{X : r(X)} > 2.", "edb:\nconstraint: :- 3 <= " AGG " <= 2147483647.\nerrors: 0\n"},
        Case{":- 1 < #count{X : r(X)} < 4.", "edb:\nconstraint: :- 2 <= " AGG " <= 3.\nerrors: 0\n"},
        Case{":- 1 < #count{X : r(X)} <= 3.", "edb:\nconstraint: :- 2 <= " AGG " <= 3.\nerrors: 0\n"},
        Case{":- 1 <= #count{X : r(X)} < 4.", "edb:\nconstraint: :- 1 <= " AGG " <= 3.\nerrors: 0\n"},
        Case{":- 1 <= #count{X : r(X)} <= 3.", "edb:\nconstraint: :- 1 <= " AGG " <= 3.\nerrors: 0\n"},
        // Variable guards keep their strictness; equal variable guards of equal
        // strictness make an assignment.
        Case{"p(Z) :- Z <= #count{X : r(X)} <= Z.",
             "edb:\nidb: p(_0) :- _0 <= #count{_1 : r(_1)} <= _0.\n  (assignment)\nerrors: 0\n"},
        Case{"p(Z) :- q(Z), Z < #count{X : r(X)}.",
             "edb:\nidb: p(_0) :- q(_0), _0 < #count{_1 : r(_1)} <= 2147483647.\nerrors: 0\n"},
        Case{":- #max{X : r(X)} = 3, #sum{X : r(X)} > 1, #min{X : r(X)} < 2, #times{X : r(X)} >= 1.",
             "edb:\nconstraint: :- 3 <= #max{_0 : r(_0)} <= 3, 2 <= #sum{_0 : r(_0)} <= 2147483647, "
             "0 <= #min{_0 : r(_0)} <= 1, 1 <= #times{_0 : r(_0)} <= 2147483647.\nerrors: 0\n"}));
#undef AGG

// The aggregate body r(X,Y) shares Y with q(Y), so it moves into an auxiliary rule whose body
// joins q(Y) to it. Its head lists the aggregated variable, then the shared one. That rule is
// stored before the rule that uses it.
TEST(AggregateStandardisation, AuxiliaryRuleBeforeTheStatement) {
    // Predicates: == 0, #int 1, p 2, q 3, r 4. The aggregated X is coded 0, Y 1.
    auto o = parse("p(Y) :- q(Y), #count{X : r(X,Y)} > 2.");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out,
              "edb:\n"
              "idb: aux#_0~3_1~4_0_1|2(_1,_0) :- q(_0), r(_1,_0).\n"
              "idb: p(_0) :- q(_0), 3 <= #count{_1 : aux#_0~3_1~4_0_1|2(_1,_0)} <= 2147483647.\n"
              "errors: 0\n");
}

// Position 5 is just past "edb:\n", so the auxiliary rule is the first stored rule. t(a) joins its
// body through the shared constant a alone.
TEST(AggregateStandardisation, SharedConstantJoinsTheAuxiliaryBody) {
    auto o = parse("p :- t(a), #count{X : r(X,a)} > 1.");
    EXPECT_EQ(o.out.find("idb: aux#"), 5u) << o.out;
    EXPECT_NE(o.out.find(":- t(a), r(_0,a)."), std::string::npos) << o.out;
}

// Two aggregates that differ only in variable names get the same auxiliary predicate name,
// compared up to the first '('.
TEST(AggregateStandardisation, SameAggregateSameAuxiliaryName) {
    auto o = parse("p(Y) :- q(Y), #count{X : r(X,Y), s(X)} > 2.\nw(B) :- q(B), #count{A : r(A,B), s(A)} > 2.");
    const std::string out = o.out;
    const size_t first = out.find("idb: aux#");
    const size_t second = out.find("idb: aux#", first + 1);
    ASSERT_NE(second, std::string::npos) << out;
    EXPECT_EQ(out.substr(first, out.find('(', first) - first), out.substr(second, out.find('(', second) - second));
}

// The negative body literal not s(Y) has its variable bound in the auxiliary body, so it is taken
// there too, after the positive literals.
TEST(AggregateStandardisation, NegativeBodyLiteralBoundByTheBody) {
    auto o = parse("p(Y) :- q(Y), not s(Y), #count{X : r(X,Y)} > 2.");
    EXPECT_EQ(o.err, "");
    EXPECT_NE(o.out.find(":- q(_0), r(_1,_0), not s(_0).\n"), std::string::npos) << o.out;
}

// The function term in q is replaced by a fresh variable plus a #function_builtin literal in the
// auxiliary body. Different functors give different auxiliary predicates.
TEST(AggregateStandardisation, FunctionTermInTheAuxiliaryBodyIsRewrittenThere) {
    auto o = parse("p(Y) :- q(Y, f(Y)), #count{X : r(X,Y)} > 1.\nw(Y) :- q(Y, g(Y)), #count{X : r(X,Y)} > 1.");
    EXPECT_EQ(o.err, "");
    const std::string out = o.out;
    EXPECT_NE(out.find(":- q(_0,_1), r(_2,_0), #function_builtin(_1,f,_0).\n"), std::string::npos) << out;
    EXPECT_NE(out.find(":- q(_0,_1), r(_2,_0), #function_builtin(_1,g,_0).\n"), std::string::npos) << out;
    // Different terms, different auxiliary predicates.
    const size_t first = out.find("idb: aux#"), second = out.find("idb: aux#", first + 1);
    EXPECT_NE(out.substr(first, out.find('(', first) - first), out.substr(second, out.find('(', second) - second));
}

// A positive built-in taken into an auxiliary body brings the body literals
// that bind its inputs (the grounder refuses a built-in it cannot evaluate);
// one whose inputs are bound there already brings nothing more.
struct AuxBodyCase {
    const char* program;
    const char* auxBody;   // the auxiliary rule's body, as printed
};

class AuxiliaryBodyBuiltins : public ::testing::TestWithParam<AuxBodyCase> {};

// MaxInteger is set to 10 in the child before parsing. Only the first auxiliary rule's body, the
// text after " :- ", is compared.
TEST_P(AuxiliaryBodyBuiltins, InputsBound) {
    auto o = parse(GetParam().program, [] { MaxInteger = 10; });
    EXPECT_EQ(o.err, "") << GetParam().program;
    const size_t aux = o.out.find("idb: aux#");
    ASSERT_NE(aux, std::string::npos) << o.out;
    const std::string rule = o.out.substr(aux, o.out.find('\n', aux) - aux);
    EXPECT_EQ(rule.substr(rule.find(" :- ") + 4), GetParam().auxBody) << GetParam().program;
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, AuxiliaryBodyBuiltins,
    ::testing::Values(
        // X > Z shares Z with the negative literal; d(X) binds X.
        AuxBodyCase{"p(X) v t(X,Z) :- d(X), d(Z), not t(Z,Z), X > Z, #sum{W : g(W)} > 1.",
                    "d(_0), d(_1), #greater_builtin(_0,_1), g(_2), not t(_1,_1)."},
        // Z is computed by a built-in the body binds through d(X).
        AuxBodyCase{"p(X,Y) :- d(X), e(Y), not t(Y), Z = X + 1, Z > Y, #count{W : g(W)} > 1.",
                    "d(_0), e(_1), #plus_builtin(_0,1,_2), #greater_builtin(_2,_1), g(_3), not t(_1)."},
        // The sum's result needs no binder: e(X) stays out.
        AuxBodyCase{"p(X) :- d(Y), e(X), not t(Y), X = Y + 1, #count{W : g(W)} > 1.",
                    "d(_1), #plus_builtin(_1,1,_0), g(_2), not t(_1)."},
        // Both inputs bound by q(X,Y) already: e(Y) stays out.
        AuxBodyCase{"p(Y) :- q(X,Y), e(Y), not s(X), X > Y, #count{W : g(W)} > 1.",
                    "q(_1,_0), #greater_builtin(_1,_0), g(_2), not s(_1)."}));

struct ErrorCase {
    const char* program;
    const char* err;
};

class AggregateErrors : public ::testing::TestWithParam<ErrorCase> {};

// Standard error must match exactly, including the file name and line prefix and any second
// message.
TEST_P(AggregateErrors, Reported) {
    auto o = parse(GetParam().program);
    EXPECT_EQ(o.err, GetParam().err) << GetParam().program;
}

// "< 0" would leave an upper guard of -1, and a symbolic constant is not a guard. The aggregated
// variable must not be bound outside the aggregate, and every listed one must occur in its body.
// An unsafe aggregate body also makes the enclosing constraint unsafe. Nested aggregates and
// function terms inside an aggregate are refused.
INSTANTIATE_TEST_SUITE_P(
    Checks, AggregateErrors,
    ::testing::Values(
        ErrorCase{":- #count{X : r(X)} < 0.", "prog.dl: line 1: Upper guard should be greater than 0.\n"},
        ErrorCase{":- a < #count{X : r(X)}.", "prog.dl: line 1: A guard should be a number or a variable.\n"},
        ErrorCase{"p(X) :- q(X), #count{X : r(X)} > 1.",
                  "prog.dl: line 1: Variables to be aggregated over must be free.\n"},
        ErrorCase{"p(X) :- X = #count{X : r(X)}.",
                  "prog.dl: line 1: Variables to be aggregated over must be free.\n"},
        ErrorCase{":- #count{X,Y : r(X)} > 1.", "prog.dl: line 1: Variables to be aggregated over must be free.\n"},
        ErrorCase{":- #count{X : r(X), not s(X,Z)} > 1.",
                  "prog.dl: line 1: Aggregate conjunction is not safe.\nprog.dl: line 1: Constraint is not safe.\n"},
        ErrorCase{":- #count{X : #count{Y : r(Y)} > 1, r(X)} > 1.",
                  "prog.dl: line 1: Nested aggregates are not supported.\n"},
        ErrorCase{":- #count{X : r(X, f(X))} > 1.",
                  "prog.dl: line 1: Function terms are not supported inside aggregates.\n"}));

// With MaxInteger at 2147483647, a strict lower guard of #maxint would have to become 2147483648,
// so it is refused.
TEST(AggregateGuards, StrictLowerGuardAtTheLargestInteger) {
    auto o = parse(":- #maxint < #count{X : r(X)}.", [] { MaxInteger = 2147483647; });
    EXPECT_EQ(o.err, "prog.dl: line 1: Lower guard should be less than MAXINT.\n");
}

struct SafetyCase {
    const char* program;
    bool safe;
};

class Safety : public ::testing::TestWithParam<SafetyCase> {};

// A case counts as refused only if some message contains "is not safe", so other errors do not
// decide it.
TEST_P(Safety, Decided) {
    auto o = parse(GetParam().program);
    const bool refused = o.err.find("is not safe") != std::string::npos;
    EXPECT_EQ(!refused, GetParam().safe) << GetParam().program << "\n" << o.err;
}

// Each head variable and each variable of a negative literal must be bound by a positive body
// literal, or by == with a constant. Z = #count assigns Z, but Z < #count does not bind it. A weak
// constraint's weight and level variables must be bound, and so must the variables of a query.
// Function terms bind only their bound side.
INSTANTIATE_TEST_SUITE_P(
    Bodies, Safety,
    ::testing::Values(
        SafetyCase{"p(X) :- q(X).", true}, SafetyCase{"p(X) :- not q(X).", false},
        SafetyCase{"p(X).", false}, SafetyCase{"p(X) :- X == 3.", true},
        SafetyCase{"p(X) :- 3 == X.", true}, SafetyCase{"p(X) :- X == Y.", false},
        SafetyCase{"p(X) :- not X == 3.", false}, SafetyCase{"p :- q(X), not r(X,Y).", false},
        SafetyCase{"p :- q(X), not r(X).", true}, SafetyCase{"p(X) :- X < 3.", true},
        SafetyCase{"#maxint = 5. p(X) :- #int(X).", true},
        SafetyCase{"p(Z) :- Z = #count{X : q(X)}.", true},
        SafetyCase{"p(Z) :- Z < #count{X : q(X)}.", false},
        SafetyCase{"p :- #count{X : q(X), not r(X,Y)} > 1.", false},
        SafetyCase{"p :- s(Y), #count{X : q(X), not r(X,Y)} > 1.", true},
        SafetyCase{"p(X) :- #count{X : q(X)} > 1.", false},
        SafetyCase{":~ p(X). [X:1]", true}, SafetyCase{":~ p(X). [1:Y]", false},
        SafetyCase{"q(X) ?", true}, SafetyCase{"not q(X) ?", false},
        // A function term binds only what its bound side determines.
        SafetyCase{"p(f(X)).", false}, SafetyCase{"p(f(X)) :- q(X).", true},
        SafetyCase{"p(X) :- q(f(X)).", true}, SafetyCase{"p(X) :- q(f(g(X), a)).", true},
        SafetyCase{"p(f(X, Y)) :- q(X).", false}, SafetyCase{"p(f(a)).", true}));

} // namespace
