// The ordered lists of the grounder's atom store: normalizeIds must leave every list in the
// order of AtomStore::compare whatever shape its unsorted tail has (in order, a few runs,
// many runs, more atoms than one sorting slice), with or without a sorted prefix. The
// iteration order of these lists fixes the numbering of ground atoms and so the output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "grounding/grounding-internal.h"

namespace {

using grounding::AtomStore;
using grounding::OrderedIds;

// Interns `count` tuples of predicate 0 and the given arity; the first argument takes
// `firstValues` distinct integers (negative ones too, interned out of value order), so that
// atoms of arity 3 tie on their first two arguments and need the full comparison.
std::vector<uint32_t> internTuples(AtomStore& store, std::size_t count, uint32_t arity, int firstValues) {
    std::vector<uint32_t> ids;
    for (std::size_t i = 0; i < count; ++i) {
        int const v = static_cast<int>(i % static_cast<std::size_t>(firstValues));
        TERM args[3] = {TERM::integer(v % 2 ? -v : v), TERM::integer(static_cast<int>(i / 7) % 5),
                        TERM::integer(static_cast<int>(i))};
        ids.push_back(store.intern(0, args, arity));
    }
    return ids;
}

std::vector<uint32_t> sortedByCompare(AtomStore const& store, std::vector<uint32_t> ids) {
    std::sort(ids.begin(), ids.end(), [&store](uint32_t a, uint32_t b) { return store.compare(a, b) < 0; });
    return ids;
}

struct Shape {
    const char* name;
    std::size_t count;
    uint32_t arity;
    std::size_t prefix;   // atoms of the sorted prefix
    int runs;             // ascending runs the tail is cut into; 0: shuffled
};

TEST(GroundingOrder, NormalizeIdsGivesTheStoreOrderForEveryTailShape) {
    const Shape shapes[] = {
        {"tail in order after the prefix", 1000, 2, 400, 1},
        {"tail of three runs, no prefix", 1000, 2, 0, 3},
        {"tail of three runs after a prefix", 1000, 3, 300, 3},
        {"shuffled tail, ties on two arguments", 2000, 3, 0, 0},
        {"shuffled tail after a prefix", 2000, 2, 700, 0},
        {"shuffled tail longer than a sorting slice", 1200000, 2, 100000, 0},
    };
    for (Shape const& s : shapes) {
        SCOPED_TRACE(s.name);
        AtomStore store;
        std::vector<uint32_t> const all = sortedByCompare(store, internTuples(store, s.count, s.arity, 97));
        // Prefix: every second atom of the first part, in order; the tail: the rest.
        std::vector<uint32_t> prefix, tail;
        for (std::size_t i = 0; i < all.size(); ++i) ((i % 2 == 0 && prefix.size() < s.prefix) ? prefix : tail).push_back(all[i]);
        if (s.runs == 0) {
            std::mt19937 rng(7);
            std::shuffle(tail.begin(), tail.end(), rng);
        } else {
            // Deal the tail round-robin into `runs` ascending runs, then lay them one after another.
            std::vector<std::vector<uint32_t>> parts(static_cast<std::size_t>(s.runs));
            for (std::size_t i = 0; i < tail.size(); ++i) parts[i % parts.size()].push_back(tail[i]);
            tail.clear();
            for (auto const& p : parts) tail.insert(tail.end(), p.begin(), p.end());
        }
        OrderedIds o;
        o.ids = prefix;
        o.ids.insert(o.ids.end(), tail.begin(), tail.end());
        o.sorted = prefix.size();
        grounding::normalizeIds(store, o);
        EXPECT_EQ(o.sorted, all.size());
        EXPECT_TRUE(o.ids == all);
    }
}

}  // namespace

// Facts are interned without copying their terms: the store must find them by content,
// give their ids back for an equal tuple interned the ordinary way, and keep pointing at the
// caller's terms through every growth of its table.
TEST(GroundingOrder, ExternalTuplesStayWhereTheyAreAndAreFoundByContent) {
    constexpr uint32_t kFacts = 3000;   // several growths of the table
    std::vector<TERM> pairs, singles;
    for (uint32_t i = 0; i < kFacts; ++i) {
        pairs.push_back(TERM::integer(static_cast<int>(i)));
        pairs.push_back(TERM::integer(static_cast<int>(i % 13)));
        singles.push_back(TERM::integer(-static_cast<int>(i)));
    }
    AtomStore store;
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < kFacts; ++i) {
        ids.push_back(store.internExternal(0, pairs.data(), 2 * i, 2));
        ids.push_back(store.internExternal(1, singles.data(), i, 1));
    }
    TERM fresh[2] = {TERM::integer(-1), TERM::integer(-2)};
    uint32_t own = store.intern(0, fresh, 2);
    EXPECT_EQ(own, 2 * kFacts);
    EXPECT_EQ(store.argsOf(own)[1].getInt(), -2);
    for (uint32_t i = 0; i < kFacts; ++i) {
        EXPECT_EQ(store.argsOf(ids[2 * i]), pairs.data() + 2 * i);
        EXPECT_EQ(store.argsOf(ids[2 * i + 1]), singles.data() + i);
        TERM copy[2] = {pairs[2 * i], pairs[2 * i + 1]};
        ASSERT_EQ(store.intern(0, copy, 2), ids[2 * i]);   // an equal tuple: no new id
        ASSERT_EQ(store.find(1, &singles[i], 1), ids[2 * i + 1]);
        ASSERT_EQ(store.find(0, copy, 1), grounding::NO_ID);   // another arity
    }
    EXPECT_EQ(store.size(), 2 * kFacts + 1);
    // Ground-atom links of facts and of the store's own tuples are kept apart.
    EXPECT_EQ(store.gatom(ids[5]), -1);
    EXPECT_EQ(store.gatom(own), -1);
    store.setGatom(ids[5], 7);
    store.setGatom(own, 8);
    EXPECT_EQ(store.gatom(ids[5]), 7);
    EXPECT_EQ(store.gatom(ids[4]), -1);
    EXPECT_EQ(store.gatom(own), 8);
}
