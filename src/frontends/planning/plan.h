// Hooks of the planning front-end ("K" and "C" action languages).
//
// The front-end itself is not part of this build: the driver refuses the
// planning options before any of these is reached (FrontendAvailable), and the
// definitions here end the process as an internal error if one is called.
#pragma once

#include <cstdio>

class MODEL_GENERATOR;
class INTERPRET;
class GINTERPRET;

extern FILE* planyyin;             // input of the action-language parser
int planyyparse();                 // parses one ".plan" file from planyyin
void PlanCallbackAfterParsing();   // translates the action description into rules
void PlanCallbackAfterGrounding(); // classifies ground atoms, adds the $abs constraint
bool PlanCallbackCheck(MODEL_GENERATOR*, const INTERPRET*, const GINTERPRET*);
bool PlanCallback(MODEL_GENERATOR*, const INTERPRET*, const GINTERPRET*);

extern unsigned planCheckCounter;  // secure checks run (statistics)
extern unsigned planCacheHit;      // plan-cache hits (statistics)
