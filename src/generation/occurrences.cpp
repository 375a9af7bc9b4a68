// Occurrence lists and counters of the model generator.
//
// The ground program is flattened once into `literalAtoms` (per rule: head atoms, positive
// body atoms, negative body atoms) with one Shape per rule and per constraint. Every pass then
// builds the per-atom occurrence lists as CSR arrays (two sweeps over the program: count, then
// fill in program order, so each atom's list keeps the order of the program and holds a rule
// once per occurrence) and sets the counters of every rule and constraint from the
// interpretation, and sizes the support counts and marks of the assignment core, whose trails
// then record every change of them.
#include "generation/generate.h"

#include <algorithm>

#include "base/exit.h"
#include "generation/assignment.h"
#include "model/depgraph.h"

using namespace genvalues;

namespace {

// Builds a CSR list over `atoms` atoms from the (atom, item) pairs that `each` produces, in the
// order produced. `each(f)` calls f(atom, item) for every pair; it is called twice.
template <class Each>
void buildCSR(MODEL_GENERATOR::OccurrenceList& list, unsigned atoms, Each each) {
    list.offsets.assign(std::size_t(atoms) + 1, 0);
    each([&](unsigned a, std::uint32_t) { ++list.offsets[a + 1]; });
    for (unsigned a = 0; a < atoms; ++a) list.offsets[a + 1] += list.offsets[a];
    list.items.resize(list.offsets[atoms]);
    std::vector<std::size_t> fill(list.offsets.begin(), list.offsets.end() - 1);
    each([&](unsigned a, std::uint32_t item) { list.items[fill[a]++] = item; });
}

}  // namespace

// Flattens rules and constraints into literalAtoms and the shapes. Atom numbers are checked
// against the interpretation size once here, so the propagation loop needs no checks.
void MODEL_GENERATOR::buildShapes() {
    if (shapesBuilt_) return;
    shapesBuilt_ = true;
    literalAtoms.clear();
    ruleShapes.clear();
    constraintShapes.clear();
    weakConstraintShapes.clear();
    auto push = [&](GATOM const& a) {
        if (a.getIndex() >= GINTERPRET::SIZE) InternalError("model generator: atom out of range");
        literalAtoms.push_back(a.getIndex());
    };
    auto size32 = [&]() {
        if (literalAtoms.size() >= 0xffffffffu) InternalError("model generator: program too large");
        return static_cast<std::uint32_t>(literalAtoms.size());
    };
    ruleShapes.reserve(programRules.size());
    for (GRULE const& r : programRules) {
        Shape s;
        s.begin = size32();
        if (GDISJUNCTION const* h = r.getHead())
            for (GATOM const& a : *h) push(a);
        s.headEnd = size32();
        GCONJUNCTION const* b = r.getBody();
        if (b)
            for (auto it = b->pos_begin(); it != b->pos_end(); ++it) push(*it);
        s.posEnd = size32();
        if (b)
            for (auto it = b->neg_begin(); it != b->neg_end(); ++it) push(*it);
        s.end = size32();
        ruleShapes.push_back(s);
    }
    auto conj = [&](GCONJUNCTION const& b, std::vector<Shape>& out) {
        Shape s;
        s.begin = s.headEnd = size32();
        for (auto it = b.pos_begin(); it != b.pos_end(); ++it) push(*it);
        s.posEnd = size32();
        for (auto it = b.neg_begin(); it != b.neg_end(); ++it) push(*it);
        s.end = size32();
        out.push_back(s);
    };
    for (GCONSTRAINT const& c : programConstraints) conj(c.getBody(), constraintShapes);
    for (GWEAKCONSTRAINT const& w : programWeakConstraints) conj(w.getBody(), weakConstraintShapes);
    if (programRules.size() >= 0xffffffffu || programConstraints.size() >= 0xffffffffu)
        InternalError("model generator: program too large");
    findDuplicateConstraints();
}

// Constraints with the same positive and the same negative body atoms (as multisets) always
// have the same counters: they are satisfied together, lose their open literals together, and
// once one of them derives, the next finds nothing open to derive. The first of each group in
// program order stands for the group in the occurrence lists, weighted by the group's size
// where satisfied constraints are counted; the later ones are left out of the lists. Grounding
// makes such groups from symmetric constraints (both orders of a pair).
void MODEL_GENERATOR::findDuplicateConstraints() {
    std::size_t const n = constraintShapes.size();
    constraintWeight.assign(n, 1);
    std::vector<std::uint32_t> pos, neg;
    auto key = [&](std::uint32_t c, std::vector<std::uint32_t>& p, std::vector<std::uint32_t>& q) {
        Shape const& s = constraintShapes[c];
        p.assign(literalAtoms.begin() + s.headEnd, literalAtoms.begin() + s.posEnd);
        q.assign(literalAtoms.begin() + s.posEnd, literalAtoms.begin() + s.end);
        std::sort(p.begin(), p.end());
        std::sort(q.begin(), q.end());
    };
    std::vector<std::pair<std::uint64_t, std::uint32_t>> hashed(n);
    for (std::uint32_t c = 0; c < n; ++c) {
        key(c, pos, neg);
        std::uint64_t h = 0x9e3779b97f4a7c15ull ^ pos.size();
        auto mix = [&h](std::uint64_t x) {
            h ^= x + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
            h *= 0xff51afd7ed558ccdull;
        };
        for (std::uint32_t a : pos) mix(a);
        mix(0xffffffffull);
        for (std::uint32_t a : neg) mix(a);
        hashed[c] = {h, c};
    }
    std::sort(hashed.begin(), hashed.end());
    std::vector<std::uint32_t> pos2, neg2, reps;
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i;
        while (j < n && hashed[j].first == hashed[i].first) ++j;
        // Within one hash (ascending constraint numbers), each constraint joins the first
        // earlier one with the same atoms.
        reps.clear();
        for (std::size_t k = i; k < j; ++k) {
            std::uint32_t const c = hashed[k].second;
            key(c, pos, neg);
            bool joined = false;
            for (std::uint32_t r : reps) {
                key(r, pos2, neg2);
                if (pos == pos2 && neg == neg2) {
                    ++constraintWeight[r];
                    constraintWeight[c] = 0;
                    joined = true;
                    break;
                }
            }
            if (!joined) reps.push_back(c);
        }
        i = j;
    }
}

bool MODEL_GENERATOR::initialiseLinearDataStructures(GINTERPRET& g) {
    buildShapes();
    unsigned const n = GINTERPRET::SIZE;
    auto rulePart = [&](std::uint32_t Shape::*from, std::uint32_t Shape::*to) {
        return [this, from, to](auto f) {
            for (std::uint32_t r = 0; r < ruleShapes.size(); ++r)
                for (std::uint32_t p = ruleShapes[r].*from; p < ruleShapes[r].*to; ++p)
                    f(literalAtoms[p], r);
        };
    };
    auto constraintPart = [&](std::vector<Shape> const& shapes, std::uint32_t Shape::*from,
                              std::uint32_t Shape::*to) {
        return [this, &shapes, from, to](auto f) {
            for (std::uint32_t c = 0; c < shapes.size(); ++c)
                for (std::uint32_t p = shapes[c].*from; p < shapes[c].*to; ++p)
                    f(literalAtoms[p], c);
        };
    };
    buildCSR(headOccurrences, n, rulePart(&Shape::begin, &Shape::headEnd));
    buildCSR(posBodyOccurrences, n, rulePart(&Shape::headEnd, &Shape::posEnd));
    buildCSR(negBodyOccurrences, n, rulePart(&Shape::posEnd, &Shape::end));
    // Duplicate constraints (weight 0) are represented by the first of their group.
    auto representedPart = [&](std::uint32_t Shape::*from, std::uint32_t Shape::*to) {
        return [this, from, to](auto f) {
            for (std::uint32_t c = 0; c < constraintShapes.size(); ++c)
                if (constraintWeight[c] != 0)
                    for (std::uint32_t p = constraintShapes[c].*from; p < constraintShapes[c].*to; ++p)
                        f(literalAtoms[p], c);
        };
    };
    buildCSR(constraintPosOccurrences, n, representedPart(&Shape::headEnd, &Shape::posEnd));
    buildCSR(constraintNegOccurrences, n, representedPart(&Shape::posEnd, &Shape::end));
    findPartners(constraintPosOccurrences);
    findPartners(constraintNegOccurrences);
    buildCSR(weakConstraintPosOccurrences, n,
             constraintPart(weakConstraintShapes, &Shape::headEnd, &Shape::posEnd));
    buildCSR(weakConstraintNegOccurrences, n,
             constraintPart(weakConstraintShapes, &Shape::posEnd, &Shape::end));
    if (gusActive) orderOccurrencesByComponent();
    core_.size(n, constraintShapes.size());
    for (unsigned a = 0; a < n; ++a) {
        unsigned const v = static_cast<unsigned>(g[a]);
        if (v == FALSE_V) core_.initialProcessed(a) = PROCESSED_FALSE;
        else if (v >= MBT) core_.initialProcessed(a) = PROCESSED_TRUE;
    }
    bool ok = initialiseRules(g) && initialiseConstraints(g);
    initialiseWeakConstraints(g);
    initialiseWeights(g);
    initialiseAggregates();
    return ok;
}

void MODEL_GENERATOR::findPartners(OccurrenceList& list) {
    unsigned const n = GINTERPRET::SIZE;
    list.partners.assign(list.items.size(), NO_PARTNER);
    // Literal codes need one bit more than atom numbers: beyond that, no entry has a partner.
    for (unsigned a = 0; a < n && n <= 0x7fffffffu; ++a)
        for (std::size_t i = list.offsets[a]; i < list.offsets[a + 1]; ++i) {
            Shape const& s = constraintShapes[list.items[i]];
            if (s.end - s.headEnd != 2) continue;
            std::uint32_t const first = literalAtoms[s.headEnd], second = literalAtoms[s.headEnd + 1];
            if (first == second) continue;
            // a is one of the two atoms; the partner is the literal of the other.
            std::uint32_t const other = first == a ? s.headEnd + 1 : s.headEnd;
            list.partners[i] = literalAtoms[other] * 2 + (other >= s.posEnd ? 1u : 0u);
        }
    list.sweep.resize(list.items.size());
    list.pairCount.assign(n, OccurrenceList::PairCount{0, 0});
    for (unsigned a = 0; a < n; ++a) {
        std::size_t const b = list.offsets[a], e = list.offsets[a + 1];
        std::size_t out = b;
        for (std::uint32_t negative = 0; negative < 2; ++negative) {
            std::size_t const from = out;
            for (std::size_t i = b; i < e; ++i) {
                std::uint32_t const p = list.partners[i];
                if (p != NO_PARTNER && (p & 1) == negative)
                    list.sweep[out++] = {p >> 1, constraintWeight[list.items[i]]};
            }
            std::uint32_t const k = static_cast<std::uint32_t>(out - from);
            (negative ? list.pairCount[a].negative : list.pairCount[a].positive) = k;
        }
        for (std::size_t i = b; i < e; ++i)
            if (list.partners[i] == NO_PARTNER)
                list.sweep[out++] = {list.items[i], constraintWeight[list.items[i]]};
    }
}

// Moves to the front of each atom's head and positive-body list the rules with a head atom
// other than the atom in the atom's component, latest rule first (as if each such rule had been
// put at the front when it was entered); the others keep program order behind them. The
// unfounded-set computation walks only that prefix of the positive-body lists.
void MODEL_GENERATOR::orderOccurrencesByComponent() {
    unsigned const n = GINTERPRET::SIZE;
    std::vector<std::uint32_t> same, other;
    for (OccurrenceList* list : {&headOccurrences, &posBodyOccurrences}) {
        list->prefix.assign(n, 0);
        for (unsigned a = 0; a < n; ++a) {
            if (list->empty(a)) continue;
            same.clear();
            other.clear();
            for (auto p = list->begin(a), e = list->end(a); p != e; ++p)
                (sameComponentInHead(*p, a) ? same : other).push_back(*p);
            if (same.empty()) continue;
            std::uint32_t* out = list->items.data() + list->offsets[a];
            for (auto it = same.rbegin(); it != same.rend(); ++it) *out++ = *it;
            for (std::uint32_t r : other) *out++ = r;
            list->prefix[a] = static_cast<std::uint32_t>(same.size());
        }
    }
}

bool MODEL_GENERATOR::sameComponentInHead(std::uint32_t r, unsigned a) const {
    unsigned const c = componentOf(a);
    if (c == DEPGRAPH<GATOM>::NO_COMPONENT) return false;
    Shape const& s = ruleShapes[r];
    for (std::uint32_t p = s.begin; p < s.headEnd; ++p)
        if (literalAtoms[p] != a && componentOf(literalAtoms[p]) == c) return true;
    return false;
}

bool MODEL_GENERATOR::initialiseRules(GINTERPRET const& g) {
    ruleStates.assign(ruleShapes.size(), RuleState{0, 0, 0, 0, 0, 0, 0});
    bool ok = true;
    for (std::uint32_t ri = 0; ri < ruleShapes.size(); ++ri) {
        Shape const s = ruleShapes[ri];
        RuleState& r = ruleStates[ri];
        bool open = false;  // some body literal undefined or false
        for (std::uint32_t p = s.begin; p < s.headEnd; ++p) {
            unsigned v = static_cast<unsigned>(g[literalAtoms[p]]);
            if (v == UNDEF) {
                ++r.undefHead;
            } else if (v == MBT) {
                ++r.undefHead;
                ++r.mbtHead;
            } else if (v > 3) {
                if (r.satisfied == 0) {
                    r.satisfied = 2;
                    r.trueHeadIndex = p - s.begin + 1;
                } else if (r.trueHeadIndex != 0) {
                    r.trueHeadIndex = 0;
                }
            }
        }
        for (std::uint32_t p = s.headEnd; p < s.posEnd; ++p) {
            unsigned v = static_cast<unsigned>(g[literalAtoms[p]]);
            if (v == UNDEF) {
                ++r.undefPosBody;
                open = true;
            } else if (v == MBT) {
                ++r.undefPosBody;
                ++r.mbtPosBody;
            } else if (v == FALSE_V) {
                r.satisfied |= 1;
                r.trueHeadIndex = 0;
                open = true;
            }
        }
        for (std::uint32_t p = s.posEnd; p < s.end; ++p) {
            unsigned v = static_cast<unsigned>(g[literalAtoms[p]]);
            if (v == UNDEF) {
                ++r.undefNegBody;
                open = true;
            } else if (v >= MBT) {
                r.satisfied |= 1;
                r.trueHeadIndex = 0;
                open = true;
            }
        }
        for (std::uint32_t p = s.begin; p < s.headEnd; ++p) {
            if (r.trueHeadIndex != 0) {
                if (p - s.begin == r.trueHeadIndex - 1) ++core_.initialSupport(literalAtoms[p]);
            } else if (r.satisfied == 0) {
                ++core_.initialSupport(literalAtoms[p]);
            }
        }
        bool headAllFalse = true;
        for (std::uint32_t p = s.begin; p < s.headEnd; ++p)
            if (static_cast<unsigned>(g[literalAtoms[p]]) != FALSE_V) headAllFalse = false;
        if (headAllFalse && !open) ok = false;  // violated; the counters of the rest are still set
    }
    ptCandidates_.assign((ruleShapes.size() + 63) / 64, 0);
    for (std::uint32_t ri = 0; ri < ruleShapes.size(); ++ri) updatePTCandidate(ri);
    return ok;
}

bool MODEL_GENERATOR::initialiseConstraints(GINTERPRET const& g) {
    constraintStates.assign(constraintShapes.size(), ConstraintState{0, 0, 0});
    bool ok = true;
    for (std::uint32_t ci = 0; ci < constraintShapes.size(); ++ci) {
        Shape const s = constraintShapes[ci];
        ConstraintState& c = constraintStates[ci];
        bool open = false;
        for (std::uint32_t p = s.headEnd; p < s.posEnd; ++p) {
            unsigned v = static_cast<unsigned>(g[literalAtoms[p]]);
            if (v == UNDEF) { ++c.undefPosBody; open = true; }
            else if (v == FALSE_V) { core_.initialSatisfied(ci) = 1; open = true; }
        }
        for (std::uint32_t p = s.posEnd; p < s.end; ++p) {
            unsigned v = static_cast<unsigned>(g[literalAtoms[p]]);
            if (v == UNDEF) { ++c.undefNegBody; open = true; }
            else if (v >= MBT) { core_.initialSatisfied(ci) = 1; open = true; }
        }
        if (!open) ok = false;  // violated; the counters of the rest are still set
    }
    return ok;
}

// Weak-constraint counters; the weights of violated ones are added by initialiseWeights.
void MODEL_GENERATOR::initialiseWeakConstraints(GINTERPRET& g) {
    weakConstraintStates.assign(weakConstraintShapes.size(), ConstraintState{0, 0, 0});
    for (std::uint32_t wi = 0; wi < weakConstraintShapes.size(); ++wi) {
        Shape const s = weakConstraintShapes[wi];
        ConstraintState& c = weakConstraintStates[wi];
        for (std::uint32_t p = s.headEnd; p < s.posEnd; ++p) {
            unsigned v = static_cast<unsigned>(g[literalAtoms[p]]);
            if (v == UNDEF) ++c.undefPosBody;
            else if (v == FALSE_V) c.satisfied = 1;
        }
        for (std::uint32_t p = s.posEnd; p < s.end; ++p) {
            unsigned v = static_cast<unsigned>(g[literalAtoms[p]]);
            if (v == UNDEF) ++c.undefNegBody;
            else if (v >= MBT) c.satisfied = 1;
        }
    }
}

void MODEL_GENERATOR::freeLinearDataStructures() {
    for (OccurrenceList* l : {&headOccurrences, &posBodyOccurrences, &negBodyOccurrences,
                              &constraintPosOccurrences, &constraintNegOccurrences,
                              &weakConstraintPosOccurrences, &weakConstraintNegOccurrences}) {
        l->clear();
        l->offsets.shrink_to_fit();
        l->items.shrink_to_fit();
        l->partners.shrink_to_fit();
        l->sweep.shrink_to_fit();
        l->pairCount.shrink_to_fit();
    }
}
