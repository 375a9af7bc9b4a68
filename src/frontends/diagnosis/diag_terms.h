// Building blocks shared by the diagnosis encodings.
#pragma once

#include <vector>

#include "model/atom.h"

// The constant that stands for hypothesis (or theory copy) i: the decimal
// text of i as a symbolic constant, not an integer.
TERM diagNumber(unsigned i);

// An atom of one of the front-end's generated predicates, which are rule-head
// predicates.
ATOM diagAtom(const char* name, std::vector<TERM>&& args);
