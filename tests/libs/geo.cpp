// Test library "geo": #dist(X, Y, Z) holds when Z = |X - Y|, with the
// patterns iii (base) and iio; #name(X, Y) gives the symbol or string named
// by an integer. The oracles are defined in the opposite order of the
// search order on purpose: binding must follow the pattern order, not the
// order of the symbols in the library.
#include "plugin/tarnoc.h"

extern "C" bool dist_iio(CONSTANT* a, unsigned arity)
{
    if (arity != 3 || !a[0].isInt() || !a[1].isInt())
        return false;
    long long d = static_cast<long long>(a[0].toInt()) - a[1].toInt();
    if (d < 0)
        d = -d;
    if (d > 2147483647LL)
        return false;
    a[2] = CONSTANT(static_cast<int>(d));
    return true;
}

extern "C" bool dist_iii(CONSTANT* a, unsigned arity)
{
    if (arity != 3 || !a[2].isInt())
        return false;
    CONSTANT copy[3] = {a[0], a[1], CONSTANT()};
    return dist_iio(copy, 3) && copy[2].toInt() == a[2].toInt();
}

// #name(N, T): base pattern ii, and io filling T with a symbol (odd N) or a
// string (even N) whose text the library allocates.
extern "C" bool name_io(CONSTANT* a, unsigned arity)
{
    if (arity != 2 || !a[0].isInt())
        return false;
    if (a[0].toInt() % 2 != 0)
        a[1] = CONSTANT("odd", false);
    else
        a[1] = CONSTANT("even", true);
    return true;
}

extern "C" bool name_ii(CONSTANT* a, unsigned arity)
{
    CONSTANT copy[2] = {a[0], CONSTANT()};
    return name_io(copy, arity) && copy[1] == a[1];
}
