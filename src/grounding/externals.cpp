// External built-in literals in the join. An external literal is evaluated by the oracle
// that the cost-based ordering records for it; this grounder does not choose oracles yet, so
// a body that reaches an external literal is refused with a clear message rather than
// grounded as if the literal were false.
#include <iostream>

#include "driver/exit.h"
#include "grounding/grounding-internal.h"
#include "model/print.h"

namespace grounding {

bool GroundingState::MatchExternalBuiltin(LitInfo const& l, unsigned, OrderedBody const&) {
    std::cerr << "Error: built-in predicates such as comparisons and arithmetic are not supported by "
                 "the grounder yet ("
              << *l.lit << ")." << std::endl;
    SafeExit(1);
}

}  // namespace grounding
