// The undo trails, the protocol between the generator and its callbacks, -det output and the
// statistics lines.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/settings.h"
#include "generation/generate.h"
#include "model/atom.h"
#include "model/interpret.h"
#include "model/rule.h"

namespace {

// push(level, p) saves *p at that level before the caller changes it, and unroll(t) restores what
// was saved above level t. Trace: x is saved as 1 at level 1, then y as 10 and x as 2 at level 3.
// unroll(1) gives back x = 2 and y = 10, and unroll(0) then gives back x = 1.
TEST(GenerationTrail, UnrollRestoresEveryLevelAboveTheTarget) {
    STACK<std::uint32_t> trail;
    std::uint32_t x = 1, y = 10;
    trail.push(1, &x);
    x = 2;
    trail.push(3, &y);  // opens levels 2 and 3
    y = 20;
    trail.push(3, &x);
    x = 3;
    EXPECT_EQ(trail.level(), 3);
    trail.unroll(1);  // two levels at once
    EXPECT_EQ(x, 2u);
    EXPECT_EQ(y, 10u);
    EXPECT_EQ(trail.level(), 1);
    trail.unroll(1);  // nothing above level 1 any more
    EXPECT_EQ(x, 2u);
    trail.unroll(0);
    EXPECT_EQ(x, 1u);
    EXPECT_EQ(trail.level(), 0);  // the mark of level 0 stays
}

// Each of 70000 levels saves the value 0 and then sets it to its level. Unrolling to 65535 must
// reset levels 65536 to 70000 and keep 65535 intact.
TEST(GenerationTrail, LevelsBeyondSixteenBits) {
    STACK<std::uint32_t> trail;
    std::vector<std::uint32_t> values(70000, 0);
    for (unsigned level = 1; level <= 70000; ++level) {
        trail.push(level, &values[level - 1]);
        values[level - 1] = level;
    }
    trail.unroll(65535);  // a 16-bit mark would stop at the wrong level here
    EXPECT_EQ(values[65534], 65535u);
    EXPECT_EQ(values[65535], 0u);
    EXPECT_EQ(values[69999], 0u);
    // restore undoes every remaining level, bringing all values back to 0.
    trail.restore();
    EXPECT_EQ(values[0], 0u);
    EXPECT_EQ(values[65534], 0u);
}

// The even loop a :- not b. b :- not a. over fresh atoms.
struct EvenLoop {
    std::vector<GRULE> rules;
    std::vector<GCONSTRAINT> constraints;
    std::vector<GWEAKCONSTRAINT> weak;
    INTERPRET base;
    VATOMSET edb;
    GATOM a, b;
    // The two rules make {proto_a} and {proto_b} the only answer sets. The constructor also
    // switches global options, and the destructor resets only OptionUseHeuristics.
    EvenLoop() {
        a = GATOM(ATOM("proto_a", nullptr, PREDICATE_NAMES::PRED_IDB));
        b = GATOM(ATOM("proto_b", nullptr, PREDICATE_NAMES::PRED_IDB));
        GCONJUNCTION notB, notA;
        notB.add(GLITERAL(b, true));
        notA.add(GLITERAL(a, true));
        rules.emplace_back(GDISJUNCTION{a}, std::move(notB));
        rules.emplace_back(GDISJUNCTION{b}, std::move(notA));
        GINTERPRET::SIZE = GATOMSET::SIZE = GATOM::count();
        OptionUseHeuristics = false;
        OptionUseOldPTs = true;
    }
    ~EvenLoop() { OptionUseHeuristics = true; }
    // Each call builds a fresh generator over the current rules, constraints and weak constraints.
    // This lets a test add rules and make a second generator from the same fixture.
    std::unique_ptr<MODEL_GENERATOR> make(MODEL_GENERATOR::CALLBACK answer,
                                          MODEL_GENERATOR::CALLBACK check, unsigned wanted = 0) {
        return std::make_unique<MODEL_GENERATOR>(
            rules, constraints, weak,
            MODEL_GENERATOR::Config{.modelsWanted = wanted,
                                    .flags = 6,
                                    .answerCallback = answer,
                                    .checkCallback = check,
                                    .facts = &edb,
                                    .interpretation = &base});
    }
};

// Shared by all callbacks and reset by each test before running.
unsigned calls = 0;
// Same body as rejectAll. The two names mark their roles: as the answer callback, false ends the
// search; as the check callback, false rejects the candidate.
bool stopAtOnce(MODEL_GENERATOR*, INTERPRET const*, GINTERPRET const*) {
    ++calls;
    return false;
}
bool rejectAll(MODEL_GENERATOR*, INTERPRET const*, GINTERPRET const*) {
    ++calls;
    return false;
}
bool acceptAll(MODEL_GENERATOR*, INTERPRET const*, GINTERPRET const*) {
    ++calls;
    return true;
}

TEST(GenerationProtocol, AnswerCallbackReturningFalseEndsTheSearch) {
    EvenLoop p;
    auto mg = p.make(&stopAtOnce, nullptr);
    calls = 0;
    mg->run();
    EXPECT_EQ(calls, 1u);
    // Apart from the counts, the first answer set reported must contain proto_a, and it stays
    // available as the best one.
    EXPECT_EQ(mg->stopRequest, 1);
    EXPECT_EQ(mg->answerSetsComputed, 1u);
    // run restored the trails even though the search stopped deep inside.
    EXPECT_TRUE(mg->trailsEmpty());
    ASSERT_NE(mg->bestAnswerSet(), nullptr);
    EXPECT_TRUE(mg->bestAnswerSet()->isTrue(p.a));
}

TEST(GenerationProtocol, CheckCallbackRejectingEveryCandidate) {
    EvenLoop p;
    auto mg = p.make(&acceptAll, &rejectAll);
    calls = 0;
    mg->run();
    EXPECT_EQ(calls, 2u);  // the check callback, once per candidate; no answer reported
    EXPECT_EQ(mg->statistics().modelCandidates, 2u);
    EXPECT_EQ(mg->answerSetsComputed, 0u);
}

TEST(GenerationProtocol, WithoutAnswerCallbackTheSearchOnlyCounts) {
    EvenLoop p;
    // modelsWanted is 1, yet both answer sets are computed.
    auto mg = p.make(nullptr, nullptr, 1);
    mg->run();
    EXPECT_EQ(mg->answerSetsComputed, 2u);  // modelsWanted is the callbacks' business
    EXPECT_EQ(mg->answerSetsPrinted, 0u);
}

// The optimum protocol of solve on the even loop with :~ a. [1:1] and :~ b. [2:1]: the search
// ends with {a} as its best answer set but cannot prove it optimal (the start costs 0), so
// solve either reports the saved answer set or runs a second pass, which counts it.
GATOM bestAtom;
bool bestHasA = false;
// Records whether the reported answer set contains bestAtom and has cost 1 at level 0, which is
// the weight of the weak constraint on a.
bool recordBest(MODEL_GENERATOR*, INTERPRET const*, GINTERPRET const* g) {
    ++calls;
    bestHasA = g->isTrue(bestAtom) && g->getCost()[0] == 1;
    return true;
}

TEST(GenerationProtocol, SolveCompletesAnUnprovenOptimum) {
    struct Case {
        unsigned wanted;
        bool everyOptimum;
        unsigned computed;  // 1 when a second pass ran and counted the optimal answer set
    };
    // Each case gets a fresh fixture. Only whether a second pass ran, seen in answerSetsComputed,
    // changes between cases; one report with proto_a at cost 1 is expected every time.
    for (Case const c : {Case{1, false, 0}, Case{1, true, 1}, Case{0, false, 1}}) {
        SCOPED_TRACE(testing::Message() << "wanted " << c.wanted << " every " << c.everyOptimum);
        EvenLoop p;
        GCONJUNCTION withA, withB;
        withA.add(GLITERAL(p.a, false));
        withB.add(GLITERAL(p.b, false));
        p.weak.emplace_back(std::move(withA), TERM::integer(1), TERM::integer(1));
        p.weak.emplace_back(std::move(withB), TERM::integer(2), TERM::integer(1));
        MODEL_GENERATOR mg(p.rules, p.constraints, p.weak,
                           {.modelsWanted = c.wanted,
                            .flags = 6,
                            .answerCallback = &recordBest,
                            .interpretation = &p.base,
                            .costLevels = 1,
                            .costBound = COST(1, COST::UNBOUNDED),
                            .initialCost = COST(1, 0),
                            .weakConstraintsPresent = true,
                            .weakConstraintsDeclared = true,
                            .everyOptimumWanted = c.everyOptimum});
        calls = 0;
        bestAtom = p.a;
        bestHasA = false;
        mg.solve();
        EXPECT_EQ(calls, 1u);
        EXPECT_TRUE(bestHasA);
        EXPECT_TRUE(mg.optimumKnown);
        EXPECT_EQ(mg.answerSetsComputed, c.computed);
    }
}

// Swaps the stream's buffer for a string buffer while f runs, then puts the old buffer back and
// returns what f wrote.
std::string capture(std::ostream& stream, auto f) {
    std::ostringstream out;
    auto* old = stream.rdbuf(out.rdbuf());
    f();
    stream.rdbuf(old);
    return out.str();
}

// proto_a and proto_b remain a choice, so only the atoms forced without choosing are printed.
TEST(GenerationProtocol, DeterministicConsequences) {
    EvenLoop p;
    // c :- not d.  e :- c.  with d in no head: c and e follow.
    GATOM c(ATOM("proto_c", nullptr, PREDICATE_NAMES::PRED_IDB));
    GATOM d(ATOM("proto_d", nullptr, PREDICATE_NAMES::PRED_IDB));
    GATOM e(ATOM("proto_e", nullptr, PREDICATE_NAMES::PRED_IDB));
    GCONJUNCTION notD, withC;
    notD.add(GLITERAL(d, true));
    withC.add(GLITERAL(c, false));
    p.rules.emplace_back(GDISJUNCTION{c}, std::move(notD));
    p.rules.emplace_back(GDISJUNCTION{e}, std::move(withC));
    GINTERPRET::SIZE = GATOMSET::SIZE = GATOM::count();
    auto mg = p.make(nullptr, nullptr);
    EXPECT_EQ(capture(std::cout, [&] { mg->detcons(); }), "{proto_c, proto_e}\n");
    EXPECT_FALSE(mg->statistics().wellFoundedInconsistent);

    // Both a and b forced: the start finds the inconsistency.
    GCONJUNCTION notA, notB;
    // These two constraints require both a and b to be true. Each even-loop rule then has a false
    // body, so neither atom can be derived.
    notA.add(GLITERAL(p.a, true));
    notB.add(GLITERAL(p.b, true));
    p.constraints.emplace_back(std::move(notA));
    p.constraints.emplace_back(std::move(notB));
    auto mg2 = p.make(nullptr, nullptr);
    EXPECT_EQ(capture(std::cout, [&] { mg2->detcons(); }), "Inconsistency!\n");
    EXPECT_TRUE(mg2->statistics().wellFoundedInconsistent);
    // At statistics level 1 an inconsistent start prints only the placeholder and the printed
    // count.
    OptionStatsLevel = 1;
    std::ostringstream out;
    mg2->printStatistics(out);
    EXPECT_EQ(out.str(),
              "Maximum recursion level   : n/a (inconsistency in well-founded computation)\n"
              "Answer sets printed       : 0\n");
    OptionStatsLevel = 0;
}

TEST(GenerationProtocol, StatisticsOfASearch) {
    EvenLoop p;
    auto mg = p.make(&acceptAll, nullptr);
    OptionStatsLevel = 2;
    mg->run();
    std::ostringstream out;
    mg->printStatistics(out);
    OptionStatsLevel = 0;
    std::string s = out.str();
    // In the even loop, one choice point at level 1 splits into the two answer sets. acceptAll
    // prints nothing itself, so both are computed and none printed.
    EXPECT_NE(s.find("Maximum recursion level   : 1\n"
                     "         Reached level   1: 1 times\n"
                     "=> Consistent choices     : 1\n"
                     "Inconsistent choices      : 0\n"
                     "Choice Points             : 1\n"),
              std::string::npos)
        << s;
    EXPECT_NE(s.find("Answer set candidates     : 2\n"), std::string::npos) << s;
    EXPECT_NE(s.find("Answer sets computed      : 2\n\nAnswer sets printed       : 0\n"),
              std::string::npos)
        << s;
}

TEST(GenerationProtocol, PlaceholderStatistics) {
    std::vector<GRULE> rules;
    std::vector<GCONSTRAINT> constraints;
    std::vector<GWEAKCONSTRAINT> weak;
    // The generator is never run, and its statistics print the placeholder for a failed initial
    // check.
    MODEL_GENERATOR mg(rules, constraints, weak, {.flags = MODEL_GENERATOR::CHECK_STABILITY});
    std::ostringstream out;
    mg.printStatistics(out);
    EXPECT_EQ(out.str(),
              "Maximum recursion level   : n/a (initial partial model check failed)\n"
              "Answer sets printed       : 0\n");
}

}  // namespace
