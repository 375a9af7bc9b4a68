// The plan cache of the secure-plan check (verdicts, eviction of the oldest
// plans by the capacity rule) and the check's refusal of a check program that
// still holds an aggregate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/planning/kprogram.h"
#include "frontends/planning/plan.h"
#include "frontends/planning/plancache.h"
#include "grounding_fixture.h"
#include "model/interpret.h"

namespace {

// Plans over eight ground atoms: plan n holds the atoms of the bits of n.
struct PlanCacheTest : ::testing::Test {
    unsigned saved = 0;
    void SetUp() override {
        saved = GATOMSET::SIZE;
        GATOMSET::SIZE = 8;
    }
    void TearDown() override { GATOMSET::SIZE = saved; }
    static GATOMSET plan(unsigned n) {
        GATOMSET p;
        for (unsigned i = 0; i < 8; ++i) p[i] = (n >> i) & 1;
        return p;
    }
    // The plans 0..count-1 that are cached.
    static std::vector<unsigned> cached(const PlanCache& c, unsigned count) {
        std::vector<unsigned> in;
        for (unsigned n = 0; n < count; ++n)
            if (c.find(plan(n))) in.push_back(n);
        return in;
    }
};

TEST_F(PlanCacheTest, KeepsTheVerdictOfEachPlan) {
    PlanCache c;
    EXPECT_EQ(c.find(plan(0)), nullptr);
    c.insert(plan(0), true, 20);   // the plan without actions is an ordinary key
    c.insert(plan(5), false, 20);
    ASSERT_NE(c.find(plan(0)), nullptr);
    ASSERT_NE(c.find(plan(5)), nullptr);
    EXPECT_TRUE(*c.find(plan(0)));
    EXPECT_FALSE(*c.find(plan(5)));
    EXPECT_EQ(c.find(plan(4)), nullptr);
    EXPECT_EQ(c.size(), 2u);
}

// Inserting plans 0, 1, 2, ... one after the other into a cache of the
// capacity: after each insertion the cache holds the plans listed.
TEST_F(PlanCacheTest, AFullCacheDropsATenthOfItsCapacityPlusOneOldest) {
    struct Case {
        unsigned capacity, inserted;
        std::vector<unsigned> left;
    };
    auto range = [](unsigned from, unsigned to) {
        std::vector<unsigned> v;
        for (unsigned n = from; n < to; ++n) v.push_back(n);
        return v;
    };
    const std::vector<Case> cases = {
        {20, 20, range(0, 20)},   // full, nothing dropped yet
        {20, 21, range(3, 21)},   // the 21st drops the 3 oldest
        {20, 23, range(3, 23)},   // room again for two
        {20, 24, range(6, 24)},   // the next overflow drops 3 more
        {0, 1, {}},               // capacity 0: every verdict is dropped at once
        {0, 5, {}},
        {1, 1, {0}},              // capacity 1 keeps the newest
        {1, 4, {3}},
        {9, 10, range(1, 10)},    // 9/10 + 1 = 1 plan dropped
        {10, 11, range(2, 11)},   // 10/10 + 1 = 2
        {30, 31, range(4, 31)},   // 30/10 + 1 = 4
    };
    for (const Case& k : cases) {
        PlanCache c;
        for (unsigned n = 0; n < k.inserted; ++n) c.insert(plan(n), n % 2 == 0, k.capacity);
        EXPECT_EQ(cached(c, k.inserted), k.left) << "capacity " << k.capacity << ", " << k.inserted << " plans";
        EXPECT_EQ(c.size(), k.left.size()) << "capacity " << k.capacity << ", " << k.inserted << " plans";
        for (unsigned n : k.left) EXPECT_EQ(*c.find(plan(n)), n % 2 == 0);
    }
}

// Runs checkPlan on the ground program of `program`, whose atoms of the
// predicate d are the action atoms, with the empty plan (every atom false in
// the candidate) and method 1; prints "secure" or "insecure".
parser_test::Outcome checkEmptyPlan(const std::string& program) {
    auto after = [] {
        // The translation registers $abs and $goal before grounding.
        GATOM(ATOM("$abs", nullptr, PREDICATE_NAMES::PRED_IDB));
        GATOM(ATOM("$goal", nullptr, PREDICATE_NAMES::PRED_IDB));
        DEPGRAPH<ATOM> graph(IDB, {}, DG_RECURSION_BY_PREDICATE | DG_SPECIAL_ORDERING);
        GROUNDING g(graph, false);
        g.init();
        g.status = GROUND_OK;
        if (!g.Ground()) return;
        GATOM::frozen = true;
        GINTERPRET::SIZE = GATOMSET::SIZE = GATOM::count();
        fluentGatoms = new GATOMSET;
        actionGatoms = new GATOMSET;
        costGatoms = new GATOMSET;
        for (unsigned i = 0; i < GATOM::count(); ++i)
            if (GATOM(i).getAtom().getPredItem().view() == "d") (*actionGatoms)[i] = 1;
        const GINTERPRET candidate(FALSE);
        std::cout << (checkPlan(candidate, GroundIDB, GroundConstraints, 0) ? "secure" : "insecure") << '\n';
    };
    return parser_test::parse(program, {}, after);
}

// The only aggregate of a planning program is the action limit's, the sole
// literal of its ground constraints, which the check program leaves out. One
// that a ground constraint holds after another literal would reach the nested
// search, which runs without aggregate propagation: the check refuses it.
TEST(SecurePlanCheck, RefusesACheckProgramThatStillHoldsAnAggregate) {
    const std::string background = "r v s. d(1) v e(1). d(2) v e(2).\n";
    parser_test::Outcome dropped = checkEmptyPlan(background + ":- not 1 <= #count{X: d(X)} <= 1.\n");
    EXPECT_EQ(dropped.status, 0) << dropped.err;
    // No goal constraint: the final constraint forbids the absence of $abs,
    // which nothing derives, so no course of events makes the plan fail.
    EXPECT_EQ(dropped.out.substr(0, dropped.out.find('\n')), "secure");

    parser_test::Outcome kept = checkEmptyPlan(background + ":- r, not 1 <= #count{X: d(X)} <= 1.\n");
    EXPECT_EQ(kept.status, 1);
    EXPECT_EQ(kept.out.find("secure"), std::string::npos);
    EXPECT_EQ(kept.err,
              "The secure-plan check cannot handle the aggregate of an action limit in its check program; "
              "secure planning with these action limits is not supported.\n");
}

}  // namespace
