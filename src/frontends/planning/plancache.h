// The verdicts of one secure-plan check method, kept so that a plan reached
// by several candidate answer sets is checked once while it stays cached.
//
// A plan is the set of its true action atoms. The cache holds at most its
// capacity of plans: when an insertion makes it hold more, the capacity/10 + 1
// oldest plans are dropped at once, so eviction runs once per tenth of the
// capacity of insertions and not at every one. A capacity of 0 drops every
// verdict as soon as it is stored.
#pragma once

#include <cstddef>
#include <deque>
#include <map>

#include "model/atomset.h"

class PlanCache {
public:
    /// The cached verdict of `plan` (true = secure), or null when it is not
    /// cached. The pointer is valid until the next insert.
    const bool* find(const GATOMSET& plan) const;

    /// Stores the verdict of a plan that is not cached as the newest entry,
    /// then evicts the oldest entries when more than `capacity` are held.
    void insert(const GATOMSET& plan, bool secure, unsigned capacity);

    std::size_t size() const { return order_.size(); }

private:
    std::map<GATOMSET, bool> verdicts_;  // plan -> secure
    std::deque<GATOMSET> order_;         // cached plans, the newest at the front
};
