// The text of answer sets: the block the answer text goes out through must
// give the stream every character whole and in order, however the pieces fall
// on its boundary, with at most one block waiting; the common part (facts,
// atoms grounding made true) and the text of each ground atom, written
// straight at the first answer set and kept from the second, must give the
// bytes a fresh printing gives, answer set after answer set, under -nofacts,
// filters and hidden predicates, and when the interpretation changes; once
// every atom was shown twice, writing an answer set allocates nothing.
#include <gtest/gtest.h>

#include <sstream>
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
        return written(cache, in, &g);
    }
    static std::string written(AnswerSetText& cache, const INTERPRET* in, const GINTERPRET* g) {
        std::ostringstream to;
        AnswerOutput out(to);
        cache.write(out, in, g);
        out.flush();
        return to.str();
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
    EXPECT_EQ(written(cache, nullptr, nullptr), "{}");
}

TEST_F(AnswerTextTest, FilterShowsOnlyItsPredicates) {
    PredFilter = {"at_g"};
    AnswerSetText cache;
    EXPECT_EQ(text(cache, &I, {other, ga}), "{at_g(a)}");
    EXPECT_EQ(text(cache, &I, {gb, other}), "{at_g(b)}");
}

// A stream that drops what it is given, allocating nothing.
struct Discard : std::streambuf {
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

TEST_F(AnswerTextTest, NoAllocationOnceEveryAtomWasShownTwice) {
    AnswerSetText cache;
    Discard sink;
    std::ostream to(&sink);
    AnswerOutput out(to);
    GINTERPRET first(FALSE), second(FALSE);
    for (GATOM a : {ga, hidden, other}) first.setTruthValue(a, TRUE_FROM_UNDEFINED);
    second.setTruthValue(gb, TRUE_FROM_UNDEFINED);
    // The first answer set is written straight; the texts are kept from the second on.
    for (const GINTERPRET* g : {&first, &second, &first, &second}) cache.write(out, &I, g);
    out.flush();
    const std::size_t before = AllocationCount();
    for (int i = 0; i < 100; ++i) {
        cache.write(out, &I, i % 2 ? &first : &second);
        out.flush();
    }
    EXPECT_EQ(AllocationCount() - before, 0u);
}

// An answer set whose common part and search part are each longer than the output block:
// the first answer set (written straight), the second (which keeps the texts) and the third
// (from the kept texts) give the same bytes, with and without the facts and with the first
// shown atom in either part.
TEST_F(AnswerTextTest, AnswerSetLongerThanTheBlockIsTheSameEveryTime) {
    const int commonAtoms = 9000, groundAtoms = 6000;
    std::string common, ground;
    for (int i = 0; i < commonAtoms; ++i) {
        I.getPositive().add(atom("at_wide_common", {TERM::integer(i)}));
        common += ", at_wide_common(" + std::to_string(i) + ")";
    }
    std::vector<GATOM> wide;
    for (int i = 0; i < groundAtoms; ++i) {
        wide.push_back(GATOM(atom("at_wide_ground", {TERM::integer(i), TERM::integer(i)})));
        ground += ", at_wide_ground(" + std::to_string(i) + "," + std::to_string(i) + ")";
    }
    GINTERPRET::SIZE = GATOM::count();
    GINTERPRET g(FALSE);
    for (GATOM a : wide) g.setTruthValue(a, TRUE_FROM_UNDEFINED);
    g.setTruthValue(hidden, TRUE_FROM_UNDEFINED);
    ASSERT_GT(common.size(), AnswerOutput::kBlockSize);
    ASSERT_GT(ground.size(), AnswerOutput::kBlockSize);

    struct Row {
        bool facts;
        bool withI;
        std::string expected;
    };
    const std::string facts = ", at_f(1), at_f(2)";
    const Row rows[] = {
        {true, true, "{" + (facts + ", at_d(x)" + common + ground).substr(2) + "}"},
        {false, true, "{" + (", at_d(x)" + common + ground).substr(2) + "}"},
        {false, false, "{" + ground.substr(2) + "}"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.expected.substr(0, 40));
        OptionPrintFacts = r.facts;
        AnswerSetText cache;
        for (int time = 1; time <= 3; ++time) {
            SCOPED_TRACE(time);
            EXPECT_EQ(written(cache, r.withI ? &I : nullptr, &g), r.expected);
        }
    }
}

// Pieces of the given sizes, appended directly or through the stream, in a pattern that
// shows a lost, doubled or moved piece.
std::string piece(size_t index, size_t n) {
    std::string s(n, static_cast<char>('a' + index % 26));
    if (n > 0) s.back() = static_cast<char>('0' + index % 10);
    return s;
}

TEST(AnswerOutput, TextLongerThanTheBlockComesOutWholeAndInOrder) {
    const size_t block = AnswerOutput::kBlockSize;
    const std::vector<std::vector<size_t>> cases = {
        std::vector<size_t>(20000, 7),                    // many small pieces over several blocks
        {block - 1, 1, 1},                                // filling the block exactly, then one more
        {block},                                          // a whole block at once
        {10, block - 10, block},                          // full, then a whole block
        {100, 3 * block + 5, 17},                         // a piece of several blocks after a part
        {block - 3, 7, 2 * block, block + 1, 0, 5},       // pieces crossing the boundary
    };
    for (const auto& sizes : cases) {
        std::ostringstream to;
        AnswerOutput out(to);
        std::string expected;
        for (size_t i = 0; i < sizes.size(); ++i) {
            const std::string p = piece(i, sizes[i]);
            if (i % 3 == 2) out.stream() << p;
            else out.append(p);
            expected += p;
            // Everything appended is either out or waiting, and at most a block waits.
            EXPECT_LE(out.buffered(), block);
            EXPECT_EQ(to.str().size() + out.buffered(), expected.size());
        }
        out.stream() << 42 << '!';
        expected += "42!";
        out.flush();
        EXPECT_EQ(out.buffered(), 0u);
        EXPECT_TRUE(to.str() == expected) << "sizes " << sizes.size() << ", first " << sizes[0];
    }
}

// Records how often the stream was flushed.
struct CountingBuffer : std::stringbuf {
    int syncs = 0;
    int sync() override {
        ++syncs;
        return std::stringbuf::sync();
    }
};

TEST(AnswerOutput, FlushEndsTheAnswerSetAndTheBlockIsReused) {
    CountingBuffer buffer;
    std::ostream to(&buffer);
    AnswerOutput out(to);
    const std::string big(AnswerOutput::kBlockSize + 10, 'x');
    out.append("{", 1);
    out.append(big);
    EXPECT_EQ(buffer.syncs, 0);  // a full block goes out without a flush
    EXPECT_EQ(buffer.str().size(), AnswerOutput::kBlockSize);
    out.append("}\n");
    out.flush();
    EXPECT_EQ(buffer.syncs, 1);
    EXPECT_EQ(buffer.str(), "{" + big + "}\n");
    out.append("{}\n");
    out.flush();
    EXPECT_EQ(buffer.syncs, 2);
    EXPECT_EQ(buffer.str(), "{" + big + "}\n{}\n");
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
