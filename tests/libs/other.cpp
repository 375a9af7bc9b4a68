// Test library "other": a second #dist of arity 3, here Z = X + Y, with the
// patterns iii (base) and ioi; used to check that #geo:dist and #other:dist
// look only into their own library and that unqualified oracles accumulate
// in include order.
#include "plugin/tarnoc.h"

extern "C" bool dist_iii(CONSTANT* a, unsigned arity)
{
    return arity == 3 && a[0].isInt() && a[1].isInt() && a[2].isInt() &&
           static_cast<long long>(a[0].toInt()) + a[1].toInt() == a[2].toInt();
}

extern "C" bool dist_ioi(CONSTANT* a, unsigned arity)
{
    if (arity != 3 || !a[0].isInt() || !a[2].isInt())
        return false;
    long long v = static_cast<long long>(a[2].toInt()) - a[0].toInt();
    if (v < -2147483647LL - 1 || v > 2147483647LL)
        return false;
    a[1] = CONSTANT(static_cast<int>(v));
    return true;
}
