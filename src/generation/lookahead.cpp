// Lookahead and the choice of the next literal (the default choice; -OH- keeps the plain
// rule order of the PT iterator).
//
// Each search level ranks its possibly-true literals by looking ahead on them: the literal is
// assigned at a level of its own, propagated, measured into `counters` and undone through the
// same trails and undo log as a search level. The measurements go into a small cache, best
// first; the search branches on its front. A lookahead that ends in an inconsistency proves
// the complement, which is asserted at once at the current level (LookaheadPropagate).
//
// A lookahead allocates nothing: the queue, trails and log keep their working size, the cache
// reuses one pool of entries per search depth, and the handled-literal marks are bitsets that
// a rebuild clears word by word.
#include "generation/generate.h"

#include <cassert>

#include "base/exit.h"
#include "base/settings.h"

#include "generation/assignment.h"

using namespace genvalues;

namespace {

inline bool testBit(std::vector<std::uint64_t> const& b, unsigned a) {
    return (b[a >> 6] >> (a & 63)) & 1u;
}
inline void setBit(std::vector<std::uint64_t>& b, unsigned a) {
    b[a >> 6] |= std::uint64_t(1) << (a & 63);
}

}  // namespace

// --- Buffers ------------------------------------------------------------------------------

void MODEL_GENERATOR::ensureLookaheadBuffers() {
    std::size_t const n = GINTERPRET::SIZE;
    if (binaryOccurrencesPositive.size() == n) return;
    // The candidate marks number a literal 2 * atom + negative in 32 bits.
    if (n > 0x7fffffffu) InternalError("model generator: too many atoms for the lookahead marks");
    ptHandledPositive.assign((n + 63) / 64, 0);
    ptHandledNegative.assign((n + 63) / 64, 0);
    binaryOccurrencesPositive.assign(n, 0);
    binaryOccurrencesNegative.assign(n, 0);
    lookaheadMarks_.assign((2 * n + 63) / 64, 0);
}

MODEL_GENERATOR::HeuristicPT& MODEL_GENERATOR::heuristicLevel(std::size_t depth, GINTERPRET& g) {
    while (heuristicLevels_.size() <= depth)
        heuristicLevels_.push_back(std::make_unique<HeuristicPT>());
    HeuristicPT& h = *heuristicLevels_[depth];
    h.generator = this;
    h.interpretation = &g;
    h.exhausted = false;
    // A cache of no entries would end every level as if no literal were left and lose answer
    // sets; a level with possibly-true literals always keeps at least its best one.
    h.capacity = OptionPTCacheSize == 0 ? 1 : OptionPTCacheSize;
    h.count = 0;
    h.clearCache();
    return h;
}

// --- Binary-clause occurrences --------------------------------------------------------------

void MODEL_GENERATOR::initialiseBinaryClauseOccurrences(unsigned a, bool negative) {
    auto binaryRule = [this](std::uint32_t ri) {
        RuleState const& r = ruleStates[ri];
        return r.satisfied == 0 && r.undefHead + r.undefPosBody - r.mbtPosBody + r.undefNegBody == 2;
    };
    // Open in two literals and not satisfied; for a two-literal constraint (a being open):
    // its partner's atom has had no transition.
    auto binaryConstraints = [this, a](OccurrenceList const& list) {
        unsigned k = 0;
        for (std::size_t i = list.offsets[a], e = list.offsets[a + 1]; i != e; ++i) {
            std::uint32_t const ci = list.items[i];
            std::uint32_t const partner = list.partners[i];
            bool binary;
            if (partner != NO_PARTNER) {
                binary = core_.partnerOpen(partner);
            } else {
                ConstraintState const& c = constraintStates[ci];
                binary = !core_.satisfied(ci) && c.undefPosBody + c.undefNegBody == 2;
            }
            if (binary) k += constraintWeight[ci];
        }
        return k;
    };
    unsigned n = 0;
    if (!negative) {
        for (auto p = posBodyOccurrences.begin(a), e = posBodyOccurrences.end(a); p != e; ++p)
            n += binaryRule(*p);
        n += binaryConstraints(constraintPosOccurrences);
        binaryOccurrencesPositive[a] += n;
    } else {
        for (auto p = headOccurrences.begin(a), e = headOccurrences.end(a); p != e; ++p)
            n += binaryRule(*p);
        for (auto p = negBodyOccurrences.begin(a), e = negBodyOccurrences.end(a); p != e; ++p)
            n += binaryRule(*p);
        n += binaryConstraints(constraintNegOccurrences);
        binaryOccurrencesNegative[a] += n;
    }
}

// --- One lookahead --------------------------------------------------------------------------

bool MODEL_GENERATOR::Lookahead(unsigned a, bool assumeFalse, bool assumeTrue, GINTERPRET& g) {
    if (costLevels != 0) lookaheadSavedCost_ = g.getCost();
    core_.openLevel();
    counters.reset();
    if (assumeFalse) core_.assign(a, FALSE);
    else if (assumeTrue) core_.assign(a, static_cast<TruthValue>(TRUE_UNDEF));
    else core_.assign(a, MUST_BE_TRUE);
    measuring_ = true;
    bool const ok = Propagate(g);
    measuring_ = false;
    if (counters.cost)  // the exact cost after propagation
        for (unsigned i = 0; i < counters.cost->getLevels() && i < currentCost_.size(); ++i)
            counters.cost->setValue(i, currentCost_[i]);
    // Undone exactly as a search level is, check marks included.
    undoTo(core_.level() - 1);
    if (costLevels != 0) g.setCost(lookaheadSavedCost_);
    if (!ok) {
        // The complement of the assumption holds at the current level.
        if (assumeFalse) lookaheadQueue.emplace_back(MUST_BE_TRUE, a);
        else lookaheadQueue.emplace_back(FALSE, a);
    }
    return !ok;
}

bool MODEL_GENERATOR::CalculateHeuristicValue(unsigned a, bool negative, GINTERPRET& g,
                                              HeuristicCounters* own,
                                              HeuristicCounters* complement) {
    bool consistent = true;
    if (own) {
        ++stats_.lookaheadsPerformed;
        if (Lookahead(a, negative, !negative, g)) {
            ++stats_.inconsistentLookaheads;
            consistent = false;
        } else {
            *own = counters;
        }
    }
    if (complement && consistent) {
        ++stats_.lookaheadsPerformed;
        if (Lookahead(a, !negative, false, g)) {
            ++stats_.inconsistentLookaheads;
            consistent = false;
        } else {
            *complement = counters;
        }
    }
    return consistent;
}

bool MODEL_GENERATOR::LookaheadPropagate(GINTERPRET& g) {
    for (std::size_t i = 0; i < lookaheadQueue.size(); ++i) {
        auto const [v, x] = lookaheadQueue[i];
        unsigned const cur = val(g, x);
        if (v == FALSE) {
            if (cur == UNDEF) {
                core_.assign(x, FALSE);
            } else if (cur != FALSE_V) {
                lookaheadQueue.clear();
                return false;
            }
        } else {
            if (cur == UNDEF) {
                core_.assign(x, MUST_BE_TRUE);
            } else if (cur == FALSE_V) {
                lookaheadQueue.clear();
                return false;
            }
        }
    }
    lookaheadQueue.clear();
    return Propagate(g);
}

// --- The cache of one level -----------------------------------------------------------------

void MODEL_GENERATOR::HeuristicPT::clearCache() {
    for (unsigned s : cache) freeSlots.push_back(s);
    cache.clear();
}

void MODEL_GENERATOR::HeuristicPT::removeFront() {
    if (cache.empty()) return;
    freeSlots.push_back(cache.front());
    cache.erase(cache.begin());
}

void MODEL_GENERATOR::HeuristicPT::insertIntoCache(unsigned a, bool negative,
                                                   HeuristicCounters const* own,
                                                   HeuristicCounters const* complement) {
    GreaterEqualHeuristic const ge(&generator->heuristicSequence,
                                   &generator->combinationSequence,
                                   OptionHeuristicsConsiderComplementaryPT);
    if (capacity == 0) return;
    // The new entry is built in a free slot; it stays free when the entry is dropped. Slots
    // are made as needed (at most capacity + 1 of them), then reused by every rebuild.
    if (freeSlots.empty()) {
        slots.emplace_back();
        freeSlots.push_back(static_cast<unsigned>(slots.size() - 1));
    }
    unsigned const slot = freeSlots.back();
    HeuristicItem& item = slots[slot];
    item.set(a, negative, *own, complement);
    if (!cache.empty() && ge(item, slots[cache.back()])) {
        std::size_t pos = 0;
        while (!ge(item, slots[cache[pos]])) ++pos;  // stops at the last entry at the latest
        freeSlots.pop_back();
        cache.insert(cache.begin() + static_cast<std::ptrdiff_t>(pos), slot);
        if (count == capacity) {
            freeSlots.push_back(cache.back());
            cache.pop_back();
        } else {
            ++count;
        }
    } else if (count < capacity) {
        freeSlots.pop_back();
        cache.push_back(slot);
        ++count;
    }
}

void MODEL_GENERATOR::HeuristicPT::getFirstRealPT() {
    GINTERPRET const& g = *interpretation;
    while (!cache.empty()) {
        HeuristicItem const& f = slots[cache.front()];
        bool pt;
        if (OptionUseOldPTs || negativesToo)
            pt = f.negative ? generator->isNegativePT(f.atom, g) : generator->isPositivePT(f.atom, g);
        else
            pt = generator->isPT(f.atom, g);
        if (pt) return;
        removeFront();
    }
}

void MODEL_GENERATOR::HeuristicPT::getLiteral(unsigned& atom, bool& negative, bool& take) const {
    HeuristicItem const& f = slots[cache.front()];
    atom = f.atom;
    negative = f.negative;
    if (!OptionHeuristicsCanChooseComplementaryPT || !f.complement) {
        take = true;
        return;
    }
    GreaterEqualHeuristic const ge(&generator->heuristicSequence,
                                   &generator->combinationSequence, false);
    take = ge(f.counters, *f.complement);
}

// --- Rebuilding the cache -------------------------------------------------------------------

bool MODEL_GENERATOR::HeuristicPT::HandlePT(unsigned a, bool negative, GINTERPRET& I,
                                            unsigned& consistent, unsigned& inconsistent) {
    MODEL_GENERATOR& m = *generator;
    setBit(negative ? m.ptHandledNegative : m.ptHandledPositive, a);
    HeuristicCounters* comp = OptionHeuristicsConsiderComplementaryPT ? &m.complementCounters : nullptr;
    if (!m.CalculateHeuristicValue(a, negative, I, &m.lookaheadCounters, comp)) {
        ++inconsistent;
        return m.LookaheadPropagate(I);
    }
    ++consistent;
    insertIntoCache(a, negative, &m.lookaheadCounters, comp);

    // Two-head special case: a's only supporting rule is a disjunction of a and one other open
    // head atom b with a decided body, so b true amounts to a false and b false to a true.
    if (!comp || negative || m.core_.support(a) != 1) return true;
    std::uint32_t ri = 0;
    if (!m.core_.findSupportingRule(a, ri)) return true;
    RuleState const& r = m.ruleStates[ri];
    if (r.undefHead != 2 || r.undefPosBody + r.undefNegBody != 0) return true;
    Shape const s = m.ruleShapes[ri];
    bool found = false;
    unsigned b = 0;
    for (std::uint32_t p = s.begin; p < s.headEnd; ++p) {
        unsigned h = m.literalAtoms[p];
        if (h != a && val(I, h) == UNDEF) {
            b = h;
            found = true;
            break;
        }
    }
    if (!found || testBit(m.ptHandledPositive, b)) return true;
    setBit(m.ptHandledPositive, b);
    if (m.core_.support(b) != 1) {
        if (m.CalculateHeuristicValue(b, false, I, nullptr, &m.lookaheadCounters)) {
            ++consistent;
        } else {
            ++inconsistent;
            if (!m.LookaheadPropagate(I)) return false;
        }
    }
    insertIntoCache(b, false, &m.complementCounters, &m.lookaheadCounters);
    return true;
}

// Marks, in lookaheadMarks_, the literals that are possibly true: a positive literal is
// the head atom of a rule that is not satisfied and has no open positive body atom (under
// the --negpts definition, and then no open negative body atom either); a negative literal
// is an atom of such a rule's negative body. Those rules are the ones of ptCandidates_, so
// the rules that can yield nothing are skipped 64 at a time. An aggregate atom is positively
// possibly true by its own test (isPositivePT): each one is marked, to be tested. Decided atoms
// are marked too; the caller skips them.
void MODEL_GENERATOR::markPossiblyTrueLiterals(bool bothPolarities) {
    std::uint32_t const rules = static_cast<std::uint32_t>(ruleShapes.size());
    for (std::uint32_t r = nextPTCandidate(0, rules); r < rules; r = nextPTCandidate(r + 1, rules)) {
        RuleState const& st = ruleStates[r];
        Shape const s = ruleShapes[r];
        if (!bothPolarities || st.undefNegBody == 0)
            for (std::uint32_t p = s.begin; p < s.headEnd; ++p) setBit(lookaheadMarks_, 2 * literalAtoms[p]);
        if (bothPolarities)
            for (std::uint32_t p = s.posEnd; p < s.end; ++p) setBit(lookaheadMarks_, 2 * literalAtoms[p] + 1);
    }
    if (bothPolarities && aggregatesOccur)
        for (unsigned a : aggregateAtoms_) setBit(lookaheadMarks_, 2 * a);
}

// Each pass is two sweeps in atom order. The first takes the possibly-true literals (as marked
// by markPossiblyTrueLiterals, so it visits only those) and weighs them by the binary rules and
// constraints they would shorten; the second looks ahead on those at least as heavy as the
// average. Between the two, the interpretation changes only when a lookahead is inconsistent
// (its complement is then asserted and propagated): a consistent lookahead is undone exactly.
// So as long as none was, the literals that pass the second sweep's tests are among those the
// first sweep found, and the second sweep walks that list instead of every atom, testing only
// what a lookahead can change (the handled marks). After the first inconsistent lookahead it
// goes on with every test, since an assertion can make further literals possibly true: over
// the remaining atoms, or, in a rebuild's first pass with a threshold above 0, over the atoms
// left in the list (no other atom has a weight yet).
bool MODEL_GENERATOR::HeuristicPT::createPTs() {
    MODEL_GENERATOR& m = *generator;
    GINTERPRET& I = *interpretation;
    unsigned const n = GINTERPRET::SIZE;
    bool const bothPolarities = OptionUseOldPTs || negativesToo;
    // At level 1, the top search level, every possibly-true literal is looked ahead on
    // (threshold 0), and the weights are reset before the next rebuild: they are not worth
    // computing there. `firstPass` relies on init(), the only caller, zeroing them just before.
    bool const weigh = m.core_.level() > 1;
    std::vector<unsigned>& candidates = m.lookaheadCandidates_;
    std::vector<std::uint64_t>& marks = m.lookaheadMarks_;
    count = 0;
    bool choiceCounted = false;
    unsigned consistent = 0, inconsistent = 0;
    bool firstPass = true;  // init() has just set every weight to 0
    auto weight = [&m](unsigned a) {
        return static_cast<std::uint64_t>(m.binaryOccurrencesPositive[a]) +
               m.binaryOccurrencesNegative[a];
    };
    auto handled = [&m](unsigned a, bool negative) {
        return testBit(negative ? m.ptHandledNegative : m.ptHandledPositive, a);
    };
    auto possiblyTrue = [&](unsigned a, bool negative) {
        if (negative) return m.isNegativePT(a, I);
        return bothPolarities ? m.isPositivePT(a, I) : m.isPT(a, I);
    };
    do {
        std::uint64_t found = 0, sum = 0;
        consistent = inconsistent = 0;
        candidates.clear();
        m.markPossiblyTrueLiterals(bothPolarities);
        // Literal 2a + negative, in the order of the atom scan: an atom's positive literal
        // before its negative one. Every word is cleared as it is read.
        for (std::size_t w = 0; w < marks.size(); ++w) {
            std::uint64_t word = marks[w];
            marks[w] = 0;
            for (; word != 0; word &= word - 1) {
                unsigned const literal = static_cast<unsigned>(w * 64 + __builtin_ctzll(word));
                unsigned const a = literal >> 1;
                bool const negative = literal & 1;
                if (val(I, a) != UNDEF || handled(a, negative)) continue;
                // Only an aggregate atom's mark is a guess, to be tested.
                if (!negative && bothPolarities && m.aggregatesOccur && m.isAggregateAtom_[a] &&
                    !m.isPositivePT(a, I))
                    continue;
                assert(possiblyTrue(a, negative));
                candidates.push_back(literal);
                if (!weigh) continue;
                m.initialiseBinaryClauseOccurrences(a, negative);
                ++found;
                sum += weight(a);
            }
        }
#ifndef NDEBUG
        // The marks miss no possibly-true literal.
        for (unsigned a = 0, k = 0; a < n; ++a)
            for (bool negative : {false, true}) {
                if (negative && !bothPolarities) continue;
                if (handled(a, negative) || !possiblyTrue(a, negative)) continue;
                assert(k < candidates.size() && candidates[k] == (a << 1 | unsigned(negative)));
                ++k;
            }
#endif
        std::uint64_t threshold = 0;
        if (found != 0) threshold = sum >= found ? sum / found : (sum > 0 ? 1 : 0);
        auto handle = [&](unsigned a, bool negative) {
            if (!choiceCounted) {
                ++m.stats_.choicePoints;
                choiceCounted = true;
            }
            return HandlePT(a, negative, I, consistent, inconsistent);
        };
        // The second sweep over the first one's literals, while the interpretation is as the
        // first sweep saw it.
        std::size_t k = 0;
        for (; k < candidates.size() && inconsistent == 0; ++k) {
            unsigned const a = candidates[k] >> 1;
            bool const negative = candidates[k] & 1;
            if (handled(a, negative) || weight(a) < threshold) continue;
            if (!handle(a, negative)) return false;
        }
        if (inconsistent == 0) continue;
        // The rest of the sweep in full: the negative literal of the atom just handled (when
        // its positive one was), then the atoms after it.
        auto full = [&](unsigned a, bool negative) {
            if (val(I, a) != UNDEF || handled(a, negative) || weight(a) < threshold ||
                !possiblyTrue(a, negative))
                return true;
            return handle(a, negative);
        };
        unsigned last = candidates[k - 1] >> 1;
        if (bothPolarities && !(candidates[k - 1] & 1) && !full(last, true)) return false;
        if (firstPass && threshold > 0) {
            // The weights were all 0 when this pass began, so only an atom with a listed
            // literal can reach the threshold: the rest of the list, both literals of each atom.
            for (; k < candidates.size(); ++k) {
                unsigned const a = candidates[k] >> 1;
                if (a == last) continue;
                last = a;
                if (!full(a, false)) return false;
                if (bothPolarities && !full(a, true)) return false;
            }
        } else {
            for (unsigned a = last + 1; a < n; ++a) {
                if (!full(a, false)) return false;
                if (bothPolarities && !full(a, true)) return false;
            }
        }
        firstPass = false;
    } while (consistent == 0 && inconsistent > 0);
    return true;
}

bool MODEL_GENERATOR::HeuristicPT::init() {
    MODEL_GENERATOR& m = *generator;
    m.ensureLookaheadBuffers();
    negativesToo = false;
    for (;;) {
        std::fill(m.ptHandledPositive.begin(), m.ptHandledPositive.end(), 0);
        std::fill(m.ptHandledNegative.begin(), m.ptHandledNegative.end(), 0);
        std::fill(m.binaryOccurrencesPositive.begin(), m.binaryOccurrencesPositive.end(), 0u);
        std::fill(m.binaryOccurrencesNegative.begin(), m.binaryOccurrencesNegative.end(), 0u);
        if (!createPTs()) return false;
        if (cache.empty()) {
            // Under --pospts a must-be-true atom may wait for an atom of a negative body to
            // become false, which no positive literal decides; totalising could then set
            // other atoms false first and lose the answer set. The sweeps are then repeated
            // over the negative literals too, as under --negpts.
            if (!OptionUseOldPTs && !negativesToo && interpretation->getMustBeTrueCount() > 0) {
                negativesToo = true;
                continue;
            }
            exhausted = true;
            return true;
        }
        getFirstRealPT();
        if (!cache.empty()) return true;
    }
}
