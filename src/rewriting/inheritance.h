// Objects with inheritance, translated into plain rules.
//
// Not implemented yet: the translation leaves the program unchanged. The
// driver refuses programs with objects before it is reached (see
// pipeline.cpp), so no object's rules are silently dropped.
#pragma once

#include <vector>

#include "model/program.h"

void InheritanceRewriting(std::vector<OID>& objects);
