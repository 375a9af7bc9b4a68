// Hooks of the diagnosis front-end (abductive and Reiter's diagnosis).
//
// The front-end itself is not part of this build: the driver refuses the
// diagnosis options and ".hyp"/".obs" input before any of these is reached,
// and the definitions here end the process as an internal error if one is
// called.
#pragma once

#include <cstdio>

class MODEL_GENERATOR;
class INTERPRET;
class GINTERPRET;

extern FILE* diagyyin;            // input of the hypotheses/observations parser
extern bool diagParseLiterals;    // false: hypotheses file, true: observations file
int diagyyparse();                // parses one ".hyp" or ".obs" file from diagyyin
void CreateDiagnosis();           // adds the encoding of the selected variant
bool DiagCallback(MODEL_GENERATOR*, const INTERPRET*, const GINTERPRET*);
