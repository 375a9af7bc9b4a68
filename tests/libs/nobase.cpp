// Test library "nobase": #half has only the pattern oi, so no base oracle;
// binding it must end the run with the base-oracle message.
#include "plugin/tarnoc.h"

extern "C" bool half_oi(CONSTANT* a, unsigned arity)
{
    if (arity != 2 || !a[1].isInt())
        return false;
    a[0] = CONSTANT(a[1].toInt() / 2);
    return true;
}
