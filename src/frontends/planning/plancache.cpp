// The plan cache of the secure-plan check: a map from plan to verdict and the
// plans in order of insertion for the eviction of the oldest.
#include "frontends/planning/plancache.h"

const bool* PlanCache::find(const GATOMSET& plan) const {
    auto it = verdicts_.find(plan);
    return it == verdicts_.end() ? nullptr : &it->second;
}

void PlanCache::insert(const GATOMSET& plan, bool secure, unsigned capacity) {
    verdicts_.emplace(plan, secure);
    order_.push_front(plan);
    if (order_.size() <= capacity) return;
    for (unsigned n = capacity / 10 + 1; n > 0 && !order_.empty(); --n) {
        verdicts_.erase(order_.back());
        order_.pop_back();
    }
}
