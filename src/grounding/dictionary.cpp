// The selectivity dictionary (see dictionary.h): counted figures for facts-only and solved
// predicates, kept for the run; estimates for the predicates of the component being grounded.
#include "grounding/dictionary.h"

#include <algorithm>
#include <cmath>

#include "grounding/grounding-internal.h"

namespace grounding {
std::unique_ptr<DBDICTIONARY> dictionary;
}

using grounding::GroundingState;
using grounding::LitInfo;

DBDICTIONARY::DBDICTIONARY(GroundingState const& src)
    : source(src), predicateCount(static_cast<unsigned>(ATOM::Predicates.size())) {
    // One flag per predicate whose figures were counted; flags and figures cover only the
    // predicates that existed when the dictionary was made, and later ones take the estimate
    // branch in getSelectivity.
    computed.assign(predicateCount, 0);
    // Figures are laid out flat: position a of predicate p sits at p * ARGUMENTS + a.
    selectivity.assign(std::size_t(predicateCount) * ARGUMENTS, 0.0);
    initialiseDictionary();
}

void DBDICTIONARY::initialiseDictionary() {
    std::fill(computed.begin(), computed.end(), 0);
    std::fill(selectivity.begin(), selectivity.end(), 0.0);
}

double DBDICTIONARY::getSelectivity(LitInfo const& lit, bool const* solved, unsigned a, unsigned size) {
    // A constant argument, or a position past the arity, gives 1.
    if (a >= lit.arity || !lit.args[a].isVar()) return 1;
    unsigned p = lit.pred;
    // Example: size 1000 and arity 3 give 10 per position. Arity 0 gives 1, which avoids dividing
    // by zero.
    if (p >= predicateCount) return lit.arity ? std::pow(static_cast<double>(size), 1.0 / lit.arity) : 1;
    // Estimated predicates never set their flag, so they are estimated again at every request from
    // the current size.
    if (!computed[p]) computeSelectivity(lit, solved, size);
    return selectivity[std::size_t(p) * ARGUMENTS + a];
}

void DBDICTIONARY::computeSelectivity(LitInfo const& lit, bool const* solved, unsigned size) {
    unsigned p = lit.pred;
    if (p >= predicateCount) return;
    double* fig = &selectivity[std::size_t(p) * ARGUMENTS];
    if (lit.type == PREDICATE_NAMES::PRED_EDB) {
        for (unsigned a = 0; a < ARGUMENTS; ++a) fig[a] = 0;
        // Only the facts list is counted. Positions past the longest atom keep the 0 set just
        // above.
        if (p < source.preds.size()) countDistinct(p, {{&source.preds[p].part[grounding::P_EDB].list.ids, 0}});
        computed[p] = 1;
    } else if (!solved || !solved[p] || lit.type != PREDICATE_NAMES::PRED_IDB) {
        double e = lit.arity ? std::pow(static_cast<double>(size), 1.0 / lit.arity) : 1;
        for (unsigned a = 0; a < ARGUMENTS; ++a) fig[a] = e;
    } else {
        for (unsigned a = 0; a < ARGUMENTS; ++a) fig[a] = 0;
        if (p < source.preds.size()) {
            // The undefined list may hold ids that left it; only live members count.
            auto const& part = source.preds[p].part;
            // Both lists feed one value vector, so a value seen among both undefined and true
            // atoms counts once.
            countDistinct(p, {{&part[grounding::P_IUNDEF].list.ids, grounding::AtomStore::F_IUNDEF},
                              {&part[grounding::P_ITRUE].list.ids, 0}});
        }
        computed[p] = 1;
    }
}

void DBDICTIONARY::countDistinct(unsigned p, std::initializer_list<CountedList> lists) {
    double* fig = &selectivity[std::size_t(p) * ARGUMENTS];
    grounding::AtomStore const& store = source.store;
    std::size_t members = 0;
    for (CountedList const& l : lists) members += l.ids->size();
    std::vector<uint32_t> values;
    values.reserve(members);
    // Position by position until no counted atom is that long.
    for (unsigned a = 0; a < ARGUMENTS; ++a) {
        values.clear();
        for (CountedList const& l : lists)
            for (uint32_t id : *l.ids) {
                if (l.requiredFlag && !(store.flags(id) & l.requiredFlag)) continue;
                if (store.arityOf(id) > a) values.push_back(store.argsOf(id)[a].getValue());
            }
        // The loop stops at the first position that no counted atom reaches, leaving the later
        // figures at the caller's 0.
        if (values.empty()) break;
        std::sort(values.begin(), values.end());
        // Example: values 3, 1, 3 sort to 1, 3, 3, and unique leaves 2 distinct values.
        fig[a] = static_cast<double>(std::unique(values.begin(), values.end()) - values.begin());
    }
}
