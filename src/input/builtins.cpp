// The built-in predicates implemented inside the program and their table.
//
// The arithmetic oracles compute in 64 bits and answer false when a result
// leaves the int range: the relation then has no integer answer, and no
// signed overflow can happen. The comparison oracles order integers by value,
// strings by their contents without quotes and symbols byte-wise.
#include "input/builtins.h"

#include <climits>
#include <cstring>
#include <initializer_list>

#include "plugin/tarnoc.h"

#if __has_include("input/functerms.h")
#include "input/functerms.h"
// Defined only when the function-term header exists; it enables the tables and the registration of
// #function_builtin below.
#define QORVEL_HAVE_FUNCTION_BUILTIN 1
#endif

std::unordered_map<std::string, EXTBUILTIN, BuiltinNameHash> FactBuiltins;

uint32_t builtinNameHash(const char* name)
{
    // Each byte is sign-extended before the add, so a byte above 127 adds a wrapped negative
    // value. Example: "#a" gives 35, then 97 + 5*35 = 272.
    uint32_t h = 0;
    for (const char* p = name; *p != '\0'; ++p)
        h = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p))) + 5u * h;
    return h;
}

std::size_t BuiltinNameHash::operator()(const std::string& name) const
{
    // This is the same recurrence as builtinNameHash, so both give one value for one name; the
    // 32-bit result is widened to size_t.
    uint32_t h = 0;
    for (char c : name)
        h = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c))) + 5u * h;
    return h;
}

void storeFactoryBuiltins(const char* name, int count, const char* const* patterns,
                          const OracleFunction* functions)
{
    // A name already present keeps its first entry, which is why a second initBuiltinsDictionary
    // call changes nothing.
    if (FactBuiltins.count(name) != 0)
        return;
    EXTBUILTIN b;
    b.name = name;
    b.relaxed = false;
    // patterns[k] is paired with functions[k]; both arrays need at least count entries.
    for (int k = 0; k < count; ++k)
        b.oracles.push_back(ORACLE{patterns[k], functions[k]});
    FactBuiltins.emplace(b.name, std::move(b));
}

const EXTBUILTIN* findFactoryBuiltin(const std::string& name)
{
    auto it = FactBuiltins.find(name);
    return it == FactBuiltins.end() ? nullptr : &it->second;
}

namespace {

bool fits(long long v) { return v >= INT_MIN && v <= INT_MAX; }

bool allInts(const CONSTANT* a, std::initializer_list<int> positions)
{
    for (int p : positions)
        if (!a[p].isInt())
            return false;
    return true;
}

// Assigns v to the argument when it fits an int.
bool setInt(CONSTANT& c, long long v)
{
    // A value out of range leaves the argument as it was, and the oracle fails.
    if (!fits(v))
        return false;
    c = CONSTANT(static_cast<int>(v));
    return true;
}

// Three-way comparison for the comparison built-ins; false in *comparable
// when the two values are of different types or null.
int compareValues(const CONSTANT& x, const CONSTANT& y, bool* comparable)
{
    *comparable = true;
    if (x.isInt() && y.isInt())
        return x.toInt() < y.toInt() ? -1 : (x.toInt() > y.toInt() ? 1 : 0);
    // For two strings or two symbols, the result of CONSTANT's != is used directly as the
    // three-way sign.
    if ((x.isString() && y.isString()) || (x.isSymbol() && y.isSymbol()))
        return x != y;   // strings: contents without quotes; symbols: byte-wise
    *comparable = false;
    // Mixed types, such as an integer against a string, are incomparable: the ordering oracles
    // then fail and not_equal succeeds.
    return 0;
}

} // namespace

// #succ(X, Y): Y = X + 1.
bool succ_ii(CONSTANT* a, unsigned arity)
{
    if (arity != 2 || !allInts(a, {0, 1}))
        return false;
    // The sum is taken in 64 bits: with X = INT_MAX, X + 1 = 2147483648 equals no int Y, so the
    // answer is false and nothing overflows.
    return static_cast<long long>(a[0].toInt()) + 1 == a[1].toInt();
}

bool succ_io(CONSTANT* a, unsigned arity)
{
    if (arity != 2 || !allInts(a, {0}))
        return false;
    // Example: X = 4 binds Y = 5; X = INT_MAX gives a sum that does not fit, so Y stays unbound
    // and the oracle fails.
    return setInt(a[1], static_cast<long long>(a[0].toInt()) + 1);
}

bool succ_oi(CONSTANT* a, unsigned arity)
{
    if (arity != 2 || !allInts(a, {1}))
        return false;
    // X is derived as Y - 1; Y = INT_MIN fails the same way.
    return setInt(a[0], static_cast<long long>(a[1].toInt()) - 1);
}

// #plus_builtin(X, Y, Z): X + Y = Z.
bool plus_builtin_iii(CONSTANT* a, unsigned arity)
{
    if (arity != 3 || !allInts(a, {0, 1, 2}))
        return false;
    return static_cast<long long>(a[0].toInt()) + a[1].toInt() == a[2].toInt();
}

bool plus_builtin_iio(CONSTANT* a, unsigned arity)
{
    if (arity != 3 || !allInts(a, {0, 1}))
        return false;
    return setInt(a[2], static_cast<long long>(a[0].toInt()) + a[1].toInt());
}

bool plus_builtin_ioi(CONSTANT* a, unsigned arity)
{
    if (arity != 3 || !allInts(a, {0, 2}))
        return false;
    // The middle argument is solved from the other two: X = 3 and Z = 10 bind Y = 7. A difference
    // outside the int range is rejected by setInt.
    return setInt(a[1], static_cast<long long>(a[2].toInt()) - a[0].toInt());
}

bool plus_builtin_oii(CONSTANT* a, unsigned arity)
{
    if (arity != 3 || !allInts(a, {1, 2}))
        return false;
    // This solves the first argument the same way: Y = 3 and Z = 10 bind X = 7.
    return setInt(a[0], static_cast<long long>(a[2].toInt()) - a[1].toInt());
}

// #times_builtin(X, Y, Z): X * Y = Z (no pattern divides).
bool times_builtin_iii(CONSTANT* a, unsigned arity)
{
    if (arity != 3 || !allInts(a, {0, 1, 2}))
        return false;
    // The product of two ints stays below 2^62 in magnitude, so the 64-bit product is exact before
    // it is compared.
    return static_cast<long long>(a[0].toInt()) * a[1].toInt() == a[2].toInt();
}

bool times_builtin_iio(CONSTANT* a, unsigned arity)
{
    if (arity != 3 || !allInts(a, {0, 1}))
        return false;
    // Times has only this output-last pattern; no oracle derives a factor from a product.
    return setInt(a[2], static_cast<long long>(a[0].toInt()) * a[1].toInt());
}

bool less_builtin_ii(CONSTANT* a, unsigned arity)
{
    bool ok;
    if (arity != 2)
        return false;
    int c = compareValues(a[0], a[1], &ok);
    // The test holds only between comparable values; the other ordering oracles differ only in
    // their test on c.
    return ok && c < 0;
}

bool less_or_equal_builtin_ii(CONSTANT* a, unsigned arity)
{
    bool ok;
    if (arity != 2)
        return false;
    int c = compareValues(a[0], a[1], &ok);
    return ok && c <= 0;
}

bool greater_builtin_ii(CONSTANT* a, unsigned arity)
{
    bool ok;
    if (arity != 2)
        return false;
    int c = compareValues(a[0], a[1], &ok);
    return ok && c > 0;
}

bool greater_or_equal_builtin_ii(CONSTANT* a, unsigned arity)
{
    bool ok;
    if (arity != 2)
        return false;
    int c = compareValues(a[0], a[1], &ok);
    return ok && c >= 0;
}

bool not_equal_builtin_ii(CONSTANT* a, unsigned arity)
{
    bool ok;
    if (arity != 2)
        return false;
    int c = compareValues(a[0], a[1], &ok);
    // This is the one comparison that holds for incomparable values: 1 against "a" counts as
    // different.
    return !ok || c != 0;
}

namespace {

// Each pattern string has one letter per argument and sits at the same index as its oracle in the
// next array; the counts passed below must match these lengths.
const char* const builtin_succ_patterns[] = {"ii", "io", "oi"};
const OracleFunction builtin_succ_oracles[] = {succ_ii, succ_io, succ_oi};
const char* const builtin_plus_patterns[] = {"iii", "iio", "ioi", "oii"};
const OracleFunction builtin_plus_oracles[] = {plus_builtin_iii, plus_builtin_iio, plus_builtin_ioi,
                                               plus_builtin_oii};
const char* const builtin_times_patterns[] = {"iii", "iio"};
const OracleFunction builtin_times_oracles[] = {times_builtin_iii, times_builtin_iio};
const char* const builtin_less_patterns[] = {"ii"};
const OracleFunction builtin_less_oracles[] = {less_builtin_ii};
const char* const builtin_less_or_equal_patterns[] = {"ii"};
const OracleFunction builtin_less_or_equal_oracles[] = {less_or_equal_builtin_ii};
const char* const builtin_greater_patterns[] = {"ii"};
const OracleFunction builtin_greater_oracles[] = {greater_builtin_ii};
const char* const builtin_greater_or_equal_patterns[] = {"ii"};
const OracleFunction builtin_greater_or_equal_oracles[] = {greater_or_equal_builtin_ii};
const char* const builtin_not_equal_patterns[] = {"ii"};
const OracleFunction builtin_not_equal_oracles[] = {not_equal_builtin_ii};
#ifdef QORVEL_HAVE_FUNCTION_BUILTIN
// The two function-term oracles, paired in order with these two patterns.
const char* const builtin_function_patterns[] = {"iixr", "oiir"};
const OracleFunction builtin_function_oracles[] = {function_builtin_iixr, function_builtin_oiir};
#endif

} // namespace

void initBuiltinsDictionary()
{
    // Registration runs in a fixed order; because the first entry of a name is kept, a name
    // already in FactBuiltins is left untouched.
    storeFactoryBuiltins("#succ", 3, builtin_succ_patterns, builtin_succ_oracles);
    storeFactoryBuiltins("#plus_builtin", 4, builtin_plus_patterns, builtin_plus_oracles);
    storeFactoryBuiltins("#times_builtin", 2, builtin_times_patterns, builtin_times_oracles);
    storeFactoryBuiltins("#less_builtin", 1, builtin_less_patterns, builtin_less_oracles);
    storeFactoryBuiltins("#less_or_equal_builtin", 1, builtin_less_or_equal_patterns,
                         builtin_less_or_equal_oracles);
    storeFactoryBuiltins("#greater_builtin", 1, builtin_greater_patterns, builtin_greater_oracles);
    storeFactoryBuiltins("#greater_or_equal_builtin", 1, builtin_greater_or_equal_patterns,
                         builtin_greater_or_equal_oracles);
    storeFactoryBuiltins("#not_equal_builtin", 1, builtin_not_equal_patterns, builtin_not_equal_oracles);
#ifdef QORVEL_HAVE_FUNCTION_BUILTIN
    storeFactoryBuiltins("#function_builtin", 2, builtin_function_patterns, builtin_function_oracles);
#endif
}
