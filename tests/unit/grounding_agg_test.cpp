// Aggregates in grounding and the selectivity figures of the cost-based ordering: exact
// values over decided sets (every function, empty sets, tuples counted once, assignments,
// group-by), ground aggregate atoms over undefined elements, and the same ground program in
// every ordering mode.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "grounding/dictionary.h"
#include "grounding_fixture.h"

namespace {

using grounding_test::groundText;
using grounding_test::lines;
using grounding_test::Options;

struct Case {
    const char* name;
    const char* program;
    const char* trueAtoms;  // the "true:" line of the dump (derived atoms), auxiliary atoms left out
};

// The "true:" line without the atoms of auxiliary predicates.
std::string derivedTrue(const std::string& dump) {
    std::istringstream in(lines(dump, "true:"));
    std::string word, out;
    while (in >> word)
        if (word.compare(0, 4, "aux#") != 0) out += (out.empty() ? "" : " ") + word;
    return out + "\n";
}

const Case kCases[] = {
    {"count and sum with strict and inclusive guards",
     "v(1). v(2). v(3).\nc1 :- #count{X : v(X)} > 2.\nc2 :- #count{X : v(X)} < 3.\n"
     "c3 :- 2 <= #sum{X : v(X)} <= 6.\nc4 :- 1 < #sum{X : v(X)} < 6.",
     "true: c1 c3\n"},
    {"assignments of every function",
     "v(1). v(2). v(3).\nc(N) :- N = #count{X : v(X)}.\ns(N) :- N = #sum{X : v(X)}.\n"
     "t(N) :- N = #times{X : v(X)}.\nmn(N) :- N = #min{X : v(X)}.\nmx(N) :- N = #max{X : v(X)}.",
     "true: c(3) s(6) t(6) mn(1) mx(3)\n"},
    {"empty set: #times is 1, #min and #max have no value",
     "v(1).\ne(X) :- v(X), f(X).\nf(2).\nt(N) :- N = #times{X : e(X)}.\nmn(N) :- N = #min{X : e(X)}.\n"
     "mx :- #max{X : e(X)} >= 0.\nnmx :- not #max{X : e(X)} >= 0.\nc(N) :- N = #count{X : e(X)}.",
     "true: t(1) nmx c(0)\n"},
    {"two atoms with the same aggregated tuple count once",
     "r(1,a). r(1,b). r(2,a).\nc(N) :- N = #count{X : r(X,Y)}.\ns(N) :- N = #sum{X : r(X,Y)}.",
     "true: c(2) s(3)\n"},
    {"group-by assignment binds one value per group",
     "grp(1). grp(2). grp(3). in(1,a). in(2,a). in(2,b).\nsize(N) :- grp(G), N = #count{X : in(G,X)}.\n"
     "pair(G,N) :- grp(G), N = #count{X : in(G,X)}.",
     "true: size(0) size(1) size(2) pair(1,1) pair(2,2) pair(3,0)\n"},
    {"a guard bound earlier compares; a negated aggregate",
     "lim(1). lim(2). v(1). v(2).\np(L) :- lim(L), #count{X : v(X)} > L.\nq(L) :- lim(L), L = #sum{X : v(X)}.\n"
     "r(L) :- lim(L), not #count{X : v(X)} > L.",
     "true: p(1) r(2)\n"},
    {"aggregate in a recursive rule over an earlier component",
     "e(1,2). e(2,3).\nn(X) :- e(X,Y).\nn(Y) :- e(X,Y).\nr(1).\n"
     "r(Y) :- r(X), e(X,Y), #count{Z : n(Z)} >= 3.",
     "true: n(1) n(2) n(3) r(1) r(2) r(3)\n"},
};

TEST(GroundingAgg, DecidedSetsInEveryMode) {
    for (const Case& c : kCases) {
        for (int mode : {0, 1, 2}) {
            SCOPED_TRACE(std::string(c.name) + " -OGo" + std::to_string(mode));
            Options o;
            o.reorder = mode;
            EXPECT_EQ(derivedTrue(groundText(c.program, o)), c.trueAtoms);
        }
    }
}

TEST(GroundingAgg, UndefinedElementsMakeAGroundAggregate) {
    const char* program = "d(1). d(2). d(3). c(3).\na(X) v b(X) :- d(X), not c(X).\na(3).\n"
                          "ok :- #count{X : a(X)} >= 2.\nsure :- #count{X : a(X)} >= 1.\n"
                          "never :- #count{X : a(X)} > 3.\nnot2 :- not #count{X : a(X)} >= 2.";
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        Options o;
        o.reorder = mode;
        std::string g = groundText(program, o);
        EXPECT_NE(g.find("rule: ok :- 2 <= #count{<1,a(1)>,<2,a(2)>} <= 2147483647."), std::string::npos) << g;
        EXPECT_NE(g.find("rule: not2 :- not 2 <= #count{<1,a(1)>,<2,a(2)>} <= 2147483647."), std::string::npos) << g;
        EXPECT_NE(lines(g, "true:").find(" sure"), std::string::npos) << g;
        EXPECT_EQ(g.find("never"), std::string::npos) << g;
    }
}

// An aggregate over undefined elements is decided at grounding time only when every way the
// elements can turn out gives the same answer: #min and #max of a set that may end up empty
// have no value, and #times reaches 0 through an undefined 0.
TEST(GroundingAgg, DecidedOnlyWhenEveryOutcomeAgrees) {
    const char* program =
        "d(0). d(3). d(7).\na(X) v b(X) :- d(X).\na(5).\ne(X) v f(X) :- d(X).\n"
        "mn1 :- #min{X : a(X)} <= 5.\nmn2 :- #min{X : a(X)} >= 1.\nmx1 :- #max{X : a(X)} >= 5.\n"
        "mx2 :- #max{X : a(X)} <= 6.\nem :- #min{X : e(X)} >= 0.\nex :- #max{X : e(X)} <= 7.\n"
        "ex2 :- #max{X : e(X)} > 7.\net :- #times{X : e(X)} >= 0.\net2 :- #times{X : e(X)} >= 1.";
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        Options o;
        o.reorder = mode;
        std::string g = groundText(program, o);
        std::string t = lines(g, "true:");
        for (char& ch : t)
            if (ch == '\n') ch = ' ';
        for (const char* sure : {" mn1 ", " mx1 ", " et "}) EXPECT_NE(t.find(sure), std::string::npos) << sure << g;
        for (const char* open : {"rule: mn2 :- ", "rule: mx2 :- ", "rule: em :- ", "rule: ex :- ", "rule: et2 :- "})
            EXPECT_NE(g.find(open), std::string::npos) << open << g;
        EXPECT_EQ(g.find("ex2"), std::string::npos) << g;
    }
}

TEST(GroundingAgg, AssignmentOverUndefinedAtomsIsAnError) {
    auto r = grounding_test::ground("d(1). d(2).\na(X) v b(X) :- d(X).\nn(N) :- N = #count{X : a(X)}.");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Aggregate function cannot be applied on disjunctive or unstratified predicates"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Error occurs in"), std::string::npos) << r.err;
}

TEST(GroundingAgg, ValuesAreExactOrAnError) {
    auto r = grounding_test::ground("v(100000). v(100001).\nt(N) :- N = #times{X : v(X)}.");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Error: the value of an aggregate assignment does not fit in an integer."),
              std::string::npos)
        << r.err;
    auto s = grounding_test::ground("v(a). v(1).\ns(N) :- N = #sum{X : v(X)}.");
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.err.find("only with integers values"), std::string::npos) << s.err;
}

// Many groups: every group gets its own count (the set atoms are found through the index on
// the group argument, and no group sees another's atoms).
TEST(GroundingAgg, ManyGroups) {
    std::ostringstream p, expected;
    expected << "true:";
    for (int g = 1; g <= 60; ++g) p << "grp(" << g << ").\n";
    for (int g = 1; g <= 60; ++g)
        for (int x = 0; x < g % 4; ++x) p << "in(" << g << "," << x << ").\n";
    p << "size(G,N) :- grp(G), N = #count{X : in(G,X)}.\n";
    for (int k = 1; k <= 60; ++k) expected << " size(" << k << "," << k % 4 << ")";
    expected << "\n";
    EXPECT_EQ(derivedTrue(groundText(p.str())), expected.str());
}

// --- selectivity figures ----------------------------------------------------------------

// Grounds nothing: makes the grounder's state for the parsed program and prints the figures
// of the body literals of the first rule for the given candidate count.
std::string figures(const std::string& program, unsigned size) {
    auto after = [size]() {
        DEPGRAPH<ATOM> graph(IDB, {}, DG_RECURSION_BY_PREDICATE | DG_SPECIAL_ORDERING);
        int status = GROUND_OK;
        grounding::GroundingState st(graph, false, status);
        st.init();
        std::vector<grounding::LitInfo> lits = grounding::describeBody(*IDB.back().getBody());
        std::cout << "figures:";
        for (auto const& l : lits)
            for (unsigned a = 0; a < l.arity; ++a)
                std::cout << ' ' << grounding::dictionary->getSelectivity(l, st.solved.get(), a, size);
        std::cout << '\n';
    };
    return lines(parser_test::parse(program, {}, after).out, "figures:");
}

TEST(GroundingAggDictionary, CountedForFactsEstimatedOtherwise) {
    // Facts: distinct values per position; a constant argument: 1.
    EXPECT_EQ(figures("q(1,a). q(2,a). q(3,b).\np(X) :- q(X,Y), q(X,a).", 0), "figures: 3 2 3 1\n");
    // A predicate of a component not grounded yet: size to the power 1/arity.
    EXPECT_EQ(figures("r(1,1) :- s.\ns.\np(X) :- r(X,Y).", 100), "figures: 10 10\n");
    EXPECT_EQ(figures("t(1,1,1) :- s.\ns.\np(X) :- t(X,Y,Z).", 27), "figures: 3 3 3\n");
}

}  // namespace
