// The selectivity dictionary (see dictionary.h): counted figures for facts-only and solved
// predicates, kept for the run; estimates for the predicates of the component being grounded.
#include "grounding/dictionary.h"

#include <cmath>

#include "grounding/grounding-internal.h"

namespace grounding {
std::unique_ptr<DBDICTIONARY> dictionary;
}

using grounding::GroundingState;
using grounding::LitInfo;

DBDICTIONARY::DBDICTIONARY(GroundingState const& src)
    : source(src), predicateCount(static_cast<unsigned>(ATOM::Predicates.size())) {
    computed.assign(predicateCount, 0);
    selectivity.assign(std::size_t(predicateCount) * ARGUMENTS, 0.0);
    initialiseDictionary();
}

void DBDICTIONARY::initialiseDictionary() {
    std::fill(computed.begin(), computed.end(), 0);
    std::fill(selectivity.begin(), selectivity.end(), 0.0);
}

double DBDICTIONARY::getSelectivity(LitInfo const& lit, bool const* solved, unsigned a, unsigned size) {
    if (a >= lit.arity || !lit.args[a].isVar()) return 1;
    unsigned p = lit.pred;
    if (p >= predicateCount) return lit.arity ? std::pow(static_cast<double>(size), 1.0 / lit.arity) : 1;
    if (!computed[p]) computeSelectivity(lit, solved, size);
    return selectivity[std::size_t(p) * ARGUMENTS + a];
}

void DBDICTIONARY::computeSelectivity(LitInfo const& lit, bool const* solved, unsigned size) {
    unsigned p = lit.pred;
    if (p >= predicateCount) return;
    double* fig = &selectivity[std::size_t(p) * ARGUMENTS];
    if (lit.type == PREDICATE_NAMES::PRED_EDB) {
        for (unsigned a = 0; a < ARGUMENTS; ++a) fig[a] = 0;
        if (p < source.preds.size()) countAtoms(p, source.preds[p].part[grounding::P_EDB].list.ids, 0);
        computed[p] = 1;
    } else if (!solved || !solved[p] || lit.type != PREDICATE_NAMES::PRED_IDB) {
        double e = lit.arity ? std::pow(static_cast<double>(size), 1.0 / lit.arity) : 1;
        for (unsigned a = 0; a < ARGUMENTS; ++a) fig[a] = e;
    } else {
        for (unsigned a = 0; a < ARGUMENTS; ++a) fig[a] = 0;
        if (p < source.preds.size()) {
            // The undefined list may hold ids that left it; only live members count.
            countAtoms(p, source.preds[p].part[grounding::P_IUNDEF].list.ids, grounding::AtomStore::F_IUNDEF);
            countAtoms(p, source.preds[p].part[grounding::P_ITRUE].list.ids, 0);
        }
        computed[p] = 1;
    }
    // Emptied with its buckets: the pairs of a large predicate would otherwise keep their
    // bucket array for the rest of the run (counts happen once per predicate, so rarely).
    decltype(seenPairs)().swap(seenPairs);
}

void DBDICTIONARY::countAtoms(unsigned p, std::vector<uint32_t> const& ids, uint8_t requiredFlag) {
    double* fig = &selectivity[std::size_t(p) * ARGUMENTS];
    for (uint32_t id : ids) {
        if (requiredFlag && !(source.store.flags(id) & requiredFlag)) continue;
        TERM const* args = source.store.argsOf(id);
        unsigned n = source.store.arityOf(id);
        if (n > ARGUMENTS) n = ARGUMENTS;
        for (unsigned a = 0; a < n; ++a) {
            uint64_t key = (uint64_t(args[a].getValue()) << 8) | a;
            if (seenPairs.insert(key).second) fig[a] += 1;
        }
    }
}
