// The join allocates nothing per arrival once its buffers are warm: grounding a body that is
// tried for every pair of N facts but yields nothing must allocate about as much for 2N
// facts as for N (the facts themselves may cost a few allocations each; the four times as
// many arrivals must cost none).
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "allocation_counter.h"
#include "grounding_fixture.h"

namespace {

// Grounds the program in a child process and returns the allocations made by Ground().
long groundingAllocations(const std::string& program) {
    auto after = []() {
        DEPGRAPH<ATOM> graph(IDB, {}, DG_RECURSION_BY_PREDICATE | DG_SPECIAL_ORDERING);
        GROUNDING g(graph, false);
        g.init();
        g.status = GROUND_OK;
        std::size_t const before = AllocationCount();
        bool result = g.Ground();
        std::size_t const used = AllocationCount() - before;
        std::cout << "allocations: " << used << " result: " << result << std::endl;
    };
    parser_test::Outcome o = parser_test::parse(program, {}, after);
    std::size_t at = o.out.find("allocations: ");
    if (o.status != 0 || at == std::string::npos) {
        ADD_FAILURE() << "grounding failed: " << o.err;
        return -1;
    }
    return std::strtol(o.out.c_str() + at + 13, nullptr, 10);
}

struct Case {
    const char* name;
    const char* facts;   // one fact pattern with %d for the number
    const char* rules;
};

const Case kCases[] = {
    {"comparisons of symbols", "s(c%d).\n", "q(X) :- s(X), s(Y), X < Y, Y < X.\n"},
    {"comparisons of integers", "n(%d).\n", "q(X) :- n(X), n(Y), X < Y, Y < X.\n"},
    {"arithmetic with a failing test", "n(%d).\n", "#maxint=1000.\nq(X) :- n(X), n(Y), Z = X + Y, Z > 900.\n"},
    {"negation and equality", "n(%d).\nm(%d).\n", "q(X) :- n(X), n(Y), not m(X), X == Y.\n"},
    {"a bound literal that never holds", "n(%d).\n", "r(X,Y) :- n(X), n(Y), r0(X,Y).\nr0(0,0).\n"},
    {"an aggregate over true atoms", "g(%d).\nin(%d,1).\n",
     "q(G) :- g(G), g(H), #count{X : in(G,X)} > 5.\n"},
    {"a constraint", "s(c%d).\n", ":- s(X), s(Y), X < Y, Y < X.\n"},
};

std::string program(const Case& c, int n) {
    std::string text;
    char line[128];
    for (int i = 1; i <= n; ++i) {
        std::snprintf(line, sizeof line, c.facts, i, i);
        text += line;
    }
    return text + c.rules;
}

TEST(GroundingAllocation, NoAllocationPerArrivalInTheJoin) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const int n = 60;
        long small = groundingAllocations(program(c, n));
        long large = groundingAllocations(program(c, 2 * n));
        ASSERT_GE(small, 0);
        ASSERT_GE(large, 0);
        // 3 n^2 more arrivals; at most a handful of allocations for each of the n new facts.
        EXPECT_LT(large - small, 10 * n) << "allocations: " << small << " for " << n << " facts, " << large
                                         << " for " << 2 * n;
    }
}

}  // namespace
