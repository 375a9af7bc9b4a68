// External built-ins in grounding: the oracle chosen for each place of a literal, and what
// the join makes of an oracle's answer (outputs bound, inputs compared, values outside
// 0..#maxint, strings, oracles that break their contract).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grounding/oracles.h"
#include "grounding_fixture.h"
#include "input/builtins.h"
#include "plugin/tarnoc.h"

namespace {

using grounding::checkForCompatibility;
using grounding::getValue;
using grounding_test::groundText;
using grounding_test::lines;

// --- oracle choice ------------------------------------------------------------------------

TEST(GroundingExtOracles, CompatibilityAndCost) {
    struct Row {
        const char* actual;
        const char* pattern;
        bool serves;
        int cost;  // checked only when it serves
    };
    const Row rows[] = {
        {"ii", "ii", true, 4},   {"ii", "io", true, 7},    {"ii", "oo", true, 10},
        {"io", "ii", false, 0},  {"io", "io", true, 7},    {"oo", "io", false, 0},
        {"ii", "ir", true, 4},   {"io", "ir", false, 0},   {"iii", "ir", true, 6},
        {"o", "or", true, 5},    {"oio", "or", true, 15},  {"io", "oor", true, 10},
        {"i", "oor", false, 0},  {"oi", "xr", true, 6},    {"io", "iox", false, 0},
        {"iio", "iir", false, 0}, {"iio", "ior", true, 12},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.actual) + " / " + r.pattern);
        // Each row is checked on its own, so a failing row names its actual and pattern through
        // the trace.
        EXPECT_EQ(checkForCompatibility(r.actual, r.pattern), r.serves);
        // The cost is compared only for rows that serve, which is why non-serving rows carry 0. In
        // these rows the expected cost equals 2 per i, 5 per o and 3 per x over the places, e.g.
        // iio against ior: 2+5+5 = 12.
        if (r.serves) EXPECT_EQ(getValue(r.pattern, r.actual), r.cost);
    }
}

TEST(GroundingExtOracles, CheapestAdmissibleWinsAndTiesKeepTheFirst) {
    // Keeps only the patterns that serve `actual`, in their given order, and returns "-" when none
    // does, so cheapestOracle is never handed an empty list.
    auto pick = [](std::vector<std::string> patterns, std::string const& actual) {
        std::vector<ORACLE> admissible;
        for (auto& p : patterns)
            if (checkForCompatibility(actual, p)) admissible.push_back(ORACLE{p, nullptr});
        return admissible.empty() ? std::string("-") : grounding::cheapestOracle(admissible, actual).pattern;
    };
    EXPECT_EQ(pick({"ii", "io", "oo"}, "ii"), "ii");
    EXPECT_EQ(pick({"ii", "io", "oo"}, "io"), "io");
    EXPECT_EQ(pick({"ii", "io", "oo"}, "oo"), "oo");
    // For ii both serve, and ir (2+2 = 4) beats io (2+5 = 7).
    EXPECT_EQ(pick({"io", "ir"}, "ii"), "ir");
    EXPECT_EQ(pick({"io", "ir"}, "io"), "io");
    // Both cost 3+5 = 8 for ii, so the order of storing decides.
    EXPECT_EQ(pick({"xo", "ox"}, "ii"), "xo");  // equal cost: the first stored
    EXPECT_EQ(pick({"ii"}, "oi"), "-");
}

// --- evaluation in the join ---------------------------------------------------------------

// Oracles registered as program built-ins for these tests only (each test runs in a child).
bool half_io(CONSTANT* a, unsigned n) {  // Y = X / 2 for even X
    // Fails on a wrong arity, a non-integer or an odd input, so an odd X yields no Y.
    if (n != 2 || !a[0].isInt() || a[0].toInt() % 2 != 0) return false;
    a[1] = CONSTANT(a[0].toInt() / 2);
    return true;
}
bool half_ii(CONSTANT* a, unsigned n) {
    // Works on a copy so the caller's a[1] stays as given and can be compared with the computed
    // half; a[0] is not touched.
    CONSTANT copy[2] = {a[0], CONSTANT()};
    return half_io(copy, n) && a[1].isInt() && copy[1].toInt() == a[1].toInt();
}
// Leaves a[1] as it was; the join must report this rather than bind an unset value.
bool lazy_io(CONSTANT*, unsigned) { return true; }  // claims success, fills nothing
bool lazy_ii(CONSTANT*, unsigned) { return true; }
// The join must not accept its answer: the test expects neither p(1) nor not #tamper(1) to hold.
bool tamper_ii(CONSTANT* a, unsigned) {  // overwrites its input
    a[0] = CONSTANT(a[0].isInt() ? a[0].toInt() + 1 : 0);
    return true;
}
bool word_io(CONSTANT* a, unsigned n) {  // a string for 1, a symbol otherwise
    if (n != 2 || !a[0].isInt()) return false;
    // For 1 the dump shows the output quoted, as "abc", and for other inputs bare, as abc.
    a[1] = a[0].toInt() == 1 ? CONSTANT("abc", true) : CONSTANT("abc", false);
    return true;
}
bool word_ii(CONSTANT* a, unsigned n) {
    CONSTANT copy[2] = {a[0], CONSTANT()};
    // Compares whole constants, so the string "abc" from input 1 does not equal the symbol abc;
    // only same(2) holds.
    return word_io(copy, n) && copy[1] == a[1];
}
bool minus_io(CONSTANT* a, unsigned n) {  // Y = X - 3, may leave 0..#maxint
    if (n != 2 || !a[0].isInt()) return false;
    // For X = 1 the result is -2, which the join must drop instead of binding.
    a[1] = CONSTANT(a[0].toInt() - 3);
    return true;
}
bool minus_ii(CONSTANT* a, unsigned n) {
    CONSTANT copy[2] = {a[0], CONSTANT()};
    return minus_io(copy, n) && a[1].isInt() && copy[1].toInt() == a[1].toInt();
}

// The arrays are static so they outlive this call. Patterns and functions pair by position: ii
// with the _ii function, io with the _io one.
void registerTestOracles() {
    static const char* const io[] = {"ii", "io"};
    static const OracleFunction half[] = {half_ii, half_io};
    static const OracleFunction lazy[] = {lazy_ii, lazy_io};
    static const OracleFunction word[] = {word_ii, word_io};
    static const OracleFunction minus[] = {minus_ii, minus_io};
    // #tamper has one place and only an all-input pattern.
    static const char* const ii[] = {"i"};
    static const OracleFunction tamper[] = {tamper_ii};
    storeFactoryBuiltins("#half", 2, io, half);
    storeFactoryBuiltins("#lazy", 2, io, lazy);
    storeFactoryBuiltins("#word", 2, io, word);
    storeFactoryBuiltins("#minus", 2, io, minus);
    storeFactoryBuiltins("#tamper", 1, ii, tamper);
}

parser_test::Outcome groundWithOracles(const std::string& program) {
    // Runs in the child before parsing, so the built-ins exist when the program names them.
    auto setup = []() {
        registerTestOracles();
        OptionGroundingReorder = 2;
    };
    // Same grounding path as grounding_test::ground with instantiate off, printing the dumpGround
    // block.
    auto after = []() {
        DEPGRAPH<ATOM> graph(IDB, {}, DG_RECURSION_BY_PREDICATE | DG_SPECIAL_ORDERING);
        GROUNDING g(graph, false);
        g.init();
        g.status = GROUND_OK;
        grounding_test::dumpGround(std::cout, g.Ground());
    };
    return parser_test::parse(program, setup, after);
}

std::string trueAtoms(const parser_test::Outcome& r) { return lines(r.out, "true:"); }

// h(3,…) fails because 3 is odd. k keeps only the m values equal to the half. #half(X,1) holds
// only for X = 2, so nk holds for 3 and 4.
TEST(GroundingExtJoin, OutputsBoundInputsCompared) {
    auto r = groundWithOracles("#maxint=10.\nn(2). n(3). n(4). m(1). m(2).\n"
                               "h(X,Y) :- n(X), #half(X,Y).\n"
                               "k(X,Y) :- n(X), m(Y), #half(X,Y).\n"
                               "nk(X) :- n(X), not #half(X,1).\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(trueAtoms(r), "true: h(2,1) h(4,2) k(2,1) k(4,2) nk(3) nk(4)\n");
}

TEST(GroundingExtJoin, OutputsOutsideZeroToMaxIntMakeTheLiteralFalse) {
    // 1-3 = -2 makes the literal false, while 3 and 5 give 0 and 2, both within #maxint=5.
    auto r = groundWithOracles("#maxint=5.\nn(1). n(3). n(5).\nd(X,Y) :- n(X), #minus(X,Y).\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(trueAtoms(r), "true: d(3,0) d(5,2)\n");
}

TEST(GroundingExtJoin, IntegerOutputWithoutMaxIntIsAnError) {
    // #half binds an integer Y, which needs #maxint.
    auto r = groundWithOracles("n(2).\nh(Y) :- n(X), #half(X,Y).\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Error: arithmetics is only supported if #maxint has been set."), std::string::npos)
        << r.err;
}

TEST(GroundingExtJoin, StringAndSymbolOutputs) {
    auto r = groundWithOracles("#maxint=3.\nn(1). n(2).\nw(X,Y) :- n(X), #word(X,Y).\n"
                               "same(X) :- n(X), #word(X,abc).\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(trueAtoms(r), "true: w(1,\"abc\") w(2,abc) same(2)\n");
}

TEST(GroundingExtJoin, AnOracleThatOverwritesItsInputDoesNotHold) {
    auto r = groundWithOracles("#maxint=3.\nn(1).\np(X) :- n(X), #tamper(X).\nq(X) :- n(X), not #tamper(X).\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(trueAtoms(r), "true:\n");
}

TEST(GroundingExtJoin, TrueWithoutFillingAnOutputIsAClearError) {
    auto r = groundWithOracles("#maxint=3.\nn(1).\np(Y) :- n(X), #lazy(X,Y).\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Error: the external predicate #lazy returned true without a value for its argument 2."),
              std::string::npos)
        << r.err;
}

TEST(GroundingExtJoin, NoAdmissibleOracleRefusesTheRule) {
    // Only Y is bound here, so the literal's places are oi, which neither ii nor io serves.
    auto r = groundWithOracles("#maxint=3.\nm(1).\np(X) :- m(Y), #half(X,Y).\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("The External Builtin #half is not in a Safe Rule w.r.t. external builtins..."),
              std::string::npos)
        << r.err;
}

}  // namespace
