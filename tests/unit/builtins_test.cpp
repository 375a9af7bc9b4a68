// The built-in predicates implemented in the program: their registration,
// the name hash and every oracle on its relation, including the arity checks
// and results that do not fit an int.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "input/builtins.h"
#include "plugin/tarnoc.h"

namespace {

// Initialisation runs twice, and then each of the nine names must be found with exactly its listed
// oracle patterns, in that order. None may be relaxed and every oracle must have a function; with
// the table size of nine checked at the end, this shows the second call adds no duplicate entries.
TEST(Builtins, RegistrationOrderAndOracles)
{
    initBuiltinsDictionary();
    initBuiltinsDictionary();   // a second registration keeps the entries
    struct Expected { const char* name; std::vector<std::string> patterns; };
    const Expected expected[] = {
        {"#succ", {"ii", "io", "oi"}},
        {"#plus_builtin", {"iii", "iio", "ioi", "oii"}},
        {"#times_builtin", {"iii", "iio"}},
        {"#less_builtin", {"ii"}},
        {"#less_or_equal_builtin", {"ii"}},
        {"#greater_builtin", {"ii"}},
        {"#greater_or_equal_builtin", {"ii"}},
        {"#not_equal_builtin", {"ii"}},
        {"#function_builtin", {"iixr", "oiir"}},
    };
    // Nine distinct names must give nine distinct hashes, so the set size proves that no two
    // built-ins collide.
    std::set<uint32_t> hashes;
    for (const Expected& e : expected) {
        hashes.insert(builtinNameHash(e.name));
        const EXTBUILTIN* b = findFactoryBuiltin(e.name);
        ASSERT_NE(b, nullptr) << e.name;
        EXPECT_EQ(b->name, e.name);
        EXPECT_FALSE(b->relaxed);
        std::vector<std::string> patterns;
        for (const ORACLE& o : b->oracles) {
            patterns.push_back(o.pattern);
            EXPECT_NE(o.function, nullptr);
        }
        EXPECT_EQ(patterns, e.patterns) << e.name;
    }
    EXPECT_EQ(hashes.size(), 9u);
    // The hash of "#succ" is pinned to a fixed value, so any change to builtinNameHash makes this
    // check fail.
    EXPECT_EQ(builtinNameHash("#succ"), 39769u);
    EXPECT_EQ(FactBuiltins.size(), 9u);
}

TEST(Builtins, EntriesAreFoundByNameNotByHash)
{
    initBuiltinsDictionary();
    // "#subh" has the hash of "#succ" (-1 * 5 at the fourth byte, +5 at the last).
    ASSERT_EQ(builtinNameHash("#subh"), builtinNameHash("#succ"));
    // The hash matches a registered entry but the name does not, so the lookup must compare names
    // and find nothing.
    EXPECT_EQ(findFactoryBuiltin("#subh"), nullptr);

    // A registration under a colliding name is a predicate of its own.
    const char* const patterns[] = {"i"};
    const OracleFunction functions[] = {succ_ii};
    // One pattern and one function give a single-oracle entry, which the oracle counts below tell
    // apart from the three oracles of "#succ".
    storeFactoryBuiltins("#subh", 1, patterns, functions);
    ASSERT_NE(findFactoryBuiltin("#subh"), nullptr);
    EXPECT_EQ(findFactoryBuiltin("#subh")->oracles.size(), 1u);
    EXPECT_EQ(findFactoryBuiltin("#succ")->oracles.size(), 3u);
    // Removing the entry returns the process-wide table to the nine built-ins that the other
    // checks count.
    FactBuiltins.erase("#subh");

    // An existing name keeps its entry.
    storeFactoryBuiltins("#succ", 1, patterns, functions);
    EXPECT_EQ(findFactoryBuiltin("#succ")->oracles.size(), 3u);
}

// One oracle call: `in` are the arguments (null CONSTANTs for outputs);
// expect the result and, when it holds, the values afterwards.
struct Call {
    OracleFunction f;
    std::vector<CONSTANT> in;
    bool result;
    std::vector<CONSTANT> out;   // empty: not checked
    const char* what;
};

CONSTANT I(int v) { return CONSTANT(v); }
// The second argument picks the kind: true makes a string and false a symbol, as the "string and
// symbol differ" case relies on.
CONSTANT S(const char* t) { return CONSTANT(t, true); }
CONSTANT Y(const char* t) { return CONSTANT(t, false); }
// A default CONSTANT marks an output slot for the oracle to fill, and it also serves as the null
// operand in the comparison cases.
CONSTANT N() { return CONSTANT(); }

TEST(Builtins, OracleRelations)
{
    // Overflow gives failure, not a wrapped result: 65536 * 65536 = 2^32 is out of range, while
    // -65536 * 32768 = -2^31 equals INT_MIN and succeeds. An int and a symbol fail ordering tests
    // both ways but are not_equal, same-kind values compare by value or text ("ab" < "abc", b >
    // a), and each wrong argument count listed gives false.
    const std::vector<Call> calls = {
        {succ_ii, {I(3), I(4)}, true, {}, "succ(3,4) ii"},
        {succ_ii, {I(3), I(5)}, false, {}, "succ(3,5) ii"},
        {succ_io, {I(3), N()}, true, {I(3), I(4)}, "succ(3,Y) io"},
        {succ_oi, {N(), I(4)}, true, {I(3), I(4)}, "succ(X,4) oi"},
        {succ_oi, {N(), I(0)}, true, {I(-1), I(0)}, "succ(X,0) oi gives -1"},
        {succ_ii, {I(3)}, false, {}, "succ arity 1"},
        {succ_ii, {Y("a"), I(4)}, false, {}, "succ on a symbol"},
        {succ_io, {I(INT_MAX), N()}, false, {}, "succ beyond int range"},
        {succ_ii, {I(INT_MAX), I(INT_MIN)}, false, {}, "succ does not wrap"},
        {succ_oi, {N(), I(INT_MIN)}, false, {}, "pred beyond int range"},
        {plus_builtin_iii, {I(2), I(5), I(7)}, true, {}, "2+5=7"},
        {plus_builtin_iii, {I(2), I(5), I(8)}, false, {}, "2+5=8"},
        {plus_builtin_iio, {I(2), I(5), N()}, true, {I(2), I(5), I(7)}, "2+5=Z"},
        {plus_builtin_ioi, {I(2), N(), I(7)}, true, {I(2), I(5), I(7)}, "2+Y=7"},
        {plus_builtin_oii, {N(), I(5), I(3)}, true, {I(-2), I(5), I(3)}, "X+5=3"},
        {plus_builtin_iio, {I(INT_MAX), I(1), N()}, false, {}, "sum beyond int range"},
        {plus_builtin_ioi, {I(-1), N(), I(INT_MAX)}, false, {}, "difference beyond int range"},
        {plus_builtin_iii, {I(INT_MAX), I(1), I(INT_MIN)}, false, {}, "sum does not wrap"},
        {plus_builtin_iio, {I(2), I(5)}, false, {}, "plus arity 2"},
        {times_builtin_iii, {I(3), I(4), I(12)}, true, {}, "3*4=12"},
        {times_builtin_iio, {I(3), I(4), N()}, true, {I(3), I(4), I(12)}, "3*4=Z"},
        {times_builtin_iio, {I(65536), I(65536), N()}, false, {}, "product beyond int range"},
        {times_builtin_iio, {I(-65536), I(32768), N()}, true, {I(-65536), I(32768), I(INT_MIN)},
         "product at the bottom of the range"},
        {times_builtin_iii, {I(65536), I(65536), I(0)}, false, {}, "product does not wrap"},
        {less_builtin_ii, {I(1), I(2)}, true, {}, "1<2"},
        {less_builtin_ii, {I(2), I(2)}, false, {}, "2<2"},
        {less_or_equal_builtin_ii, {I(2), I(2)}, true, {}, "2<=2"},
        {greater_builtin_ii, {I(3), I(2)}, true, {}, "3>2"},
        {greater_or_equal_builtin_ii, {I(1), I(2)}, false, {}, "1>=2"},
        {not_equal_builtin_ii, {I(1), I(2)}, true, {}, "1!=2"},
        {not_equal_builtin_ii, {I(2), I(2)}, false, {}, "2!=2"},
        {less_builtin_ii, {I(3), Y("a")}, false, {}, "3<a"},
        {greater_or_equal_builtin_ii, {I(3), Y("a")}, false, {}, "3>=a"},
        {not_equal_builtin_ii, {I(3), Y("a")}, true, {}, "3!=a"},
        {less_builtin_ii, {S("ab"), S("abc")}, true, {}, "\"ab\"<\"abc\""},
        {not_equal_builtin_ii, {S("ab"), Y("ab")}, true, {}, "string and symbol differ"},
        {less_builtin_ii, {Y("b"), Y("a")}, false, {}, "b<a"},
        {greater_builtin_ii, {Y("b"), Y("a")}, true, {}, "b>a"},
        {less_builtin_ii, {N(), I(1)}, false, {}, "null<1"},
        {not_equal_builtin_ii, {N(), I(1)}, true, {}, "null!=1"},
        {less_builtin_ii, {I(1), I(2), I(3)}, false, {}, "comparison with arity 3"},
        {not_equal_builtin_ii, {I(1), I(2), I(3)}, false, {}, "not_equal with arity 3"},
    };
    for (const Call& c : calls) {
        // The oracle writes its outputs into the argument array, so each call works on a fresh
        // copy of the const inputs.
        std::vector<CONSTANT> args = c.in;
        // The vector length is passed as the arity, which is how the short and long argument lists
        // reach the arity checks.
        EXPECT_EQ(c.f(args.data(), static_cast<unsigned>(args.size())), c.result) << c.what;
        // Outputs are compared only for successful calls with listed values, and afterwards every
        // argument, inputs included, must hold an int.
        if (c.result && !c.out.empty()) {
            ASSERT_EQ(args.size(), c.out.size());
            for (size_t k = 0; k < args.size(); ++k) {
                EXPECT_TRUE(args[k].isInt()) << c.what;
                EXPECT_EQ(args[k], c.out[k]) << c.what << " argument " << k + 1;
            }
        }
    }
}

} // namespace
