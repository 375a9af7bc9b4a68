// The model generator's hot paths allocate nothing once their buffers have reached their
// working size: a lookahead (assign, propagate, measure, undo through the trails and the log),
// the measurement of a literal and its complement, and the rebuild of a level's lookahead
// cache. Each test runs the path once to warm up and then again under the allocation counter.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "base/settings.h"
#include "generation/generate.h"
#include "model/atom.h"
#include "model/interpret.h"
#include "model/rule.h"

namespace {

GATOM atomNamed(std::string const& name) {
    return GATOM(ATOM(("alloc_" + name).c_str(), nullptr, PREDICATE_NAMES::PRED_IDB));
}

// A guess with pairwise exclusions, a negation cycle per position, a positive body and a
// constraint with a negative literal: every transition and rule step has work to do.
//   a_i v b_i.   :- a_i, a_j. (i < j)   c_i :- not d_i.   d_i :- not c_i.
//   e :- a_i, c_i.   :- c_i, not b_i, d_0.   :- b_0, b_1.   :- b_0, b_2.
// The last two make the lookahead on "a_0 false" fail (a_1 and a_2 would both be true).
struct Program {
    std::vector<GRULE> rules;
    std::vector<GCONSTRAINT> constraints;
    std::vector<GWEAKCONSTRAINT> weak;

    explicit Program(unsigned n) {
        auto at = [](char const* p, unsigned i) { return atomNamed(p + std::to_string(i)); };
        for (unsigned i = 0; i < n; ++i) {
            GDISJUNCTION h;
            h.push_back(at("a", i));
            h.push_back(at("b", i));
            rules.emplace_back(std::move(h));
            for (bool cFirst : {true, false}) {
                GDISJUNCTION head;
                head.push_back(at(cFirst ? "c" : "d", i));
                GCONJUNCTION body;
                body.add(GLITERAL(at(cFirst ? "d" : "c", i), true));
                rules.emplace_back(std::move(head), std::move(body));
            }
            GDISJUNCTION e;
            e.push_back(atomNamed("e"));
            GCONJUNCTION eb;
            eb.add(GLITERAL(at("a", i), false));
            eb.add(GLITERAL(at("c", i), false));
            rules.emplace_back(std::move(e), std::move(eb));
            for (unsigned j = i + 1; j < n; ++j) {
                GCONJUNCTION c;
                c.add(GLITERAL(at("a", i), false));
                c.add(GLITERAL(at("a", j), false));
                constraints.emplace_back(std::move(c));
            }
            GCONJUNCTION c;
            c.add(GLITERAL(at("c", i), false));
            c.add(GLITERAL(at("b", i), true));
            c.add(GLITERAL(at("d", 0), false));
            constraints.emplace_back(std::move(c));
        }
        for (unsigned j : {1u, 2u}) {
            GCONJUNCTION c;
            c.add(GLITERAL(at("b", 0), false));
            c.add(GLITERAL(at("b", j), false));
            constraints.emplace_back(std::move(c));
        }
    }
};

class GenerationAllocation : public ::testing::Test {
protected:
    void SetUp() override {
        program_ = std::make_unique<Program>(6);
        GINTERPRET::SIZE = GATOMSET::SIZE = GATOM::count();
        std::vector<unsigned> sequence{0, 2, 4, 15, 7, 8, 9, 10, 11};
        std::vector<unsigned> combination(sequence.size(), 0);
        generator_ = std::make_unique<MODEL_GENERATOR>(
            program_->rules, program_->constraints, program_->weak, nullptr, nullptr, &base_, 0,
            nullptr, 6, nullptr, nullptr, false, nullptr, false, false, false, false, 0, 0,
            sequence, combination);
        g_ = std::make_unique<GINTERPRET>();
        generator_->startFrom(*g_);
        ASSERT_FALSE(generator_->wellFoundedInconsistent);
        generator_->currentLevel = 1;  // the top of the search, as run() sets it
        g_->setLogging(true);
    }
    void TearDown() override {
        generator_->done();
        generator_.reset();
    }

    // Open atoms of the interpretation, in atom order.
    std::vector<unsigned> openAtoms() const {
        std::vector<unsigned> out;
        for (unsigned a = 0; a < GINTERPRET::SIZE; ++a)
            if ((*g_)[a] == UNDEFINED) out.push_back(a);
        return out;
    }

    INTERPRET base_;
    std::unique_ptr<Program> program_;
    std::unique_ptr<MODEL_GENERATOR> generator_;
    std::unique_ptr<GINTERPRET> g_;
};

TEST_F(GenerationAllocation, LookaheadsAllocateNothingAfterWarmUp) {
    std::vector<unsigned> const open = openAtoms();
    ASSERT_GT(open.size(), 10u);
    MODEL_GENERATOR& m = *generator_;
    // Every value a lookahead may assume: false, true, must-be-true.
    auto sweep = [&] {
        unsigned inconsistent = 0;
        for (unsigned a : open) {
            inconsistent += m.Lookahead(a, true, false, *g_);
            inconsistent += m.Lookahead(a, false, true, *g_);
            inconsistent += m.Lookahead(a, false, false, *g_);
            m.lookaheadQueue.clear();
            // The atoms a lookahead put up for the stability check are dropped by its caller.
            while (!m.atomsToCheckList.empty()) {
                (*m.atomsToCheck)[m.atomsToCheckList.back().getIndex()] = 0;
                m.atomsToCheckList.pop_back();
            }
        }
        return inconsistent;
    };
    std::size_t const logMark = g_->logMark();
    unsigned const warm = sweep();
    std::size_t const before = AllocationCount();
    unsigned const again = sweep();
    EXPECT_EQ(AllocationCount(), before);
    // The sweeps are alike and leave nothing behind.
    EXPECT_EQ(again, warm);
    EXPECT_GT(warm, 0u);  // some lookaheads fail, so the failure path is covered as well
    EXPECT_EQ(g_->logMark(), logMark);
    EXPECT_EQ(openAtoms(), open);
}

TEST_F(GenerationAllocation, MeasurementsAllocateNothingAfterWarmUp) {
    std::vector<unsigned> const open = openAtoms();
    MODEL_GENERATOR& m = *generator_;
    HeuristicCounters own, complement;
    auto sweep = [&] {
        for (unsigned a : open)
            for (bool negative : {false, true}) {
                m.CalculateHeuristicValue(a, negative, *g_, &own, &complement);
                m.lookaheadQueue.clear();
            }
    };
    sweep();
    std::size_t const before = AllocationCount();
    sweep();
    EXPECT_EQ(AllocationCount(), before);
    EXPECT_TRUE(m.atomsToCheckList.empty());
}

TEST_F(GenerationAllocation, CacheRebuildAllocatesNothingAfterWarmUp) {
    MODEL_GENERATOR& m = *generator_;
    MODEL_GENERATOR::HeuristicPT level;
    level.generator = &m;
    level.interpretation = g_.get();
    level.capacity = 3;
    auto rebuild = [&] {
        level.exhausted = false;
        level.count = 0;
        level.clearCache();
        return level.init();
    };
    // The first rebuild may assert the complements of failed lookaheads; the interpretation
    // is then fixed and every later rebuild does the same work.
    ASSERT_TRUE(rebuild());
    ASSERT_TRUE(rebuild());
    std::size_t const mark = g_->logMark();
    std::size_t const before = AllocationCount();
    bool const ok = rebuild();
    EXPECT_EQ(AllocationCount(), before);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(level.empty());
    EXPECT_EQ(g_->logMark(), mark);
}

}  // namespace
