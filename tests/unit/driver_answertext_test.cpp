// The cached text of answer sets: the common part (facts, atoms grounding made
// true) and the kept text of each ground atom must give the bytes a fresh
// printing gives, answer set after answer set, under -nofacts, filters and
// hidden predicates, and when the interpretation changes; once every atom was
// shown, writing an answer set allocates nothing.
#include <gtest/gtest.h>

#include <string>

#include "allocation_counter.h"
#include "base/settings.h"
#include "driver/answertext.h"
#include "model/interpret.h"
#include "model/program.h"

namespace {

ATOM atom(const char* name, std::initializer_list<TERM> a = {}) {
    std::vector<TERM> v(a);
    return ATOM(name, &v, PREDICATE_NAMES::PRED_IDB);
}

struct AnswerTextTest : ::testing::Test {
    void SetUp() override {
        EDB.clear();
        EDB.add(atom("at_f", {TERM::integer(1)}));
        EDB.add(atom("at_f", {TERM::integer(2)}));
        I.getPositive().add(atom("at_d", {TERM::string("x")}));
        ga = GATOM(atom("at_g", {TERM::string("a")}));
        hidden = GATOM(atom("_at_hidden"));
        gb = GATOM(atom("at_g", {TERM::string("b")}));
        other = GATOM(atom("at_o"));
        GINTERPRET::SIZE = GATOM::count();
    }
    void TearDown() override {
        EDB.clear();
        PredFilter.clear();
        OptionPrintFacts = true;
        GINTERPRET::SIZE = 0;
    }
    // The text of the answer set in which exactly `trueAtoms` are true.
    std::string text(AnswerSetText& cache, const INTERPRET* in, std::initializer_list<GATOM> trueAtoms) {
        GINTERPRET g(FALSE);
        for (GATOM a : trueAtoms) g.setTruthValue(a, TRUE_FROM_UNDEFINED);
        TextBuffer out;
        cache.write(out, in, &g);
        return std::string(out.data(), out.size());
    }

    INTERPRET I;
    GATOM ga, hidden, gb, other;
};

TEST_F(AnswerTextTest, AnswerSetsDifferingInTheSearchPart) {
    AnswerSetText cache;
    EXPECT_EQ(text(cache, &I, {ga, hidden}), "{at_f(1), at_f(2), at_d(x), at_g(a)}");
    EXPECT_EQ(text(cache, &I, {gb, other}), "{at_f(1), at_f(2), at_d(x), at_g(b), at_o}");
    EXPECT_EQ(text(cache, &I, {}), "{at_f(1), at_f(2), at_d(x)}");
    EXPECT_EQ(text(cache, &I, {other, gb, ga}), "{at_f(1), at_f(2), at_d(x), at_g(a), at_g(b), at_o}");
    // The atoms grounding made true change: the common part is formed anew.
    I.getPositive().add(atom("at_d", {TERM::string("y")}));
    EXPECT_EQ(text(cache, &I, {ga}), "{at_f(1), at_f(2), at_d(x), at_d(y), at_g(a)}");
}

TEST_F(AnswerTextTest, FirstShownAtomHasNoSeparator) {
    OptionPrintFacts = false;
    AnswerSetText cache;
    EXPECT_EQ(text(cache, nullptr, {hidden, gb}), "{at_g(b)}");
    EXPECT_EQ(text(cache, nullptr, {hidden}), "{}");
    EXPECT_EQ(text(cache, &I, {ga, gb}), "{at_d(x), at_g(a), at_g(b)}");
    EXPECT_EQ(text(cache, nullptr, {ga, gb}), "{at_g(a), at_g(b)}");
    TextBuffer out;
    cache.write(out, nullptr, nullptr);
    EXPECT_EQ(std::string(out.data(), out.size()), "{}");
}

TEST_F(AnswerTextTest, FilterShowsOnlyItsPredicates) {
    PredFilter = {"at_g"};
    AnswerSetText cache;
    EXPECT_EQ(text(cache, &I, {other, ga}), "{at_g(a)}");
    EXPECT_EQ(text(cache, &I, {gb, other}), "{at_g(b)}");
}

TEST_F(AnswerTextTest, NoAllocationOnceEveryAtomWasShown) {
    AnswerSetText cache;
    TextBuffer out;
    GINTERPRET first(FALSE), second(FALSE);
    for (GATOM a : {ga, hidden, other}) first.setTruthValue(a, TRUE_FROM_UNDEFINED);
    second.setTruthValue(gb, TRUE_FROM_UNDEFINED);
    cache.write(out, &I, &first);
    cache.write(out, &I, &second);
    out.clear();
    const std::size_t before = AllocationCount();
    for (int i = 0; i < 100; ++i) {
        cache.write(out, &I, i % 2 ? &first : &second);
        out.clear();
    }
    EXPECT_EQ(AllocationCount() - before, 0u);
}

TEST(TextBuffer, GrowsAndKeepsStreamedPieces) {
    TextBuffer b;
    const std::string big(1000, 'x');
    b.append("<", 1);
    b.stream() << 42 << big;
    b.append(big);
    EXPECT_EQ(std::string(b.data(), b.size()), "<42" + big + big);
    b.truncate(3);
    EXPECT_EQ(std::string(b.data(), b.size()), "<42");
}

}  // namespace
