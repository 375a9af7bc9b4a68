// Aggregate functions: bounds as elements become possible, true or false;
// guards, interning and text.
#include <gtest/gtest.h>

#include <climits>
#include <sstream>

#include "model/aggregate.h"
#include "model/print.h"

namespace {

using T = PREDICATE_NAMES;

// Renders anything that has operator<<, so printed forms can be compared as strings.
template <class X> std::string str(const X& x) {
    std::ostringstream os;
    os << x;
    return os.str();
}

// Shorthands for an integer term and for the variable with index i.
TERM n(int v) { return TERM::integer(v); }
TERM var(unsigned i) { return TERM::variable(i); }

// #name{X : mt_ag_p(X)} with X variable 0.
std::unique_ptr<AGGREGATEFUNCTION> function(int type) {
    // X is variable 0, used both as the aggregate's free variables and in its one literal
    // mt_ag_p(X); create returns null for a type it does not build, as #avg shows at the end.
    std::vector<TERM> x{var(0)};
    CONJUNCTION c;
    c.add(LITERAL(ATOM("mt_ag_p", &x, T::PRED_UNCLASSIFIED), false));
    return AGGREGATEFUNCTION::create(type, x, c);
}

// POSSIBLE selects the one-argument updateBounds; TRUE_ and FALSE_ select the two-argument form
// with its flag set to true or false.
enum Step { POSSIBLE, TRUE_, FALSE_ };
struct BoundCase {
    int type;
    std::vector<std::pair<Step, int>> steps;
    int64_t lower, upper;
};

TEST(ModelAggregate, BoundsFollowElements) {
    // Worked cases: #count with three possible elements, one made true and one false, gives lower
    // 1 and upper 3 - 1 = 2; #sum with 2 and 5 possible and 5 true gives 5 and 7; #times with 2
    // and 3 possible and 3 false gives upper 6 / 3 = 2; a possible 0 leaves the upper product at
    // 6; an empty #max has both bounds INT_MIN.
    const BoundCase cases[] = {
        {AGGR_COUNT, {{POSSIBLE, 0}, {POSSIBLE, 0}, {POSSIBLE, 0}, {TRUE_, 0}, {FALSE_, 0}}, 1, 2},
        {AGGR_SUM, {{POSSIBLE, 2}, {POSSIBLE, 5}, {TRUE_, 5}}, 5, 7},
        {AGGR_SUM, {{POSSIBLE, 5}, {FALSE_, 5}}, 0, 0},
        // Sums beyond 32 bits stay exact.
        {AGGR_SUM, {{POSSIBLE, INT_MAX}, {POSSIBLE, INT_MAX}, {TRUE_, INT_MAX}, {TRUE_, INT_MAX}},
         2 * int64_t(INT_MAX), 2 * int64_t(INT_MAX)},
        {AGGR_MAX, {}, INT_MIN, INT_MIN},
        {AGGR_MAX, {{POSSIBLE, 4}}, INT_MIN, 4},
        {AGGR_MAX, {{POSSIBLE, 4}, {TRUE_, 4}}, 4, 4},
        {AGGR_MAX, {{POSSIBLE, 4}, {POSSIBLE, 9}, {TRUE_, 4}}, 4, 9},
        {AGGR_MIN, {{POSSIBLE, 3}}, 3, INT_MAX},
        {AGGR_MIN, {{POSSIBLE, 3}, {TRUE_, 3}}, 3, 3},
        {AGGR_MIN, {{POSSIBLE, 3}, {POSSIBLE, 1}, {TRUE_, 3}}, 1, 3},
        {AGGR_TIMES, {{POSSIBLE, 2}, {POSSIBLE, 3}}, 0, 6},
        {AGGR_TIMES, {{POSSIBLE, 2}, {POSSIBLE, 3}, {POSSIBLE, 0}}, 0, 6},
        {AGGR_TIMES, {{POSSIBLE, 2}, {POSSIBLE, 3}, {FALSE_, 3}}, 0, 2},
        {AGGR_TIMES, {{POSSIBLE, 2}, {TRUE_, 2}}, 0, 2},
        // A negative value never multiplied the upper bound, so it is not divided out.
        {AGGR_TIMES, {{POSSIBLE, 2}, {POSSIBLE, -1}, {FALSE_, -1}}, 0, 2},
        // Products beyond 32 bits stay exact.
        {AGGR_TIMES, {{POSSIBLE, 100000}, {POSSIBLE, 100000}}, 0, 10000000000},
    };
    for (const BoundCase& c : cases) {
        auto f = function(c.type);
        ASSERT_TRUE(f);
        // Bounds must be initialised before any update; each case gets a fresh function.
        f->initBounds();
        for (auto [step, v] : c.steps) {
            if (step == POSSIBLE) f->updateBounds(n(v));
            else f->updateBounds(n(v), step == TRUE_);
        }
        // The cases have no labels, so the name and step count identify a failing one.
        EXPECT_EQ(f->getLowerBound(), c.lower) << f->getName() << " case with " << c.steps.size() << " steps";
        EXPECT_EQ(f->getUpperBound(), c.upper) << f->getName() << " case with " << c.steps.size() << " steps";
    }
}

TEST(ModelAggregate, TimesFinishBounds) {
    // After finishBounds, {2, 3} gives lower 1 and upper 2 * 3 = 6, {0, 2} keeps lower 0, and the
    // empty set gives 1 and 1.
    struct Case { std::vector<int> elements; int64_t trueProduct; int64_t lower, upper; } cases[] = {
        {{0, 2}, 1, 0, 2},     // smallest element is 0: lower stays 0
        {{2, 3}, 1, 1, 6},     // else lower = product of the true elements
        {{}, 1, 1, 1},
    };
    for (const Case& c : cases) {
        auto f = function(AGGR_TIMES);
        f->initBounds();
        unsigned k = 0;
        for (int v : c.elements) {
            // Each element gets its own atom, mt_ag_times(1000 + k), so two equal values stay
            // separate entries of the ground set.
            std::vector<TERM> a{n(1000 + int(k++))};
            f->getOwnGroundSet().add({n(v)}, GATOM(ATOM("mt_ag_times", &a, T::PRED_IDB)));
            f->updateBounds(n(v));
        }
        // Called once, after every element has been added to the ground set and marked possible.
        f->finishBounds();
        EXPECT_EQ(f->getLowerBound(), c.lower);
        EXPECT_EQ(f->getUpperBound(), c.upper);
    }
}

TEST(ModelAggregateDeathTest, NonIntegerValues) {
    auto count = function(AGGR_COUNT);
    // #count only counts, so a string element raises its upper bound to 1; #sum ends the process
    // with status 1 and a message on the same input.
    count->updateBounds(TERM::string("mt_ag_str"));   // #count accepts any value
    EXPECT_EQ(count->getUpperBound(), 1);
    auto sum = function(AGGR_SUM);
    EXPECT_EXIT(sum->updateBounds(TERM::string("mt_ag_str")), testing::ExitedWithCode(1),
                "Error: the free variable inside the aggregate can be \ninstantiated only with integers values\\.");
}

TEST(ModelAggregateDeathTest, TimesOverflowIsAnError) {
    auto f = function(AGGR_TIMES);
    f->initBounds();
    // Three factors of 1000000 make 10^18, still within 64 bits; the fourth would make 10^24 and
    // ends the process with a message naming #times.
    for (int i = 0; i < 3; ++i) f->updateBounds(n(1000000));
    EXPECT_EXIT(f->updateBounds(n(1000000)), testing::ExitedWithCode(1), "#times");
}

// Each guard is a term and a flag, true for an inclusive bound.
AGGREGATEATOM aggregate(int type, AGGREGATEATOM::GUARD lo, AGGREGATEATOM::GUARD hi) {
    return AGGREGATEATOM(function(type), lo, hi, false);
}

TEST(ModelAggregate, GuardsInstantiateInclusive) {
    TERM binding[MAX_VARIABLES];
    binding[1] = n(2);
    binding[2] = n(5);
    // The strict guards 2 < and < 5 become the inclusive 3 and 4 once instantiated; the new atom
    // owns its function and has no table index yet.
    AGGREGATEATOM a = aggregate(AGGR_COUNT, {var(1), false}, {var(2), false});
    AGGREGATEATOM g(a, binding);
    EXPECT_TRUE(g.getLowerGuard().first == n(3));
    EXPECT_TRUE(g.getLowerGuard().second);
    EXPECT_TRUE(g.getUpperGuard().first == n(4));
    EXPECT_TRUE(g.getUpperGuard().second);
    ASSERT_TRUE(g.hasOwnFunction());
    EXPECT_EQ(g.getFunctionIndex(), AGGREGATEATOM::NO_FUNCTION);
}

TEST(ModelAggregate, Violation) {
    // Guards from 3 to 2 leave no value, so the atom is violated before any bound is known; null
    // bindings suffice since both guards are constants.
    AGGREGATEATOM empty = aggregate(AGGR_COUNT, {n(3), true}, {n(2), true});
    EXPECT_TRUE(empty.isViolated(nullptr));
    AGGREGATEATOM a = aggregate(AGGR_COUNT, {n(1), true}, {n(2), true});
    a.getAggregateFunctionPtr()->initBounds();
    EXPECT_TRUE(a.isViolated(nullptr));          // upper 0 < 1
    a.getAggregateFunctionPtr()->updateBounds(n(0));
    EXPECT_FALSE(a.isViolated(nullptr));
    for (int i = 0; i < 3; ++i) a.getAggregateFunctionPtr()->updateBounds(n(0), true);
    EXPECT_TRUE(a.isViolated(nullptr));          // lower 3 > 2
    // Only variable 0 is bound, to 2, the value of the strict lower guard below.
    TERM binding[MAX_VARIABLES];
    binding[0] = n(2);
    AGGREGATEATOM strict = aggregate(AGGR_COUNT, {var(0), false}, {n(10), true});
    strict.getAggregateFunctionPtr()->initBounds();
    strict.getAggregateFunctionPtr()->updateBounds(n(0));
    strict.getAggregateFunctionPtr()->updateBounds(n(0));
    EXPECT_TRUE(strict.isViolated(binding));     // needs more than 2, at most 2 possible
}

TEST(ModelAggregate, InterningDistinguishesTypeAndState) {
    std::vector<TERM> a1{n(41)}, a2{n(42)};
    GATOM g1(ATOM("mt_ag_int", &a1, T::PRED_IDB)), g2(ATOM("mt_ag_int", &a2, T::PRED_IDB));
    // Builds an instantiated aggregate over the same two elements, optionally with a true element
    // 7, finishes its bounds, interns the ground set and then the function, and returns the
    // function index and the set index.
    auto make = [&](int type, bool firstTrue) {
        TERM binding[MAX_VARIABLES];
        AGGREGATEATOM src = aggregate(type, {n(0), true}, {n(10), true});
        AGGREGATEATOM g(src, binding);
        AGGREGATEFUNCTION* f = g.getAggregateFunctionPtr();
        f->initBounds();
        f->getOwnGroundSet().add({n(1)}, g1);
        f->getOwnGroundSet().add({n(2)}, g2);
        f->updateBounds(n(1));
        f->updateBounds(n(2));
        if (firstTrue) f->updateBounds(n(7), true);
        f->finishBounds();
        f->moveGroundSetToHash();
        unsigned setIndex = f->getGroundSetIndex();
        g.moveAggregateFunctionToHash();
        EXPECT_FALSE(g.hasOwnFunction());
        return std::make_pair(g.getFunctionIndex(), setIndex);
    };
    // The function table is process-wide and only grows, so the count is taken before and compared
    // as a difference.
    unsigned before = AGGREGATEATOM::aggregateFunctionsCount;
    // Four atoms, but the two #count ones are equal, so only three functions are interned.
    auto count1 = make(AGGR_COUNT, false), count2 = make(AGGR_COUNT, false);
    auto sum = make(AGGR_SUM, false), sumTrue = make(AGGR_SUM, true);
    EXPECT_EQ(count1.second, sum.second);     // one ground set
    EXPECT_EQ(count1.first, count2.first);    // equal functions share an index
    EXPECT_NE(count1.first, sum.first);       // a #count and a #sum never do
    EXPECT_NE(sum.first, sumTrue.first);      // nor two sums with different true elements
    EXPECT_EQ(AGGREGATEATOM::aggregateFunctionsCount, before + 3);
    // The true element 7 makes the lower bound 7, and the copy kept in the table holds it.
    EXPECT_EQ(AGGREGATEATOM::i2hAggregateFunctionTable[sumTrue.first].getLowerBound(), 7);

    // Interning an atom that owns no function changes nothing.
    AGGREGATEATOM none(nullptr, {n(0), true}, {n(1), true}, false);
    none.moveAggregateFunctionToHash();
    EXPECT_EQ(AGGREGATEATOM::aggregateFunctionsCount, before + 3);
    EXPECT_EQ(none.getAggregateFunctionPtr(), nullptr);
}

TEST(ModelAggregate, GroundAggregateAtomsOfDifferentTypesStayApart) {
    // One element atom is shared, so the two ground sets are equal and only the aggregate type
    // tells the atoms apart.
    std::vector<TERM> a1{n(51)};
    GATOM g1(ATOM("mt_ag_sep", &a1, T::PRED_IDB));
    auto atomOf = [&](int type, const char* name) {
        TERM binding[MAX_VARIABLES];
        AGGREGATEATOM src = aggregate(type, {n(0), true}, {n(10), true});
        auto g = std::make_unique<AGGREGATEATOM>(src, binding);
        AGGREGATEFUNCTION* f = g->getAggregateFunctionPtr();
        f->initBounds();
        f->getOwnGroundSet().add({n(1)}, g1);
        f->updateBounds(n(1));
        f->moveGroundSetToHash();
        g->moveAggregateFunctionToHash();
        return GATOM(ATOM(name, std::move(g)));
    };
    // Ground atoms are compared by the interned function, so a #count and a #sum differ while two
    // equal #count atoms are equal.
    GATOM c = atomOf(AGGR_COUNT, "#count"), s = atomOf(AGGR_SUM, "#sum");
    GATOM c2 = atomOf(AGGR_COUNT, "#count");
    EXPECT_NE(c, s);
    EXPECT_EQ(c, c2);
}

TEST(ModelAggregate, Text) {
    // An inclusive guard prints as "<=", a strict one as "<", and variables print as "_" followed
    // by their index.
    AGGREGATEATOM a = aggregate(AGGR_COUNT, {n(3), true}, {n(2147483647), true});
    EXPECT_EQ(str(a), "3 <= #count{_0 : mt_ag_p(_0)} <= 2147483647");
    AGGREGATEATOM b = aggregate(AGGR_SUM, {var(1), false}, {n(2147483647), true});
    EXPECT_EQ(str(b), "_1 < #sum{_0 : mt_ag_p(_0)} <= 2147483647");
    // An ATOM wrapping an aggregate atom prints the same text as the aggregate atom itself.
    EXPECT_EQ(str(ATOM("#count", std::make_unique<AGGREGATEATOM>(a))), str(a));

    std::vector<TERM> p1{n(1)}, p2{n(2)}, q1{n(1), TERM::string("a")};
    GATOM g1(ATOM("mt_ag_tp", &p1, T::PRED_IDB)), g2(ATOM("mt_ag_tp", &p2, T::PRED_IDB));
    GATOM gq(ATOM("mt_ag_tq", &q1, T::PRED_IDB));
    auto sum = function(AGGR_SUM);
    // Elements go in as 2 then 1 yet print as 1 then 2; a tuple of more than one term prints in
    // parentheses, as the #count line shows.
    sum->getOwnGroundSet().add({n(2)}, g2);
    sum->getOwnGroundSet().add({n(1)}, g1);
    EXPECT_EQ(str(*sum), "#sum{<1,mt_ag_tp(1)>,<2,mt_ag_tp(2)>}");
    auto count = function(AGGR_COUNT);
    count->getOwnGroundSet().add({n(1), TERM::string("a")}, gq);
    EXPECT_EQ(str(*count), "#count{<(1,a),mt_ag_tq(1,a)>}");
    EXPECT_EQ(aggregateName(AGGR_ANY), std::string("#any"));
    EXPECT_EQ(AGGREGATEFUNCTION::create(AGGR_AVG, {}, CONJUNCTION()), nullptr);
    // An atom without function (#any, #avg) is never looked up in the function table.
    ATOM avg("#avg", std::make_unique<AGGREGATEATOM>(nullptr, AGGREGATEATOM::GUARD{n(0), true},
                                                     AGGREGATEATOM::GUARD{n(5), true}, false));
    EXPECT_EQ(str(avg), "0 <= #avg{} <= 5");
    EXPECT_EQ(&getNonAggrAtom(avg), &avg);
    EXPECT_FALSE(avg.getAggregate().isViolated(nullptr));
}

TEST(ModelAggregate, CopiesAreDeep) {
    // Copying an ATOM clones its aggregate function: b gets its own pointer and the max-undefined
    // value 5, and raising b to 8 leaves a at 5.
    ATOM a("#count", std::make_unique<AGGREGATEATOM>(aggregate(AGGR_MAX, {n(0), true}, {n(9), true})));
    a.getAggregate().getAggregateFunctionPtr()->updateBounds(n(5));
    ATOM b(a);
    EXPECT_NE(a.getAggregate().getAggregateFunctionPtr(), b.getAggregate().getAggregateFunctionPtr());
    EXPECT_EQ(b.getAggregate().getAggregateFunctionPtr()->getMaxUndef(), 5);
    b.getAggregate().getAggregateFunctionPtr()->updateBounds(n(8));
    EXPECT_EQ(a.getAggregate().getAggregateFunctionPtr()->getMaxUndef(), 5);
    // The comparison operator yields an int, hence the comparison with 1.
    EXPECT_EQ(a != b, 1);
    // For an aggregate atom getNonAggrAtom returns the atom of its literal, mt_ag_p.
    EXPECT_EQ(getNonAggrAtom(a).getName(), std::string("mt_ag_p"));
}

}  // namespace
