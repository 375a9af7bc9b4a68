// The inline vector behind ground heads and bodies: it must behave as a std::vector
// through every move between its inline room and the heap.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "model/inlinevector.h"
#include "model/literal.h"
#include "model/rule.h"

namespace {

using Small = InlineVector<uint32_t, 4>;

void expectSame(const Small& v, const std::vector<uint32_t>& model) {
    ASSERT_EQ(v.size(), model.size());
    for (size_t i = 0; i < model.size(); ++i) EXPECT_EQ(v[i], model[i]) << "at " << i;
}

// Random edits applied to both an InlineVector and a std::vector; the two must agree after
// each one. Sizes wander across the inline limit so that every transition is taken,
// including the way back from the heap to inline room.
TEST(InlineVector, AgreesWithStdVectorUnderRandomEdits) {
    std::mt19937 rng(7);
    Small v;
    std::vector<uint32_t> model;
    for (int step = 0; step < 20000; ++step) {
        uint32_t x = rng() % 1000;
        switch (rng() % 9) {
            case 0: case 1: v.push_back(x); model.push_back(x); break;
            case 2: {
                size_t at = model.empty() ? 0 : rng() % (model.size() + 1);
                v.insert(v.begin() + at, x);
                model.insert(model.begin() + at, x);
                break;
            }
            case 3: case 4:
                if (!model.empty()) {
                    size_t at = rng() % model.size();
                    v.erase(v.begin() + at);
                    model.erase(model.begin() + at);
                }
                break;
            case 5: {
                Small copy(v);            // copy, then move through a temporary
                Small moved(std::move(copy));
                v = std::move(moved);
                break;
            }
            case 6: v.shrink_to_fit(); break;
            case 7: {
                size_t n = rng() % 9;
                v.resize(n, x);
                model.resize(n, x);
                break;
            }
            case 8:
                if (!model.empty()) {     // insert a copy of the vector's own elements
                    v.insert(v.begin() + 1 % (model.size() + 1), v.begin(), v.end());
                    std::vector<uint32_t> self(model);
                    model.insert(model.begin() + 1 % (model.size() + 1), self.begin(), self.end());
                }
                if (model.size() > 12) { v.clear(); model.clear(); }
                break;
        }
        expectSame(v, model);
        if (::testing::Test::HasFailure()) FAIL() << "diverged at step " << step;
    }
}

TEST(InlineVector, ShortContentsNeedNoHeapAndMovesLeaveTheSourceEmpty) {
    Small v{1, 2, 3, 4};
    EXPECT_EQ(v.capacity(), 4u);       // all four inline
    v.push_back(5);
    EXPECT_GT(v.capacity(), 4u);       // on the heap now
    Small w(std::move(v));
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(v.capacity(), 4u);
    expectSame(w, {1, 2, 3, 4, 5});
    w.erase(w.begin(), w.begin() + 3);
    w.shrink_to_fit();
    EXPECT_EQ(w.capacity(), 4u);       // back inline
    expectSame(w, {4, 5});
    v.insert(v.begin(), w.begin(), w.end());
    EXPECT_TRUE(v == w);
    // Filling with one of its own elements while growing onto the heap.
    w.resize(9, w[1]);
    expectSame(w, {4, 5, 5, 5, 5, 5, 5, 5, 5});
    w.assign(3, w[0]);
    expectSame(w, {4, 4, 4});
}

// The ground forms use it, so a ground rule and constraint keep their sizes and a body
// keeps its separator when it grows past the inline room.
TEST(InlineVector, GroundBodiesKeepTheirSeparatorAcrossGrowth) {
    static_assert(sizeof(GDISJUNCTION) == 24 && sizeof(GCONJUNCTION::Store) == 24);
    GCONJUNCTION body;
    for (unsigned i = 1; i <= 6; ++i) body.add(GLITERAL(GATOM(i), i % 2 == 0));
    ASSERT_EQ(body.size(), 6u);
    EXPECT_EQ(body.getSeparator(), 3u);
    for (size_t i = 0; i < body.size(); ++i) EXPECT_EQ(body[i].isNegative(), i >= 3);
    body.remove(0);
    body.remove(body.size() - 1);
    EXPECT_EQ(body.getSeparator(), 2u);
    GRULE r(GDISJUNCTION{GATOM(7), GATOM(8)}, std::move(body));
    GRULES rules;
    for (int i = 0; i < 100; ++i) rules.push_back(r);  // reallocation moves inline heads
    EXPECT_EQ(rules[99].getHead()->size(), 2u);
    EXPECT_EQ((*rules[99].getHead())[1].getIndex(), 8u);
    EXPECT_EQ(rules[99].getBody()->size(), 4u);
    EXPECT_EQ(rules[99].getBody()->getSeparator(), 2u);
}

}  // namespace
