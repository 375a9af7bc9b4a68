// Statistics of a run (-stats, -stats++): the block after grounding and the final block.
//
// Everything goes to standard error. The size estimates use unsigned 32-bit arithmetic on
// purpose: they are rough figures of a naive grounding and wrap instead of failing.
#include "driver/stats.h"

#include <iostream>
#include <ostream>

#include "driver/options.h"
#include "frontends/planning/plan.h"
#include "generation/generate.h"
#include "model/aggregate.h"
#include "model/interpret.h"
#include "model/program.h"

namespace {

// U to the power e by repeated multiplication; wraps modulo 2^32 (0^0 is 1).
unsigned power(unsigned U, std::size_t e) {
    // Starting from 1 means an exponent of zero yields one, so a clause without variables counts
    // as a single ground instance; for example U = 3 and e = 2 give 3 * 3 = 9.
    unsigned r = 1;
    for (std::size_t i = 0; i < e; ++i) r *= U;
    return r;
}

// Variables go into a set, so one occurring in several atoms is counted once: p(X,Y) and q(Y)
// together add {X, Y}, two variables.
void addAtomVars(ATOM const& a, std::set<unsigned>& vars) {
    if (a.isAggregate()) return;  // variables local to an aggregate are not counted
    for (TERM const& t : a.getArgs())
        if (t.isVar()) vars.insert(t.getVar());
}

// Elements of the ground set of a ground aggregate literal (0 for other atoms).
std::size_t groundSetSize(GATOM const& a) {
    // Only aggregate atoms have a ground set; the function pointer is checked because a null
    // pointer also counts as zero elements.
    if (!a.isAggregate()) return 0;
    AGGREGATEFUNCTION const* f = a.getAtom().getAggregate().getAggregateFunctionPtr();
    return f ? f->getGroundSet().size() : 0;
}

// The residual Herbrand universe: interned constants, strings and integers.
unsigned residualUniverse() { return TERM::Strings.size() + TERM::Integers.size(); }

char const* yesNo(bool b) { return b ? "yes" : "no"; }

}  // namespace

// Both positive and negative literals add their variables, since the naive estimate instantiates
// every variable of the clause over the whole universe.
void addVarsTo(TCONJUNCTION<TLITERAL<ATOM>> const& conjunction, std::set<unsigned>& vars) {
    for (auto const& l : conjunction) addAtomVars(l.getAtom(), vars);
}

void addVarsTo(TDISJUNCTION<ATOM> const& disjunction, std::set<unsigned>& vars) {
    for (auto const& a : disjunction) addAtomVars(a, vars);
}

// A constraint has only a body, so only the body's variables are gathered.
void addVarsTo(TCONSTRAINT<TLITERAL<ATOM>> const& constraint, std::set<unsigned>& vars) {
    addVarsTo(constraint.getBody(), vars);
}

// Sums U^arity over the predicates of the given type, i.e. every ground atom a naive grounding
// could form; p/2 and q/0 with U = 3 give 9 + 1 = 10. The first two predicate indices are skipped.
unsigned tallyGroundAtoms(PREDICATE_NAMES::TYPE type, unsigned U) {
    unsigned sum = 0;
    for (unsigned i = 2; i < ATOM::Predicates.size(); ++i)
        if (ATOM::Predicates.getType(i) == type) sum += power(U, ATOM::Predicates.getArity(i));
    return sum;
}

// Each rule adds U raised to the number of distinct variables in its head and body; p(X) :- q(X,Y)
// with U = 10 adds 10^2 = 100.
unsigned tallyGroundRules(std::vector<TRULE<ATOM, TLITERAL<ATOM>>> const& rules, unsigned U) {
    unsigned sum = 0;
    std::set<unsigned> vars;
    for (auto const& r : rules) {
        // The set is reused across rules and emptied first, so one rule's variables never inflate
        // the next rule's count.
        vars.clear();
        if (auto const* b = r.getBody()) addVarsTo(*b, vars);
        if (auto const* h = r.getHead()) addVarsTo(*h, vars);
        sum += power(U, vars.size());
    }
    return sum;
}

unsigned tallyGroundConstraints(std::vector<TCONSTRAINT<TLITERAL<ATOM>>> const& constraints,
                                unsigned U) {
    unsigned sum = 0;
    std::set<unsigned> vars;
    for (auto const& c : constraints) {
        vars.clear();
        addVarsTo(c, vars);
        sum += power(U, vars.size());
    }
    return sum;
}

// Counts the literals of the ground program: head atoms, body literals, and each element of the
// ground set of an aggregate literal in a rule or constraint body. Weak constraints add only their
// own size.
unsigned tallyStructuralSize(std::vector<TRULE<GATOM, TLITERAL<GATOM>>> const& rules,
                             std::vector<TCONSTRAINT<TLITERAL<GATOM>>> const& constraints,
                             std::vector<TWEAKCONSTRAINT<TLITERAL<GATOM>>> const& wconstraints) {
    unsigned sum = 0;
    for (auto const& r : rules) {
        if (auto const* h = r.getHead()) sum += static_cast<unsigned>(h->size());
        if (auto const* b = r.getBody()) {
            sum += static_cast<unsigned>(b->size());
            for (auto const& l : *b) sum += static_cast<unsigned>(groundSetSize(l.getAtom()));
        }
    }
    for (auto const& c : constraints) {
        sum += static_cast<unsigned>(c.size());
        for (auto const& l : c.getBody()) sum += static_cast<unsigned>(groundSetSize(l.getAtom()));
    }
    for (auto const& w : wconstraints) sum += static_cast<unsigned>(w.size());
    return sum;
}

// The option line always comes first and the structural size always last; between them the stats
// level selects a short or a detailed block.
void PrintGroundingStatistics() {
    std::ostream& out = std::cerr;
    // U is computed once and used as the base of every estimate below.
    unsigned const U = residualUniverse();
    out << "\n\nOptions: "
        << "  ORb = " << int(OptionBasicRewrite) << "  ORp = " << int(OptionProjectionRewrite)
        << "  ORdr = " << int(OptionRewriteDeleteRules) << "  OMS = " << int(OptionMagicSets)
        << "  OS = " << int(OptionSubsumptionChecking) << "  OGp = " << int(OptionGroundingProp)
        << "  OGo = " << OptionGroundingReorder << "  OGs = " << int(OptionGroundingSemiNaive)
        << "  OH = " << int(OptionUseHeuristics) << "  OPf = " << int(OptionPartialChecksForwards)
        << "\n\n";
    // Level 1 shows only the sizes of the ground program; every other level also shows the naive
    // estimates and the non-ground sizes.
    if (OptionStatsLevel == 1) {
        out << "\nResidual Instantiation\n"
            << " Rules                    : " << GroundIDB.size() << '\n'
            << " Constraints              : " << GroundConstraints.size() << '\n'
            << " Weak Constraints         : " << GroundWConstraints.size() << '\n';
    } else {
        // Only EDB and IDB predicates make up the Herbrand base; predicates of every other type
        // are left out of this sum.
        unsigned const herbrandBase =
            tallyGroundAtoms(PREDICATE_NAMES::PRED_EDB, U) + tallyGroundAtoms(PREDICATE_NAMES::PRED_IDB, U);
        out << '\n'
            << "Predicates                : " << ATOM::Predicates.size() << '\n'
            << "|Herbrand Base|           : " << herbrandBase << '\n'
            << "|Residual Herbrand Univ.| : " << U << '\n'
            << "|Residual Herbrand Base|  : " << GINTERPRET::SIZE << '\n'
            << "Facts (EDB)               : " << EDB.size() << '\n'
            << "Rules (IDB)               : " << IDB.size() << '\n'
            << " are ground?              : " << yesNo(IsIDBGround) << '\n'
            << " full grounding           : " << tallyGroundRules(IDB, U) << '\n'
            << " actual grounding         : " << GroundIDB.size() << '\n'
            << "Constraints               : " << Constraints.size() << '\n'
            << " are ground?              : " << yesNo(IsConstraintsGround) << '\n'
            << " full grounding           : " << tallyGroundConstraints(Constraints, U) << '\n'
            << " actual grounding         : " << GroundConstraints.size() << '\n'
            << "Weak Constraints          : " << WConstraints.size() << '\n'
            << " (actual) grounding       : " << GroundWConstraints.size() << '\n';
    }
    // Each fact counts as one, on top of the literals of the ground rules and constraints.
    unsigned const structural = tallyStructuralSize(GroundIDB, GroundConstraints, GroundWConstraints) +
                                static_cast<unsigned>(EDB.size());
    out << "Structural Size           : " << structural << '\n';
}

namespace {

// A time line of the final block: the driver's total timer alone without a generator, "n/a"
// when the generator computed no answer set, else the total timer plus the generator's timer.
void printAnswerTime(std::ostream& out, char const* label, MODEL_GENERATOR const* g,
                     TIMER const* generatorTimer) {
    // Reads the process-wide timer; when a generator exists, its own timer is added to the total
    // rather than replacing it.
    out << label;
    if (g == nullptr) out << timer.total;
    else if (g->answerSetsComputed == 0) out << "n/a";
    else out << (timer.total + *generatorTimer);
    out << '\n' << " (including instantiation)" << '\n';
}

}  // namespace

// The generator is null when no search ran; then only the driver's timers feed the time lines.
void PrintFinalStatistics(MODEL_GENERATOR const* generator) {
    std::ostream& out = std::cerr;
    // The generator's statistics come before the two answer-time lines so they stay at the head of
    // the final block.
    if (generator) generator->printStatistics(out);
    printAnswerTime(out, "Time for first answer set : ", generator,
                    generator ? &generator->firstAnswerTimer : nullptr);
    printAnswerTime(out, "Time for all answer sets  : ", generator,
                    generator ? &generator->totalTimer : nullptr);
    // Levels 2 and above add the per-stage timers before and inside instantiation.
    if (OptionStatsLevel >= 2) {
        out << "Parsing                   : " << timer.parsing << '\n'
            << "Rewriting-Basic           : " << timer.rewritingBasic << '\n'
            << "Rewriting-Projection      : " << timer.rewritingProjection << '\n'
            << "SubsumptionChecking       : " << timer.subsumption << '\n';
    }
    out << "Instantiation time        : " << timer.instantiation << '\n';
    if (OptionStatsLevel >= 2) {
        out << " Depgraph                 : " << timer.depgraph << '\n'
            << " Postprocessing           : " << timer.postprocessing << '\n'
            << " Constraints              : " << timer.constraints << '\n';
        // Printed only with front-end 7 and the lowest bit of FPlan set.
        if (OptionFrontend == 7 && (FPlan & 1))
            out << "Plan sec.checks/cache hits: " << planCheckCounter << "/" << planCacheHit << '\n';
    }
    if (generator) {
        generator->printTimers(out);
    } else {
        // No search ran: a generator over the empty program prints the (zero) timers in the
        // generator's own format.
        std::vector<TRULE<GATOM, TLITERAL<GATOM>>> rules;
        // The empty vectors are declared before the placeholder in the same block, so they exist
        // for its whole lifetime.
        std::vector<TCONSTRAINT<TLITERAL<GATOM>>> constraints;
        std::vector<TWEAKCONSTRAINT<TLITERAL<GATOM>>> wconstraints;
        MODEL_GENERATOR placeholder(rules, constraints, wconstraints,
                                    {.flags = MODEL_GENERATOR::CHECK_STABILITY});
        placeholder.printTimers(out);
    }
    // The note is printed at every stats level, whether or not a search ran.
    out << "\n(Timers are informational only and must not be used for benchmarks.  See\n"
        << " bench/ in the Qorvel sources and its notes for further information.)\n";
}
