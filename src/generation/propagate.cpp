// Propagation: the queue of given truth values, the four truth-value transitions and the rule
// and constraint steps they apply.
//
// Whoever gives an atom a value writes it into the interpretation at once and appends the pair
// (value, atom) to the queue (ASSIGNMENT::assign). Propagate works the queue off in the order
// the values were given; each transition walks the occurrence lists of its atom, updates the
// counters of the rules and constraints found there (each change on the counter trail first)
// and applies the steps below, which may give further atoms values. Every step returns false
// on an inconsistency; the caller then leaves the level (undoTo), which takes back the trails
// and the atom log together.
//
// Nothing here allocates once the queue and trails have reached their working size: the queue
// is reused from its start after every pass, the lists are CSR arrays.
#include "generation/generate.h"

#include "generation/assignment.h"

using namespace genvalues;

bool MODEL_GENERATOR::Propagate(GINTERPRET& g) {
    // A branch whose cost already reaches the cost to beat (lowered by an answer set found
    // since) is given up before anything else is drawn from it.
    if (costLevels != 0 && costPruned()) {
        clearPropagationQueues();
        return false;
    }
    for (;;) {
        costChanged = false;
        while (core_.queuePending()) {
            auto [v, a] = core_.nextQueued();
            bool ok = true;
            switch (static_cast<unsigned>(v)) {
            case FALSE_V: ok = PropagateNegative(a, g); break;
            case MBT: ok = PropagateMustBeTrue(a, g); break;
            case TRUE_MBT: ok = PropagatePositiveFromMustBeTrue(a, g); break;
            case TRUE_UNDEF: ok = PropagatePositiveFromUndefined(a, g); break;
            default: break;  // not a transition: dropped
            }
            if (!ok) {
                clearPropagationQueues();
                return false;
            }
        }
        core_.clearQueue();
        // With the queue empty, the queued components get their unfounded sets computed; the
        // atoms made false wait for the next pass. When the cost went up, weak constraints near
        // the best cost become hard ones; what they derive is worked off in the next pass too.
        while (gusActive && !gusQueue.empty()) {
            unsigned const c = gusQueue.front();
            bool const ok = computeGUS(c, g);
            gusQueued[c] = 0;
            gusQueue.pop_front();
            if (!ok) {
                clearPropagationQueues();
                return false;
            }
        }
        if (costChanged) inferenceFromWeakConstraints(g);
        if (core_.queueEmpty()) return true;
    }
}

// --- Transitions ------------------------------------------------------------------------

bool MODEL_GENERATOR::PropagateNegative(unsigned a, GINTERPRET& g) {
    core_.markProcessed(a, PROCESSED_FALSE);
    if (aggregatesActive_ && !aggregateTransition(a, g, false)) return false;
    for (auto p = posBodyOccurrences.begin(a), e = posBodyOccurrences.end(a); p != e; ++p)
        if (!Propagate_RuleBecomesSatisfiedByBody(*p, g)) return false;
    satisfyConstraints(a, constraintPosOccurrences, weakConstraintPosOccurrences);
    for (auto p = negBodyOccurrences.begin(a), e = negBodyOccurrences.end(a); p != e; ++p) {
        RuleState& r = ruleStates[*p];
        if (r.satisfied) continue;
        core_.set(r.undefNegBody, r.undefNegBody - 1);
        if (!ruleCheck(*p, g)) return false;
        if (r.undefPosBody - r.mbtPosBody + r.undefNegBody == 0) ++counters.closedRules;
    }
    for (auto p = headOccurrences.begin(a), e = headOccurrences.end(a); p != e; ++p) {
        RuleState& r = ruleStates[*p];
        if (r.satisfied) continue;
        core_.set(r.undefHead, r.undefHead - 1);
        if (r.undefHead + r.undefPosBody + r.undefNegBody - r.mbtPosBody < 2)
            if (!Propagate_DeriveFromRule(*p, g)) return false;
        if (r.undefHead == 0) ++counters.closedRules;
    }
    if (!constraintLiteralsTrue(a, constraintNegOccurrences, weakConstraintNegOccurrences,
                                &ConstraintState::undefNegBody, g))
        return false;
    return true;
}

bool MODEL_GENERATOR::PropagateMustBeTrue(unsigned a, GINTERPRET& g) {
    core_.markProcessed(a, PROCESSED_TRUE);
    if (aggregatesActive_ && !aggregateTransition(a, g, true)) return false;
    for (auto p = negBodyOccurrences.begin(a), e = negBodyOccurrences.end(a); p != e; ++p)
        if (!Propagate_RuleBecomesSatisfiedByBody(*p, g)) return false;
    satisfyConstraints(a, constraintNegOccurrences, weakConstraintNegOccurrences);
    if (core_.support(a) == 1)
        if (!Propagate_OnePotentiallySupportingRule(a, g)) return false;
    for (auto p = headOccurrences.begin(a), e = headOccurrences.end(a); p != e; ++p) {
        RuleState& r = ruleStates[*p];
        if (r.satisfied) continue;
        core_.set(r.mbtHead, r.mbtHead + 1);
        if (r.undefPosBody == 0 && r.undefNegBody == 0)
            if (!Propagate_DeriveMBTFromHead(*p, g)) return false;
    }
    for (auto p = posBodyOccurrences.begin(a), e = posBodyOccurrences.end(a); p != e; ++p) {
        RuleState& r = ruleStates[*p];
        if (r.satisfied) continue;
        core_.set(r.mbtPosBody, r.mbtPosBody + 1);
        if (r.undefHead + r.undefPosBody + r.undefNegBody - r.mbtPosBody < 2)
            if (!Propagate_DeriveFromRule(*p, g)) return false;
        if (r.undefPosBody - r.mbtPosBody + r.undefNegBody == 0) ++counters.closedRules;
    }
    if (!constraintLiteralsTrue(a, constraintPosOccurrences, weakConstraintPosOccurrences,
                                &ConstraintState::undefPosBody, g))
        return false;
    return true;
}

bool MODEL_GENERATOR::PropagatePositiveFromMustBeTrue(unsigned a, GINTERPRET& g) {
    for (auto p = headOccurrences.begin(a), e = headOccurrences.end(a); p != e; ++p)
        if (!Propagate_RuleBecomesSatisfiedByHead(*p, a, g)) return false;
    if (core_.support(a) == 1)
        if (!Propagate_OnePotentiallySupportingRule(a, g)) return false;
    for (auto p = posBodyOccurrences.begin(a), e = posBodyOccurrences.end(a); p != e; ++p) {
        RuleState& r = ruleStates[*p];
        if (r.satisfied) continue;
        setRuleCounter(*p, r.undefPosBody, r.undefPosBody - 1);
        core_.set(r.mbtPosBody, r.mbtPosBody - 1);
        if (!ruleCheck(*p, g)) return false;
    }
    return true;
}

bool MODEL_GENERATOR::PropagatePositiveFromUndefined(unsigned a, GINTERPRET& g) {
    core_.markProcessed(a, PROCESSED_TRUE);
    if (aggregatesActive_ && !isAggregateAtomIndex(a) && !aggregateOccurrences.empty(a) &&
        !PropagateInAggregate(a, g, true))
        return false;
    for (auto p = negBodyOccurrences.begin(a), e = negBodyOccurrences.end(a); p != e; ++p)
        if (!Propagate_RuleBecomesSatisfiedByBody(*p, g)) return false;
    for (auto p = headOccurrences.begin(a), e = headOccurrences.end(a); p != e; ++p)
        if (!Propagate_RuleBecomesSatisfiedByHead(*p, a, g)) return false;
    satisfyConstraints(a, constraintNegOccurrences, weakConstraintNegOccurrences);
    if (core_.support(a) == 1)
        if (!Propagate_OnePotentiallySupportingRule(a, g)) return false;
    for (auto p = posBodyOccurrences.begin(a), e = posBodyOccurrences.end(a); p != e; ++p) {
        RuleState& r = ruleStates[*p];
        if (r.satisfied) continue;
        setRuleCounter(*p, r.undefPosBody, r.undefPosBody - 1);
        if (!ruleCheck(*p, g)) return false;
        if (r.undefPosBody - r.mbtPosBody + r.undefNegBody == 0) ++counters.closedRules;
    }
    if (!constraintLiteralsTrue(a, constraintPosOccurrences, weakConstraintPosOccurrences,
                                &ConstraintState::undefPosBody, g))
        return false;
    return true;
}

bool MODEL_GENERATOR::aggregateTransition(unsigned a, GINTERPRET& g, bool mustBeTrue) {
    if (isAggregateAtomIndex(a)) return aggregateAtomStep(a, g);
    return aggregateOccurrences.empty(a) || PropagateInAggregate(a, g, mustBeTrue);
}

// The sweep runs for every false atom over all its constraints (about a hundred in queens),
// over the sweep arrangement of the list. A two-literal constraint is satisfied before exactly
// when its partner literal is false by a processed transition: those entries are only counted,
// one sequential run with nothing else to do, and skipped where nothing is measured. The others are marked branch-free: every
// constraint number is written to the trail's free room and the room taken only when the
// constraint was not satisfied before. A constraint counts for the duplicates it stands for.
void MODEL_GENERATOR::satisfyConstraints(unsigned a, OccurrenceList const& constraints,
                                         OccurrenceList const& weakConstraints) {
    std::size_t i = constraints.offsets[a];
    std::size_t const e = constraints.offsets[a + 1];
    if (i != e) {
        OccurrenceList::SweepEntry const* const sweep = constraints.sweep.data();
        OccurrenceList::PairCount const pairs = constraints.pairCount[a];
        long long n = 0;
        if (measuring_) {
            // Open unless the partner atom had the transition that made its literal false.
            std::uint8_t const* const processed = core_.processedMarks();
            auto count = [&](std::size_t from, std::size_t to, std::uint8_t closed) {
#pragma GCC unroll 4
                for (std::size_t k = from; k != to; ++k)
                    n += sweep[k].weight & (0u - std::uint32_t(processed[sweep[k].key] != closed));
            };
            count(i, i + pairs.positive, PROCESSED_FALSE);
            count(i + pairs.positive, i + pairs.positive + pairs.negative, PROCESSED_TRUE);
        }
        i += std::size_t(pairs.positive) + pairs.negative;
        if (i != e) {
            std::uint32_t* out = core_.satisfyRoom(e - i);
            std::uint8_t* const satisfied = core_.satisfiedMarks();
            for (; i != e; ++i) {
                std::uint32_t const c = sweep[i].key;
                unsigned const fresh = satisfied[c] ^ 1u;
                *out = c;
                out += fresh;
                n += fresh * sweep[i].weight;
                satisfied[c] = 1;
            }
            core_.commitSatisfied(out);
        }
        counters.satisfiedRules += n;
        counters.satisfiedClosed += n;
    }
    for (auto p = weakConstraints.begin(a), e = weakConstraints.end(a); p != e; ++p) {
        ConstraintState& c = weakConstraintStates[*p];
        if (!c.satisfied) core_.set(c.satisfied, 1);
    }
}

// A two-literal constraint whose partner is not false: a true partner makes it violated, an
// open one is made false (the constraint's one open literal, as the counters would find it).
bool MODEL_GENERATOR::constraintLiteralsTrue(unsigned a, OccurrenceList const& constraints,
                                             OccurrenceList const& weakConstraints,
                                             std::uint32_t ConstraintState::*open, GINTERPRET& g) {
    // The lists stay in place during propagation: their arrays are read through locals, which
    // the stores of the steps cannot be taken to change.
    std::uint32_t const* const items = constraints.items.data();
    std::uint32_t const* const partners = constraints.partners.data();
    for (std::size_t i = constraints.offsets[a], e = constraints.offsets[a + 1]; i != e; ++i) {
        std::uint32_t const partner = partners[i];
        if (partner != NO_PARTNER) {
            if (core_.partnerFalse(partner)) continue;
            if (core_.partnerTrue(partner)) return false;
            unsigned const b = partner >> 1;
            if (val(g, b) == UNDEF)
                core_.assign(b, static_cast<TruthValue>((partner & 1) ? MBT : FALSE_V));
            continue;
        }
        std::uint32_t const ci = items[i];
        if (core_.satisfied(ci)) continue;
        ConstraintState& c = constraintStates[ci];
        core_.set(c.*open, c.*open - 1);
        if (c.undefPosBody + c.undefNegBody < 2)
            if (!Propagate_DeriveFromConstraint(c, constraintShapes[ci], g)) return false;
    }
    for (auto p = weakConstraints.begin(a), e = weakConstraints.end(a); p != e; ++p) {
        ConstraintState& c = weakConstraintStates[*p];
        if (c.satisfied) continue;
        core_.set(c.*open, c.*open - 1);
        if (!weakConstraintStep(*p, g)) return false;
    }
    return true;
}

// --- Rule and constraint steps ----------------------------------------------------------

// After an open literal of rule r went away: derive from a rule with at most one open
// literal, or make a must-be-true head atom true once the body is wholly true.
bool MODEL_GENERATOR::ruleCheck(std::uint32_t ri, GINTERPRET& g) {
    RuleState const& r = ruleStates[ri];
    if (r.undefHead + r.undefPosBody + r.undefNegBody - r.mbtPosBody < 2)
        return Propagate_DeriveFromRule(ri, g);
    if (r.mbtHead > 0 && r.undefPosBody == 0 && r.undefNegBody == 0)
        return Propagate_DeriveMBTFromHead(ri, g);
    return true;
}


// Rule ri, already satisfied, gets a second reason: it stops supporting the single true head
// atom it supported, if any. False when that atom is left without support.
bool MODEL_GENERATOR::dropSingleSupport(std::uint32_t ri) {
    RuleState& r = ruleStates[ri];
    if (r.trueHeadIndex == 0) return true;
    unsigned h = literalAtoms[ruleShapes[ri].begin + r.trueHeadIndex - 1];
    decSupport(h, true);
    if (core_.support(h) == 0) return false;
    core_.set(r.trueHeadIndex, 0);
    return true;
}

// Rule ri, not satisfied so far, becomes satisfied with flags `flags` (1 body, 2 head atom a).
bool MODEL_GENERATOR::becomeSatisfied(std::uint32_t ri, std::uint32_t flags, unsigned const* a,
                                      GINTERPRET& g) {
    RuleState& r = ruleStates[ri];
    if (r.undefHead == 0 || r.undefPosBody - r.mbtPosBody + r.undefNegBody == 0)
        ++counters.satisfiedClosed;
    ++counters.satisfiedRules;
    setRuleCounter(ri, r.satisfied, flags);
    return Propagate_RuleSatisfaction_AdjustPotentialSupport(ri, a, g);
}

bool MODEL_GENERATOR::Propagate_RuleBecomesSatisfiedByHead(std::uint32_t ri, unsigned a,
                                                           GINTERPRET& g) {
    RuleState& r = ruleStates[ri];
    if (r.satisfied == 1) {
        core_.set(r.satisfied, 3);
        return true;
    }
    // With a head atom true already, a second one ends the support of the first.
    if (r.satisfied != 0) return dropSingleSupport(ri);
    return becomeSatisfied(ri, 2, &a, g);
}

bool MODEL_GENERATOR::Propagate_RuleBecomesSatisfiedByBody(std::uint32_t ri, GINTERPRET& g) {
    RuleState& r = ruleStates[ri];
    if (r.satisfied != 0) {
        if (r.satisfied == 2) core_.set(r.satisfied, 3);
        return dropSingleSupport(ri);
    }
    return becomeSatisfied(ri, 1, nullptr, g);
}

bool MODEL_GENERATOR::Propagate_RuleSatisfaction_AdjustPotentialSupport(std::uint32_t ri,
                                                                        unsigned const* a,
                                                                        GINTERPRET& g) {
    Shape const s = ruleShapes[ri];
    for (std::uint32_t p = s.begin; p < s.headEnd; ++p) {
        unsigned h = literalAtoms[p];
        if (a && h == *a) {
            core_.set(ruleStates[ri].trueHeadIndex, p - s.begin + 1);
            continue;
        }
        unsigned v = val(g, h);
        decSupport(h, v != FALSE_V);
        switch (core_.support(h)) {
        case 1:
            if (trueOrMbt(v))
                if (!Propagate_OnePotentiallySupportingRule(h, g)) return false;
            break;
        case 2:
            if (v == MBT) {
                ++counters.mbt2Added;
                ++counters.mbt3Removed;
            }
            break;
        case 3:
            if (v == MBT) ++counters.mbt3Added;
            break;
        case 0:
            if (v == UNDEF) core_.assign(h, static_cast<TruthValue>(FALSE_V));
            else if (v == MBT) return false;
            break;
        default: break;
        }
    }
    return true;
}

bool MODEL_GENERATOR::Propagate_OnePotentiallySupportingRule(unsigned a, GINTERPRET& g) {
    std::uint32_t found = 0;
    if (!core_.findSupportingRule(a, found)) return true;
    RuleState const& r = ruleStates[found];
    if (r.mbtHead > 1) return false;
    Shape const s = ruleShapes[found];
    for (std::uint32_t p = s.headEnd; p < s.posEnd; ++p)
        if (val(g, literalAtoms[p]) == FALSE_V) return false;
    for (std::uint32_t p = s.posEnd; p < s.end; ++p)
        if (trueOrMbt(val(g, literalAtoms[p]))) return false;
    for (std::uint32_t p = s.begin; p < s.headEnd; ++p) {
        unsigned b = literalAtoms[p];
        if (b == a) continue;
        unsigned v = val(g, b);
        if (v == FALSE_V) continue;
        if (v != UNDEF) return false;
        core_.assign(b, static_cast<TruthValue>(FALSE_V));
    }
    for (std::uint32_t p = s.headEnd; p < s.posEnd; ++p) {
        unsigned b = literalAtoms[p];
        unsigned v = val(g, b);
        if (trueOrMbt(v)) continue;
        if (v == FALSE_V) return false;
        core_.assign(b, static_cast<TruthValue>(MBT));
    }
    for (std::uint32_t p = s.posEnd; p < s.end; ++p) {
        unsigned b = literalAtoms[p];
        unsigned v = val(g, b);
        if (v == FALSE_V) continue;
        if (v != UNDEF) return false;
        core_.assign(b, static_cast<TruthValue>(FALSE_V));
    }
    return true;
}

bool MODEL_GENERATOR::Propagate_DeriveFromRule(std::uint32_t ri, GINTERPRET& g) {
    RuleState const& r = ruleStates[ri];
    Shape const s = ruleShapes[ri];
    auto firstWith = [&](std::uint32_t from, std::uint32_t to, unsigned want) -> long long {
        for (std::uint32_t p = from; p < to; ++p)
            if (val(g, literalAtoms[p]) == want) return p;
        return -1;
    };
    // With must-be-true atoms in the body, a head atom derived is must-be-true only; body
    // derivations are the same either way (the open positive count excludes must-be-true atoms,
    // none when mbtPosBody is 0).
    if (r.undefHead == 1 && r.mbtPosBody > 0) {
        long long p = firstWith(s.begin, s.headEnd, UNDEF);
        if (p >= 0) core_.assign(literalAtoms[p], static_cast<TruthValue>(MBT));
    } else if (r.undefHead == 1) {
        for (std::uint32_t p = s.begin; p < s.headEnd; ++p) {
            unsigned h = literalAtoms[p];
            unsigned v = val(g, h);
            if (v == UNDEF) {
                core_.assign(h, static_cast<TruthValue>(TRUE_UNDEF));
                break;
            }
            if (v == MBT) {
                core_.assign(h, static_cast<TruthValue>(TRUE_MBT));
                break;
            }
        }
    } else if (r.undefPosBody - r.mbtPosBody == 1) {
        long long p = firstWith(s.headEnd, s.posEnd, UNDEF);
        if (p >= 0) core_.assign(literalAtoms[p], static_cast<TruthValue>(FALSE_V));
    } else if (r.undefNegBody == 1) {
        long long p = firstWith(s.posEnd, s.end, UNDEF);
        if (p >= 0) core_.assign(literalAtoms[p], static_cast<TruthValue>(MBT));
    } else {
        return false;
    }
    return true;
}

bool MODEL_GENERATOR::Propagate_DeriveMBTFromHead(std::uint32_t ri, GINTERPRET& g) {
    RuleState const& r = ruleStates[ri];
    Shape const s = ruleShapes[ri];
    std::uint32_t p = s.begin;
    for (; p < s.headEnd; ++p) {
        unsigned v = val(g, literalAtoms[p]);
        if (isTrue(v)) return true;
        if (v == MBT) break;
    }
    if (p == s.headEnd) return true;
    unsigned m = literalAtoms[p];
    if (core_.support(m) == 1 && r.mbtHead > 1) return false;
    for (std::uint32_t q = p + 1; q < s.headEnd; ++q)
        if (isTrue(val(g, literalAtoms[q]))) return true;
    core_.assign(m, static_cast<TruthValue>(TRUE_MBT));
    core_.addCheck(m);
    return true;
}

bool MODEL_GENERATOR::Propagate_DeriveFromConstraint(ConstraintState const& c, Shape const& s,
                                                     GINTERPRET& g) {
    if (c.undefPosBody == 1) {
        for (std::uint32_t p = s.headEnd; p < s.posEnd; ++p)
            if (val(g, literalAtoms[p]) == UNDEF) {
                core_.assign(literalAtoms[p], static_cast<TruthValue>(FALSE_V));
                break;
            }
        return true;
    }
    if (c.undefNegBody == 1) {
        for (std::uint32_t p = s.posEnd; p < s.end; ++p)
            if (val(g, literalAtoms[p]) == UNDEF) {
                core_.assign(literalAtoms[p], static_cast<TruthValue>(MBT));
                break;
            }
        return true;
    }
    return c.undefPosBody + c.undefNegBody != 0;
}
