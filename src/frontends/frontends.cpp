// Which front-ends this build contains: none of the translating front-ends yet.
// Plain, brave and cautious reasoning are the driver's own modes.
#include "frontends/frontends.h"

bool FrontendAvailable(int frontend) { return frontend >= 0 && frontend <= 2; }

const char* FrontendName(int frontend) {
    switch (frontend) {
    case 3:
    case 4: return "diagnosis";
    case 5: return "SQL";
    case 6:
    case 7: return "planning";
    default: return "reasoning";
    }
}
