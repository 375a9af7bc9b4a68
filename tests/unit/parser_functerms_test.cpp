// Function terms: their rewriting into computing built-in literals in heads,
// bodies and queries, and the two oracles of "#function_builtin".
#include <gtest/gtest.h>

#include <string>

#include "input/functerms.h"
#include "parser_fixture.h"
#include "plugin/tarnoc.h"

using parser_test::parse;

namespace {

// Pairs a program with the exact dump that the parser fixture produces for it, down to the
// trailing error count.
struct Case {
    const char* program;
    const char* expected;
};

class Rewriting : public ::testing::TestWithParam<Case> {};

// Each program must parse with nothing on standard error and store exactly the expected dump. The
// program text is attached to a failing comparison so the case can be identified.
TEST_P(Rewriting, Stored) {
    auto o = parse(GetParam().program);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, GetParam().expected) << GetParam().program;
}

// Trace of the second case: in p(f(X)) :- q(X) the variable X is numbered _0 before the
// placeholder _1 of f(X). The head takes _1 and the body gains #function_builtin(_1,f,_0): the
// result first, then the functor, then the arguments. A query becomes an aux___query rule over the
// query's variables, and the weak constraint's weight 1 prints as 1000.
INSTANTIATE_TEST_SUITE_P(
    FunctionTerms, Rewriting,
    ::testing::Values(
        Case{"p(f(a)).", "edb:\nidb: p(_0) :- #function_builtin(_0,f,a).\nerrors: 0\n"},
        Case{"p(f(X)) :- q(X).", "edb:\nidb: p(_1) :- q(_0), #function_builtin(_1,f,_0).\nerrors: 0\n"},
        // The inner term is read, and numbered, first; its literal comes in the second pass.
        Case{"p(X) :- q(f(g(X))).",
             "edb:\nidb: p(_0) :- q(_2), #function_builtin(_2,f,_1), #function_builtin(_1,g,_0).\nerrors: 0\n"},
        // Two occurrences of one term are two placeholders.
        Case{"p(f(a), f(a)).",
             "edb:\nidb: p(_0,_1) :- #function_builtin(_0,f,a), #function_builtin(_1,f,a).\nerrors: 0\n"},
        // Computing literals stand before the negative literals.
        Case{"p(X) :- q(X), not r(X, h(X)).",
             "edb:\nidb: p(_0) :- q(_0), #function_builtin(_1,h,_0), not r(_0,_1).\nerrors: 0\n"},
        // A built-in of the program that computes the function is used instead.
        Case{"p(succ(X)) :- q(X).", "edb:\nidb: p(_1) :- q(_0), #succ(_1,_0).\nerrors: 0\n"},
        Case{":- q(X), r(f(X)).", "edb:\nconstraint: :- q(_0), r(_1), #function_builtin(_1,f,_0).\nerrors: 0\n"},
        Case{":~ q(X), r(f(X)). [1:1]",
             "edb:\nweak: :~ q(_0), r(_1), #function_builtin(_1,f,_0). weight 1000 level 1\nerrors: 0\n"},
        // The aggregate is standardised first and left alone by the rewriting.
        Case{"p(f(Y)) :- q(Y), #count{X : r(X)} > 1.",
             "edb:\nidb: p(_1) :- q(_0), 2 <= #count{_2 : r(_2)} <= 2147483647, "
             "#function_builtin(_1,f,_0).\nerrors: 0\n"},
        Case{"p(X, f(Y)) ?",
             "edb:\nidb: aux___query(_0,_1) :- p(_0,_2), #function_builtin(_2,f,_1).\n"
             "query: aux___query(_0,_1)\nerrors: 0\n"},
        Case{"p(f(Y)) ?",
             "edb:\nidb: aux___query(_0) :- p(_1), #function_builtin(_1,f,_0).\nquery: aux___query(_0)\nerrors: 0\n"},
        // A user fact of the query's auxiliary name is no clash.
        Case{"aux___query(1). p(f(Y)) ?",
             "edb:\nidb: aux___query(1).\nidb: aux___query(_0) :- p(_1), #function_builtin(_1,f,_0).\n"
             "query: aux___query(_0)\nerrors: 0\n"}));

// Rewriting a function term raises grounding reorder 1 to 2 without a message. A rule with
// comparison built-ins under reorder 1 gets the warning instead.
TEST(FunctionTerms, NoReorderingWarning) {
    auto o = parse("p(f(a)).", [] { OptionGroundingReorder = 1; },
                   [] { std::cout << "reorder " << OptionGroundingReorder << '\n'; });
    EXPECT_EQ(o.err, "");
    // The third argument of parse runs after parsing, and its output comes before the dump, so the
    // first ten characters are its line.
    EXPECT_EQ(o.out.substr(0, 10), "reorder 2\n");
    o = parse("p(X) :- q(X), X < 3, X < 4.", [] { OptionGroundingReorder = 1; });
    EXPECT_EQ(o.err, "Warning: External Builtins require -OGo2 option. Automatically set by default.\n");
}

#ifdef QORVEL_TEST_LIBDIR
TEST(FunctionTerms, LibraryThatComputesTheFunction) {
    auto o = parse("", {}, [] {
        // The library is registered before the lookups. The expected "10" means it offers a
        // built-in for half and none for twice.
        BuiltinsLibraries.push_back(std::string(QORVEL_TEST_LIBDIR) + "/nobase.so");
        std::vector<TERM> args{TERM::variable(0)};
        TERM* half = newFTERM("half", &args);
        TERM* other = newFTERM("twice", &args);
        std::cout << existsBuiltinFor(*half) << existsBuiltinFor(*other) << '\n';
        delete half;
        delete other;
    });
    EXPECT_EQ(o.out.substr(0, 3), "10\n");
}
#endif

// ---- The oracles ---------------------------------------------------------

std::string text(const CONSTANT& c) {
    // Prefixes each value with its kind, so that one string comparison checks both kind and value.
    // Integers and null are tested before the quoted text is taken, and that buffer is released
    // with delete[].
    if (c.isInt()) return "int " + std::to_string(c.toInt());
    if (c.isNull()) return "null";
    char* t = c.toQuotedString();
    std::string s = (c.isString() ? "string " : "symbol ") + std::string(t);
    delete[] t;
    return s;
}

TEST(FunctionBuiltin, ComposeAndDecompose) {
    // Slot 0 is the unbound result, slot 1 the functor and the rest the arguments. Composing
    // yields the symbol f(a,3,"x"), in which the string argument keeps its quotes.
    CONSTANT args[5] = {CONSTANT(), CONSTANT("f", false), CONSTANT("a", false), CONSTANT(3), CONSTANT("x", true)};
    ASSERT_TRUE(function_builtin_oiir(args, 5));
    EXPECT_EQ(text(args[0]), "symbol f(a,3,\"x\")");

    // Decomposing that symbol with slots 2 to 4 unbound restores each argument with its own kind:
    // a symbol, the integer 3 and the quoted string.
    CONSTANT back[5] = {args[0], CONSTANT("f", false), CONSTANT(), CONSTANT(), CONSTANT()};
    ASSERT_TRUE(function_builtin_iixr(back, 5));
    EXPECT_EQ(text(back[2]), "symbol a");
    EXPECT_EQ(text(back[3]), "int 3");
    EXPECT_EQ(text(back[4]), "string \"x\"");
}

// Decomposes term by functor into an array of arity slots, two of which hold term and functor, so
// arity 4 means a term of two arguments.
struct DecomposeCase {
    const char* term;
    const char* functor;
    unsigned arity;
    bool holds;
    const char* firstArgument;   // what argument 2 becomes (when null at the call)
};

class Decompose : public ::testing::TestWithParam<DecomposeCase> {};

TEST_P(Decompose, Result) {
    const DecomposeCase& c = GetParam();
    std::vector<CONSTANT> args(c.arity);
    args[0] = CONSTANT(c.term, false);
    args[1] = CONSTANT(c.functor, false);
    EXPECT_EQ(function_builtin_iixr(args.data(), c.arity), c.holds) << c.term;
    if (c.holds) {
        EXPECT_EQ(text(args[2]), c.firstArgument);
    }
}

// Functor and argument count must both match: f(a,g(b,c)) fails with one argument slot, fg(a)
// fails for functor f, and a plain constant has nothing to decompose. Top-level commas split
// arguments, while commas inside nested terms or quoted strings do not, and 007 comes back as the
// integer 7.
INSTANTIATE_TEST_SUITE_P(
    Texts, Decompose,
    ::testing::Values(DecomposeCase{"f(a,g(b,c))", "f", 4, true, "symbol a"},
                      DecomposeCase{"f(a,g(b,c))", "f", 3, false, ""},
                      DecomposeCase{"f(g(b,c),a)", "f", 4, true, "symbol g(b,c)"},
                      DecomposeCase{"fg(a)", "f", 3, false, ""},
                      DecomposeCase{"a", "a", 3, false, ""},
                      DecomposeCase{"f(0)", "f", 3, true, "int 0"},
                      DecomposeCase{"f(007)", "f", 3, true, "int 7"},
                      DecomposeCase{"f(\"a,b\")", "f", 3, true, "string \"a,b\""}));

// A bound argument slot is compared as text rather than filled. The 007 in the term does not equal
// the integer 7, but a bound symbol a does. An integer in the term's slot makes the call fail.
TEST(FunctionBuiltin, BoundArgumentsCompareAsText) {
    CONSTANT seven[3] = {CONSTANT("f(007)", false), CONSTANT("f", false), CONSTANT(7)};
    EXPECT_FALSE(function_builtin_iixr(seven, 3));
    CONSTANT same[3] = {CONSTANT("f(a)", false), CONSTANT("f", false), CONSTANT("a", false)};
    EXPECT_TRUE(function_builtin_iixr(same, 3));
    EXPECT_EQ(text(same[2]), "symbol a");
    CONSTANT notSymbol[3] = {CONSTANT(1), CONSTANT("f", false), CONSTANT()};
    EXPECT_FALSE(function_builtin_iixr(notSymbol, 3));
}

// With limit 2, an argument with one level of nesting is accepted, and one with two levels is
// refused with or without a second branch. Limit 0 accepts the four-level argument.
TEST(FunctionBuiltin, NestingLimit) {
    auto compose = [](const char* arg) {
        CONSTANT args[3] = {CONSTANT(), CONSTANT("f", false), CONSTANT(arg, false)};
        return function_builtin_oiir(args, 3);
    };
    MAXNESTINGLEVEL = 2;
    EXPECT_TRUE(compose("a"));
    EXPECT_TRUE(compose("g(a)"));
    EXPECT_FALSE(compose("g(h(a))"));
    EXPECT_FALSE(compose("g(h(a),h(b))"));
    MAXNESTINGLEVEL = 0;
    EXPECT_TRUE(compose("g(h(i(j(a))))"));
}

// The arguments of the first parenthesised group are cut at top-level commas. Nested terms and
// quoted strings stay whole, and text after the closing parenthesis is ignored. A term with no
// parentheses yields no pieces.
TEST(FunctionBuiltin, ParseStringTerm) {
    std::vector<std::string> pieces;
    parseStringTerm("f(a,g(b,c),\"x,y\")tail,z", pieces);
    EXPECT_EQ(pieces, (std::vector<std::string>{"a", "g(b,c)", "\"x,y\""}));
    pieces.clear();
    parseStringTerm("abc", pieces);
    EXPECT_TRUE(pieces.empty());
    // Two branches of equal depth give 3, not the sum of the branches.
    EXPECT_EQ(computeNestingLevel("g(h(a),h(b))"), 3);
}

} // namespace
