// Magic-sets rewriting as a library: the adornment (binding patterns, the
// order of the sideways information passing, the last-in-first-out worklist),
// the rewritten IDB (query rules, magic rules, seed facts, guarded rules) and
// the refusals. Each program is parsed with its query stored as read, before
// the driver would turn a ground query into constraints.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "model/print.h"
#include "model/program.h"
#include "parser_fixture.h"
#include "rewriting/rewrite-magic.h"

namespace {

// The lines of `text` that start with `prefix`, without it.
std::string linesWith(const std::string& text, const std::string& prefix) {
    // The captured output is read line by line, and a line counts only if it starts with the whole
    // prefix. For example, with prefix "idb: " the line "idb: p(1)." contributes "p(1).\n".
    // Matching lines keep their order, so every expectation below depends on the order in which
    // the program prints.
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line))
        if (line.compare(0, prefix.size(), prefix) == 0) out += line.substr(prefix.size()) + '\n';
    return out;
}

// The adorned rules and the adorned query of `program`.
std::string adorned(const std::string& program) {
    // The callback runs after the program is parsed. q starts empty and adorn fills it with the
    // adorned query while returning the adorned rules. Both are printed with their own prefixes so
    // that linesWith can pick them out of the captured standard output.
    auto o = parser_test::parse(program, {}, [] {
        CONJUNCTION q;
        for (const RULE& r : magicsets::adorn(q)) std::cout << "adorned: " << r << '\n';
        std::cout << "adorned query: " << q << '\n';
    });
    // A parse error is reported together with the program and its standard error. The string is
    // still built from whatever was printed.
    EXPECT_NE(o.out.find("errors: 0"), std::string::npos) << program << '\n' << o.err;
    // The result is all adorned rules, then "? " and the adorned query line, as in "...\n?
    // t#b(1)\n".
    return linesWith(o.out, "adorned: ") + "? " + linesWith(o.out, "adorned query: ");
}

// IDB after MagicRewriting, and what it wrote on standard error.
parser_test::Outcome rewritten(const std::string& program) {
    // MagicRewriting changes the IDB in place. The tests then read the result from the fixture's
    // output through its "idb: " lines.
    auto o = parser_test::parse(program, {}, [] { MagicRewriting(); });
    EXPECT_NE(o.out.find("errors: 0"), std::string::npos) << program << '\n' << o.err;
    return o;
}

// One table row holds a name for SCOPED_TRACE, the program text ending in its query "...?", and
// the exact expected text.
struct Case {
    const char* name;
    const char* program;
    const char* expected;
};

// In the expectations, variables are renumbered _0, _1, ... per rule, and each argument of a
// suffix is b when bound and f when free. Rules appear in the order the worklist hands them out.
TEST(MagicSets, Adornment) {
    const Case cases[] = {
        {"a bound head variable passes through facts to rule-head literals",
         "q(1,2). r(X,Y) :- q(X,Y). s(Y) :- q(X,Y).\n"
         "p(X,Y) :- q(X,Z), r(Z,Y), s(Y).\nt(X) :- p(X,Y).\nt(1)?",
         "t#b(_0) :- p#bf(_0,_1).\n"
         "p#bf(_0,_1) :- q(_0,_2), r#bf(_2,_1), s#b(_1).\n"
         // last in, first out: s#b was pushed after r#bf
         "s#b(_0) :- q(_1,_0).\n"
         "r#bf(_0,_1) :- q(_0,_1).\n"
         "? t#b(1)\n"},
        {"a predicate reached under two adornments is adorned twice, under one only once",
         "e(1,2). e(2,1). p(X,Y) :- e(X,Y). r(Y) :- e(Y,Y).\n"
         "t(X) :- p(X,Y), p(Z,X).\nt(X) :- p(X,Y), r(Y).\nt(1)?",
         "t#b(_0) :- p#bf(_0,_1), p#fb(_2,_0).\n"
         "t#b(_0) :- p#bf(_0,_1), r#b(_1).\n"
         "r#b(_0) :- e(_0,_0).\n"
         "p#fb(_0,_1) :- e(_0,_1).\n"
         "p#bf(_0,_1) :- e(_0,_1).\n"
         "? t#b(1)\n"},
        {"a negated literal waits until it is fully bound, #int comes last",
         "#maxint=5. q(1,2). r(1,1). r(X,Y) :- q(Y,X).\n"
         "p(X) :- not r(X,Y), #int(Y), q(X,Y).\np(1)?",
         "p#b(_0) :- q(_0,_1), not r#bb(_0,_1), #int(_1).\n"
         "r#bb(1,1).\n"
         "r#bb(_0,_1) :- q(_1,_0).\n"
         "? p#b(1)\n"},
        {"a propositional query literal brings its rules in, adorned from nothing bound",
         "e(1,2). s(X) :- e(X,Y). a :- s(X). p(X) :- e(X,Y), a.\np(1), a?",
         "a :- s#f(_0).\n"
         "s#f(_0) :- e(_0,_1).\n"
         "p#b(_0) :- e(_0,_1), a.\n"
         "? p#b(1), a\n"},
        {"a query literal of a predicate given by facts is left out",
         "e(1,2). p(X) :- e(X,Y).\np(1), e(1,2)?",
         "p#b(_0) :- e(_0,_1).\n? p#b(1)\n"},
    };
    for (const Case& c : cases) {
        // The case name is attached to every failure in this iteration, so a failing row can be
        // told apart.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(adorned(c.program), c.expected);
    }
}

// Expected shape: a query rule "p(c) :- p#b(c)", magic rules whose predicates start with "_", a
// seed fact for the query constants, and each adorned rule guarded by its magic atom.
TEST(MagicSets, Rewriting) {
    const Case cases[] = {
        {"transitive closure",
         "edge(a,b).\npath(X,Y) :- edge(X,Y).\npath(X,Y) :- edge(X,Z), path(Z,Y).\npath(a,b)?",
         "path(a,b) :- path#bb(a,b).\n"
         "_path#bb(_2,_1) :- _path#bb(_0,_1), edge(_0,_2).\n"
         "_path#bb(a,b).\n"
         "path#bb(_0,_1) :- _path#bb(_0,_1), edge(_0,_1).\n"
         "path#bb(_0,_1) :- _path#bb(_0,_1), edge(_0,_2), path#bb(_2,_1).\n"},
        {"a negated adorned literal gets a magic rule, a built-in none; unreached rules go",
         "q(1,2). r(X,Y) :- q(X,Y). u(X) :- q(X,X).\np(X) :- q(X,Y), Y < 3, not r(X,Y).\np(1)?",
         "p(1) :- p#b(1).\n"
         "_r#bb(_0,_1) :- _p#b(_0), q(_0,_1), #less_builtin(_1,3).\n"
         "_p#b(1).\n"
         "p#b(_0) :- _p#b(_0), q(_0,_1), #less_builtin(_1,3), not r#bb(_0,_1).\n"
         "r#bb(_0,_1) :- _r#bb(_0,_1), q(_0,_1).\n"},
        {"all-free heads get no guard and give no magic rules; a bodiless rule gets its guard",
         "e(1,2). s(X) :- e(X,Y). s(3). a :- s(X). p(X) :- e(X,Y), a. p(2).\np(1), a?",
         "p(1) :- p#b(1).\n"
         "_p#b(1).\n"
         "a :- s#f(_0).\n"
         "s#f(_0) :- e(_0,_1).\n"
         "s#f(3).\n"
         "p#b(_0) :- _p#b(_0), e(_0,_1), a.\n"
         "p#b(2) :- _p#b(2).\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = rewritten(c.program);
        EXPECT_EQ(linesWith(o.out, "idb: "), c.expected);
        // A successful rewriting must write nothing on standard error; any refusal text there
        // would fail the case.
        EXPECT_EQ(o.err, "");
    }
}

TEST(MagicSets, Refusals) {
    const Case cases[] = {
        {"no rule-head atom with arguments in the query",
         "b. a :- b. p(X) :- q(X). q(1).\na?",
         "The query must have at least one not propositional IDB atom.\n"},
        {"constraints and a disjunctive rule, in this order",
         "q(1). p(X) v r(X) :- q(X). :- r(1).\np(1)?",
         "Magic Sets for constraints are not yet implemented.\n"
         "Magic Sets for disjunctive programs are not yet implemented.\n"},
        {"all three",
         "q(1). p(X) v r(X) :- q(X). a :- q(1). :- r(1).\na?",
         "The query must have at least one not propositional IDB atom.\n"
         "Magic Sets for constraints are not yet implemented.\n"
         "Magic Sets for disjunctive programs are not yet implemented.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Parsing once without a callback gives the IDB as read. After a refusal, the rewritten
        // run must print exactly that IDB, unchanged.
        auto before = parser_test::parse(c.program);
        auto o = rewritten(c.program);
        // Each reason comes in the order given, followed by one closing sentence.
        EXPECT_EQ(o.err, std::string(c.expected) + "It is not possible to apply the Magic Sets optimization.\n");
        EXPECT_EQ(linesWith(o.out, "idb: "), linesWith(before.out, "idb: "));
    }
}

}  // namespace
