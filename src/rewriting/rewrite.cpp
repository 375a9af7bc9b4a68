// Subsumption rewriting. It only removes rules that other rules make
// redundant, so leaving the program as it is keeps every answer set; the
// rewriting itself comes later. Projection lives in projection.cpp.
#include "rewriting/rewrite.h"

bool SubsumptionCheckingRewriting() { return true; }
