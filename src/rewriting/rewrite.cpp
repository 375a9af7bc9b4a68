// Projection and subsumption rewriting. Both only shrink the program, so
// leaving it as it is keeps every answer set; the rewritings themselves come
// later.
#include "rewriting/rewrite.h"

void ProjectionRewriting(std::vector<TRULE<ATOM, TLITERAL<ATOM>>>&) {}

void ProjectionRewriting(std::vector<TCONSTRAINT<TLITERAL<ATOM>>>&,
                         std::vector<TRULE<ATOM, TLITERAL<ATOM>>>&) {}
