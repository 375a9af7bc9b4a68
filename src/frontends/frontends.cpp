// Which front-ends this build contains: the diagnosis front-end (3, 4) besides
// plain, brave and cautious reasoning, the driver's own modes.
#include "frontends/frontends.h"

bool FrontendAvailable(int frontend) { return frontend >= 0 && frontend <= 4; }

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
