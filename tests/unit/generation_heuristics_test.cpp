// The lookahead heuristics: the criteria and combinations of GreaterEqualHeuristic on
// measurements, and the lookahead choice against a brute-force enumerator on random ground
// programs under many heuristic settings (the set of answer sets may never depend on them).
// --pospts is left out here: on raw ground programs that definition can miss answer sets when
// an atom is must-be-true before the rules that derive it are ready, with -OH- as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/settings.h"
#include "allocation_counter.h"
#include "generation/generate.h"
#include "generation/heuristics.h"
#include "model/atom.h"
#include "model/interpret.h"
#include "model/rule.h"
#include "random_programs.h"

namespace {

// --- Criteria ------------------------------------------------------------------------------

HeuristicCounters measure(long long rem, long long add, long long rem2 = 0, long long add2 = 0,
                          long long closed = 0) {
    // Fills in only the five counts the criteria read. Every other field keeps what default
    // construction gives it, so the cost criteria find no cost levels in these values.
    HeuristicCounters h;
    h.mbtRemoved = rem;
    h.mbtAdded = add;
    h.mbt2Removed = rem2;
    h.mbt2Added = add2;
    h.satisfiedClosed = closed;
    return h;
}

// ge holds pointers to seq and comb and reads them at each comparison. A test can therefore pick
// its criteria and combinations by assigning to the vectors after ge is built.
struct Criteria : ::testing::Test {
    std::vector<unsigned> seq, comb;
    GreaterEqualHeuristic ge{&seq, &comb, true};
};

// Worked example for criterion 0: a gives 3 - 1 = 2 and b gives 1 - 0 = 1, so a ranks higher and
// the sign is 1. Adding 1000 to an index reverses the order once, and adding 2000 reverses it
// twice.
TEST_F(Criteria, SingleCriterionTable) {
    struct Case {
        unsigned c;
        HeuristicCounters a, b;
        int sign;  // expected sign of compareByIndex(c, a, b)
    };
    Case const cases[] = {
        {0, measure(3, 1), measure(1, 0), 1},        // delta 2 vs 1
        {1000, measure(3, 1), measure(1, 0), -1},    // reversed
        {2000, measure(3, 1), measure(1, 0), 1},     // reversed twice
        {1, measure(0, 0), measure(2, 0), 0},        // only one resolved a must-be-true atom
        {1, measure(1, 0), measure(3, 0), -1},
        {2, measure(0, 0, 2, 1), measure(0, 0, 0, 0), 1},
        {7, measure(1, 0), measure(0, 0), 0},        // no cost levels
        {8, measure(1, 0), measure(0, 0), 0},
        {12, measure(1, 1), measure(1, 1), 1},       // equal: 1, never a tie
        {13, measure(5, 9), measure(0, 0), 1},
        {14, measure(0, 1), measure(1, 0), 1},       // the smaller weighted sum wins
        {15, measure(0, 0, 0, 0, 4), measure(0, 0, 0, 0, 2), 1},
        {29, measure(0, 0, 0, 1), measure(0, 0, 1, 0), 1},  // -24*delta2
    };
    for (Case const& k : cases) {
        // compareByIndex may return any magnitude. (r > 0) - (r < 0) reduces it to -1, 0 or 1
        // before it is checked against the table.
        int r = ge.compareByIndex(k.c, k.a, k.b);
        EXPECT_EQ((r > 0) - (r < 0), k.sign) << "criterion " << k.c;
    }
}

// With identical counts every criterion in seq ties, and ge answers true in both directions. The
// operator is therefore a greater-or-equal test, not a strict one.
TEST_F(Criteria, EqualMeasurementsCompareBothWays) {
    seq = {0, 2, 4, 15, 7, 8, 9, 10, 11};
    HeuristicCounters a = measure(2, 1, 1, 0, 3), b = measure(2, 1, 1, 0, 3);
    EXPECT_TRUE(ge(a, b));
    EXPECT_TRUE(ge(b, a));
    seq.clear();
    EXPECT_TRUE(ge(measure(0, 5), measure(5, 0)));  // no criterion: a >= b
}

TEST_F(Criteria, CombinationsOfTwoNumbers) {
    // These results match the formulas of CombinationsOfEntriesFollowTheirFormulas. Combination 2
    // on (2, 3) gives 2*3*1024 + 2 + 3 = 6149, and combination 3 gives (1+1)*(2+1) = 6.
    // Combination 7 gives 1*2 + 4*2 + 1 = 11, where the smaller value counts as the worse one.
    // Combination 8 gives 3 + 12 + 1 = 16, and combination 9 multiplies by 0.
    EXPECT_EQ(ge.CombineHeuristics(2, -1, 3), 3074);
    EXPECT_EQ(ge.CombineHeuristics(2, -3, 1), -2);
    EXPECT_EQ(ge.CombineHeuristics(2, 2, 3), 5 + 1024 * 6);
    EXPECT_EQ(ge.CombineHeuristics(3, 1, 2), 6);
    EXPECT_EQ(ge.CombineHeuristics(7, 1, 4), 11);
    EXPECT_EQ(ge.CombineHeuristics(8, 1, 4), 16);
    EXPECT_EQ(ge.CombineHeuristics(9, 1, 4), 0);
    // Half the largest long long squared, or scaled by 1024, overflows. The result saturates at
    // the largest value, or at the smallest when the product is negative.
    long long const big = std::numeric_limits<long long>::max() / 2;
    EXPECT_EQ(ge.CombineHeuristics(2, big, big), std::numeric_limits<long long>::max());
    EXPECT_EQ(ge.CombineHeuristics(1, -big, big), std::numeric_limits<long long>::min());
}

// set takes the entry's own counters and a pointer to its complement's counters. With seq {0} and
// comb {0}, an entry is ranked by its own mbt delta plus its complement's.
TEST_F(Criteria, EntriesMergeWithTheirComplements) {
    seq = {0};
    comb = {0};
    HeuristicItem a, b;
    HeuristicCounters ca = measure(0, 3), cb = measure(0, 0);
    a.set(1, false, measure(2, 0), &ca);  // 2 + (-3) = -1
    b.set(2, false, measure(1, 0), &cb);  // 1 + 0 = 1
    EXPECT_FALSE(ge(a, b));
    EXPECT_TRUE(ge(b, a));
    ge.considerComplements = false;       // own measurements alone: 2 > 1
    EXPECT_TRUE(ge(a, b));
    EXPECT_FALSE(ge(b, a));
    // The copy holds its own complement with the same counts, not a pointer to ca.
    HeuristicItem copy(a);                // owns its complement copy
    EXPECT_NE(copy.complement, a.complement);
    EXPECT_EQ(copy.complement->mbtAdded, 3);
}

// Both entries have all-zero complements. With the merge on, criterion 14 ranks a's mbtRemoved of
// 1 above b's 0. Without the merge, the smaller weighted sum wins, so the order reverses.
TEST_F(Criteria, WeightedCriteriaFlipSignWithComplements) {
    seq = {14};
    comb = {0};
    HeuristicItem a, b;
    HeuristicCounters zero;
    a.set(1, false, measure(1, 0), &zero);
    b.set(2, false, measure(0, 0), &zero);
    EXPECT_TRUE(ge(a, b));    // merged: the larger weighted sum wins
    ge.considerComplements = false;
    EXPECT_FALSE(ge(a, b));   // plain: the smaller wins
}

// a has cost 1000 at level 1 and b has 5000 at level 0. Criterion 7 ranks a lower, and 1007
// reverses that order.
TEST_F(Criteria, CostsCompareLowerFirst) {
    HeuristicCounters a, b;
    a.allocateCosts(2);
    b.allocateCosts(2);
    a.cost->setValue(1, 1000);
    b.cost->setValue(0, 5000);  // lower level: a's higher level cost decides
    EXPECT_LT(ge.compareByIndex(7, a, b), 0);
    EXPECT_GT(ge.compareByIndex(1007, a, b), 0);
    HeuristicCounters c(a);     // deep copy
    EXPECT_NE(c.cost, a.cost);
    // c was copied from a and owns separate cost storage with the same values, so the two compare
    // equal.
    EXPECT_EQ(ge.compareByIndex(7, a, c), 0);
    // Adding counters adds the cost levels one by one: 1000 + 1000 = 2000 at level 1.
    HeuristicCounters d = a + c;
    EXPECT_EQ(d.cost->getValue(1), 2000u);
}

// Every combination formula, worked in place, against the same formula written with the
// value operators.
TEST_F(Criteria, CombinationsOfEntriesFollowTheirFormulas) {
    // Under criterion 0, o scores 3 - 1 = 2 and c scores 1 - 4 = -3. ge(c, o) is therefore false,
    // so worse is c, and entry 6 of expected is o. Combination 5 keeps the lower-ranked side and
    // combination 6 the higher.
    seq = {0};
    HeuristicCounters o = measure(3, 1, 2, 0, 5), c = measure(1, 4, 0, 1, 2);
    for (HeuristicCounters* h : {&o, &c}) h->allocateCosts(2);
    o.cost->setValue(0, 2000);
    c.cost->setValue(1, 7000);
    c.satisfiedWeight->setValue(0, 3000);
    HeuristicItem item;
    item.set(1, false, o, &c);
    HeuristicCounters const& worse = ge(c, o) ? o : c;
    // expected[k] is the formula of combination k, written with the value operators on whole
    // counters, cost levels included.
    HeuristicCounters const expected[] = {
        o + c, o * c, (o * c) * 1024 + o + c, (o + 1) * (c + 1), o * 2 + c,
        worse, ge(c, o) ? c : o, o * 2 + c * 2 + worse, o * 3 + c * 3 + worse, o * 0,
    };
    for (unsigned k = 0; k < 10; ++k) {
        HeuristicCounters const got = ge.CombineHeuristics(k, item);
        HeuristicCounters const& want = expected[k];
        EXPECT_EQ(got.mbtRemoved, want.mbtRemoved) << "combination " << k;
        EXPECT_EQ(got.mbt2Added, want.mbt2Added) << "combination " << k;
        EXPECT_EQ(got.satisfiedClosed, want.satisfiedClosed) << "combination " << k;
        // Every combination must yield allocated cost and satisfied-weight levels, because both
        // inputs carry them. The checks below dereference them.
        ASSERT_TRUE(got.cost && got.satisfiedWeight) << "combination " << k;
        EXPECT_EQ(*got.cost != *want.cost, 0) << "combination " << k;
        EXPECT_EQ(*got.satisfiedWeight != *want.satisfiedWeight, 0) << "combination " << k;
    }
}

// Entries are compared on every cache insertion: once warm, comparing allocates nothing, with
// cost levels and every criterion that merges whole measurements.
TEST_F(Criteria, ComparingEntriesAllocatesNothing) {
    // The sequence mixes count, cost-level and merging criteria. a and b are complements of each
    // other, and b's flag is set, so both sides of each comparison carry costs.
    seq = {1, 6, 7, 8, 12, 15, 21, 16};
    HeuristicCounters o = measure(1, 1, 0, 0, 2), c = measure(1, 1, 0, 0, 2);
    for (HeuristicCounters* h : {&o, &c}) h->allocateCosts(3);
    HeuristicItem a, b;
    a.set(1, false, o, &c);
    b.set(2, true, c, &o);
    for (unsigned k = 0; k < 9; ++k) {
        // comb.assign gives every criterion in seq the same combination k. The loop therefore
        // covers combinations 0 to 8 in turn.
        comb.assign(seq.size(), k);
        // The first comparison of each round may allocate working storage. Only the twenty
        // comparisons after it are measured.
        ge(a, b);  // warm-up
        std::size_t const before = AllocationCount();
        for (int i = 0; i < 10; ++i) {
            ge(a, b);
            ge(b, a);
        }
        EXPECT_EQ(AllocationCount(), before) << "combination " << k;
    }
}

TEST(CriteriaDeathTest, InvalidCriterionEndsTheRun) {
    // Index 1017 is 1000 plus 17. The message names 17, so the reversal offset is removed before
    // the index is found invalid, and the run then exits with code 1.
    std::vector<unsigned> seq{1017}, comb{0};
    GreaterEqualHeuristic ge(&seq, &comb, false);
    EXPECT_EXIT(ge(measure(1, 0), measure(0, 0)), ::testing::ExitedWithCode(1),
                "^17: Invalid heuristic comparison index\\.");
}

// --- Lookahead choice against brute force ----------------------------------------------------

using randomprog::Model;
using randomprog::Rule;
using randomprog::bruteForce;

// The answer callback is a plain function pointer with no user data, so each round points these
// globals at its own atoms and result list before running.
std::vector<GATOM>* caseAtoms = nullptr;
std::vector<Model>* caseFound = nullptr;

// Turns the reported interpretation into a Model over the round's atoms. Returning true lets the
// search go on, so every answer set is reported.
bool recordModel(MODEL_GENERATOR*, INTERPRET const*, GINTERPRET const* g) {
    caseFound->push_back(randomprog::modelOf(*g, *caseAtoms));
    return true;
}

// One heuristic configuration. oldPts, complements, canChoose and cache go into the global options
// before the rounds; seq and comb go into the generator's configuration; name labels failure
// messages.
struct Setting {
    char const* name;
    std::vector<unsigned> seq, comb;
    bool oldPts, complements, canChoose;
    unsigned cache;
};

TEST(GenerationHeuristics, EverySettingFindsExactlyTheAnswerSets) {
    // def is the criterion sequence shared by most rows, and zeros selects combination 0 for each
    // of its entries.
    std::vector<unsigned> const def{0, 2, 4, 15, 7, 8, 9, 10, 11};
    std::vector<unsigned> const zeros(def.size(), 0);
    Setting const settings[] = {
        {"default", def, zeros, true, true, true, 5},
        {"nocomplpt", def, {}, true, false, true, 5},
        {"cannotchoose", def, zeros, true, true, false, 5},
        {"cache1", def, zeros, true, true, true, 1},
        {"cache0", def, zeros, true, true, true, 0},
        {"hardwired", {12}, {3}, true, true, true, 3},
        {"weighted", {1014, 29, 16, 21, 6}, {2, 5, 6, 7, 8}, true, true, true, 4},
        {"pospts", def, zeros, false, true, true, 5},
    };
    // A fixed seed makes a failing round reproducible from the round number in the message.
    std::mt19937 rng(4711);
    for (Setting const& st : settings) {
        OptionUseHeuristics = true;
        OptionUseOldPTs = st.oldPts;
        OptionHeuristicsConsiderComplementaryPT = st.complements;
        OptionHeuristicsCanChooseComplementaryPT = st.canChoose;
        OptionPTCacheSize = st.cache;
        for (unsigned round = 0; round < 600; ++round) {
            // Each round uses 2 to 8 atoms and 1 to 10 rules.
            unsigned n = 2 + rng() % 7;
            unsigned count = 1 + rng() % 10;
            std::vector<Rule> rules;
            for (unsigned i = 0; i < count; ++i) {
                Rule r;
                // About one rule in seven has no head and acts as a constraint. The rest get two
                // heads with probability 1/3, but a repeated head atom is dropped, so such a rule
                // can end up with one head.
                unsigned heads = rng() % 7 == 0 ? 0 : (rng() % 3 == 0 ? 2 : 1);
                for (unsigned k = 0; k < heads; ++k) {
                    unsigned a = rng() % n;
                    if (std::find(r.head.begin(), r.head.end(), a) == r.head.end())
                        r.head.push_back(a);
                }
                unsigned body = rng() % 4;
                // A rule with neither head nor body would be the empty constraint, which no
                // interpretation satisfies. At least one body literal keeps such rounds out.
                if (heads == 0 && body == 0) body = 1;
                // Each body literal is positive or negated with equal chance. Repeated atoms are
                // kept.
                for (unsigned k = 0; k < body; ++k) (rng() % 2 ? r.pos : r.neg).push_back(rng() % n);
                rules.push_back(r);
            }
            std::vector<GATOM> atoms = randomprog::makeAtoms("heu", n);
            std::vector<GRULE> grules;
            std::vector<GCONSTRAINT> gconstraints;
            std::vector<GWEAKCONSTRAINT> weak;
            randomprog::toGround(rules, atoms, grules, gconstraints);
            // The global set sizes are reset after makeAtoms, so the interpretations cover every
            // atom created so far.
            GINTERPRET::SIZE = GATOMSET::SIZE = GATOM::count();
            std::vector<Model> got;
            caseAtoms = &atoms;
            caseFound = &got;
            INTERPRET base;
            MODEL_GENERATOR mg(grules, gconstraints, weak,
                               {.flags = 6,
                                .answerCallback = &recordModel,
                                .interpretation = &base,
                                .heuristicSequence = st.seq,
                                .combinationSequence = st.comb});
            mg.run();
            std::set<Model> expected = bruteForce(n, rules);
            std::set<Model> gotSet(got.begin(), got.end());
            // The program is rendered as head atoms, ":-", positive body atoms, then negated ones
            // marked "~". A failure message can then be used to rebuild the round.
            std::string text;
            for (Rule const& r : rules) {
                for (unsigned a : r.head) text += std::to_string(a) + " ";
                text += ":- ";
                for (unsigned a : r.pos) text += std::to_string(a) + " ";
                for (unsigned a : r.neg) {
                    text += '~';
                    text += std::to_string(a) + " ";
                }
                text += ". ";
            }
            EXPECT_EQ(gotSet, expected) << st.name << " round " << round << ": " << text;
            // The set comparison hides repeats, so this check requires each answer set to be
            // reported only once.
            EXPECT_EQ(got.size(), gotSet.size()) << st.name << " duplicates, round " << round;
            // Stops at the first failing round, so one bad case does not flood the output.
            if (HasFailure()) break;
        }
        if (HasFailure()) break;
    }
    // The defaults of the command line.
    OptionUseOldPTs = true;
    OptionHeuristicsConsiderComplementaryPT = true;
    OptionHeuristicsCanChooseComplementaryPT = true;
    OptionPTCacheSize = 5;
}

}  // namespace
