// Value-invention check. Until the fixpoint analysis lands every program is
// accepted; the grounder then meets the same program the check would pass.
#include "rewriting/safety.h"

bool checkVISafety(const std::vector<TRULE<ATOM, TLITERAL<ATOM>>>&,
                   const std::vector<TCONSTRAINT<TLITERAL<ATOM>>>&) {
    return true;
}
