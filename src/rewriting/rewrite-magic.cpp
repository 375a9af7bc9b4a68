// Magic-sets rewriting. The rewriting only narrows grounding to what the
// query needs, so leaving IDB as it is keeps every answer; it comes later.
#include "rewriting/rewrite-magic.h"

void MagicRewriting() {}
