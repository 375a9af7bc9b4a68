// Ground constraints and weak constraints, grounded once I is final.
//
// A constraint whose ground body is empty holds in every answer set's complement: grounding
// reports that no answer set exists. A weak constraint whose ground body is empty is violated
// by every answer set and goes to ViolatedWConstraints. A constraint that the minimality of
// answer sets already implies (ignoreConstraint) is not grounded at all.
#include <climits>
#include <cstdlib>
#include <iostream>

#include "base/exit.h"
#include "grounding/grounding-internal.h"
#include "model/print.h"
#include "model/program.h"

namespace grounding {

namespace {

// Writes the message, the weak constraint's body and its weights to standard error, then exits
// with status 1; it never returns.
[[noreturn]] void weakError(char const* what, WEAKCONSTRAINT const& w) {
    std::cerr << what << ":~ " << static_cast<CONJUNCTION const&>(w) << ". ";
    w.printWeights(std::cerr);
    std::cerr << std::endl;
    SafeExit(1);
}

// Exactly one rule of `program` has an atom of `atom`'s predicate in its head.
bool findSingleDefinition(PROGRAM const& program, ATOM const& atom, RULE const*& found) {
    // A rule counts once however many of its head atoms share the predicate. A second defining
    // rule stops the scan with found reset to null, and an empty program gives false with found
    // null.
    found = nullptr;
    unsigned count = 0;
    for (RULE const* r : program) {
        bool counts = false;
        for (ATOM const& h : *r->getHead())
            if (h.getIndex() == atom.getIndex()) counts = true;
        if (!counts) continue;
        if (++count > 1) {
            found = nullptr;
            return false;
        }
        found = r;
    }
    return count == 1;
}

}  // namespace

// Looks at the positive literals only. The first IDB one, q, must have a single defining rule r in
// its component. Every later IDB literal must have q's arguments, a predicate not seen earlier in
// the body, and the same single rule r. For `:- a(X), b(X).` with only `a(X) | b(X) :- c(X).`,
// count reaches 2 and the head atoms share their arguments, so the constraint is ignored.
bool GroundingState::ignoreConstraint(CONSTRAINT const& c) const {
    std::size_t n = c.positiveCount();
    std::size_t qi = n;
    for (std::size_t k = 0; k < n; ++k)
        if (c[k].getType() == PREDICATE_NAMES::PRED_IDB) {
            qi = k;
            break;
        }
    if (qi == n) return false;
    ATOM const& q = c[qi].getAtom();
    unsigned a = depgraph.getAtomComponent(q, false);
    // An IDB literal whose predicate has no component makes the constraint ignored, here and for
    // later literals.
    if (a == DEPGRAPH<ATOM>::NO_COMPONENT) return true;
    PROGRAM const& prog = depgraph.getComponentProgram(a);
    RULE const* r = nullptr;
    if (!findSingleDefinition(prog, q, r)) return false;
    unsigned count = 1;
    for (std::size_t k = qi + 1; k < n; ++k) {
        ATOM const& p = c[k].getAtom();
        if (p.getType() != PREDICATE_NAMES::PRED_IDB) continue;
        if (depgraph.getAtomComponent(p, false) == DEPGRAPH<ATOM>::NO_COMPONENT) return true;
        if (compare(p.getParams(), q.getParams()) != 0) return false;
        for (std::size_t e = 0; e < k; ++e)
            if (c[e].getIndex() == p.getIndex()) return false;
        RULE const* r2 = nullptr;
        if (!findSingleDefinition(prog, p, r2) || r2 != r) return false;
        ++count;
    }
    // Only q matched, and a single literal is never enough to ignore a constraint.
    if (count == 1) return false;
    TDISJUNCTION<ATOM> const& head = *r->getHead();
    for (ATOM const& h : head)
        if (compare(h.getParams(), head[0].getParams()) != 0) return false;
    return true;
}

template <class Clause, class Add>
void GroundingState::instantiateConstraintBody(Clause const& c, int kind, unsigned iteration,
                                               Add add) {
    useDelta = false;
    std::vector<LitInfo> lits = describeBody(c);
    currentBody = &lits;
    bool changed = false;
    // An empty body skips the join, and add then meets an empty ground body. For a constraint that
    // means no answer set; for a weak constraint the instance goes to ViolatedWConstraints.
    if (lits.empty()) {
        add(c);
    } else {
        OrderedBody body(lits, sizeI.data(), nullptr, solved.get(), true, iteration);
        // Kind 2 makes every body variable an output variable in the backjumping structures. Weak
        // constraint instances that differ in any variable are therefore all kept.
        if (!body.noGround()) InstantiateBody(body, kind, false, &c, changed, ~0u, 0);
    }
    currentBody = nullptr;
}

void GroundingState::InstantiateConstraint(CONSTRAINT const& c, unsigned iteration) {
    instantiateConstraintBody(c, 1, iteration,
                              [this](CONSTRAINT const& k) { AddToGroundCONSTRAINTS(k); });
}

void GroundingState::InstantiateWeakConstraint(WEAKCONSTRAINT const& w, unsigned iteration) {
    instantiateConstraintBody(w, 2, iteration,
                              [this](WEAKCONSTRAINT const& k) { AddToGroundWEAKCONSTRAINTS(k); });
}

void GroundingState::AddToGroundCONSTRAINTS(CONSTRAINT const& c) {
    GCONJUNCTION ground;
    fillGConjunction(ground, *currentBody, false);
    // When instantiation is printed, the output keeps only a constraint that can never hold.
    // Everything already ground or pending is dropped.
    if (ground.empty()) {
        status = GROUND_INCONSISTENT;
        if (printInstantiation) {
            std::cout << "% The following constraint will always be violated\n"
                      << "% :- " << static_cast<CONJUNCTION const&>(c) << ".\n"
                      << "% so this program does not have any answer set.\n"
                      << ":- not a_Constant_Never_Occurring_In_Regular_Programs.\n";
            GroundIDB.clear();
            GroundConstraints.clear();
            pendingRules.clear();
            pendingConstraints.clear();
        }
        return;
    }
    // Ground constraints are collected in chunks of kConstraintChunk, and a new reserved chunk
    // starts when the last one is full.
    if (pendingConstraints.empty() || pendingConstraints.back().size() == kConstraintChunk) {
        pendingConstraints.emplace_back();
        pendingConstraints.back().reserve(kConstraintChunk);
    }
    pendingConstraints.back().emplace_back(std::move(ground));
}

void GroundingState::flushConstraints() {
    // The total is counted first so GroundConstraints grows only once. Each chunk is released
    // right after its moves, so at most one chunk is held twice.
    std::size_t pending = 0;
    for (auto const& chunk : pendingConstraints) pending += chunk.size();
    GroundConstraints.reserve(GroundConstraints.size() + pending);
    for (auto& chunk : pendingConstraints) {
        for (GCONSTRAINT& c : chunk) GroundConstraints.push_back(std::move(c));
        std::vector<GCONSTRAINT>().swap(chunk);   // freed as it is moved: no second copy
    }
    pendingConstraints.clear();
}

void GroundingState::AddToGroundWEAKCONSTRAINTS(WEAKCONSTRAINT const& w) {
    GCONJUNCTION ground;
    fillGConjunction(ground, *currentBody, false);

    TERM weight = w.getWeight();
    if (weight.isVar()) {
        TERM v = substitution[weight.getVar()];
        // A variable weight must lie in [0, INT_MAX / 1000] so that scaling by 1000 cannot
        // overflow int; a weight of 3 becomes 3000.
        if (!v.isInteger() || v.getInt() < 0 || v.getInt() > INT_MAX / 1000)
            weakError("Weight must be a non-negative integer in ", w);
        weight = TERM::integer(v.getInt() * 1000);
    }
    TERM level = w.getLevel();
    if (level.isVar()) {
        TERM v = substitution[level.getVar()];
        if (!v.isInteger() || v.getInt() < 1) weakError("Level must be a positive integer in ", w);
        level = v;
    }
    // The upper bound applies to constant levels as well as substituted ones.
    if (level.isInteger() && level.getInt() > static_cast<int>(MAX_WEAK_CONSTRAINT_LEVEL))
        weakError("Level must be an integer of at most 100000 in ", w);

    // An instance with integer weight 0 is dropped. An instance with an empty ground body is
    // violated by every answer set.
    if (!weight.isInteger() || weight.getInt() != 0) {
        if (ground.empty()) ViolatedWConstraints.emplace_back(std::move(ground), weight, level);
        else GroundWConstraints.emplace_back(std::move(ground), weight, level);
    }
    // The maximum level is raised even for dropped zero-weight instances, since this update comes
    // after the weight check.
    if (level.isInteger() && level.getInt() > 0 &&
        static_cast<unsigned>(level.getInt()) > MaxWeakConstraintLevel)
        MaxWeakConstraintLevel = static_cast<unsigned>(level.getInt());
}

}  // namespace grounding
