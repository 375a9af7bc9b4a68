// Which front-ends this build contains: diagnosis (3, 4), SQL (5) and
// planning (6, 7) besides the driver's own plain, brave and cautious reasoning.
#include "frontends/frontends.h"

bool FrontendAvailable(int frontend) { return frontend >= 0 && frontend <= 7; }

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
