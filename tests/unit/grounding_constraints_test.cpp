// Ground constraints and weak constraints: violated constraints, the constraints that
// minimality implies (ignoreConstraint), weights and levels taken from variables and their
// errors, the grounder for ground input, and the order of large ground programs after the
// final simplification.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grounding_fixture.h"

namespace {

using grounding_test::ground;
using grounding_test::groundText;
using grounding_test::lines;
using grounding_test::Options;

TEST(GroundingConstraints, ViolatedConstraintMeansNoAnswerSet) {
    Options o;
    o.instantiate = true;
    auto r = ground("a. b :- a. c :- b. :- c. p :- a. :- p, q.", o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, r.out.find("result:")),
              "% The following constraint will always be violated\n"
              "% :- c.\n"
              "% so this program does not have any answer set.\n"
              ":- not a_Constant_Never_Occurring_In_Regular_Programs.\n");
    std::string text = groundText("a. b :- a. c :- b. :- c. p :- a. :- p, q.", o);
    EXPECT_EQ(lines(text, "result:"), "result: false\n");
    EXPECT_EQ(lines(text, "rule:") + lines(text, "constraint:"), "");
    // Without -instantiate nothing is written and the ground program is kept.
    r = ground("a. b v c :- a. :- a.");
    EXPECT_EQ(r.out.find("%"), std::string::npos);
    EXPECT_EQ(lines(r.out, "rule:"), "rule: b v c.\n");
}

TEST(GroundingConstraints, ConstraintsImpliedByMinimalityAreSkipped) {
    struct Row {
        const char* constraints;
        const char* expected;
    };
    const Row rows[] = {
        {":- a(X), b(X).", ""},
        {":- a(X), b(Y).", "constraint: :- a(1), b(1).\n"},
        {":- a(X).", "constraint: :- a(1).\n"},
        {":- a(X), a(X).", "constraint: :- a(1).\n"},
        {":- z(X).", ""},  // z has no rule: the constraint can never be violated
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.constraints);
        std::string text = groundText(std::string("d(1). a(X) v b(X) :- d(X).\n") + row.constraints);
        EXPECT_EQ(lines(text, "constraint:"), row.expected);
    }
    // Only the component of the first IDB literal is searched for definitions.
    std::string program = "d(1). e(1). a(X) v b(X) :- d(X). b(X) :- e(X), not f(X). f(X) v g(X) :- e(X).\n";
    EXPECT_EQ(lines(groundText(program + ":- a(X), b(X)."), "constraint:"), "");
    EXPECT_EQ(lines(groundText(program + ":- b(X), a(X)."), "constraint:"), "constraint: :- b(1), a(1).\n");
}

TEST(GroundingConstraints, WeightsAndLevels) {
    std::string text = groundText(
        "w(3). w(0). d(1).\n:~ w(X). [X:1]\na(X) v b(X) :- d(X).\n:~ a(X). [0:X]\n:~ b(X). [2:3]\n");
    EXPECT_EQ(lines(text, "weak:"), "weak: :~ b(1). [2:3]\n");
    EXPECT_EQ(lines(text, "violated:"), "violated: :~ . [3:1]\n");  // the weight 0 instance is dropped
    EXPECT_EQ(lines(text, "maxlevel:"), "maxlevel: 3\n");

    struct Row {
        const char* program;
        const char* message;
    };
    const Row errors[] = {
        {"w(a). :~ w(X). [X:1]", "Weight must be a non-negative integer in :~ w(_0). [_0:1]\n"},
        {"w(2147484). :~ w(X). [X:1]", "Weight must be a non-negative integer in :~ w(_0). [_0:1]\n"},
        {"w(0). :~ w(X). [1:X]", "Level must be a positive integer in :~ w(_0). [1:_0]\n"},
        {"w(b). :~ w(X). [1:X]", "Level must be a positive integer in :~ w(_0). [1:_0]\n"},
        {"w(100001). :~ w(X). [1:X]", "Level must be an integer of at most 100000 in :~ w(_0). [1:_0]\n"},
    };
    for (const Row& row : errors) {
        SCOPED_TRACE(row.program);
        auto r = ground(row.program);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, row.message);
    }
    // The largest weight and level accepted.
    text = groundText("w(2147483). v(100000). :~ w(X). [X:1] :~ v(Y). [1:Y]");
    EXPECT_EQ(lines(text, "violated:"), "violated: :~ . [2147483:1]\nviolated: :~ . [1:100000]\n");
    EXPECT_EQ(lines(text, "maxlevel:"), "maxlevel: 100000\n");
}

TEST(GroundingPropositional, GroundInputIsTranslatedDirectly) {
    Options o;
    o.propositional = true;
    std::string text = groundText(
        "q. t(1).\nr v s.\np :- q.\nx :- not q.\ny :- z.\np :- not s, r, r.\n"
        ":~ q. [1:2]\n:~ r. [1:3]\n:~ t(2). [1:4]\n",
        o);
    EXPECT_EQ(text,
              "result: true\ntrue:\nundef:\n"
              "rule: r v s.\nrule: p.\nrule: y :- z.\nrule: p :- r, not s.\n"
              "weak: :~ r. [1:3]\nviolated: :~ . [1:2]\nmaxlevel: 4\n");

    o.instantiate = true;
    auto r = ground("q. r v s. :- q. p :- r.", o);
    EXPECT_EQ(r.out.substr(0, r.out.find("result:")),
              "% A constraint will always be violated, \n"
              "% so this program does not have any answer set.\n"
              ":- not a_Constant_Never_Occurring_In_Regular_Programs.\n");
    EXPECT_EQ(lines(r.out, "result:") + lines(r.out, "rule:"), "result: false\n");
}

}  // namespace

// Atoms that turn true after rules over them were found: the final simplification drops a
// rule with a true head atom (the last rule takes its place, so the order shows the walk),
// drops positive literals over true atoms, and rebuilds the undefined part of I, which
// decides the constraints grounded afterwards (":- q(2)." goes, since q(2) lost its rule).
TEST(GroundingConstraints, FinalSimplificationKeepsTheWalkOrderAndDecidesConstraints) {
    std::string text = groundText(
        "a(1). a(2). a(3). a(4).\n"
        "p(X) v q(X) :- a(X).\n"
        "p(2) :- a(2).\n"
        "p(4) :- a(4).\n"
        "w(X) :- a(X), not q(X), p(X).\n"
        "u(X) v v(X) :- a(X), not p(X).\n"
        ":- q(2).\n"
        ":- q(3), v(3).\n");
    EXPECT_EQ(lines(text, "true:"), "true: p(2) p(4)\n");
    EXPECT_EQ(lines(text, "rule:") + lines(text, "constraint:"),
              "rule: p(1) v q(1).\n"
              "rule: u(3) v v(3) :- not p(3).\n"
              "rule: p(3) v q(3).\n"
              "rule: u(1) v v(1) :- not p(1).\n"
              "rule: w(1) :- p(1), not q(1).\n"
              "rule: w(2) :- not q(2).\n"
              "rule: w(3) :- p(3), not q(3).\n"
              "rule: w(4) :- not q(4).\n"
              "constraint: :- q(3), v(3).\n");
}

// Enough rules and constraints to fill several of the buffers the grounder keeps them in
// until its tables are freed: the order must survive the chunk boundaries, the final
// simplification included (p(7) and p(250000) turn true after their rules were found).
TEST(GroundingConstraints, LargeProgramsKeepTheirOrderAcrossBufferChunks) {
    constexpr int kMax = 300000;
    Options o;
    o.maxInteger = kMax;
    std::string text = groundText(
        "s(7). s(250000).\n"
        "p(X) v q(X) :- #int(X).\n"
        "p(X) :- s(X).\n"
        ":- p(X), q(Y), Y = X + 1.\n", o);
    std::vector<int> order(kMax + 1);
    for (int k = 0; k <= kMax; ++k) order[static_cast<std::size_t>(k)] = k;
    for (int removed : {7, 250000}) {   // the last rule takes a removed rule's place
        order[static_cast<std::size_t>(removed)] = order.back();
        order.pop_back();
    }
    std::string expected;
    for (int k : order) expected += "rule: p(" + std::to_string(k) + ") v q(" + std::to_string(k) + ").\n";
    expected += "constraint: :- q(8).\nconstraint: :- q(250001).\n";
    for (int x = 0; x < kMax; ++x)
        if (x != 6 && x != 7 && x != 249999 && x != 250000)
            expected += "constraint: :- p(" + std::to_string(x) + "), q(" + std::to_string(x + 1) + ").\n";
    std::string got = lines(text, "rule:") + lines(text, "constraint:");
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);   // not EXPECT_EQ: the texts are 600 000 lines long
}
