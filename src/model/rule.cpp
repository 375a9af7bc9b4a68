// Constant-time removal of ground rules and constraints, and weak-constraint weights.
#include "model/rule.h"

#include <ostream>

#include "model/aggregate.h"
#include "model/cost.h"

// When it is already the last element, only the pop is needed.
void unordered_erase(GRULES& rules, GRULES::iterator it) {
    auto last = rules.end() - 1;
    if (it != last) {
        // The last rule moves into the gap with its propagation state.
        bool flag = last->ufsFlag;
        uint32_t count = last->ufsCount;
        *it = std::move(*last);
        it->ufsFlag = flag;
        it->ufsCount = count;
    }
    rules.pop_back();
}

void unordered_erase(GCONSTRAINTS& constraints, GCONSTRAINTS::iterator it) {
    auto last = constraints.end() - 1;
    if (it != last) {
        // Only the literals move. The separator is then recomputed from them, and the three
        // counters are copied, so the slot matches the removed last constraint.
        it->getLiterals() = std::move(last->getLiterals());
        it->compute_separator();
        it->copyCounters(*last);
    }
    constraints.pop_back();
}

static void noteVariable(const TERM& t, unsigned& next) {
    // Raises next to one above the highest variable number seen. For example, variables 0 and 4
    // give 5.
    if (t.isVar() && t.getVar() + 1 > next) next = t.getVar() + 1;
}

template <> unsigned TCONJUNCTION<LITERAL>::get_next_variable_number() const {
    // Covers arguments, both aggregate guards, aggregate variables and the nested conjunction,
    // recursively; the result is 0 when there is no variable.
    unsigned next = 0;
    for (const LITERAL& l : literals_) {
        for (const TERM& t : l.getArgs()) noteVariable(t, next);
        if (!l.isAggregate()) continue;
        const AGGREGATEATOM& a = l.getAggregate();
        noteVariable(a.getLowerGuard().first, next);
        noteVariable(a.getUpperGuard().first, next);
        if (const AGGREGATEFUNCTION* f = a.getAggregateFunctionPtr()) {
            for (const TERM& t : f->getAggregateVariables()) noteVariable(t, next);
            unsigned inner = f->getConjunction().get_next_variable_number();
            if (inner > next) next = inner;
        }
    }
    return next;
}

template <class L> std::ostream& TWEAKCONSTRAINT<L>::printWeights(std::ostream& os) const {
    os << '[';
    if (weight_.isInteger())
        printThousandths(os, weight_.getInt());
    else
        weight_.printTo(os);
    os << ':';
    level_.printTo(os);
    return os << ']';
}

template class TWEAKCONSTRAINT<LITERAL>;
template class TWEAKCONSTRAINT<GLITERAL>;
