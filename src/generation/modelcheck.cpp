// The unfounded-set test of the model checker: the fixpoint of R, the forward and backward
// transformations of the relevant rules, and the check modes that combine them with the SAT
// back end (or a nested model generator) for programs and components with head cycles.
//
// A rule supports an atom h of X with respect to I and X when h is a head atom of it, no body
// literal blocks (a negative literal blocks when its atom is true or must-be-true, a positive
// one when its atom is false or in X) and no other head atom is true or must-be-true. An atom
// written twice in one head is one atom: "a v a :- b." supports a like "a :- b." does.
//
// The forward transformation of a relevant rule reads: if all its true head atoms are in the
// unfounded set, so is one of its positive body atoms in X; with no such body atom it is the
// constraint that not all its true head atoms are in the set. Together with the leading
// disjunction (some atom to check or must-be-true is in the set) its models are exactly the
// unfounded subsets of X that the search has to rule out.
#include "generation/modelcheck.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "base/exit.h"
#include "base/settings.h"
#include "generation/check.h"
#include "generation/generate.h"
#include "generation/satz.h"
#include "model/depgraph.h"

namespace {

// Where the current check puts an unfounded set it finds, and the caller's flag that it did.
GATOMSET* global_ufset = nullptr;
bool* global_ufsetInitialized = nullptr;

using genvalues::trueOrMbt;

inline GRULE const& ruleOf(GRULE const& r) { return r; }
inline GRULE const& ruleOf(GRULE const* r) { return *r; }

// Per ground atom: of an aggregate predicate. Rebuilt when the atom table has grown (only
// tests create atoms after grounding).
std::vector<unsigned char> aggregateAtoms;
bool isAggregateAtom(unsigned a) {
    if (aggregateAtoms.size() != GATOM::count()) {
        aggregateAtoms.assign(GATOM::count(), 0);
        for (unsigned i = 0; i < aggregateAtoms.size(); ++i)
            if (GATOM(i).isAggregate()) aggregateAtoms[i] = 1;
    }
    return a < aggregateAtoms.size() && aggregateAtoms[a];
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// X := the true or must-be-true atoms that are not aggregate atoms; returns their number.
unsigned collectCandidates(GINTERPRET const& I, GATOMSET& X) {
    unsigned count = 0;
    unsigned const n = std::min<unsigned>(GINTERPRET::SIZE, static_cast<unsigned>(X.size()));
    for (unsigned a = 0; a < n; ++a)
        if (trueOrMbt(I[a]) && !isAggregateAtom(a)) {
            X[a] = 1;
            ++count;
        }
    return count;
}

// A body literal blocks support of X.
bool bodyBlocks(GRULE const& r, GINTERPRET const& I, GATOMSET const& X) {
    GCONJUNCTION const* b = r.getBody();
    if (!b) return false;
    for (auto it = b->pos_begin(); it != b->pos_end(); ++it)
        if (I.isFalse(*it) || X.contains(*it)) return true;
    for (auto it = b->neg_begin(); it != b->neg_end(); ++it)
        if (trueOrMbt(I.getTruthValue(*it))) return true;
    return false;
}

// Some head atom other than h is true or must-be-true.
bool otherHeadTrue(GDISJUNCTION const& head, GATOM h, GINTERPRET const& I) {
    for (GATOM const& a : head)
        if (a != h && trueOrMbt(I.getTruthValue(a))) return true;
    return false;
}

// The shortcut when no rule is relevant: X has no support at all, so the first atom of the
// leading disjunction alone is unfounded; with an empty leading disjunction X itself is.
void reportWithoutTransformedRules(GDISJUNCTION const* lead, GATOMSET const& X) {
    if (global_ufset) {
        if (lead && !lead->empty()) {
            global_ufset->clear();
            (*global_ufset)[(*lead)[0].getIndex()] = 1;
        } else {
            *global_ufset = X;
        }
    }
    if (global_ufsetInitialized) *global_ufsetInitialized = true;
}

bool endSearchAtFirst(MODEL_GENERATOR* g, INTERPRET const*, GINTERPRET const*) {
    g->stopRequest = 1;
    return false;
}

}  // namespace

template <class P> bool R(P const& program, GINTERPRET const& I, GATOMSET& X, unsigned& count) {
    bool changed = false;
    for (auto const& entry : program) {
        GRULE const& r = ruleOf(entry);
        GDISJUNCTION const* head = r.getHead();
        if (!head) continue;
        bool bodyChecked = false;
        for (GATOM const& h : *head) {
            if (!X.contains(h)) continue;
            if (!bodyChecked) {
                bodyChecked = true;
                if (bodyBlocks(r, I, X)) break;
            }
            if (otherHeadTrue(*head, h, I)) continue;
            X.remove(h);
            --count;
            changed = true;
        }
    }
    return changed;
}

// Worklist form: every rule that I does not block and whose one true head atom h is in X
// counts its positive body occurrences in X; at zero it founds h, which lowers the counts of
// the rules with h in their positive bodies. Linear in the rules (plus a sort of the
// occurrences), and the same fixpoint as repeating R, since removing an atom from X only ever
// unblocks rules.
template <class P> void FixpointR(P const& program, GINTERPRET const& I, GATOMSET& X, unsigned& count) {
    if (count == 0) return;
    std::vector<GRULE const*> rules;
    std::vector<unsigned> founds, pending;
    std::vector<std::pair<unsigned, unsigned>> occurrences;  // (body atom in X, rule)
    std::vector<unsigned> work;
    for (auto const& entry : program) {
        GRULE const& r = ruleOf(entry);
        GDISJUNCTION const* head = r.getHead();
        if (!head) continue;
        bool single = true, seen = false;
        unsigned h = 0;
        for (GATOM const& a : *head) {
            if (!trueOrMbt(I.getTruthValue(a))) continue;
            if (seen && a.getIndex() != h) {
                single = false;
                break;
            }
            seen = true;
            h = a.getIndex();
        }
        if (!seen || !single || !X[h]) continue;
        GCONJUNCTION const* b = r.getBody();
        bool blocked = false;
        unsigned inX = 0;
        unsigned const id = static_cast<unsigned>(rules.size());
        std::size_t const mark = occurrences.size();
        if (b) {
            for (auto it = b->neg_begin(); it != b->neg_end() && !blocked; ++it)
                if (trueOrMbt(I.getTruthValue(*it))) blocked = true;
            for (auto it = b->pos_begin(); it != b->pos_end() && !blocked; ++it) {
                if (I.isFalse(*it)) blocked = true;
                else if (X.contains(*it)) {
                    ++inX;
                    occurrences.emplace_back(it->getIndex(), id);
                }
            }
        }
        if (blocked) {
            occurrences.resize(mark);
            continue;
        }
        rules.push_back(&r);
        founds.push_back(h);
        pending.push_back(inX);
        if (inX == 0) work.push_back(id);
    }
    std::sort(occurrences.begin(), occurrences.end());
    while (!work.empty() && count > 0) {
        unsigned const id = work.back();
        work.pop_back();
        unsigned const h = founds[id];
        if (!X[h]) continue;
        X[h] = 0;
        --count;
        auto it = std::lower_bound(occurrences.begin(), occurrences.end(), std::make_pair(h, 0u));
        for (; it != occurrences.end() && it->first == h; ++it)
            if (--pending[it->second] == 0) work.push_back(it->second);
    }
}

bool isRuleRelevantForTransformation(GRULE const& r, GINTERPRET const& I, GATOMSET const& X) {
    GDISJUNCTION const* head = r.getHead();
    if (!head) return false;
    if (GCONJUNCTION const* b = r.getBody()) {
        for (auto it = b->pos_begin(); it != b->pos_end(); ++it) {
            if (I.isFalse(*it)) return false;
            if (std::find(head->begin(), head->end(), static_cast<GATOM const&>(*it)) != head->end()) return false;
        }
        for (auto it = b->neg_begin(); it != b->neg_end(); ++it)
            if (trueOrMbt(I.getTruthValue(*it))) return false;
    }
    bool anyTrue = false;
    for (GATOM const& h : *head)
        if (trueOrMbt(I.getTruthValue(h))) {
            if (!X.contains(h)) return false;
            anyTrue = true;
        }
    return anyTrue;
}

bool addTransformedRule(GRULE const& r, GINTERPRET const& I, GATOMSET const& X, RULE_FACTORY<GRULE>& factory,
                        bool forward) {
    if (!isRuleRelevantForTransformation(r, I, X)) return false;
    factory.headAtoms.clear();
    factory.body.clear();
    auto toHead = [&](GATOM a) {
        factory.headAtoms.push_back(a);
        factory.headEmpty = false;
    };
    auto toBody = [&](GATOM a) {
        factory.body.add(GLITERAL(a, false));
        factory.bodyEmpty = false;
    };
    if (GCONJUNCTION const* b = r.getBody())
        for (auto it = b->pos_begin(); it != b->pos_end(); ++it)
            if (X.contains(*it)) forward ? toHead(*it) : toBody(*it);
    for (GATOM const& h : *r.getHead())
        if (trueOrMbt(I.getTruthValue(h))) forward ? toBody(h) : toHead(h);
    if (factory.headEmpty) {
        if (factory.bodyEmpty) return true;
        factory.constraints->emplace_back(std::move(factory.body));
        return true;
    }
    GDISJUNCTION head(factory.headAtoms.begin(), factory.headAtoms.end());
    if (factory.bodyEmpty) {
        factory.rules->emplace_back(std::move(head));
    } else {
        factory.body.compute_separator();
        factory.rules->emplace_back(std::move(head), std::move(factory.body));
    }
    return true;
}

template <class P>
unsigned TransformAllRules(P const& program, GINTERPRET const& I, GATOMSET const& toCheck, GATOMSET const& X,
                           std::vector<GRULE>& rulesOut, std::vector<GCONSTRAINT>& constraintsOut) {
    GDISJUNCTION lead;
    unsigned const n = static_cast<unsigned>(std::min(X.size(), toCheck.size()));
    for (unsigned i = 0; i < n; ++i)
        if (X[i] && (toCheck[i] || I[i] == MUST_BE_TRUE)) lead.push_back(GATOM(i));
    rulesOut.emplace_back(std::move(lead));
    unsigned transformed = 0;
    for (auto const& entry : program) {
        RULE_FACTORY<GRULE> factory;
        factory.rules = &rulesOut;
        factory.constraints = &constraintsOut;
        if (addTransformedRule(ruleOf(entry), I, X, factory, true)) ++transformed;
    }
    return transformed;
}

template <class P>
bool isUNSAT_MG(P const& program, GINTERPRET const& I, GATOMSET const& toCheck, GATOMSET const& X) {
    std::vector<GRULE> rules;
    std::vector<GCONSTRAINT> constraints;
    if (TransformAllRules(program, I, toCheck, X, rules, constraints) == 0) return false;
    std::vector<GWEAKCONSTRAINT> weak;
    // The callback only ends the search at the first answer set: one model decides the test.
    MODEL_GENERATOR inner(rules, constraints, weak,
                          {.modelsWanted = 1,
                           .answerCallback = endSearchAtFirst,
                           .heuristicSequence = HeuristicSequenceChecker,
                           .combinationSequence = HeuristicCombinationSequence});
    inner.run();
    return inner.answerSetsComputed == 0;
}

template <class P>
bool ExecuteInnerMCAlgorithm(P const& program, GINTERPRET const& I, GATOMSET const& toCheck, GATOMSET const& X,
                             unsigned count, unsigned mode) {
    if (count > global_max_rwiplus) global_max_rwiplus = count;
    auto const start = std::chrono::steady_clock::now();
    bool result;
    if (count == 0) {
        result = true;
    } else if (mode == 1) {
        result = isUNSAT_MG(program, I, toCheck, X);
    } else if (mode == 2) {
        std::vector<GRULE> rulesOut;
        std::vector<GCONSTRAINT> constraintsOut;
        if (TransformAllRules(program, I, toCheck, X, rulesOut, constraintsOut) != 0) {
            bool const sat = run_satz(rulesOut, constraintsOut, X, global_ufset);
            result = !sat;
            if (sat && global_ufsetInitialized) *global_ufsetInitialized = true;
        } else {
            reportWithoutTransformedRules(rulesOut[0].getHead(), X);
            result = false;
        }
    } else {
        InternalError("model check");
    }
    double const elapsed = secondsSince(start);
    if (elapsed > global_worst_inner_time) global_worst_inner_time = elapsed;
    return result;
}

bool IsUnfoundedFree_Monolithic(DEPGRAPH<GATOM>* /*graph*/, std::vector<GRULE> const& rules, GINTERPRET const& I,
                                GATOMSET const& toCheck, bool fixpointFirst, unsigned mode) {
    GATOMSET X;
    unsigned count = collectCandidates(I, X);
    if (fixpointFirst) {
        FixpointR(rules, I, X, count);
        if (count == 0) return true;
        if (mode == 0) return false;  // head-cycle-free: what remains is unfounded
    }
    return ExecuteInnerMCAlgorithm(rules, I, toCheck, X, count, mode);
}

bool IsComponentStable(DEPGRAPH<GATOM>* graph, GINTERPRET const& I, GATOMSET const& toCheck, unsigned c,
                       MCM_MODE mode) {
    GATOMSET X;
    unsigned count = 0;
    for (unsigned a : graph->getComponentNodes(c))
        if (a < GINTERPRET::SIZE && trueOrMbt(I[a]) && !isAggregateAtom(a)) {
            X[a] = 1;
            ++count;
        }
    if (count == 0) return true;
    auto const& program = graph->getComponentProgram(c);
    FixpointR(program, I, X, count);
    if (count == 0) return true;
    if (graph->isHCF(c)) return false;
    return ExecuteInnerMCAlgorithm(program, I, toCheck, X, count, mode);
}

bool IsUnfoundedFree_R_early(std::vector<GRULE> const& rules, GINTERPRET const& I, GATOMSET const& toCheck,
                             unsigned mode) {
    GATOMSET X;
    unsigned count = collectCandidates(I, X);
    FixpointR(rules, I, X, count);
    std::vector<GRULE> local;
    std::vector<GCONSTRAINT> localConstraints;
    for (GRULE const& r : rules) {
        RULE_FACTORY<GRULE> factory;
        factory.rules = &local;
        factory.constraints = &localConstraints;
        addTransformedRule(r, I, X, factory, false);
    }
    if (local.empty()) return count == 0;
    DEPGRAPH<GATOM> graph(local, std::vector<GCONSTRAINT>(), 0);
    if (graph.isHCF()) return false;
    unsigned total = 0;
    for (unsigned j = 0; j < graph.getNumberOfComponents(); ++j) {
        GATOMSET Y;
        unsigned number = 0;
        for (unsigned a : graph.getComponentNodes(j)) {
            Y[a] = 1;
            ++number;
        }
        total += number;
        auto const& program = graph.getComponentProgram(j);
        if (graph.isHCF(j)) {
            FixpointR(program, I, Y, number);
            if (number != 0) return false;
        } else if (!ExecuteInnerMCAlgorithm(program, I, toCheck, Y, number, mode)) {
            return false;
        }
    }
    return count <= total;
}

bool IsStable(GINTERPRET const& I, std::vector<GRULE> const& rules, bool hcf, DEPGRAPH<GATOM>* graph,
              GATOMSET const& toCheck, GATOMSET* ufset, bool* ufsetInitialized) {
    global_ufset = ufset;
    global_ufsetInitialized = ufsetInitialized;
    if (ufsetInitialized) *ufsetInitialized = false;
    auto const start = std::chrono::steady_clock::now();
    bool result = true;
    switch (OptionModelCheckMode) {
    case 0: {
        bool const programHcf = hcf || (graph && graph->isHCF());
        if (!hcf && !graph) InternalError("model check");
        result = IsUnfoundedFree_Monolithic(graph, rules, I, toCheck, true, programHcf ? 0 : 2);
        break;
    }
    case 1:
        if (!graph) InternalError("model check");
        for (unsigned c = 0; c < graph->getNumberOfComponents() && result; ++c)
            result = IsComponentStable(graph, I, toCheck, c, 2);
        break;
    case 5:
        result = IsUnfoundedFree_R_early(rules, I, toCheck, 2);
        break;
    case 9:
        result = IsUnfoundedFree_Monolithic(graph, rules, I, toCheck, false, 2);
        break;
    default:
        InternalError("model check");
    }
    double const elapsed = secondsSince(start);
    if (elapsed > global_worst_time) global_worst_time = elapsed;
    return result;
}

bool IsUnfoundedFreeRemainder(std::vector<GRULE> const& rules, GINTERPRET const& I, GATOMSET const& toCheck,
                              std::vector<unsigned> const& remainder, GATOMSET* ufset, bool* ufsetInitialized) {
    global_ufset = ufset;
    global_ufsetInitialized = ufsetInitialized;
    if (ufsetInitialized) *ufsetInitialized = false;
    GATOMSET X;
    unsigned count = 0;
    for (unsigned a : remainder)
        if (!X[a]) {
            X[a] = 1;
            ++count;
        }
    return ExecuteInnerMCAlgorithm(rules, I, toCheck, X, count, 2);
}

template bool R(std::vector<GRULE> const&, GINTERPRET const&, GATOMSET&, unsigned&);
template bool R(GPROGRAM const&, GINTERPRET const&, GATOMSET&, unsigned&);
template void FixpointR(std::vector<GRULE> const&, GINTERPRET const&, GATOMSET&, unsigned&);
template void FixpointR(GPROGRAM const&, GINTERPRET const&, GATOMSET&, unsigned&);
template unsigned TransformAllRules(std::vector<GRULE> const&, GINTERPRET const&, GATOMSET const&, GATOMSET const&,
                                    std::vector<GRULE>&, std::vector<GCONSTRAINT>&);
template unsigned TransformAllRules(GPROGRAM const&, GINTERPRET const&, GATOMSET const&, GATOMSET const&,
                                    std::vector<GRULE>&, std::vector<GCONSTRAINT>&);
template bool ExecuteInnerMCAlgorithm(std::vector<GRULE> const&, GINTERPRET const&, GATOMSET const&,
                                      GATOMSET const&, unsigned, unsigned);
template bool ExecuteInnerMCAlgorithm(GPROGRAM const&, GINTERPRET const&, GATOMSET const&, GATOMSET const&,
                                      unsigned, unsigned);
template bool isUNSAT_MG(std::vector<GRULE> const&, GINTERPRET const&, GATOMSET const&, GATOMSET const&);
template bool isUNSAT_MG(GPROGRAM const&, GINTERPRET const&, GATOMSET const&, GATOMSET const&);
