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

}  // namespace

// The single search steps the tests drive, reached as a friend of the generator.
struct GeneratorSteps {
    // Prepares the pass, propagates the program's consequences and stands at the top of the
    // search, as run() does.
    static void start(MODEL_GENERATOR& m, GINTERPRET& g) {
        m.checkSupported();
        m.startFrom(g);
        m.core_.openLevel();
    }
    static void done(MODEL_GENERATOR& m) { m.done(); }
    // One lookahead, then what its caller drops: the queue of forced complements.
    static bool lookahead(MODEL_GENERATOR& m, unsigned a, bool assumeFalse, bool assumeTrue,
                          GINTERPRET& g) {
        bool inconsistent = m.Lookahead(a, assumeFalse, assumeTrue, g);
        m.lookaheadQueue.clear();
        return inconsistent;
    }
    static void measure(MODEL_GENERATOR& m, unsigned a, bool negative, GINTERPRET& g,
                        HeuristicCounters& own, HeuristicCounters& complement) {
        m.CalculateHeuristicValue(a, negative, g, &own, &complement);
        m.lookaheadQueue.clear();
    }
    static bool nothingToCheck(MODEL_GENERATOR const& m) { return m.core_.noChecks(); }

    // One level of the lookahead cache, rebuilt from scratch on demand.
    class CacheLevel {
    public:
        CacheLevel(MODEL_GENERATOR& m, GINTERPRET& g, unsigned capacity) {
            level_.generator = &m;
            level_.interpretation = &g;
            level_.capacity = capacity;
        }
        bool rebuild() {
            level_.exhausted = false;
            level_.count = 0;
            level_.clearCache();
            return level_.init();
        }
        bool empty() const { return level_.empty(); }

    private:
        MODEL_GENERATOR::HeuristicPT level_;
    };
};

namespace {

class GenerationAllocation : public ::testing::Test {
protected:
    void SetUp() override {
        program_ = std::make_unique<Program>(6);
        GINTERPRET::SIZE = GATOMSET::SIZE = GATOM::count();
        std::vector<unsigned> sequence{0, 2, 4, 15, 7, 8, 9, 10, 11};
        std::vector<unsigned> combination(sequence.size(), 0);
        generator_ = std::make_unique<MODEL_GENERATOR>(
            program_->rules, program_->constraints, program_->weak,
            MODEL_GENERATOR::Config{.flags = 6,
                                    .interpretation = &base_,
                                    .heuristicSequence = sequence,
                                    .combinationSequence = combination});
        g_ = std::make_unique<GINTERPRET>();
        GeneratorSteps::start(*generator_, *g_);
        ASSERT_FALSE(generator_->statistics().wellFoundedInconsistent);
        g_->setLogging(true);
    }
    void TearDown() override {
        GeneratorSteps::done(*generator_);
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
            inconsistent += GeneratorSteps::lookahead(m, a, true, false, *g_);
            inconsistent += GeneratorSteps::lookahead(m, a, false, true, *g_);
            inconsistent += GeneratorSteps::lookahead(m, a, false, false, *g_);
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
                GeneratorSteps::measure(m, a, negative, *g_, own, complement);
            }
    };
    sweep();
    std::size_t const before = AllocationCount();
    sweep();
    EXPECT_EQ(AllocationCount(), before);
    EXPECT_TRUE(GeneratorSteps::nothingToCheck(m));
}

TEST_F(GenerationAllocation, CacheRebuildAllocatesNothingAfterWarmUp) {
    MODEL_GENERATOR& m = *generator_;
    GeneratorSteps::CacheLevel level(m, *g_, 3);
    auto rebuild = [&] { return level.rebuild(); };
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
