// After grounding: the ground atoms sorted into fluents, actions and action
// costs, the ground constraint that forbids $abs in every answer set, and the
// test whether the causation rules of each step are mux-stratified; the check
// callback that the main search calls for each candidate plan, and the check
// of one plan with its plan caches.
//
// A planned action that is not executable, or a violated dynamic constraint,
// derives $abs; forbidding it here (and not in the rule program) lets a check
// of the plan's security build its own program from the same ground rules.
#include <iostream>
#include <set>

#include "base/exit.h"
#include "base/settings.h"
#include "frontends/planning/kprogram.h"
#include "frontends/planning/plan.h"
#include "frontends/planning/plancache.h"
#include "generation/generate.h"
#include "model/aggregate.h"
#include "model/depgraph.h"
#include "model/program.h"

unsigned planCheckCounter = 0;
unsigned planCacheHit = 0;

namespace {

constexpr const char* kCostPrefix = "$costs_";

// One plan cache per check method: index 0 for method 1, 1 for method 2.
PlanCache collectedPlans[2];

// Per step s (from 0 to L-1): the ground rules that cause a fluent at time
// s+1, and per rule the later rules of the step that it excludes.
std::vector<std::vector<GRULE>> causationRules;
std::vector<std::vector<std::vector<unsigned long>>> mutexLists;

bool everyComponentStratified(const std::vector<GRULE>& rules) {
    DEPGRAPH<GATOM> graph(rules, std::vector<GCONSTRAINT>{}, DG_NEGATIVE_DISJUNCTIVE_EDGES);
    for (unsigned c = 0; c < graph.getNumberOfComponents(); ++c)
        if (!graph.isStratified(c)) return false;
    return true;
}

bool isFluentAtom(GATOM a) { return (*fluentGatoms)[a.getIndex()] != 0; }

// Two literals that cannot hold together: the two signs of one fluent as
// positive literals, or one ground atom with both signs of default negation.
bool conflicting(const GLITERAL& l, const GLITERAL& m) {
    if (l.isPositive() && m.isPositive()) {
        const ATOM& a = l.getAtom().getAtom();
        const ATOM& b = m.getAtom().getAtom();
        const std::string_view na = a.getPredItem().view(), nb = b.getPredItem().view();
        const bool sa = !na.empty() && na[0] == '-', sb = !nb.empty() && nb[0] == '-';
        return sa != sb && na.substr(sa) == nb.substr(sb) && compare(&a.getArgs(), &b.getArgs()) == 0;
    }
    return l.getAtom() == m.getAtom();
}

// The exclusion lists of step s: rule b excludes a later rule c once for each
// body literal of b on a fluent of time s that conflicts with a literal of c.
void computeExclusions(unsigned s) {
    const std::vector<GRULE>& rules = causationRules[s];
    for (size_t b = 0; b < rules.size(); ++b) {
        for (size_t c = b + 1; c < rules.size(); ++c) {
            for (const GLITERAL& lb : *rules[b].getBody()) {
                if (!isFluentAtom(lb.getAtom()) || atomTime(lb.getAtom().getAtom()) != int(s)) continue;
                for (const GLITERAL& m : *rules[c].getBody()) {
                    if (lb.isNegative() && m.isNegative()) break;
                    if (conflicting(lb, m)) {
                        mutexLists[s][b].push_back(c);
                        break;
                    }
                }
            }
        }
    }
}

// True when every way of taking or leaving the rules of the step that exclude
// others (leaving out the rules they exclude) gives a stratified program. The
// branches are walked depth first on an explicit stack, the branch without a
// rule before the branch with it, stopping at the first that fails.
bool muxStrat(unsigned step) {
    const std::vector<GRULE>& rules = causationRules[step];
    struct Branch {
        size_t next;
        std::vector<size_t> selected;
        std::set<unsigned long> excluded;
    };
    std::vector<Branch> stack;
    stack.push_back({0, {}, {}});
    while (!stack.empty()) {
        Branch b = std::move(stack.back());
        stack.pop_back();
        while (b.next < rules.size()) {
            const size_t i = b.next++;
            if (b.excluded.count(i)) continue;
            const std::vector<unsigned long>& excludes = mutexLists[step][i];
            if (excludes.empty()) {
                b.selected.push_back(i);
                continue;
            }
            // Rule i excludes others: the branch with it waits on the stack
            // while this one goes on without it.
            Branch with = b;
            with.excluded.insert(excludes.begin(), excludes.end());
            with.selected.push_back(i);
            stack.push_back(std::move(with));
        }
        std::vector<GRULE> selection;
        selection.reserve(b.selected.size());
        for (size_t i : b.selected) selection.push_back(rules[i]);
        if (!everyComponentStratified(selection)) return false;
    }
    return true;
}

GATOM propositional(const char* name) {
    const int64_t i = GATOM::h2iTable.find(ATOM(name, nullptr, PREDICATE_NAMES::PRED_IDB));
    if (i < 0) InternalError("freeze violation");
    return GATOM(unsigned(i));
}

// A literal that the candidate makes false.
bool falseUnder(const GLITERAL& l, const GINTERPRET& G) {
    const TruthValue v = G.getTruthValue(l.getAtom());
    return l.isPositive() ? v == FALSE : (v > 3 || v == MUST_BE_TRUE);
}

bool onActionAtom(const GLITERAL& l) { return (*actionGatoms)[l.getAtom().getIndex()] != 0; }

// True when the ground program of the rules and constraints has no answer set.
bool executeCheck(std::vector<GRULE>& rules, std::vector<GCONSTRAINT>& constraints) {
    std::vector<GWEAKCONSTRAINT> weak;
    MODEL_GENERATOR mg(rules, constraints, weak,
                       {.modelsWanted = 1,
                        .flags = MODEL_GENERATOR::CHECK_STABILITY | MODEL_GENERATOR::COMPUTE_GUS,
                        .aggregateFunctionCount = AGGREGATEATOM::aggregateFunctionsCount,
                        .heuristicSequence = HeuristicSequence,
                        .combinationSequence = HeuristicCombinationSequence});
    mg.run();
    return mg.answerSetsComputed == 0;
}

} // namespace

void PlanCallbackAfterGrounding() {
    fluentGatoms = new GATOMSET;
    actionGatoms = new GATOMSET;
    costGatoms = new GATOMSET;
    for (unsigned i = 0; i < GATOMSET::SIZE; ++i) {
        const NAMES_ITEM& name = GATOM(i).getAtom().getPredItem();
        if (fluents.find(name.getPositiveName()).second) (*fluentGatoms)[i] = 1;
        else if (actions.find(name.getName()).second) (*actionGatoms)[i] = 1;
        else if (costsUsed && name.view().rfind(kCostPrefix, 0) == 0) (*costGatoms)[i] = 1;
    }
    const int64_t abs = GATOM::h2iTable.find(ATOM("$abs", nullptr, PREDICATE_NAMES::PRED_IDB));
    if (abs < 0) InternalError("freeze violation");
    GCONJUNCTION body;
    body.add(GLITERAL(GATOM(unsigned(abs)), false));
    GroundConstraints.push_back(GCONSTRAINT(body));

    // The causation rules and exclusion lists serve only the mux-stratification
    // test of secure and interactive planning; other runs need none of them.
    if (!(FPlan & 1) && !(FPlan & 4)) return;
    if (everyComponentStratified(GroundIDB)) return;
    const int L = maxPlanLength;
    if (L <= 0) return;
    causationRules.assign(size_t(L), {});
    mutexLists.assign(size_t(L), {});
    if (FPlan & 2) return;
    for (const GRULE& r : GroundIDB) {
        if (!r.getHead() || !r.getBody()) continue;
        const GATOM h = (*r.getHead())[0];
        const int t = atomTime(h.getAtom());
        if (!isFluentAtom(h) || t <= 0 || t > L) continue;
        causationRules[size_t(t - 1)].push_back(r);
        mutexLists[size_t(t - 1)].emplace_back();
    }
    for (unsigned s = unsigned(L); s-- > 0;) {
        computeExclusions(s);
        if (!muxStrat(s)) {
            std::cerr << "Warning: The domain is probably not mux-stratified, secure check might not work "
                         "correctly."
                      << std::endl;
            break;
        }
    }
}

bool PlanCallbackCheck(MODEL_GENERATOR*, const INTERPRET*, const GINTERPRET* G) {
    if (!(FPlan & 1)) return true;
    if (FPsoundcheck >= 0 && checkPlan(*G, GroundIDB, GroundConstraints, unsigned(FPsoundcheck))) return true;
    if (FPcompletecheck >= 0 && checkPlan(*G, GroundIDB, GroundConstraints, unsigned(FPcompletecheck)))
        return true;
    return checkPlan(*G, GroundIDB, GroundConstraints, FPcheck);
}

// The check program's answer sets are the courses of events under which the
// plan fails: the goal is not reached, or $abs holds (a planned action is not
// taken, or, by method 1, a constraint on later fluents or on the planned
// actions is violated). The plan is secure when there is none.
bool checkPlan(const GINTERPRET& G, const std::vector<GRULE>& rules, const std::vector<GCONSTRAINT>& constraints,
               unsigned method) {
    ++planCheckCounter;
    const GATOM goal = propositional("$goal");
    const GATOM abs = propositional("$abs");

    GATOMSET plan;
    for (unsigned i = 0; i < GATOMSET::SIZE; ++i)
        if (G[i] > 3 && (*actionGatoms)[i]) plan[i] = 1;
    PlanCache& cache = collectedPlans[method];
    if (const bool* cached = cache.find(plan)) {
        ++planCacheHit;
        return *cached;
    }

    std::vector<GRULE> checkRules;
    std::vector<GCONSTRAINT> checkConstraints;
    const GDISJUNCTION absHead{abs};
    for (unsigned i = 0; i < GATOMSET::SIZE; ++i) {
        if (!plan[i]) continue;
        GCONJUNCTION body;
        body.add(GLITERAL(GATOM(i), true));
        checkRules.emplace_back(&absHead, &body);
    }
    for (const GRULE& r : rules) {
        const GATOM h = (*r.getHead())[0];
        if ((*actionGatoms)[h.getIndex()]) {
            if (G.isTrue(h)) {
                const GDISJUNCTION head{h};
                checkRules.emplace_back(&head, r.getBody());
            }
            continue;
        }
        bool dropped = false;
        if (r.getBody())
            for (const GLITERAL& l : *r.getBody())
                if (onActionAtom(l) && falseUnder(l, G)) dropped = true;
        if (!dropped) checkRules.push_back(r);
    }

    bool goalSeen = false;
    auto handle = [&](const GCONSTRAINT& c) {
        if (method == 0) {
            checkRules.emplace_back(&absHead, &c.getBody());
        } else {
            GCONJUNCTION body(c.getBody());
            body.add(GLITERAL(abs, true));
            checkConstraints.emplace_back(body);
        }
    };
    for (const GCONSTRAINT& c : constraints) {
        if (c.empty()) continue;
        const GATOM first = c[0].getAtom();
        if (first == goal) {
            goalSeen = true;
            continue;
        }
        if (first == abs || first.getAtom().getType() == PREDICATE_NAMES::PRED_AGGREGATE) continue;
        bool settled = false;
        for (const GLITERAL& l : c) {
            const unsigned i = l.getAtom().getIndex();
            if ((*fluentGatoms)[i] && atomTime(l.getAtom().getAtom()) != 0) {
                handle(c);
            } else if ((*actionGatoms)[i]) {
                if (!falseUnder(l, G)) handle(c);
            } else {
                continue;
            }
            settled = true;
            break;
        }
        if (!settled) checkConstraints.push_back(c);
    }
    GCONJUNCTION last;
    if (goalSeen) last.add(GLITERAL(goal, false));
    last.add(GLITERAL(abs, true));
    checkConstraints.emplace_back(last);

    // The nested search runs without aggregate propagation. The only aggregate
    // of a planning program is the action limit's (background knowledge may
    // hold none), the sole literal of each of its ground constraints, which are
    // left out above; a check program that still held one would be searched
    // wrongly, so it is refused instead.
    auto aggregate = [](const GCONJUNCTION& body) {
        for (const GLITERAL& l : body)
            if (l.isAggregate()) return true;
        return false;
    };
    bool aggregates = false;
    for (const GRULE& r : checkRules)
        if (r.getBody() && aggregate(*r.getBody())) aggregates = true;
    for (const GCONSTRAINT& c : checkConstraints)
        if (aggregate(c)) aggregates = true;
    if (aggregates) {
        std::cerr << "The secure-plan check cannot handle the aggregate of an action limit in its check program;"
                  << " secure planning with these action limits is not supported." << std::endl;
        SafeExit(1);
    }

    const bool secure = executeCheck(checkRules, checkConstraints);

    cache.insert(plan, secure, unsigned(planCacheSize));
    return secure;
}
