// Costs and timers.
#include <gtest/gtest.h>

#include <sys/time.h>

#include <sstream>

#include "model/cost.h"
#include "model/timer.h"

namespace {

// Value i of the list goes to position i. Printing shows position i as level i+1.
COST cost(std::initializer_list<uint32_t> values) {
    COST c(unsigned(values.size()), 0);
    unsigned i = 0;
    for (uint32_t v : values) c.setValue(i++, v);
    return c;
}

template <class X> std::string str(const X& x) {
    std::ostringstream os;
    os << x;
    return os.str();
}

TEST(ModelCost, HighestLevelDecides) {
    // The last value is the highest level. For {1000,0} vs {0,1000}, the second level decides and
    // gives -1. For {2000,5} vs {1000,5}, the top levels tie and the first level gives 1. !=
    // returns a sign, and swapping the operands must negate it.
    struct Case { COST a, b; int expected; } cases[] = {
        {cost({1000, 0}), cost({0, 1000}), -1},
        {cost({2000, 5}), cost({1000, 5}), 1},
        {cost({7, 7}), cost({7, 7}), 0},
        {cost({4294967295u}), cost({4294967294u}), 1},
        {cost({}), cost({}), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a != c.b, c.expected) << str(c.a) << " vs " << str(c.b);
        EXPECT_EQ(c.b != c.a, -c.expected);
    }
}

TEST(ModelCost, Text) {
    // Values are thousandths: 2000 prints as "2", 1500 as "1.500" and 7 as "0.007", each paired
    // with its level.
    EXPECT_EQ(str(cost({2000, 1500})), "<[2:1],[1.500:2]>");
    EXPECT_EQ(str(cost({})), "<>");
    EXPECT_EQ(str(cost({1050, 3000, 2500, 7})), "<[1.050:1],[3:2],[2.500:3],[0.007:4]>");
    std::ostringstream os;
    printThousandths(os, -1500);
    EXPECT_EQ(os.str(), "-1.500");
}

TEST(ModelCostDeathTest, OverflowIsAnError) {
    // Sums are exact in 64 bits: past 32 bits they go on, only the 64-bit end is an error.
    COST c(1, 0);
    // 4000000000 + 400000000 passes 32 bits but is kept exactly as 4400000000.
    c.add(0, 4000000000u);
    c.add(0, 400000000u);
    EXPECT_EQ(c[0], 4400000000u);
    c.add(0, UINT64_MAX - 4400000001u);
    EXPECT_EQ(c[0], UINT64_MAX - 1);
    // c[0] is UINT64_MAX-1, and the add that would reach UINT64_MAX ends the run with code 1.
    EXPECT_EXIT(c.add(0, 1), testing::ExitedWithCode(1), "Error: the cost");
}

TEST(ModelTimer, AddNormalises) {
    TIMER t;
    // Microseconds carry into seconds: 1.5 s + 0.7 s gives 2 s and 200000 µs.
    t.add(1, 500000);
    t.add(0, 700000);
    EXPECT_EQ(t.getSeconds(), 2);
    EXPECT_EQ(t.getMicroseconds(), 200000);
    TIMER u;
    u.add(0, 100000);
    // 0.1 s - 0.6 s normalises to -1 s + 500000 µs, and a negative time prints as "TIMING ERROR.".
    u.add(0, -600000);
    EXPECT_EQ(u.getSeconds(), -1);
    EXPECT_EQ(u.getMicroseconds(), 500000);
    EXPECT_EQ(str(u), "TIMING ERROR.");
    EXPECT_EQ(str(t), "2.200000");
    TIMER small;
    small.add(3, 42);
    EXPECT_EQ(str(small), "3.000042");
    EXPECT_EQ(str(t + small), "5.200042");
}

TEST(ModelTimer, StartStopAccumulates) {
    TIMER t;
    t.start();
    EXPECT_TRUE(t.isRunning());
    t.stop();
    TIMER once = t;
    t.start();
    t.stop();
    EXPECT_FALSE(t.isRunning());
    // A second start/stop adds to the first interval, so the total never shrinks.
    EXPECT_GE(t.getSeconds() * 1000000 + t.getMicroseconds(), once.getSeconds() * 1000000 + once.getMicroseconds());
    EXPECT_GE(once.getSeconds(), 0);
    STATS_TIMER st;
    EXPECT_EQ(st.total.getSeconds(), 0);
    // Labels are padded to one width, and CONSTRAINTS is indented by one space.
    EXPECT_STREQ(STATS_TIMER::label(STATS_TIMER::PARSING), "Parsing                   : ");
    EXPECT_STREQ(STATS_TIMER::label(STATS_TIMER::CONSTRAINTS), " Constraints              : ");
}

}  // namespace
