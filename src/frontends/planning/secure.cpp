// After grounding: the ground atoms sorted into fluents, actions and action
// costs, and the ground constraint that forbids $abs in every answer set;
// the check callback that the main search calls for each candidate plan.
//
// A planned action that is not executable, or a violated dynamic constraint,
// derives $abs; forbidding it here (and not in the rule program) lets a check
// of the plan's security build its own program from the same ground rules.
#include <deque>
#include <iostream>
#include <map>

#include "base/exit.h"
#include "base/settings.h"
#include "frontends/planning/kprogram.h"
#include "frontends/planning/plan.h"
#include "generation/generate.h"
#include "model/aggregate.h"
#include "model/program.h"

unsigned planCheckCounter = 0;
unsigned planCacheHit = 0;

namespace {

constexpr const char* kCostPrefix = "$costs_";

// The verdicts of one check method: plan -> secure, and the plans in order
// of insertion (newest at the front) for the eviction of the oldest.
struct PlanCache {
    std::map<GATOMSET, bool> verdicts;
    std::deque<GATOMSET> order;
};

PlanCache collectedPlans[2];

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
    const unsigned wanted = 1;
    MODEL_GENERATOR mg(rules, constraints, weak, nullptr, nullptr, nullptr, wanted, nullptr,
                       MODEL_GENERATOR::CHECK_STABILITY | MODEL_GENERATOR::COMPUTE_GUS, nullptr, nullptr,
                       false, nullptr, false, false, false, false, 0, AGGREGATEATOM::aggregateFunctionsCount,
                       HeuristicSequence, HeuristicCombinationSequence);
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
}

bool PlanCallbackCheck(MODEL_GENERATOR*, const INTERPRET*, const GINTERPRET* G) {
    if (!(FPlan & 1)) return true;
    if (FPsoundcheck >= 0 && checkPlan(*G, GroundIDB, GroundConstraints, unsigned(FPsoundcheck))) return true;
    if (FPcompletecheck >= 0 && checkPlan(*G, GroundIDB, GroundConstraints, unsigned(FPcompletecheck)))
        return true;
    return checkPlan(*G, GroundIDB, GroundConstraints, FPcheck);
}

bool SecurePlanningAvailable() { return false; }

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
    if (auto it = cache.verdicts.find(plan); it != cache.verdicts.end()) {
        ++planCacheHit;
        return it->second;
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

    const bool secure = executeCheck(checkRules, checkConstraints);

    cache.verdicts.emplace(plan, secure);
    cache.order.push_front(plan);
    const unsigned capacity = unsigned(planCacheSize);
    if (cache.order.size() > capacity) {
        for (unsigned n = capacity / 10 + 1; n > 0 && !cache.order.empty(); --n) {
            cache.verdicts.erase(cache.order.back());
            cache.order.pop_back();
        }
    }
    return secure;
}
