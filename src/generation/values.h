// The truth values of the model generator as small integers, for the hot loops of propagation,
// lookahead, search and unfounded sets: comparing an unsigned with these constants (and "above
// 3 is true") is what every step does, so they are written once here.
#pragma once

#include "model/interpret.h"

namespace genvalues {

constexpr unsigned UNDEF = UNDEFINED;
constexpr unsigned FALSE_V = FALSE;
constexpr unsigned MBT = MUST_BE_TRUE;
constexpr unsigned TRUE_MBT = TRUE_FROM_MUST_BE_TRUE;
constexpr unsigned TRUE_UNDEF = TRUE_FROM_UNDEFINED;

// The value of ground atom a in g.
inline unsigned val(GINTERPRET const& g, unsigned a) { return static_cast<unsigned>(g[a]); }
// True (from undefined or from must-be-true).
inline bool isTrue(unsigned v) { return v > 3; }
// True or must-be-true.
inline bool trueOrMbt(unsigned v) { return v >= MBT; }

}  // namespace genvalues
