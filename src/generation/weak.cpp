// Weak constraints in the search: the cost of the interpretation, pruning against the best
// cost, and weak constraints turned into hard ones near the best cost.
//
// The generator keeps the cost of the current interpretation as one exact 64-bit sum of
// thousandths per level (`currentCost_`), changed only by the weak-constraint step and undone
// with the search level through `costTrail`. A violated weak constraint (its body wholly true)
// adds its weight at its level; the branch is given up as soon as the cost reaches the cost to
// beat (greater or equal while the optimum is not known, greater once it is). A weak constraint
// with one open literal whose violation would reach that cost is treated like a constraint:
// the literal is derived so that the body becomes false. A sum that does not fit in 64 bits
// ends the run with a clear error rather than wrapping into a wrong optimum.
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <iostream>

#include "base/exit.h"
#include "generation/generate.h"

namespace {

[[noreturn]] void costOverflow(unsigned level) {
    std::cout.flush();
    std::cerr << "Error: the cost of level " << level
              << " exceeds the largest representable cost." << std::endl;
    SafeExit(1);
}

// 1 when a is greater than b, -1 when smaller, 0 when equal, from the highest level down; a
// level missing on one side counts as 0. COST::UNBOUNDED in b (a level the bound leaves open)
// counts as beyond every exact sum, so a large cost is never pruned silently by it.
int compareCost(std::vector<std::uint64_t> const& a, COST const& b) {
    std::size_t const n = std::max<std::size_t>(a.size(), b.getLevels());
    for (std::size_t i = n; i-- > 0;) {
        std::uint64_t x = i < a.size() ? a[i] : 0;
        std::uint64_t y = i < b.getLevels() ? std::uint64_t(b.getValue(unsigned(i))) : 0;
        if (y == std::uint64_t(COST::UNBOUNDED)) y = UINT64_MAX;  // a level without a bound
        if (x != y) return x > y ? 1 : -1;
    }
    return 0;
}

}  // namespace

// Weight (thousandths) and level position of every ground weak constraint, read once; the
// cost starts from the interpretation's (the cost that facts or the previous start forced).
void MODEL_GENERATOR::initialiseWeights(GINTERPRET const& g) {
    if (weakWeight_.size() != programWeakConstraints.size()) {
        weakWeight_.clear();
        weakLevel_.clear();
        for (GWEAKCONSTRAINT const& w : programWeakConstraints) {
            TERM const& weight = w.getWeight();
            TERM const& level = w.getLevel();
            if (!weight.isInteger() || !level.isInteger() || weight.getInt() < 0 ||
                level.getInt() < 1 || unsigned(level.getInt()) > costLevels)
                InternalError("weight or level of a ground weak constraint");
            weakWeight_.push_back(std::uint64_t(weight.getInt()));
            weakLevel_.push_back(unsigned(level.getInt()) - 1);
        }
    }
    currentCost_.assign(costLevels, 0);
    weakMaxWeight_.assign(costLevels, 0);
    for (std::size_t w = 0; w < weakWeight_.size(); ++w)
        if (weakLevel_[w] < costLevels)   // checked when the levels were read; kept in bounds here
            weakMaxWeight_[weakLevel_[w]] = std::max(weakMaxWeight_[weakLevel_[w]], weakWeight_[w]);
    COST const& c = g.getCost();
    for (unsigned i = 0; i < costLevels && i < c.getLevels(); ++i) currentCost_[i] = c.getValue(i);
    // A weak constraint without any literal is violated from the start.
    for (std::uint32_t w = 0; w < weakConstraintStates.size(); ++w) {
        ConstraintState const& s = weakConstraintStates[w];
        if (!s.satisfied && s.undefPosBody + s.undefNegBody == 0) addWeakWeight(w);
    }
}

void MODEL_GENERATOR::addWeakWeight(std::uint32_t w) {
    unsigned const i = weakLevel_[w];
    std::uint64_t sum;
    if (__builtin_add_overflow(currentCost_[i], weakWeight_[w], &sum) || sum == UINT64_MAX)
        costOverflow(i + 1);
    core_.setCost(currentCost_[i], sum);
}

bool MODEL_GENERATOR::costReachesBest(std::vector<std::uint64_t> const& cost) const {
    if (!bestCost) return false;
    int const c = compareCost(cost, *bestCost);
    return optimumKnown ? c > 0 : c >= 0;
}

bool MODEL_GENERATOR::costPruned() const {
    return !currentCost_.empty() && costReachesBest(currentCost_);
}

// Would violating w (adding its weight to the current cost) reach the cost to beat?
bool MODEL_GENERATOR::weakThresholdHolds(std::uint32_t w) {
    if (!bestCost) return false;
    unsigned const i = weakLevel_[w];
    std::uint64_t const old = currentCost_[i];
    std::uint64_t sum;
    if (__builtin_add_overflow(old, weakWeight_[w], &sum)) return true;  // beyond any bound
    currentCost_[i] = sum;
    bool const reaches = costReachesBest(currentCost_);
    currentCost_[i] = old;
    return reaches;
}

bool MODEL_GENERATOR::weakConstraintStep(std::uint32_t w, GINTERPRET& g) {
    ConstraintState const& c = weakConstraintStates[w];
    unsigned const k = c.undefPosBody + c.undefNegBody;
    if (k == 1) {
        if (weakThresholdHolds(w)) Propagate_DeriveFromConstraint(c, weakConstraintShapes[w], g);
        return true;
    }
    if (k == 0) {
        addWeakWeight(w);
        if (costReachesBest(currentCost_)) return false;
        costChanged = true;
    }
    return true;
}

// Adding a weight at level i changes only level i of the comparison with the cost to beat:
// the levels above decide it when they differ, else level i does when its sum differs from
// the bound's, else the levels below do. That gives, per level, the least weight that makes
// the comparison reach the cost to beat, exactly as weakThresholdHolds would find it.
void MODEL_GENERATOR::weakThresholds() {
    COST const& b = *bestCost;
    std::size_t const n = std::max<std::size_t>(currentCost_.size(), b.getLevels());
    auto x = [this](std::size_t j) { return j < currentCost_.size() ? currentCost_[j] : 0; };
    auto y = [&b](std::size_t j) {
        std::uint64_t v = j < b.getLevels() ? std::uint64_t(b.getValue(unsigned(j))) : 0;
        return v == std::uint64_t(COST::UNBOUNDED) ? UINT64_MAX : v;
    };
    auto sign = [](std::uint64_t u, std::uint64_t v) { return u == v ? 0 : (u > v ? 1 : -1); };
    // Walk up from level 0 for the comparison of the levels below; then down for those above.
    weakThreshold_.resize(currentCost_.size());
    weakReachable_.resize(currentCost_.size());
    weakBelow_.resize(currentCost_.size());
    int below = 0;   // comparison of the levels below the current one, highest first
    for (std::size_t i = 0; i < currentCost_.size(); ++i) {
        weakBelow_[i] = static_cast<std::int8_t>(below);
        int const here = sign(x(i), y(i));
        if (here != 0) below = here;
    }
    int above = 0;   // comparison of the levels above the current one
    for (std::size_t j = n; j-- > currentCost_.size();)
        if (above == 0) above = sign(x(j), y(j));
    for (std::size_t i = currentCost_.size(); i-- > 0;) {
        int const lower = weakBelow_[i];
        bool reachable = true;
        std::uint64_t least = 0;
        if (above < 0) {
            reachable = false;
        } else if (above == 0 && x(i) <= y(i)) {
            // Equal sums leave it to the levels below.
            std::uint64_t const d = y(i) - x(i);
            bool const equalReaches = optimumKnown ? lower > 0 : lower >= 0;
            if (equalReaches) least = d;
            else if (d == UINT64_MAX) reachable = false;
            else least = d + 1;
        }
        weakThreshold_[i] = least;
        weakReachable_[i] = reachable;
        if (above == 0) above = sign(x(i), y(i));
    }
}

bool MODEL_GENERATOR::inferenceFromWeakConstraints(GINTERPRET& g) {
    if (!bestCost) return true;   // nothing to beat: no threshold holds
    // Deriving only queues literals, so the cost stays as it is for the whole sweep.
    weakThresholds();
    // Violating a weight at level i reaches the cost to beat (an overflowing sum does too).
    auto reaches = [this](std::size_t i, std::uint64_t weight) {
        return weight > UINT64_MAX - currentCost_[i] || (weakReachable_[i] && weight >= weakThreshold_[i]);
    };
    // Far from the cost to beat no weight reaches it, and the sweep would derive nothing.
    bool any = false;
    for (std::size_t i = 0; i < currentCost_.size() && !any; ++i) any = reaches(i, weakMaxWeight_[i]);
    if (!any) return true;
    for (std::uint32_t w = 0; w < weakConstraintStates.size(); ++w) {
        ConstraintState const& c = weakConstraintStates[w];
        if (c.satisfied || c.undefPosBody + c.undefNegBody != 1) continue;
        bool const holds = reaches(weakLevel_[w], weakWeight_[w]);
        assert(holds == weakThresholdHolds(w));
        if (holds) Propagate_DeriveFromConstraint(c, weakConstraintShapes[w], g);
    }
    return true;
}

// The well-founded start: a start that already costs as much as the cost to beat has no
// answer set to offer; weak constraints with one open literal become hard ones when their
// violation would reach it.
bool MODEL_GENERATOR::initialWeakInference(GINTERPRET& g) {
    if (costPruned()) return false;
    return inferenceFromWeakConstraints(g);
}

// Writes the exact cost into the interpretation's COST (what the callbacks print and the
// best model keeps).
void MODEL_GENERATOR::syncCost(GINTERPRET& g) const {
    COST& c = g.getCost();
    if (c.getLevels() != costLevels) c = COST(costLevels, 0);
    for (unsigned i = 0; i < costLevels; ++i) {
        if (currentCost_[i] >= std::uint64_t(COST::UNBOUNDED)) costOverflow(i + 1);
        c.setValue(i, static_cast<decltype(c.getValue(0))>(currentCost_[i]));
    }
}
