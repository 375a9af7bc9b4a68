// Hooks of the planning front-end ("K" and "C" action languages).
//
// The driver sends every ".plan" file to planyyparse; after all input it calls
// PlanCallbackAfterParsing, which turns the action description into rules of
// the main language, and after grounding PlanCallbackAfterGrounding, which
// sorts the ground atoms into fluents, actions and costs. The model generator
// then reports every plan through PlanCallback (and asks PlanCallbackCheck to
// accept each candidate first).
#pragma once

#include <cstdio>
#include <vector>

#include "model/rule.h"

class MODEL_GENERATOR;
class INTERPRET;
class GINTERPRET;

extern FILE* planyyin;             // input of the action-language parser
int planyyparse();                 // parses one ".plan" file from planyyin
void PlanCallbackAfterParsing();   // translates the action description into rules
void PlanCallbackAfterGrounding(); // classifies ground atoms, adds the $abs constraint
bool PlanCallbackCheck(MODEL_GENERATOR*, const INTERPRET*, const GINTERPRET*);
bool PlanCallback(MODEL_GENERATOR*, const INTERPRET*, const GINTERPRET*);

/// Writes one plan; false when nothing was written (an action set already
/// written in secure planning).
bool printPlan(const INTERPRET& I, const GINTERPRET* G, bool separator, bool withCost);

/// At most one action per step (feeds its constraints to the main parser).
void processNoConc();
/// Between minActions and maxActions actions per step.
void constrainNumberOfActions();

/// True when the plan of the candidate (its true action atoms) is secure by
/// the check method (0: method 1, 1: method 2) over the given ground program.
bool checkPlan(const GINTERPRET& candidate, const std::vector<GRULE>& rules,
               const std::vector<GCONSTRAINT>& constraints, unsigned method);

extern unsigned planCheckCounter;  // secure checks run (statistics)
extern unsigned planCacheHit;      // plan-cache hits (statistics)
