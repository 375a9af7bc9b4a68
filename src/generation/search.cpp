// The search engine of the model generator: the well-founded start, the choice over
// possibly-true literals with chronological backtracking, the totalisation of a finished
// branch into a model candidate, and the stability checks made during the search.
//
// The choice recursion runs on an explicit stack of frames (one per search level), so the
// depth of the search is bounded by memory, not by the call stack. A level opens with a mark
// in the interpretation's undo log and on the trails; everything the level assigns is undone
// together when it is left, except when the search is ended by a stop request of 1, which
// leaves every level as it is (run then restores the trails and discards the interpretation).
//
// By default literals are chosen by lookahead (HeuristicPT, lookahead.cpp): the best literal of
// a ranked cache rebuilt as it runs empty. Under -OH- they are chosen in the plain order of the
// rules (the possibly-true literal iterator PT): the first rule that yields a literal, its first
// undefined head atom (a positive rule) or its first undefined negative body atom (a negative
// rule).
#include "generation/generate.h"

#include "base/settings.h"
#include "generation/check.h"
#include "generation/assignment.h"
#include "model/depgraph.h"

using namespace genvalues;

// --- Well-founded start -----------------------------------------------------------------

bool MODEL_GENERATOR::ComputeWellFounded(GINTERPRET& g) {
    if (!optimumKnown) {
        delete bestCost;
        bestCost = new COST(*costBound);
        if (costBoundGiven) optimumKnown = true;
    }
    unsigned const n = GINTERPRET::SIZE;
    for (unsigned a = 0; a < n; ++a) {
        if (core_.support(a) != 0 || val(g, a) != UNDEF) continue;
        if (isAggregateAtom_[a]) continue;
        if (posBodyOccurrences.empty(a) && negBodyOccurrences.empty(a) &&
            constraintPosOccurrences.empty(a) && constraintNegOccurrences.empty(a) &&
            weakConstraintPosOccurrences.empty(a) && weakConstraintNegOccurrences.empty(a) &&
            !hasAggregateOccurrences(a)) {
            g.setTruthValue(GATOM(a), FALSE);  // occurs nowhere else: nothing to propagate
        } else {
            core_.assign(a, FALSE);
        }
    }
    for (std::uint32_t r = 0; r < ruleStates.size(); ++r) {
        RuleState const& s = ruleStates[r];
        if (s.undefHead + s.undefPosBody + s.undefNegBody - s.mbtPosBody < 2)
            if (!Propagate_DeriveFromRule(r, g)) {
                clearPropagationQueues();
                return false;
            }
    }
    for (std::uint32_t c = 0; c < constraintStates.size(); ++c) {
        ConstraintState const& s = constraintStates[c];
        if (s.undefPosBody + s.undefNegBody < 2)
            if (!Propagate_DeriveFromConstraint(s, constraintShapes[c], g)) {
                clearPropagationQueues();
                return false;
            }
    }
    // Weak constraints with one open literal whose violation reaches the best cost become
    // constraints; the cost forced by the start goes into g (run keeps it as lower bound).
    bool ok = true;
    if (costLevels != 0 && !initialWeakInference(g)) ok = false;
    if (ok) ok = Propagate(g);
    if (!ok) clearPropagationQueues();
    if (costLevels != 0) syncCost(g);
    return ok;
}

// --- Choice search ----------------------------------------------------------------------

// Assigns the value that trying (`tried`) or asserting the opposite of a choice gives:
//   a, take:      tried a true,          opposite a false
//   a, !take:     tried a false,         opposite a must-be-true
//   not a, take:  tried a false,         opposite a must-be-true
//   not a, !take: tried a must-be-true,  opposite a false
namespace {
unsigned choiceValue(bool negative, bool take, bool tried) {
    if (!negative && take) return tried ? TRUE_UNDEF : FALSE_V;
    if (negative == take) return tried ? FALSE_V : MBT;  // (not a, take) or (a, !take)
    return tried ? MBT : FALSE_V;                        // (not a, !take)
}
}  // namespace

bool MODEL_GENERATOR::assertComplement(unsigned a, bool negative, bool take, GINTERPRET& g) {
    unsigned v = choiceValue(negative, take, false);
    if (v == FALSE_V) {
        if (val(g, a) == MBT) return false;
        core_.assign(a, FALSE);
    } else {
        core_.assign(a, MUST_BE_TRUE);
    }
    return Propagate(g);
}

// After a rejected branch (stop request 2): true when the level may go on (the request is
// cleared), false when it is to be left with the request still 2.
bool MODEL_GENERATOR::recheckAfterReject(GINTERPRET& g) {
    if (!(modeFlags & CHECK_STABILITY) || core_.noChecks()) {
        stopRequest = 0;
        return true;
    }
    ++stats_.partialChecksBacktracking;
    partialCheckTimer.start();
    if (unfoundedSetValid) {
        bool witness = trueOrMbt(val(g, unfoundedWitness));
        if (!witness) {
            for (unsigned a = unfoundedWitness + 1; a < GINTERPRET::SIZE; ++a)
                if ((*unfoundedSet)[a] && trueOrMbt(val(g, a))) {
                    unfoundedWitness = a;
                    witness = true;
                    break;
                }
        }
        if (witness) {
            quickCheckTimer.start();
            bool still = unfoundedSetRules.empty()
                             ? IsUnfoundedSet(*unfoundedSet, g, programRules, &unfoundedSetRules)
                             : IsUnfoundedSet(*unfoundedSet, g, unfoundedSetRules);
            quickCheckTimer.stop();
            if (still) {
                ++stats_.partialChecksBacktrackingQuick;
                partialCheckTimer.stop();
                return false;
            }
        }
    }
    bool stable = checkModel(g, unfoundedSet, &unfoundedSetValid);
    unfoundedSetRules.clear();
    partialCheckTimer.stop();
    if (!stable) return false;
    stopRequest = 0;
    lastStableLevel = core_.level();
    return true;
}

void MODEL_GENERATOR::findModelsContaining(GINTERPRET& g) {
    enum Phase { ENTER, TRY, AFTER, RETURNED };
    frames_.clear();
    frames_.emplace_back();
    Phase phase = ENTER;
    while (!frames_.empty()) {
        Frame& f = frames_.back();
        switch (phase) {
        case ENTER: {
            unsigned const L = core_.level();
            if (L > stats_.maxLevel) {
                stats_.maxLevel = L;
                if (OptionStatsLevel >= 2) levelCounts.push_back(1);
            } else if (OptionStatsLevel >= 2 && L >= 1 && L - 1 < levelCounts.size()) {
                ++levelCounts[L - 1];
            }
            // Partial check forwards, a third of the way from the last stable level to the
            // level of the last candidate (unsigned arithmetic: a wrapped difference is never
            // reached).
            unsigned const T = lastStableLevel + (lastCandidateLevel - lastStableLevel) / 3;
            if ((modeFlags & CHECK_STABILITY) && OptionPartialChecksForwards &&
                !core_.noChecks() && groundGraph && !groundGraph->isHCF() &&
                lastStableLevel != 0 && T > lastStableLevel && L == T) {
                ++stats_.partialChecksForwards;
                partialCheckTimer.start();
                bool ok = checkModel(g, unfoundedSet, &unfoundedSetValid);
                partialCheckTimer.stop();
                if (!ok) {
                    ++stats_.partialChecksForwardsFailed;
                    stopRequest = 2;
                    unfoundedSetRules.clear();
                    for (unsigned a = 0; a < GINTERPRET::SIZE; ++a)
                        if ((*unfoundedSet)[a] && trueOrMbt(val(g, a))) {
                            unfoundedWitness = a;
                            break;
                        }
                    frames_.pop_back();
                    phase = RETURNED;
                    break;
                }
            }
            ptTimer.start();
            if (OptionUseHeuristics) {
                // Lookahead ranks the literals; it counts the choice point itself.
                HeuristicPT& h = heuristicLevel(frames_.size() - 1, g);
                bool const ok = h.init();
                ptTimer.stop();
                if (!ok) {
                    ++stats_.pruningLookaheads;
                    frames_.pop_back();
                    phase = RETURNED;
                    break;
                }
                if (h.exhausted) {
                    foundModelCandidate(g);
                    frames_.pop_back();
                    phase = RETURNED;
                    break;
                }
            } else {
                f.pt = PT();
                f.pt.generator = this;
                f.pt.interpretation = &g;
                f.pt.rulesBegin = 0;
                f.pt.rule = 0;
                f.pt.rulesEnd = static_cast<std::uint32_t>(ruleShapes.size());
                f.pt.findNextPTRule(false);
                ptTimer.stop();
                if (f.pt.exhausted) {
                    foundModelCandidate(g);
                    frames_.pop_back();
                    phase = RETURNED;
                    break;
                }
                ++stats_.choicePoints;
            }
            f.consistentSeen = false;
            phase = TRY;
            break;
        }
        case TRY: {
            if (OptionUseHeuristics) {
                heuristicLevels_[frames_.size() - 1]->getLiteral(f.atom, f.negative, f.take);
            } else {
                f.atom = f.pt.atom();
                f.negative = f.pt.negative();
                f.take = true;
            }
            // (Cost pruning would remember the cost before the choice here.)
            core_.openLevel();
            unsigned v = choiceValue(f.negative, f.take, true);
            core_.assign(f.atom, static_cast<TruthValue>(v));
            if (v == TRUE_UNDEF) core_.addCheck(f.atom);
            if (Propagate(g)) {
                if (!f.consistentSeen) {
                    ++stats_.internalChoicePoints;
                    f.consistentSeen = true;
                }
                frames_.emplace_back();  // invalidates f
                phase = ENTER;
                break;
            }
            ++stats_.inconsistentChoices;
            undoTo(core_.level() - 1);
            phase = AFTER;
            break;
        }
        case RETURNED:
            // The child level of f has ended.
            if (stopRequest == 1) return;  // end of the search: nothing is undone
            undoTo(core_.level() - 1);
            phase = AFTER;
            break;
        case AFTER:
            if (stopRequest == 2 && !recheckAfterReject(g)) {
                frames_.pop_back();
                phase = RETURNED;
                break;
            }
            if (!assertComplement(f.atom, f.negative, f.take, g)) {
                frames_.pop_back();
                phase = RETURNED;
                break;
            }
            ptTimer.start();
            bool exhausted;
            if (OptionUseHeuristics) {
                HeuristicPT& h = *heuristicLevels_[frames_.size() - 1];
                h.removeFront();
                h.getFirstRealPT();
                if (h.empty() && !h.init()) {
                    ptTimer.stop();
                    ++stats_.pruningLookaheads;
                    frames_.pop_back();
                    phase = RETURNED;
                    break;
                }
                exhausted = h.exhausted;
            } else {
                ++f.pt;
                exhausted = f.pt.exhausted;
            }
            ptTimer.stop();
            if (exhausted) {
                foundModelCandidate(g);
                frames_.pop_back();
                phase = RETURNED;
                break;
            }
            phase = TRY;
            break;
        }
    }
}

// With aggregates, aggregate atoms are never made false directly: they follow from their
// elements, which are totalised first (an aggregate that holds when its elements are false
// then derives its rules' heads before those are totalised).
bool MODEL_GENERATOR::Totalise(GINTERPRET& g) {
    unsigned const n = GINTERPRET::SIZE;
    for (int phase = aggregatesActive_ ? 0 : 1; phase < 2; ++phase)
        for (unsigned a = 0; a < n; ++a) {
            if (isAggregateAtomIndex(a)) continue;
            if (phase == 0 && !hasAggregateOccurrences(a)) continue;
            unsigned v = val(g, a);
            if (v == UNDEF) {
                core_.assign(a, FALSE);
                if (!Propagate(g)) return false;
            } else if (v == MBT) {
                return false;
            }
        }
    return settleAggregates(g);
}

bool MODEL_GENERATOR::TotaliseKeepingMustBeTrue(GINTERPRET& g) {
    unsigned const n = GINTERPRET::SIZE;
    for (int phase = aggregatesActive_ ? 0 : 1; phase < 2; ++phase)
        for (unsigned a = 0; a < n; ++a) {
            if (isAggregateAtomIndex(a)) continue;
            if (phase == 0 && !hasAggregateOccurrences(a)) continue;
            if (val(g, a) == UNDEF) {
                core_.assign(a, FALSE);
                if (!Propagate(g)) return false;
            }
        }
    return settleAggregates(g);
}

// --- Possibly-true literals -------------------------------------------------------------

bool MODEL_GENERATOR::isPT(unsigned a, GINTERPRET const& g) const {
    if (val(g, a) != UNDEF) return false;
    for (auto p = headOccurrences.begin(a), e = headOccurrences.end(a); p != e; ++p) {
        RuleState const& r = ruleStates[*p];
        if (r.satisfied == 0 && r.undefPosBody == 0) return true;
    }
    return false;
}

bool MODEL_GENERATOR::isPositivePT(unsigned a, GINTERPRET const& g) const {
    if (val(g, a) != UNDEF) return false;
    if (aggregatesOccur && isAggregateAtom_[a]) {
        if (!groundGraph) return false;
        for (auto p = posBodyOccurrences.begin(a), e = posBodyOccurrences.end(a); p != e; ++p)
            if (sameComponentInHead(*p, a)) return true;
        return false;
    }
    for (auto p = headOccurrences.begin(a), e = headOccurrences.end(a); p != e; ++p) {
        RuleState const& r = ruleStates[*p];
        if (r.satisfied == 0 && r.undefPosBody == 0 && r.undefNegBody == 0) return true;
    }
    return false;
}

bool MODEL_GENERATOR::isNegativePT(unsigned a, GINTERPRET const& g) const {
    if (val(g, a) != UNDEF) return false;
    for (auto p = negBodyOccurrences.begin(a), e = negBodyOccurrences.end(a); p != e; ++p) {
        RuleState const& r = ruleStates[*p];
        if (r.satisfied == 0 && r.undefPosBody == 0) return true;
    }
    return false;
}

bool MODEL_GENERATOR::PT::findPT(std::uint32_t r) {
    RuleState const& s = generator->ruleStates[r];
    if (s.satisfied != 0 || s.undefPosBody > 0) return false;
    Shape const sh = generator->ruleShapes[r];
    std::vector<std::uint32_t> const& atoms = generator->literalAtoms;
    GINTERPRET const& g = *interpretation;
    if ((!OptionUseOldPTs && !negativesToo) || s.undefNegBody == 0) {
        for (std::uint32_t p = sh.begin; p < sh.headEnd; ++p)
            if (val(g, atoms[p]) == UNDEF) {
                positive = true;
                headPosition = p;
                return true;
            }
        return false;
    }
    for (std::uint32_t p = sh.posEnd; p < sh.end; ++p)
        if (val(g, atoms[p]) == UNDEF) {
            positive = false;
            negPosition = p;
            return true;
        }
    return false;
}

std::uint32_t MODEL_GENERATOR::nextPTCandidate(std::uint32_t r, std::uint32_t rulesEnd) const {
    while (r < rulesEnd) {
        std::uint64_t word = ptCandidates_[r >> 6] >> (r & 63);
        if (word) {
            r += static_cast<std::uint32_t>(__builtin_ctzll(word));
            return r < rulesEnd ? r : rulesEnd;
        }
        r = (r | 63) + 1;
    }
    return rulesEnd;
}

// Rules that are no candidates (satisfied, or with an open positive body atom) yield nothing,
// so only candidates are tested; the order of the scan is the rule order all the same.
void MODEL_GENERATOR::PT::findNextPTRule(bool wrap) {
    for (rule = generator->nextPTCandidate(rule, rulesEnd); rule < rulesEnd;
         rule = generator->nextPTCandidate(rule + 1, rulesEnd))
        if (findPT(rule)) return;
    if (wrap) {
        for (rule = generator->nextPTCandidate(rulesBegin, rulesEnd); rule < rulesEnd;
             rule = generator->nextPTCandidate(rule + 1, rulesEnd))
            if (findPT(rule)) return;
    }
    // Under --pospts a must-be-true atom may wait for an atom of a negative body to become
    // false, which no positive literal decides; totalising could then set other atoms false
    // first and lose the answer set. The scan then goes on over the negative literals, as
    // under --negpts (without must-be-true atoms left it ends as the definition says).
    if (!OptionUseOldPTs && !negativesToo && interpretation->getMustBeTrueCount() > 0) {
        negativesToo = true;
        for (rule = generator->nextPTCandidate(rulesBegin, rulesEnd); rule < rulesEnd;
             rule = generator->nextPTCandidate(rule + 1, rulesEnd))
            if (findPT(rule)) return;
    }
    exhausted = true;
}

void MODEL_GENERATOR::PT::operator++() {
    Shape const sh = generator->ruleShapes[rule];
    std::vector<std::uint32_t> const& atoms = generator->literalAtoms;
    GINTERPRET const& g = *interpretation;
    if (positive) {
        while (headPosition < sh.headEnd && val(g, atoms[headPosition]) != UNDEF) ++headPosition;
        if (headPosition < sh.headEnd) return;
    } else {
        while (negPosition < sh.end && val(g, atoms[negPosition]) != UNDEF) ++negPosition;
        if (negPosition < sh.end) return;
    }
    ++rule;
    findNextPTRule(true);
}

unsigned MODEL_GENERATOR::PT::atom() const {
    return generator->literalAtoms[positive ? headPosition : negPosition];
}
