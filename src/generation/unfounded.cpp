// Greatest unfounded sets of the cyclic head-cycle-free components, computed during
// propagation.
//
// Support counting makes an atom false once no rule can derive it any more, but it cannot see
// a group of atoms that could only derive each other through positive recursion (a :- b.
// b :- a.). For such a component the computation marks as founded every atom that can be
// derived from outside the component through rules that can still fire, spreading the marks
// through the rules inside the component as their positive body atoms in it become founded
// (a counting fixpoint, linear in the size of the component's rules), and makes every atom
// left unmarked false. A component is queued when one of its atoms loses a potentially
// supporting rule (decSupport); Propagate computes the queued ones whenever its queue of
// assignments has run empty.
//
// Only head-cycle-free components qualify: each rule has at most one head atom in such a
// component, so a rule founds exactly one atom and the founded set is the greatest
// unfounded-free one. The working counts and marks are overwritten by every computation and
// are not trailed.
//
// The founded set is the least fixpoint of founding, fully determined by the interpretation,
// so any way of reaching it gives the same unfounded atoms. Each successful computation
// records its foundation: the founded atoms in founding order, each with the rule that founded
// it. When the component is queued again, the record is replayed first: an atom whose rule is
// still usable with its body atoms in the component founded already is founded at once, and
// the few others (and open atoms outside the record) are founded by any of their rules in
// further passes until none is. Everything founded this way is founded in the fixpoint, and
// the passes close the set under founding, so what is left is exactly the unfounded part; it
// is made false in graph order as the full computation does. Only a long chain of passes falls
// back to the full computation. The record is checked in full each time, so it needs no undo
// when the search backtracks.
#include "generation/generate.h"

#include <algorithm>

#include "generation/assignment.h"
#include "model/depgraph.h"

using namespace genvalues;

unsigned MODEL_GENERATOR::componentOf(unsigned a) const {
    std::vector<unsigned> const& components = groundGraph->getNodeComponents();
    return a < components.size() ? components[a] : DEPGRAPH<GATOM>::NO_COMPONENT;
}

void MODEL_GENERATOR::pushComponent(unsigned c) {
    // c is out of range for an atom outside every component.
    if (c >= gusEligible_.size() || !gusEligible_[c] || gusQueued[c]) return;
    gusQueue.push_back(c);
    gusQueued[c] = 1;
}

template <class Founded>
bool MODEL_GENERATOR::falsifyUnfounded(unsigned c, GINTERPRET& g, Founded founded) {
    for (unsigned a : groundGraph->getComponentNodes(c)) {
        if (founded(a) || isAggregateAtom_[a]) continue;
        unsigned const v = val(g, a);
        if (v >= MBT) return false;  // a true or must-be-true atom without foundation
        if (v != FALSE_V) core_.assign(a, FALSE);
    }
    return true;
}

void MODEL_GENERATOR::recordFoundation(unsigned c, std::vector<std::uint32_t> const& atoms) {
    std::copy(atoms.begin(), atoms.end(), gusFoundation_.begin() + gusFoundationBegin_[c]);
    gusFoundationSize_[c] = static_cast<std::uint32_t>(atoms.size());
    gusFoundationValid_[c] = 1;
}

void MODEL_GENERATOR::clearPropagationQueues() {
    core_.clearQueue();
    if (gusActive) {
        for (unsigned c : gusQueue) gusQueued[c] = 0;
        gusQueue.clear();
    }
}

bool MODEL_GENERATOR::trueByExternal(std::uint32_t r, unsigned c, GINTERPRET const& g) const {
    RuleState const& s = ruleStates[r];
    if (!(s.satisfied & 2) && s.mbtHead == 0) return false;
    Shape const& sh = ruleShapes[r];
    // Every caller asks about a rule with a head atom in c: a single head atom is that one.
    if (sh.headEnd - sh.begin == 1) return false;
    for (std::uint32_t p = sh.begin; p < sh.headEnd; ++p) {
        unsigned const h = literalAtoms[p];
        if (componentOf(h) != c && val(g, h) >= MBT) return true;
    }
    return false;
}

bool MODEL_GENERATOR::usefulRule(unsigned c, GINTERPRET const& g, std::uint32_t r) const {
    Shape const& sh = ruleShapes[r];
    if (sh.headEnd != sh.end && (ruleStates[r].satisfied & 1)) return false;
    return !trueByExternal(r, c, g);
}

unsigned MODEL_GENERATOR::countPosBodyOccInC(unsigned c, std::uint32_t r) const {
    Shape const& sh = ruleShapes[r];
    unsigned n = 0;
    for (std::uint32_t p = sh.headEnd; p < sh.posEnd; ++p) {
        unsigned const b = literalAtoms[p];
        if (componentOf(b) == c && !isAggregateAtom_[b]) ++n;
    }
    return n;
}

std::uint32_t MODEL_GENERATOR::findHeadGatomInC(unsigned c, std::uint32_t r) const {
    Shape const& sh = ruleShapes[r];
    std::uint32_t p = sh.begin;
    while (p < sh.headEnd && componentOf(literalAtoms[p]) != c) ++p;
    return p;
}

bool MODEL_GENERATOR::foundedBy(unsigned c, GINTERPRET const& g, std::uint32_t r) const {
    if (!usefulRule(c, g, r)) return false;
    Shape const& sh = ruleShapes[r];
    for (std::uint32_t p = sh.headEnd; p < sh.posEnd; ++p) {
        unsigned const b = literalAtoms[p];
        if (componentOf(b) == c && !isAggregateAtom_[b] && gusStamp_[b] != gusEpoch_)
            return false;
    }
    return true;
}

int MODEL_GENERATOR::refound(unsigned c, GINTERPRET& g) {
    if (++gusEpoch_ == 0) {  // the stamps wrapped: start them afresh
        std::fill(gusStamp_.begin(), gusStamp_.end(), 0u);
        std::fill(gusSeen_.begin(), gusSeen_.end(), 0u);
        gusEpoch_ = 1;
    }
    std::uint32_t const epoch = gusEpoch_;
    gusFoundationValid_[c] = 0;  // sources are rewritten below; recorded again on success
    gusRefounded_.clear();
    gusPending_.clear();
    auto found = [&](unsigned a, std::uint32_t r) {
        gusSource_[a] = r;
        gusStamp_[a] = epoch;
        gusRefounded_.push_back(a);
    };
    // The recorded atoms in their founding order, each by its recorded rule where it still
    // serves; the others wait.
    std::uint32_t const* const begin = gusFoundation_.data() + gusFoundationBegin_[c];
    std::uint32_t const* const end = begin + gusFoundationSize_[c];
    for (std::uint32_t const* q = begin; q != end; ++q) {
        unsigned const a = *q;
        if (val(g, a) == FALSE_V) continue;
        gusSeen_[a] = epoch;
        if (foundedBy(c, g, gusSource_[a])) found(a, gusSource_[a]);
        else gusPending_.push_back(a);
    }
    for (unsigned a : groundGraph->getComponentNodes(c))
        if (gusSeen_[a] != epoch && val(g, a) != FALSE_V && !isAggregateAtom_[a])
            gusPending_.push_back(a);
    // Waiting atoms are founded by any of their rules from atoms founded already, pass after
    // pass, until a pass founds none: what is left is then exactly the unfounded part. A long
    // chain of passes hands over to the full computation instead.
    constexpr int MAX_PASSES = 8;
    for (int pass = 0; !gusPending_.empty(); ++pass) {
        if (pass == MAX_PASSES) return -1;
        std::size_t kept = 0;
        for (unsigned a : gusPending_) {
            bool done = false;
            for (auto p = headOccurrences.begin(a), e = headOccurrences.end(a); p != e; ++p)
                if (foundedBy(c, g, *p)) {
                    found(a, *p);
                    done = true;
                    break;
                }
            if (!done) gusPending_[kept++] = a;
        }
        if (kept == gusPending_.size()) break;
        gusPending_.resize(kept);
    }
    // The unfounded atoms, in graph order as the full computation takes them.
    if (!gusPending_.empty() &&
        !falsifyUnfounded(c, g, [&](unsigned a) { return gusStamp_[a] == epoch; }))
        return 0;
    recordFoundation(c, gusRefounded_);
    return 1;
}

bool MODEL_GENERATOR::computeGUS(unsigned c, GINTERPRET& g) {
    if (gusInterpretation.size() != GINTERPRET::SIZE) {
        gusInterpretation.assign(GINTERPRET::SIZE, UNDEFINED);
        gusSource_.assign(GINTERPRET::SIZE, 0);
        gusStamp_.assign(GINTERPRET::SIZE, 0);
        gusSeen_.assign(GINTERPRET::SIZE, 0);
    }
    // A valid record is cleared by refound, which rewrites sources; so is it by the rest here.
    if (gusFoundationValid_[c]) {
        int const r = refound(c, g);
        if (r >= 0) return r == 1;
    }
    gusFoundedQueue.clear();
    bool someNotFalse = false;
    for (unsigned a : groundGraph->getComponentNodes(c)) {
        bool const isFalse = val(g, a) == FALSE_V;
        gusInterpretation[a] = isFalse ? FALSE : UNDEFINED;
        if (!isFalse) someNotFalse = true;
        for (auto p = headOccurrences.begin(a), e = headOccurrences.end(a); p != e; ++p) {
            std::uint32_t const r = *p;
            if (isFalse || gusInterpretation[a] == TRUE_FROM_UNDEFINED || !usefulRule(c, g, r)) {
                gusUseful[r] = 0;
                continue;
            }
            gusPosBodyCount[r] = countPosBodyOccInC(c, r);
            if (gusPosBodyCount[r] != 0) {
                gusUseful[r] = 1;
            } else {
                // The rule needs nothing from inside the component: a is founded from outside.
                gusInterpretation[a] = TRUE_FROM_UNDEFINED;
                gusSource_[a] = r;
                gusFoundedQueue.push_back(a);
                gusUseful[r] = 0;
            }
        }
    }
    if (!someNotFalse) {
        recordFoundation(c, gusFoundedQueue);  // nothing founded: the queue is empty
        return true;
    }
    return propagateGUS(c, g);
}

bool MODEL_GENERATOR::propagateGUS(unsigned c, GINTERPRET& g) {
    for (std::size_t i = 0; i < gusFoundedQueue.size(); ++i) {
        unsigned const a = gusFoundedQueue[i];
        // Only the rules with a head atom in the component; their counts were set above,
        // since each is in the head list of an atom of the component.
        for (auto p = posBodyOccurrences.begin(a), e = posBodyOccurrences.separator(a); p != e;
             ++p) {
            std::uint32_t const r = *p;
            if (!gusUseful[r] || gusPosBodyCount[r] == 0) continue;
            if (--gusPosBodyCount[r] != 0) continue;
            std::uint32_t const hp = findHeadGatomInC(c, r);
            if (hp == ruleShapes[r].headEnd) continue;
            unsigned const h = literalAtoms[hp];
            if (gusInterpretation[h] == TRUE_FROM_UNDEFINED) continue;
            gusInterpretation[h] = TRUE_FROM_UNDEFINED;
            gusSource_[h] = r;
            gusFoundedQueue.push_back(h);
        }
    }
    // Atoms marked false at the start are still false: only the founded ones are skipped.
    bool const ok = falsifyUnfounded(
        c, g, [&](unsigned a) { return gusInterpretation[a] == TRUE_FROM_UNDEFINED; });
    // The founded atoms in the order they were founded, each with the rule that founded it
    // from atoms founded before it: the foundation refound starts from next time.
    if (ok) recordFoundation(c, gusFoundedQueue);
    gusFoundedQueue.clear();
    return ok;
}
