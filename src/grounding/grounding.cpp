// The grounding driver: the component walk with semi-naive iterations, the merge of each
// delta into I, and after the last component the simplification of the ground rules, the
// constraints and the weak constraints.
//
// Within a component the exit rules are instantiated once; then the recursive rules are
// joined iteration after iteration, each recursive literal in turn ranging over the atoms
// of the previous iteration only, until an iteration derives nothing new. The grounder's
// sets live in its own atom store (atomstore.h); the process-wide I is written from it
// when grounding ends.
#include <iostream>

#include "base/exit.h"
#include "base/memory.h"
#include "grounding/dictionary.h"
#include "grounding/grounding-internal.h"
#include "model/print.h"
#include "model/program.h"
#include "model/timer.h"

// `status` is declared before `state`, so it exists when the state is built. The state keeps a
// reference to it, so a value the caller writes to g.status is what the state reads.
GROUNDING::GROUNDING(DEPGRAPH<ATOM> const& graph, bool instantiate)
    : depgraph(graph),
      printInstantiation(instantiate),
      state(std::make_unique<grounding::GroundingState>(graph, instantiate, status)) {}

GROUNDING::~GROUNDING() = default;

void GROUNDING::init() { state->init(); }
bool GROUNDING::Ground() { return state->Ground(); }

namespace grounding {

// `st` is held by reference; the state reports errors and inconsistency through it.
GroundingState::GroundingState(DEPGRAPH<ATOM> const& graph, bool instantiate, int& st)
    : depgraph(graph), printInstantiation(instantiate), status(st) {}

void GroundingState::init() {
    for (TERM& t : substitution) t = TERM::null();
    predicateCount = ATOM::Predicates.size();
    dictionary = std::make_unique<DBDICTIONARY>(*this);
    // allTrue, solved and the size arrays get one slot more than the predicate count, while preds
    // and the dirty marks get exactly predicateCount. A predicate starts as all-true and unsolved.
    allTrue = std::make_unique<bool[]>(predicateCount + 1);
    solved = std::make_unique<bool[]>(predicateCount + 1);
    for (unsigned p = 0; p <= predicateCount; ++p) {
        allTrue[p] = true;
        solved[p] = false;
    }
    sizeI.assign(predicateCount + 1, 0);
    sizeDelta.assign(predicateCount + 1, 0);
    sizeNewDelta.assign(predicateCount + 1, 0);
    preds.assign(predicateCount, PredSets{});
    newDirtyMark.assign(predicateCount, 0);
    oldDirtyMark.assign(predicateCount, 0);
    newDirty.clear();
    oldDirty.clear();

    // Each fact is interned by its offset into the program's term arena, flagged F_EDB, appended
    // to the predicate's EDB list and counted in sizeI.
    for (unsigned p = 0; p < EDB.sets() && p < predicateCount; ++p) {
        OrderedIds& facts = preds[p].part[P_EDB].list;
        // The facts keep their terms in the program's set, which does not change while the
        // program is grounded: the store refers to them instead of copying them.
        ATOMSET const& set = EDB.find(p);
        TERM const* base = set.arenaBase();
        set.forEachStored([&](unsigned pred, TERM const* args, uint32_t n) {
            if (pred != p) InternalError("fact filed under another predicate");
            auto offset = static_cast<uint32_t>(args - base);
            uint32_t id = store.internExternal(p, base, offset, n);
            store.setFlag(id, AtomStore::F_EDB);
            facts.ids.push_back(id);
            ++sizeI[p];
        });
        // Setting `sorted` to the full size marks the whole list as already in order.
        facts.sorted = facts.ids.size();  // the facts come in set order
    }
}

// A head atom from an earlier component means the rule was already grounded while that component
// was processed.
bool GroundingState::isAlreadyInstantiated(RULE const& r, unsigned component) const {
    for (ATOM const& h : *r.getHead())
        if (depgraph.getAtomComponent(h, false) < component) return true;
    return false;
}

bool GroundingState::hasUnstratifiedAggregates(RULE const& r, unsigned component) const {
    if (!r.hasBody()) return false;
    for (LITERAL const& l : *r.getBody()) {
        if (l.getType() != PREDICATE_NAMES::PRED_AGGREGATE || !l.isAggregate()) continue;
        // The component of the aggregate's inner atom must be earlier than the rule's; the same or
        // a later component is reported here, and the caller exits.
        if (depgraph.getAtomComponent(getNonAggrAtom(l.getAtom()), false) >= component) {
            std::cerr << "Error on rule " << *r.getHead();
            if (r.getBody()) std::cerr << " :- " << *r.getBody();
            std::cerr << ". : the predicats appearing in the aggregate atom cannot be recursive with the "
                         "head of the rule."
                      << std::endl;
            return true;
        }
    }
    return false;
}

// GROUND_ERROR ends the process after printing the clause. GROUND_INCONSISTENT returns true. Since
// the status never returns to GROUND_OK, every later check also returns true.
template <class Clause> bool GroundingState::failedInstantiation(Clause const& c) {
    if (status == GROUND_ERROR) {
        std::cerr << "Error occurs in " << std::endl << c << std::endl;
        SafeExit(1);
    }
    return status != GROUND_OK;
}

// Explicit instantiations make the three versions of the template available to other translation
// units.
template bool GroundingState::failedInstantiation<RULE>(RULE const&);
template bool GroundingState::failedInstantiation<CONSTRAINT>(CONSTRAINT const&);
template bool GroundingState::failedInstantiation<WEAKCONSTRAINT>(WEAKCONSTRAINT const&);

// Kind 0 is a rule, 1 a constraint, and any other value a weak constraint; `clause` must point to
// the matching type.
void GroundingState::addSolution(int kind, void const* clause, bool& changed, unsigned component) {
    switch (kind) {
        case 0: AddToGroundIDB(*static_cast<RULE const*>(clause), changed, component); break;
        case 1: AddToGroundCONSTRAINTS(*static_cast<CONSTRAINT const*>(clause)); break;
        default: AddToGroundWEAKCONSTRAINTS(*static_cast<WEAKCONSTRAINT const*>(clause)); break;
    }
}

namespace {

// Capacity is kept, so the part can be refilled without reallocating.
void clearPart(PartSet& ps) {
    ps.list.ids.clear();
    ps.list.sorted = 0;
    ps.indexes.clear();
    ps.stale = 0;
}

// clearPart, with the memory of the list and its indexes given back.
void freePart(PartSet& ps) {
    clearPart(ps);
    std::vector<uint32_t>().swap(ps.list.ids);
    std::vector<BoundIndex>().swap(ps.indexes);
}

}  // namespace

void GroundingState::clearDeltas() {
    // Only predicates recorded in the dirty lists are touched. Resetting the marks lets the next
    // insertion register the predicate again.
    for (unsigned p : oldDirty) {
        clearPart(preds[p].part[P_DTRUE]);
        clearPart(preds[p].part[P_DUNDEF]);
        oldDirtyMark[p] = 0;
    }
    for (unsigned p : newDirty) {
        preds[p].newTrue.clear();
        preds[p].newUndef.clear();
        newDirtyMark[p] = 0;
    }
    oldDirty.clear();
    newDirty.clear();
    store.clearDeltas();
}

void GroundingState::swapDeltas() {
    for (unsigned p : oldDirty) {
        clearPart(preds[p].part[P_DTRUE]);
        clearPart(preds[p].part[P_DUNDEF]);
        oldDirtyMark[p] = 0;
    }
    oldDirty.clear();
    // The epoch is advanced before the new lists are read, so the inOld test below sees the stamps
    // of the iteration just finished.
    store.advanceEpoch();
    for (unsigned p : newDirty) {
        PredSets& ps = preds[p];
        for (int part : {P_DTRUE, P_DUNDEF}) {
            std::vector<uint32_t>& from = part == P_DTRUE ? ps.newTrue : ps.newUndef;
            OrderedIds& to = ps.part[part].list;
            to.ids.clear();
            for (uint32_t id : from)
                if (inOld(id, part == P_DTRUE)) to.ids.push_back(id);
            from.clear();
            std::sort(to.ids.begin(), to.ids.end());  // ids, to drop repeated entries
            to.ids.erase(std::unique(to.ids.begin(), to.ids.end()), to.ids.end());
            to.sorted = 0;
            normalizeIds(store, to);
        }
        newDirtyMark[p] = 0;
        // The predicate is recorded as old-dirty, so the next swapDeltas or clearDeltas clears its
        // parts.
        oldDirtyMark[p] = 1;
        oldDirty.push_back(p);
    }
    newDirty.clear();
    // This iteration's new-delta counts become the previous-iteration counts used to order the
    // next joins.
    std::swap(sizeDelta, sizeNewDelta);
}

void GroundingState::UpdateI() {
    // Each id is appended to the part's list and to every bound index already built, under the
    // hash of its bound arguments. A hash seen for the first time opens a new bucket.
    auto append = [this](unsigned p, int part, uint32_t id) {
        PartSet& ps = preds[p].part[part];
        ps.list.ids.push_back(id);
        for (BoundIndex& idx : ps.indexes) {
            uint64_t h = hashBound(store, store.argsOf(id), store.arityOf(id), idx.mask);
            auto [it, fresh] = idx.bucketOf.try_emplace(h, static_cast<uint32_t>(idx.buckets.size()));
            if (fresh) idx.buckets.emplace_back();
            idx.buckets[it->second].ids.push_back(id);
        }
    };
    std::sort(oldDirty.begin(), oldDirty.end());
    for (unsigned p : oldDirty) {
        for (uint32_t id : preds[p].part[P_DTRUE].list.ids) {
            ++sizeI[p];
            sizeDelta[p] = 0;
            // An atom already true is skipped. One moving from undefined to true loses F_IUNDEF,
            // but its id stays in the undefined list, counted as stale.
            if (store.flags(id) & AtomStore::F_ITRUE) continue;
            store.setFlag(id, AtomStore::F_ITRUE);
            if (store.flags(id) & AtomStore::F_IUNDEF) {
                store.clearFlag(id, AtomStore::F_IUNDEF);
                ++preds[p].part[P_IUNDEF].stale;
            }
            append(p, P_ITRUE, id);
        }
    }
    // The true pass finishes for every predicate before this pass starts. An atom in both deltas
    // therefore ends true: here F_ITRUE makes it skip.
    for (unsigned p : oldDirty) {
        for (uint32_t id : preds[p].part[P_DUNDEF].list.ids) {
            ++sizeI[p];
            sizeDelta[p] = 0;
            if (store.flags(id) & (AtomStore::F_IUNDEF | AtomStore::F_ITRUE)) continue;
            store.setFlag(id, AtomStore::F_IUNDEF);
            append(p, P_IUNDEF, id);
        }
    }
}

void GroundingState::releaseDeltas() {
    clearDeltas();
    for (PredSets& ps : preds) {
        freePart(ps.part[P_DTRUE]);
        freePart(ps.part[P_DUNDEF]);
        std::vector<uint32_t>().swap(ps.newTrue);
        std::vector<uint32_t>().swap(ps.newUndef);
    }
    store.releaseDeltas();
    // Released only after SimplifyGroundIDB, which reads gatomToId.
    std::vector<uint32_t>().swap(gatomToId);   // read only by SimplifyGroundIDB, which is done
}

void GroundingState::releaseWorkingMemory() {
    dictionary.reset();
    aggWork.clear();
    store.releaseLookup();   // the deltas went before the constraints
    for (PredSets& ps : preds) {
        freePart(ps.part[P_EDB]);
        for (int part : {P_ITRUE, P_IUNDEF}) std::vector<BoundIndex>().swap(ps.part[part].indexes);
    }
}

// materializeI must run while the store and preds still exist. releaseTables frees them before
// expandRules builds GroundIDB from the rule buffer.
void GroundingState::finish() {
    materializeI();
    releaseTables();
    expandRules();
    flushConstraints();
}

void GroundingState::releaseTables() {
    // Assigning a fresh store drops every interned atom.
    store = AtomStore();
    std::vector<PredSets>().swap(preds);
    ReturnFreeMemory();   // the store's small arrays and the sets' lists, before the rules come
}

void GroundingState::materializeI() {
    I.positive.clear();
    I.undefined.clear();
    I.positive.grow();
    I.undefined.grow();
    for (unsigned p = 0; p < preds.size(); ++p) {
        for (int part : {P_ITRUE, P_IUNDEF}) {
            PartSet& ps = preds[p].part[part];
            normalize(ps, part);
            if (ps.list.ids.empty()) continue;
            ATOMSET& set = (part == P_ITRUE ? I.positive : I.undefined).getSet(p);
            uint8_t flag = part == P_ITRUE ? AtomStore::F_ITRUE : AtomStore::F_IUNDEF;
            std::size_t members = ps.list.ids.size();   // at most: some may have left the part
            // The reservation is an upper bound; it takes the first member's arity for every
            // member.
            set.reserve(members, members * store.arityOf(ps.list.ids.front()));
            for (uint32_t id : ps.list.ids) {
                // Ids that left the part are skipped, such as an undefined entry that later became
                // true (flag cleared in UpdateI).
                if (!(store.flags(id) & flag)) continue;
                set.add(p, store.argsOf(id), store.arityOf(id));
            }
        }
    }
}

bool GroundingState::Ground() {
    unsigned components = depgraph.getNumberOfComponents();
    for (unsigned i = 0; i < components; ++i) {
        // The deltas of the previous component must not feed this one.
        clearDeltas();
        PROGRAM const& program = depgraph.getComponentProgram(i);
        bool changed = false;
        for (auto it = program.begin(); it != program.exit_end(); ++it) {
            RULE const& r = **it;
            if (hasUnstratifiedAggregates(r, i)) SafeExit(1);
            if (isAlreadyInstantiated(r, i)) continue;
            // Exit rules are instantiated once with iteration 1. Their delta becomes the old delta
            // of recursive iteration 0 through the first swapDeltas.
            InstantiateRule(r, true, changed, 1, i);
            if (failedInstantiation(r)) {
                finish();
                return false;
            }
        }
        for (unsigned j = 0;; ++j) {
            changed = false;
            swapDeltas();
            for (auto it = program.exit_end(); it != program.end(); ++it) {
                RULE const& r = **it;
                if (hasUnstratifiedAggregates(r, i)) SafeExit(1);
                if (isAlreadyInstantiated(r, i)) continue;
                InstantiateRule(r, false, changed, j, i);
                if (failedInstantiation(r)) {
                    finish();
                    return false;
                }
            }
            // UpdateI runs before the break test, so the last iteration's delta also reaches I.
            UpdateI();
            if (!changed) break;
        }
        // The solved marks let fillGConjunction decide negative literals over this component's
        // predicates.
        for (unsigned node : depgraph.getComponentNodes(i))
            if (node < predicateCount) solved[node] = true;
    }

    timer.postprocessing.start();
    bool anyTrue = false;
    for (PredSets const& ps : preds)
        if (!ps.part[P_ITRUE].list.ids.empty()) anyTrue = true;
    if (anyTrue) SimplifyGroundIDB();
    timer.postprocessing.stop();
    releaseDeltas();
    // The deltas were many small blocks; the constraints go to mapped chunks.
    ReturnFreeMemory();

    timer.constraints.start();
    // Constraints are grounded only after all components, against the final I.
    for (CONSTRAINT const& c : Constraints) {
        if (ignoreConstraint(c)) continue;
        InstantiateConstraint(c, 1);
        if (failedInstantiation(c)) {
            // The timer is stopped on the failure path too.
            timer.constraints.stop();
            finish();
            return false;
        }
    }
    timer.constraints.stop();

    for (WEAKCONSTRAINT const& w : WConstraints) {
        InstantiateWeakConstraint(w, 1);
        if (failedInstantiation(w)) {
            finish();
            return false;
        }
    }
    // The working memory is released only on the success path; the failure paths go straight to
    // finish.
    releaseWorkingMemory();
    finish();
    return true;
}

}  // namespace grounding
