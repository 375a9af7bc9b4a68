// Construction, one search pass (run), the optimum protocol over the passes (solve) and the
// reporting of answer sets of the model generator, with the protocol shared with the answer
// and check callbacks: the callbacks count what they print and set stopRequest to 1 to end the
// search; a rejected candidate sets it to 2, which sends the search back until the
// interpretation is unfounded-free again.
#include "generation/generate.h"

#include <iostream>

#include "base/exit.h"
#include "base/settings.h"
#include "model/depgraph.h"

MODEL_GENERATOR::MODEL_GENERATOR(std::vector<GRULE>& rules, std::vector<GCONSTRAINT>& constraints,
                                 std::vector<GWEAKCONSTRAINT>& weakConstraints, Config config)
    : modelsWanted(config.modelsWanted),
      weakConstraintsPresent(config.weakConstraintsPresent),
      weakConstraintsDeclared(config.weakConstraintsDeclared),
      traceWeakConstraints(config.traceWeakConstraints),
      optimumKnown(config.costLevels == 0),
      costBoundGiven(config.costBoundGiven),
      modeFlags(config.flags),
      answerCallback(config.answerCallback),
      checkCallback(config.checkCallback),
      aggregatesOccur(config.aggregatesOccur),
      everyOptimumWanted(config.everyOptimumWanted),
      initialCost_(config.initialCost),
      costLevels(config.costLevels),
      aggregateFunctionCount(config.aggregateFunctionCount),
      heuristicSequence(std::move(config.heuristicSequence)),
      combinationSequence(std::move(config.combinationSequence)),
      programRules(rules),
      programConstraints(constraints),
      programWeakConstraints(weakConstraints),
      queryConjunction(config.query),
      edbFacts(config.facts),
      baseInterpretation(config.interpretation) {
    unfoundedSet = new GATOMSET();
    core_.attachRules(headOccurrences, ruleStates, ruleShapes, literalAtoms);
    for (HeuristicCounters* c : {&counters, &lookaheadCounters, &complementCounters})
        if (costLevels != 0) {
            c->cost = new COST(costLevels, 0);
            c->satisfiedWeight = new COST(costLevels, 0);
        }
    costBound = new COST(std::move(config.costBound));
    lowerBound = new COST(std::move(config.initialCost));
    if ((modeFlags & COMPUTE_GUS) || OptionPartialChecksForwards || aggregatesOccur) {
        depgraphTimer.start();
        groundGraph = new DEPGRAPH<GATOM>(programRules, std::vector<GCONSTRAINT>(), 0);
        depgraphTimer.stop();
    }
    // Every cyclic head-cycle-free component is queued for its first unfounded-set
    // computation, in component order; the first pass consumes them. With aggregates the graph
    // stays, as aggregate atoms are looked up in it.
    if ((modeFlags & COMPUTE_GUS) && groundGraph->isCyclic()) {
        unsigned const C = groundGraph->getNumberOfComponents();
        gusEligible_.assign(C, 0);
        for (unsigned c = 0; c < C; ++c) {
            bool const cyclic =
                groundGraph->hasSelfRecursiveRule(c) || groundGraph->getComponentSize(c) >= 2;
            if (cyclic && groundGraph->isHCF(c)) {
                gusEligible_[c] = 1;
                gusActive = true;
            }
        }
        if (gusActive) {
            gusQueued.assign(C, 0);
            for (unsigned c = 0; c < C; ++c) pushComponent(c);
            gusPosBodyCount.assign(programRules.size(), 0);
            gusUseful.assign(programRules.size(), 0);
            gusFoundationBegin_.assign(C, 0);
            std::uint32_t room = 0;
            for (unsigned c = 0; c < C; ++c) {
                gusFoundationBegin_[c] = room;
                room += groundGraph->getComponentSize(c);
            }
            gusFoundation_.assign(room, 0);
            gusFoundationSize_.assign(C, 0);
            gusFoundationValid_.assign(C, 0);
        }
    }
    if (!gusActive && !(modeFlags & CHECK_STABILITY) && !aggregatesOccur) {
        delete groundGraph;
        groundGraph = nullptr;
    }
}

MODEL_GENERATOR::~MODEL_GENERATOR() {
    delete groundGraph;
    delete costBound;
    delete lowerBound;
    delete bestCost;
    delete bestModel;
    delete unfoundedSet;
}

void MODEL_GENERATOR::refuseUnsupported(char const* what) const {
    std::cerr << "Error: " << what << std::endl;
    SafeExit(1);
}

// Prepares what a pass needs once: the aggregate-atom marks and the ground graph that the
// stability check of a program not known to be head-cycle-free consults.
void MODEL_GENERATOR::checkSupported() {
    if (isAggregateAtom_.size() != GINTERPRET::SIZE) {
        isAggregateAtom_.assign(GINTERPRET::SIZE, 0);
        aggregateAtoms_.clear();
        buildShapes();
        for (unsigned a = 0; a < GINTERPRET::SIZE && a < GATOM::count(); ++a)
            if (GATOM(a).isAggregate()) {
                isAggregateAtom_[a] = 1;
                aggregateAtoms_.push_back(a);
            }
    }
    if ((modeFlags & CHECK_STABILITY) && !(modeFlags & HCF_PROGRAM) && !hcfKnown_) {
        if (!groundGraph) {
            depgraphTimer.start();
            groundGraph = new DEPGRAPH<GATOM>(programRules, std::vector<GCONSTRAINT>(), 0);
            depgraphTimer.stop();
        }
        hcfKnown_ = true;  // graph built; checkModel asks it whether head cycles exist
    }
}

void MODEL_GENERATOR::init(GINTERPRET& g) {
    core_.begin(g, counters);
    initialiseLinearDataStructures(g);  // a violation is found again by the well-founded start
}

void MODEL_GENERATOR::done() {
    freeLinearDataStructures();
    clearPropagationQueues();
    core_.end();
    frames_.clear();
}

void MODEL_GENERATOR::startFrom(GINTERPRET& g) {
    initTimer.start();
    init(g);
    initTimer.stop();
    wellFoundedTimer.start();
    stats_.wellFoundedInconsistent = !ComputeWellFounded(g);
    wellFoundedTimer.stop();
}

void MODEL_GENERATOR::run() {
    checkSupported();
    lastStableLevel = 0;
    lastCandidateLevel = 0;
    totalTimer.start();
    if (!firstAnswerTimer.isRunning() && answerSetsPrinted == 0) firstAnswerTimer.start();
    stopRequest = 0;
    {
        GINTERPRET g;
        g.setCost(*lowerBound);
        startFrom(g);
        *lowerBound = g.getCost();
        if (!stats_.wellFoundedInconsistent) {
            core_.openLevel();  // the top of the search
            g.setLogging(true);
            findModelsContaining(g);
            g.setLogging(false);
        }
        // The answer callback stops the first-answer timer at the first answer set it prints;
        // when none was printed (or a callback left it running) the pass ends it.
        if (firstAnswerTimer.isRunning()) firstAnswerTimer.stop();
        totalTimer.stop();
        core_.restoreAll();
        done();
    }
}

// The time spent in the callbacks is reported only by the statistics; without them the two
// clock reads per answer set are left out (they showed in enumerations of many answer sets).
bool MODEL_GENERATOR::timedCallback(CALLBACK callback, GINTERPRET const* g) {
    if (OptionStatsLevel == 0) return callback(this, baseInterpretation, g);
    callbackTimer.start();
    bool const result = callback(this, baseInterpretation, g);
    callbackTimer.stop();
    return result;
}

void MODEL_GENERATOR::solve() {
    run();
    if (optimumKnown || !bestModel) return;
    // The pass found answer sets under weak constraints but proved none optimal before it
    // ended: the best one found is optimal now.
    optimumKnown = true;
    if (modelsWanted == 1 && !everyOptimumWanted) {
        if (!answerCallback) return;
        totalTimer.start();
        if (answerSetsPrinted == 0) firstAnswerTimer.start();
        timedCallback(answerCallback, bestModel);  // the search is over either way
        if (firstAnswerTimer.isRunning()) firstAnswerTimer.stop();
        totalTimer.stop();
        return;
    }
    // A second pass from the initial cost reports every answer set of optimal cost.
    *lowerBound = initialCost_;
    run();
}

void MODEL_GENERATOR::foundModelCandidate(GINTERPRET& g) {
    ++stats_.modelCandidates;
    lastCandidateLevel = core_.level();
    // Under --pospts no negative literal is ever chosen, so a must-be-true atom may still wait
    // for an open atom to become false; refusing such a candidate before totalising would lose
    // answer sets. That definition totalises first and refuses only what stays must-be-true.
    // A must-be-true aggregate atom waits for its elements, which totalisation decides.
    bool const complete = OptionUseOldPTs && !aggregatesActive_
                              ? g.getMustBeTrueCount() == 0 && Totalise(g)
                              : TotaliseKeepingMustBeTrue(g) && g.getMustBeTrueCount() == 0;
    if (!complete) {
        unfoundedSetValid = false;
        return;
    }
    // A program known to be head-cycle-free needs no total check when unfounded sets are
    // propagated: every cyclic component is then kept unfounded-free by propagation, and an
    // acyclic one by support counting.
    if ((modeFlags & CHECK_STABILITY) && !core_.noChecks() &&
        !((modeFlags & COMPUTE_GUS) && (modeFlags & HCF_PROGRAM))) {
        totalCheckTimer.start();
        ++stats_.totalModelChecks;
        if (!checkModel(g, unfoundedSet, &unfoundedSetValid)) {
            if (unfoundedSetValid)
                for (unsigned a = 0; a < GINTERPRET::SIZE; ++a)
                    if ((*unfoundedSet)[a] && genvalues::trueOrMbt(g[a])) {
                        unfoundedWitness = a;
                        break;
                    }
            stopRequest = 2;
            unfoundedSetRules.clear();
        }
        totalCheckTimer.stop();
    }
    if (checkCallback && stopRequest != 2) {
        bool const accepted = timedCallback(checkCallback, &g);
        if (!accepted) {
            unfoundedSetValid = false;
            stopRequest = 2;
        }
    }
    if (stopRequest == 2) return;
    if (costLevels != 0) syncCost(g);
    foundStableModel(g);
    unfoundedSetValid = false;
}

void MODEL_GENERATOR::foundStableModel(GINTERPRET const& g) {
    if (!optimumKnown) {
        delete bestCost;
        bestCost = new COST(g.getCost());
    }
    // The best model keeps only the values and the cost, not the undo log of the search.
    if (!bestModel) bestModel = new GINTERPRET();
    bestModel->assignValues(g);
    bestModel->setCost(g.getCost());
    if (!optimumKnown && g.getCost() == *lowerBound) optimumKnown = true;
    if (optimumKnown) ++answerSetsComputed;
    if (!answerCallback) return;
    GINTERPRET const* report = &g;
    if (weakConstraintsPresent) {
        if (!optimumKnown && !traceWeakConstraints && !costBoundGiven) return;
        report = bestModel;
    }
    bool const goOn = timedCallback(answerCallback, report);
    if (!goOn) stopRequest = 1;
}
