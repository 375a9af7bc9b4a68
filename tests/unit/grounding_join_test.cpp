// The component grounder end to end on small programs: what the join derives (true and
// undefined atoms, ground rules), and that the ordering modes, semi-naive evaluation and the
// secondary indexes do not change it.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "grounding_fixture.h"

namespace {

using grounding_test::groundText;
using grounding_test::lines;
using grounding_test::Options;

struct Case {
    const char* name;
    const char* program;
    const char* expected;  // the dump without the "maxlevel" line
};

std::string withoutMaxLevel(const std::string& text) {
    std::size_t p = text.find("maxlevel:");
    return p == std::string::npos ? text : text.substr(0, p);
}

const Case kCases[] = {
    {"negated literal of the own component keeps its variables apart",
     "b(1). c(2). c(3). a(2).\na(X) :- b(X), c(Y), not a(Y).",
     "result: true\ntrue: a(2)\nundef: a(1)\nrule: a(1) :- not a(3).\n"},
    {"nonlinear closure over a cycle",
     "e(1,2). e(2,3). e(3,1).\ntc(X,Y) :- e(X,Y).\ntc(X,Z) :- tc(X,Y), tc(Y,Z).",
     "result: true\ntrue: tc(1,1) tc(1,2) tc(1,3) tc(2,1) tc(2,2) tc(2,3) tc(3,1) tc(3,2) tc(3,3)\nundef:\n"},
    {"disjunction, then rules over undefined atoms",
     "d(1). d(2).\na(X) v b(X) :- d(X).\nc(X) :- a(X).\nf(X) :- c(X), not b(X).",
     "result: true\ntrue:\nundef: a(1) a(2) b(1) b(2) c(1) c(2) f(1) f(2)\n"
     "rule: a(1) v b(1).\nrule: a(2) v b(2).\nrule: c(1) :- a(1).\nrule: c(2) :- a(2).\n"
     "rule: f(1) :- c(1), not b(1).\nrule: f(2) :- c(2), not b(2).\n"},
    {"repeated variable in one atom",
     "q(1,2). q(3,3). q(4,4).\np(X) :- q(X,X).",
     "result: true\ntrue: p(3) p(4)\nundef:\n"},
    {"#int enumerates 0 to #maxint",
     "#maxint=2.\np(X) :- #int(X).\nr(X,Y) :- p(X), #int(Y), not p(Y).",
     "result: true\ntrue: p(0) p(1) p(2)\nundef:\n"},
    {"== and its negation",
     "q(a). q(b).\nr(X,Y) :- q(X), q(Y), X == Y.\ns(X,Y) :- q(X), q(Y), not X == Y.",
     "result: true\ntrue: r(a,a) r(b,b) s(a,b) s(b,a)\nundef:\n"},
    {"a variable that tells no ground rules apart is not enumerated",
     "d(1). d(2). r(1). r(2).\nq(X) v nq(X) :- d(X).\np(X) :- q(X), r(Y).",
     "result: true\ntrue:\nundef: q(1) q(2) nq(1) nq(2) p(1) p(2)\n"
     "rule: q(1) v nq(1).\nrule: q(2) v nq(2).\nrule: p(1) :- q(1).\nrule: p(2) :- q(2).\n"},
    {"negated literal over a solved predicate: false when a fact, kept when undefined",
     "d(1). d(2). d(3).\nu(1) v v(1).\nt(2).\np(X) :- d(X), not u(X), not t(X).",
     "result: true\ntrue: p(3)\nundef: u(1) v(1) p(1)\nrule: u(1) v v(1).\nrule: p(1) :- not u(1).\n"},
    {"simplification removes rules that the final I settles",
     "a :- not b.\nb :- c.\nc.\nd v e :- a.\nf :- c, g.\ng v h.",
     "result: true\ntrue: b\nundef: f g h\nrule: g v h.\nrule: f :- g.\n"},
    {"a rule whose positive literal has neither facts nor rules yields nothing",
     "p(X) :- q(X), r(X).\nr(1).",
     "result: true\ntrue:\nundef:\n"},
};

TEST(GroundingJoin, SmallPrograms) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withoutMaxLevel(groundText(c.program)), c.expected);
    }
}

// A failure under one value of a variable that tells no ground clauses apart (X) is what
// makes its next value worth trying once the output binder is used up; a join that forgot
// the failure at a solution lost the instance for Z = 1 (X = 2) whenever d(X) came first.
TEST(GroundingJoin, FailureBeforeASolutionKeepsItsBinder) {
    const char* const programs[] = {
        "d(1). d(2).\np(Z) v s(Z) :- d(Z).\n:- d(Z), d(X), not p(Z), not Z == X.",
        "d(1). d(2).\np(Z) v s(Z) :- d(Z).\n:- d(X), d(Z), not Z == X, not p(Z).",
    };
    for (const char* program : programs)
        for (int reorder : {0, 1, 2}) {
            SCOPED_TRACE(std::string(program) + " -OGo" + std::to_string(reorder));
            Options o;
            o.reorder = reorder;
            std::string text = groundText(program, o);
            EXPECT_NE(text.find("constraint: :- not p(1)."), std::string::npos) << text;
            EXPECT_NE(text.find("constraint: :- not p(2)."), std::string::npos) << text;
        }
}

// The parser refuses #int without #maxint too; the grounder's own check makes the same
// refusal a user error (status 1 with a message), never an internal error.
TEST(GroundingJoin, IntWithoutMaxIntIsAUserError) {
    auto r = grounding_test::ground("q(1).\np(X) :- q(X), #int(X).");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Error: #int is used but no upper integer bound is set (give #maxint or -N=)."),
              std::string::npos);
}

// Random programs over a few predicates: recursion through positive and negative literals,
// disjunction, constraints and `==`.
std::string randomProgram(unsigned seed) {
    std::mt19937 rnd(seed);
    static const char* const kRules[] = {
        "p(X) :- d(X), not q(X).",
        "q(X) :- d(X), not p(X).",
        "r(X,Y) :- e(X,Y).",
        "r(X,Z) :- r(X,Y), e(Y,Z).",
        "r(X,Z) :- r(X,Y), r(Y,Z).",
        "s(X,Y) :- r(X,Y), not r(Y,X).",
        "p(X) v q(X) :- e(X,Y), not s(Y,X).",
        "s(X,X) :- p(X), q(Y), not r(X,Y).",
        "t(X) :- s(X,Y), s(Y,X).",
        "q(Y) :- p(X), e(X,Y), not t(Y).",
        "t(X) :- r(X,X), p(X).",
        "u(X,Y) :- r(X,Y), r(Y,X), not X == Y.",
        "p(X) :- u(X,Y), q(Y), e(Y,X).",
        "r(X,Y) :- e(X,Y), not s(X,Y).",
        ":- t(X), q(X).",
        ":- p(X), q(X), e(X,X).",
    };
    std::ostringstream os;
    unsigned n = 4 + rnd() % 3;
    for (unsigned i = 1; i <= n; ++i) os << "d(" << i << ").\n";
    for (unsigned k = 0; k < n + rnd() % (2 * n); ++k)
        os << "e(" << 1 + rnd() % n << "," << 1 + rnd() % n << ").\n";
    std::vector<unsigned> picks;
    unsigned rules = 3 + rnd() % 6;
    for (unsigned k = 0; k < rules; ++k) picks.push_back(rnd() % (sizeof kRules / sizeof *kRules));
    std::sort(picks.begin(), picks.end());
    picks.erase(std::unique(picks.begin(), picks.end()), picks.end());
    for (unsigned k : picks) os << kRules[k] << '\n';
    return os.str();
}

// The result as sets: true and undefined atoms, and the distinct rules and constraints.
std::string asSets(const std::string& text) {
    std::set<std::string> rules, constraints;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("rule: ", 0) == 0) rules.insert(line);
        if (line.rfind("constraint: ", 0) == 0) constraints.insert(line);
    }
    std::string out = lines(text, "result:") + lines(text, "true:") + lines(text, "undef:");
    for (const std::string& r : rules) out += r + '\n';
    for (const std::string& c : constraints) out += c + '\n';
    return out;
}

TEST(GroundingJoin, ModesAgreeOnRandomPrograms) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::string program = randomProgram(seed);
        SCOPED_TRACE(program);
        Options base;
        std::string expected = asSets(groundText(program, base));
        ASSERT_NE(expected.find("result:"), std::string::npos);
        for (int reorder : {0, 1, 2})
            for (bool semi : {true, false}) {
                Options o;
                o.reorder = reorder;
                o.semiNaive = semi;
                EXPECT_EQ(asSets(groundText(program, o)), expected) << "-OGo" << reorder << (semi ? "" : " -OGs-");
            }
    }
}

// The indexes on bound arguments yield the candidates of a full scan in the same order, so
// the output is identical line by line, ground-rule order included.
TEST(GroundingJoin, IndexesChangeNothing) {
    std::vector<std::string> programs;
    for (unsigned seed = 100; seed < 130; ++seed) programs.push_back(randomProgram(seed));
    std::ostringstream big;  // sets large enough to be indexed
    for (int i = 0; i < 40; ++i) big << "e(" << i << "," << (i * 7) % 40 << "). e(" << i << "," << (i + 1) % 40 << ").\n";
    big << "d(X) :- e(X,Y).\nr(X,Z) :- e(X,Y), e(Y,Z), not e(Z,X).\n"
           "p(X) v q(X) :- d(X).\ns(X,Y) :- p(X), e(X,Y), q(Y).\n:- s(X,Y), s(Y,X), p(Y).\n";
    programs.push_back(big.str());
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        for (int reorder : {0, 1}) {
            Options with, without;
            with.reorder = without.reorder = reorder;
            without.indexes = false;
            EXPECT_EQ(groundText(program, with), groundText(program, without));
        }
    }
}

}  // namespace
