// Test library "shadow": defines succ_ii alone, which replaces all three
// oracles of the program's own #succ. It answers for Y = X + 2 so that a test
// can tell which oracle ran.
#include "plugin/tarnoc.h"

extern "C" bool succ_ii(CONSTANT* a, unsigned arity)
{
    return arity == 2 && a[0].isInt() && a[1].isInt() &&
           static_cast<long long>(a[0].toInt()) + 2 == a[1].toInt();
}
