// The main-language parser end to end on small programs: what each statement
// form stores, the messages with their line numbers and counting, error
// recovery, #maxint, #relaxsafety, weight forms, objects and queries.
#include <gtest/gtest.h>

#include "parser_fixture.h"

using parser_test::parse;

namespace {

struct StoredCase {
    const char* program;
    const char* expected;   // the dump of the stored program
};

class Stored : public ::testing::TestWithParam<StoredCase> {};

// A stored case must parse with status 0 and no message, and the whole dump must match.
TEST_P(Stored, Program) {
    const StoredCase& c = GetParam();
    auto o = parse(c.program);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, c.expected) << c.program;
}

// Disjunction written with ; or | is stored as v, a repeated fact is stored once, and an empty
// body makes a fact. A duplicate body literal is dropped. X == 5 or 5 = X puts 5 in place of X
// everywhere, but a negated equality does not. Arithmetic and comparisons become named built-ins,
// with the arithmetic result last. A range becomes #int with both bounds, the trailing ! prints as
// strict rules, and each anonymous variable gets its own placeholder.
INSTANTIATE_TEST_SUITE_P(
    StatementForms, Stored,
    ::testing::Values(
        StoredCase{"a v b :- c.", "edb:\nidb: a v b :- c.\nerrors: 0\n"},
        StoredCase{"a ; b.", "edb:\nidb: a v b.\nerrors: 0\n"},
        StoredCase{"a | b.", "edb:\nidb: a v b.\nerrors: 0\n"},
        StoredCase{"a v a.", "edb:\nidb: a v a.\nerrors: 0\n"},
        StoredCase{"v v w.", "edb:\nidb: v v w.\nerrors: 0\n"},
        StoredCase{"p(1). p(1). q. r :- .", "edb: p(1) q r\nerrors: 0\n"},
        // Facts of a predicate move to IDB once it heads a rule; later facts follow them.
        StoredCase{"p(1). p(2). p(3) :- q. p(4).",
                   "edb:\nidb: p(1).\nidb: p(2).\nidb: p(3) :- q.\nidb: p(4).\nerrors: 0\n"},
        StoredCase{":- a, not b, a.", "edb:\nconstraint: :- a, not b.\nerrors: 0\n"},
        StoredCase{"p(X) :- q(X), X == 5, not r(X).",
                   "edb:\nidb: p(5) :- q(5), ==(5,5), not r(5).\nerrors: 0\n"},
        StoredCase{"p(X) :- q(X), not X == 5.", "edb:\nidb: p(_0) :- q(_0), not ==(_0,5).\nerrors: 0\n"},
        StoredCase{"p(X) :- q(X), 5 = X.", "edb:\nidb: p(5) :- q(5), ==(5,5).\nerrors: 0\n"},
        StoredCase{"p(Z) :- q(X, Y), Z = X + Y.",
                   "edb:\nidb: p(_0) :- q(_1,_2), #plus_builtin(_1,_2,_0).\nerrors: 0\n"},
        StoredCase{"p(Z) :- q(X, Y), *(X, Y, Z).",
                   "edb:\nidb: p(_0) :- q(_1,_2), #times_builtin(_1,_2,_0).\nerrors: 0\n"},
        StoredCase{"p(X) :- q(X, Y), X < Y, X != Y, <=(X, Y), Y <> X.",
                   "edb:\nidb: p(_0) :- q(_0,_1), #less_builtin(_0,_1), #not_equal_builtin(_0,_1), "
                   "#less_or_equal_builtin(_0,_1), #not_equal_builtin(_1,_0).\nerrors: 0\n"},
        StoredCase{"p(X, Y) :- q(X), q(Y), X >= Y, X > Y.",
                   "edb:\nidb: p(_0,_1) :- q(_0), q(_1), #greater_or_equal_builtin(_0,_1), "
                   "#greater_builtin(_0,_1).\nerrors: 0\n"},
        StoredCase{"p(1..3).",
                   "edb:\nidb: p(_0) :- #int(_0), #greater_or_equal_builtin(_0,1), "
                   "#less_or_equal_builtin(_0,3).\nerrors: 0\n"},
        StoredCase{"p(1). p(2..1)!",
                   "edb:\nidb: p(1).\nidb: p(_0) :- #int(_0), #greater_or_equal_builtin(_0,2), "
                   "#less_or_equal_builtin(_0,1).\nstrict rules\nerrors: 0\n"},
        StoredCase{"-p(a). q :- -r.", "edb: -p(a)\nidb: q :- -r.\nerrors: 0\n"},
        StoredCase{"p(X) :- q(X, _), r(_).", "edb:\nidb: p(_0) :- q(_0,_1), r(_2).\nerrors: 0\n"},
        StoredCase{"p(\"a b\", a).", "edb: p(\"a b\",a)\nerrors: 0\n"}));

struct MessageCase {
    const char* program;
    const char* err;        // standard error, exactly
    const char* dumpTail;   // the end of the dump (the error count at least)
};

class Messages : public ::testing::TestWithParam<MessageCase> {};

// Only the end of the dump is compared, so a case need state no more than the error count. The
// size check comes first because a start position past the end would make substr throw.
TEST_P(Messages, Reported) {
    const MessageCase& c = GetParam();
    auto o = parse(c.program);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, c.err) << c.program;
    const std::string tail = c.dumpTail;
    ASSERT_GE(o.out.size(), tail.size()) << o.out;
    EXPECT_EQ(o.out.substr(o.out.size() - tail.size()), tail) << o.out;
}

// The count can exceed the messages: the underscore case prints two messages but counts four.
// Weights are kept in thousandths, so 2 prints as 2000 and 0.1234 is cut to 123. Without -N,
// #maxint is stored as 0. A negated term loses its sign. A second query replaces the first without
// any message.
INSTANTIATE_TEST_SUITE_P(
    ParseMessages, Messages,
    ::testing::Values(
        // Recovery resumes at the token that can begin a statement.
        MessageCase{"p(X :- q. r.", "prog.dl: line 1: syntax error.\n",
                    "edb: r\nconstraint: :- q.\nerrors: 1\n"},
        MessageCase{"a.\n_x.\nb.",
                    "prog.dl: line 2: identifier starts with an underscore.\nprog.dl: line 2: syntax error.\n",
                    "edb: a b\nerrors: 4\n"},
        // Each repetition of an error while recovering counts again.
        MessageCase{") ) a.", "prog.dl: line 1: syntax error.\n", "edb: a\nerrors: 3\n"},
        MessageCase{"p(_, _) :- q(X).", "prog.dl: line 1: Rule is not safe.\n", "edb:\nerrors: 1\n"},
        MessageCase{"p(20).\n#maxint = 10.",
                    "prog.dl: line 2: #maxint must not be less than the maximum integer occurring in the input.\n",
                    "errors: 1\n"},
        MessageCase{"#maxint = 10.\n#maxint = 5.\np(10).",
                    "prog.dl: line 2: Cannot redefine #maxint. Ignoring this definition.\n", "edb: p(10)\nerrors: 0\n"},
        MessageCase{"#maxint = 10.\np(11).", "prog.dl: line 2: number outside of given integer range.\n",
                    "errors: 1\n"},
        MessageCase{"#maxint = a.", "prog.dl: line 1: syntax error in #maxint statement.\n", "errors: 1\n"},
        MessageCase{"p(X) :- #int(X).",
                    "prog.dl: line 1: arithmetics is only supported if #maxint has been set.\n", "errors: 1\n"},
        MessageCase{"p(#maxint).",
                    "prog.dl: line 1: #maxint used but no upper integer bound (option -N) given.\n",
                    "edb: p(0)\nerrors: 1\n"},
        MessageCase{"p(-a).", "prog.dl: line 1: Cannot use true negation for terms.\n", "edb: p(a)\nerrors: 1\n"},
        MessageCase{"p(X).\np(X) v q.", "prog.dl: line 1: Rule is not safe.\nprog.dl: line 2: Rule is not safe.\n",
                    "edb:\nerrors: 2\n"},
        MessageCase{"p(X) :- q(X), X == Y.", "prog.dl: line 1: Rule is not safe.\n", "edb:\nerrors: 1\n"},
        MessageCase{":- not q(X).", "prog.dl: line 1: Constraint is not safe.\n", "edb:\nerrors: 1\n"},
        MessageCase{":~ p(X). [Y:1]", "prog.dl: line 1: Weak constraint is not safe.\n", "edb:\nerrors: 1\n"},
        MessageCase{":~ a. [1:0]", "prog.dl: line 1: Level must be a positive integer..\n", "edb:\nerrors: 1\n"},
        MessageCase{":~ a. [c:1]", "prog.dl: line 1: A weight should be a number or a variable.\n",
                    "edb:\nerrors: 1\n"},
        MessageCase{":~ a. [1:c]", "prog.dl: line 1: A level should be a number or a variable.\n",
                    "edb:\nerrors: 1\n"},
        MessageCase{":~ a. [2:1]\n:~ b.",
                    "prog.dl: line 2: Weak constraint has different weight-format than others.\n",
                    "weak: :~ a. weight 2000 level 1\nerrors: 1\n"},
        MessageCase{":~ a. [0.1234:1]", "prog.dl: line 1: Number has more precision than supported. Truncated.\n",
                    "weak: :~ a. weight 123 level 1\nerrors: 0\n"},
        MessageCase{":~ a. [2147484:1]",
                    "prog.dl: line 1: Weight exceeds the largest supported value 2147483.647.\n", "errors: 1\n"},
        MessageCase{"o2 : o1 { a. }", "prog.dl: line 1: Undefined object identifier.\n",
                    "object o2 parents facts a\nerrors: 1\n"},
        MessageCase{"p(X) ?\nq(Y) ?", "", "query: q(_0)\nerrors: 0\n"},
        MessageCase{"p(X), not q(Y) ?", "prog.dl: line 1: Query is not safe.\n",
                    "query: p(_0), not q(_1)\nerrors: 1\n"},
        MessageCase{"#relaxsafety = #a, #b.\n#relaxsafety = #c.\n#relaxall",
                    "prog.dl: line 2: Cannot redefine #relaxsafety. Ignoring this definition.\n"
                    "prog.dl: line 3: Cannot redefine #relaxsafety. Ignoring this definition.\n",
                    "errors: 0\n"},
        MessageCase{"p(f(X)).", "prog.dl: line 1: Rule is not safe.\n", "edb:\nerrors: 1\n"},
        MessageCase{":- #any{X : p(X)} > 1.", "prog.dl: line 1: Aggregate function #any is not supported.\n",
                    "errors: 1\n"},
        MessageCase{":- #avg{X : p(X)} > 1.", "prog.dl: line 1: Aggregate function #avg is not supported.\n",
                    "errors: 1\n"},
        // #relaxall takes no period: the period is an error, and once more
        // while recovering.
        MessageCase{"#relaxall.", "prog.dl: line 1: syntax error.\n", "errors: 2\n"}));

// The replacement notice is not an error: it opens standard output, and rfind at position 0 tests
// it as a prefix.
TEST(ParserMessages, QueryReplacementNoticeOnStandardOutput) {
    auto o = parse("p(X) ?\nq(Y) ?");
    EXPECT_EQ(o.out.rfind("Query q(_0) replaces p(_0).\n", 0), 0u) << o.out;
}

// The second #relaxsafety is refused, so only #a and #b are relaxed, and the per-builtin option is
// set rather than the global one. The dump is cut off at edb: so that only the callback's lines
// remain.
TEST(ParserMessages, RelaxSafetyKeepsTheFirstList) {
    auto o = parse("#relaxsafety = #a, #b.\n#relaxsafety = #c.", {}, [] {
        for (const std::string& n : RelaxedBuiltins) std::cout << "relaxed " << n << '\n';
        std::cout << "some " << OptionRelaxedSafetyForSomeBuiltins << " all " << OptionRelaxedSafetyForAllBuiltins
                  << '\n';
    });
    EXPECT_EQ(o.out.substr(0, o.out.find("edb:")), "relaxed #a\nrelaxed #b\nsome 1 all 0\n");
}

// Order matters. #relaxfunctions adds one name to the relaxed list when it comes first, and
// nothing when #relaxall is already set. The global flag ends up set in both orders.
TEST(ParserMessages, RelaxAllAndRelaxFunctions) {
    auto show = [] { std::cout << "all " << OptionRelaxedSafetyForAllBuiltins << " n " << RelaxedBuiltins.size() << '\n'; };
    EXPECT_EQ(parse("#relaxfunctions\n#relaxall", {}, show).out.substr(0, 10), "all 1 n 1\n");
    EXPECT_EQ(parse("#relaxall\n#relaxfunctions", {}, show).out.substr(0, 10), "all 1 n 0\n");
}

// MaxInteger set before parsing acts as a first definition. The 6 and the 7 of the directive each
// exceed it, and the directive is then refused as a redefinition, in that order.
TEST(ParserMessages, MaxintFromTheCommandLineBoundsNumbers) {
    // The number of a second definition is itself a number of the input.
    auto o = parse("p(5). q(6). #maxint = 7.", [] { MaxInteger = 5; });
    EXPECT_EQ(o.err, "prog.dl: line 1: number outside of given integer range.\n"
                     "prog.dl: line 1: number outside of given integer range.\n"
                     "prog.dl: line 1: Cannot redefine #maxint. Ignoring this definition.\n");
}

// With #maxint 9, #maxint = X + 1 becomes an addition built-in whose result slot holds 9.
TEST(ParserMessages, MaxintPlusBuiltin) {
    auto o = parse("#maxint = 9.\np(X) :- q(X), #maxint = X + 1.");
    EXPECT_EQ(o.out, "edb:\nidb: p(_0) :- q(_0), #plus_builtin(_0,1,9).\nerrors: 0\n");
}

// An identifier of 1005 characters is cut to its first 1001, counted as one error and still stored
// as a fact.
TEST(ParserMessages, IdentifierTruncatedAt1001Characters) {
    const std::string name(1005, 'a');
    auto o = parse(name + ".");
    EXPECT_EQ(o.err, "prog.dl: line 1: identifier too long, truncated to 1001 characters.\n");
    EXPECT_EQ(o.out, "edb: " + std::string(1001, 'a') + "\nerrors: 1\n");
}

// Sixty distinct variables are the most a rule may hold, and sixty arguments the most an atom may
// take. The constraint variant uses X plus sixty anonymous variables, since each _ counts as a
// variable of its own.
TEST(ParserMessages, SixtyVariablesAndSixtyArguments) {
    auto vars = [](int n) {
        std::string rule = "p :- q(X0)";
        // Builds a body of n atoms, q(X0) to q(X(n-1)), each with its own variable.
        for (int i = 1; i < n; ++i) rule += ", q(X" + std::to_string(i) + ")";
        return rule + ".";
    };
    EXPECT_EQ(parse(vars(60)).out.substr(0, 15), "edb:\nidb: p :- ");
    EXPECT_EQ(parse(vars(61)).err, "prog.dl: line 1: Rule contains too many variables.\n");
    // The same count of anonymous variables in a constraint.
    std::string c = ":- q(X)";
    for (int i = 0; i < 60; ++i) c += ", r(_)";
    EXPECT_EQ(parse(c + ".").err, "prog.dl: line 1: Constraint contains too many variables.\n");
    // substr(3) strips the leading ":- ", so the same 61-variable body serves as a weak constraint
    // and as a query.
    EXPECT_EQ(parse(":~ " + c.substr(3) + ".").err, "prog.dl: line 1: Weak constraint contains too many variables.\n");
    EXPECT_EQ(parse(c.substr(3) + " ?").err, "prog.dl: line 1: Query contains too many variables.\n");
    std::string atom = "p(";
    for (int i = 0; i < 61; ++i) atom += std::string(i ? "," : "") + "a";
    EXPECT_EQ(parse(atom + ").").err, "prog.dl: line 1: Atom contains too many arguments.\n");
}

TEST(ParserMessages, StackOverflowCountsAndAbandonsTheInput) {
    std::string deep = "p(";
    for (int i = 0; i < 6000; ++i) deep += "f(";
    deep += "a";
    for (int i = 0; i < 6000; ++i) deep += ")";
    deep += ").\nq.";
    auto o = parse("r.\n" + deep);
    EXPECT_EQ(o.err, "prog.dl: line 2: parser stack overflow.\n");
    EXPECT_EQ(o.out, "edb: r\nerrors: 1\n");
}

struct WeightCase {
    const char* program;
    const char* weak;
};

class Weights : public ::testing::TestWithParam<WeightCase> {};

// Only the weight and level part is searched for, since the rest of the dump varies with the
// program.
TEST_P(Weights, FormAndValue) {
    auto o = parse(GetParam().program);
    EXPECT_EQ(o.err, "");
    EXPECT_NE(o.out.find(GetParam().weak), std::string::npos) << o.out;
}

// 2.5 gives 2500 and 0.05 gives 50. A missing weight defaults to 1 and a missing level to 1.
// Variable weights and levels print as their placeholders, and 2147483.647 gives the largest
// value, 2147483647.
INSTANTIATE_TEST_SUITE_P(
    WeightForms, Weights,
    ::testing::Values(WeightCase{":~ p(X). [2.5:1]", "weight 2500 level 1\n"},
                      WeightCase{":~ p. [0.05:2]", "weight 50 level 2\n"},
                      WeightCase{":~ p. [3:]", "weight 3000 level 1\n"},
                      WeightCase{":~ p. [:2]", "weight 1000 level 2\n"},
                      WeightCase{":~ p.", "weight 1000 level 1\n"},
                      WeightCase{":~ p. [0:1]", "weight 0 level 1\n"},
                      WeightCase{":~ p(X, L). [X:L]", "weak: :~ p(_0,_1). weight _0 level _1\n"},
                      WeightCase{":~ p. [2147483.647:1]", "weight 2147483647 level 1\n"}));

// Inside an object, plain facts and rules stay with it. Strict items marked ! and constraints go
// to the global program, so f, d :- e and :- g end up outside o1, next to the top-level :- x.
TEST(ParserObjects, FilingAndStrictRules) {
    auto o = parse("o0 { a. b :- c. }\no1 : o0 { a. d :- e! f! :- g. }\n:- x.");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out,
              "edb: f\nidb: d :- e.\nconstraint: :- g.\nconstraint: :- x.\n"
              "object o0 parents facts a rule b :- c.\n"
              "object o1 parents 1 facts a\nstrict rules\nerrors: 0\n");
}

// When a child contradicts a truly negated fact of its parent object, that fact is marked
// defeasible in the parent.
TEST(ParserObjects, TrueNegationMarksTheParentDefeasible) {
    auto o = parse("o1 { -p(1). }\no2 : o1 { p(1). }");
    EXPECT_EQ(o.out, "edb:\nobject o1 parents facts -p(1) defeasible -p(1)\nobject o2 parents 1 facts p(1)\nerrors: 0\n");
}

TEST(ParserObjects, DefeasibleThroughTheHierarchy) {
    // -p of o0 is reached through o1; the rule head of o1 is marked too.
    auto o = parse("o0 { -p. }\no1 : o0 { -p :- x. }\no2 : o1 { p. }");
    EXPECT_EQ(o.out,
              "edb:\nobject o0 parents facts -p defeasible -p\n"
              "object o1 parents 1 facts rule -p :- x. defeasible -p\n"
              "object o2 parents 2 facts p\nerrors: 0\n");
}

// A name starting with an upper-case letter, which would be a variable elsewhere, is accepted as
// an object's name.
TEST(ParserObjects, UpperCaseObjectNameIsAConstant) {
    auto o = parse("Obj { a(X) :- b(X). }");
    EXPECT_EQ(o.out, "edb:\nobject Obj parents facts rule a(_0) :- b(_0).\nerrors: 0\n");
}

// Import and export directives go into ODBC_Imports and ODBC_Exports, not into the dump. The
// callback checks the password only by its prefix instead of printing it. The type list is kept as
// one text, blanks before a directive are allowed, and #exportQueryResult leaves the predicate and
// the delete condition empty.
TEST(ParserDirectives, RecordedNotPrinted) {
    const std::string program =
        "#import(db, \"user\", \"secret1\", \"SELECT * FROM t\", p, type : Q_CONST, U_INT).\n"
        "#export(db, \"user\", \"secret2\", p, tab, \"a = 1\").\n"
        "  #exportQueryResult(db, \"user\", \"secret3\", tab2).\n"
        "a.\n";
    auto o = parse(program, {}, [] {
        for (const ODBC_IMPORT& i : ODBC_Imports)
            std::cout << "import " << i.database << ' ' << i.select << ' ' << i.predicate << " [" << i.types << "]\n";
        for (const ODBC_EXPORT& e : ODBC_Exports)
            std::cout << "export " << e.database << ' ' << e.table << " [" << e.predicate << "] ["
                      << e.deleteCondition << "] " << (e.password.rfind("secret", 0) == 0) << '\n';
    });
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out,
              "import db SELECT * FROM t p [Q_CONST, U_INT]\n"
              "export db tab [p] [a = 1] 1\n"
              "export db tab2 [] [] 1\n"
              "edb: a\nerrors: 0\n");
}

// Each string argument of a directive must be double-quoted, and the refused unquoted password
// does not reach standard output.
TEST(ParserDirectives, Refusals) {
    auto o = parse("#exportQueryResult(db, user, \"pw\", tab).\n");
    EXPECT_EQ(o.err, "prog.dl: line 1: user string must be enclosed by double quotes.\n");
    o = parse("#export(db, \"u\", topsecret, p, tab).\n");
    EXPECT_EQ(o.err, "prog.dl: line 1: password string must be enclosed by double quotes.\n");
    EXPECT_EQ(o.out.find("topsecret"), std::string::npos);
    o = parse("#import(db, \"u\", \"p\", sel, p).\n");
    EXPECT_EQ(o.err, "prog.dl: line 1: select string must be enclosed by double quotes.\n");
    o = parse("#import(db, \"u\", \"p\", \"s\", p, kind : Q_CONST).\n");
    EXPECT_EQ(o.err, "prog.dl: line 1: type definition must be start with keyword 'type'.\n");
    o = parse("#export(db, \"u\", \"p\", p, tab, cond).\n");
    EXPECT_EQ(o.err, "prog.dl: line 1: delete condition must be enclosed by double quotes.\n");
    // A directive must end with its line.
    o = parse("#exportQueryResult(db, \"u\", \"pw\", tab).");
    // Without the closing newline the directive is a syntax error, and nothing is stored.
    EXPECT_EQ(o.err, "prog.dl: line 1: syntax error.\n");
    EXPECT_EQ(o.out, "edb:\nerrors: 1\n");
}

// parseStringStream parses generated text into the same program. On success it returns 1 and
// empties the stream, so the next write starts afresh. On failure it returns 0 and reports without
// a file and line, and the dump counts two errors.
TEST(ParserGeneratedText, ParseStringStream) {
    auto o = parse("", {}, [] {
        std::ostringstream s;
        s << "a. b :- a.\n";
        std::cout << "ok " << parseStringStream(s) << " left [" << s.str() << "]\n";
        s << "c(.";
        std::cout << "ok " << parseStringStream(s) << '\n';
    });
    EXPECT_EQ(o.err, "Internal parser invocation: syntax error.\n");
    EXPECT_EQ(o.out, "ok 1 left []\nok 0\nedb: a\nidb: b :- a.\nerrors: 2\n");
}

} // namespace
