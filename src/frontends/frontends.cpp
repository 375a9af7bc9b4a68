// Which front-ends this build contains: the SQL front-end of the translating
// ones. Plain, brave and cautious reasoning are the driver's own modes.
#include "frontends/frontends.h"

bool FrontendAvailable(int frontend) { return (frontend >= 0 && frontend <= 2) || frontend == 5; }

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
