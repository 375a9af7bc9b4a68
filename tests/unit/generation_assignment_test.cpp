// The assignment core of the model generator on its own: leaving several levels at once takes
// back the interpretation, the trailed counters, support counts, marks and check marks of
// exactly those levels, and assign counts and queues what it writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "generation/assignment.h"
#include "model/atomset.h"
#include "model/interpret.h"

namespace {

class Assignment : public ::testing::Test {
protected:
    static constexpr unsigned ATOMS = 6;

    void SetUp() override {
        savedInterpretationSize_ = GINTERPRET::SIZE;
        savedSetSize_ = GATOMSET::SIZE;
        GINTERPRET::SIZE = GATOMSET::SIZE = ATOMS;
        g_ = std::make_unique<GINTERPRET>();
        core_.begin(*g_, counters_);
        core_.size(ATOMS, 4);
        for (unsigned a = 0; a < ATOMS; ++a) core_.initialSupport(a) = 3;
        g_->setLogging(true);
    }
    void TearDown() override {
        core_.end();
        g_.reset();
        GINTERPRET::SIZE = savedInterpretationSize_;
        GATOMSET::SIZE = savedSetSize_;
    }

    // Every value, support count, processed mark and satisfied mark, for comparing states.
    struct Snapshot {
        std::vector<unsigned> values, support, processed, satisfied, checks;
        std::uint32_t counter;
        std::int64_t figure;
        std::uint64_t cost;
        bool operator==(Snapshot const&) const = default;
    };
    Snapshot snapshot() const {
        Snapshot s;
        for (unsigned a = 0; a < ATOMS; ++a) {
            s.values.push_back((*g_)[a]);
            s.support.push_back(core_.support(a));
            s.processed.push_back(core_.processedMarks()[a]);
            s.checks.push_back(core_.checks()[a]);
        }
        for (std::uint32_t c = 0; c < 4; ++c) s.satisfied.push_back(core_.satisfied(c));
        s.counter = counter_;
        s.figure = figure_;
        s.cost = cost_;
        return s;
    }
    // One level's worth of changes of every kind, on atom a and constraint c.
    void changeEverything(unsigned a, std::uint32_t c, TruthValue v) {
        core_.assign(a, v);
        if (v == TRUE_FROM_UNDEFINED) core_.addCheck(a);
        core_.set(counter_, counter_ + 10);
        core_.setRule(7, counter_, counter_ + 1);
        core_.setFigure(figure_, figure_ - 5);
        core_.setCost(cost_, cost_ + 1000);
        core_.loseSupport(a);
        core_.markProcessed(a, ASSIGNMENT::PROCESSED_TRUE);
        std::uint32_t* out = core_.satisfyRoom(1);
        *out = c;
        core_.satisfiedMarks()[c] = 1;
        core_.commitSatisfied(out + 1);
    }

    HeuristicCounters counters_;
    std::unique_ptr<GINTERPRET> g_;
    ASSIGNMENT core_;
    std::uint32_t counter_ = 1;
    std::int64_t figure_ = 100;
    std::uint64_t cost_ = 0;

private:
    unsigned savedInterpretationSize_ = 0, savedSetSize_ = 0;
};

TEST_F(Assignment, UndoToLeavesSeveralLevelsAndKeepsTheLevelsBelow) {
    core_.openLevel();  // the top of the search
    changeEverything(0, 0, FALSE);
    Snapshot const atOne = snapshot();
    core_.openLevel();
    changeEverything(1, 1, TRUE_FROM_UNDEFINED);
    Snapshot const atTwo = snapshot();
    core_.openLevel();
    changeEverything(2, 2, MUST_BE_TRUE);
    core_.openLevel();
    changeEverything(3, 3, TRUE_FROM_UNDEFINED);
    ASSERT_EQ(core_.level(), 4u);
    EXPECT_EQ(g_->getMustBeTrueCount(), 1u);

    std::vector<std::uint32_t> restoredRules;
    auto restored = [&](std::uint32_t r) { restoredRules.push_back(r); };
    core_.undoTo(2, restored);
    EXPECT_EQ(core_.level(), 2u);
    EXPECT_EQ(snapshot(), atTwo);
    EXPECT_EQ(g_->getMustBeTrueCount(), 0u);
    EXPECT_FALSE(core_.noChecks());  // level 2's check mark stays
    EXPECT_EQ(restoredRules, (std::vector<std::uint32_t>{7, 7}));  // one per level left

    // A level opened again after an undo is left on its own marks, not the old ones.
    core_.openLevel();
    changeEverything(4, 3, FALSE);
    core_.undoTo(1, restored);
    EXPECT_EQ(snapshot(), atOne);
    EXPECT_TRUE(core_.noChecks());
    EXPECT_EQ(g_->logMark(), 1u);  // only level 1's value is still logged
}

TEST_F(Assignment, AssignCountsAndQueuesInOrder) {
    core_.openLevel();
    core_.initialSupport(1) = 2;
    core_.assign(0, FALSE);
    core_.assign(1, MUST_BE_TRUE);
    core_.assign(1, TRUE_FROM_MUST_BE_TRUE);
    EXPECT_EQ(counters_.assigned, 2);
    EXPECT_EQ(counters_.mbtAdded, 1);
    EXPECT_EQ(counters_.mbt2Added, 1);
    EXPECT_EQ(counters_.mbtRemoved, 1);
    EXPECT_EQ(counters_.mbt2Removed, 1);
    std::vector<std::pair<TruthValue, unsigned>> worked;
    while (core_.queuePending()) worked.push_back(core_.nextQueued());
    EXPECT_EQ(worked, (std::vector<std::pair<TruthValue, unsigned>>{
                          {FALSE, 0}, {MUST_BE_TRUE, 1}, {TRUE_FROM_MUST_BE_TRUE, 1}}));
    EXPECT_FALSE(core_.queueEmpty());
    core_.clearQueue();
    EXPECT_TRUE(core_.queueEmpty());
    EXPECT_FALSE(core_.queuePending());
}

}  // namespace
