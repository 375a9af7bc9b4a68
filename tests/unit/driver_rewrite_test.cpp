// Basic rewriting: the three findings (native built-ins, built-in literals,
// aggregates) that steer the choice of grounder and the model generator. The
// simplifications themselves are visible in the program dumps and are covered
// by the end-to-end cases.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "base/settings.h"
#include "driver/rewrite.h"
#include "parser_fixture.h"

namespace {

// Parses the program, runs basic rewriting and returns the findings as three
// letters: N (native built-ins), B (built-in literals), A (aggregates), or "-".
std::string findings(const std::string& program, bool basicRewrite = true) {
    auto outcome = parser_test::parse(
        program,
        [&] {
            // The child inherits whatever earlier tests of this binary left in
            // the process: start from a fresh predicate table and program.
            ATOM::Predicates = PREDICATE_NAMES();
            ATOM::Predicates.add("==", 2, PREDICATE_NAMES::PRED_NATIVE);
            ATOM::Predicates.add("#int", 1, PREDICATE_NAMES::PRED_NATIVE);
            EDB.clear();
            IDB.clear();
            Constraints.clear();
            WConstraints.clear();
            NegativeAtoms.clear();
            parser_errors = 0;
            MaxInteger = -1;
            OptionVerbosity = 0;
            OptionRewriteDeleteRules = true;
            OptionBasicRewrite = basicRewrite;
        },
        [] {
            bool native = false, builtin = false, aggregate = false;
            BasicRewriting(IDB, Constraints, native, builtin, aggregate);
            std::cout << "findings " << (native ? 'N' : '-') << (builtin ? 'B' : '-')
                      << (aggregate ? 'A' : '-') << "\n";
        });
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("errors: 0"), std::string::npos) << program << "\n" << outcome.err;
    auto at = outcome.out.find("findings ");
    return at == std::string::npos ? "?" : outcome.out.substr(at + 9, 3);
}

struct Case {
    const char* program;
    bool basicRewrite;
    const char* expected;
};

TEST(BasicRewritingFindings, Table) {
    const Case cases[] = {
        // A rule erased for an undefined body predicate is not looked at further.
        {"#maxint=9. p(X) :- q(X), #succ(X,Y).", true, "---"},
        {"#maxint=9. p(X) :- q(X), #succ(X,Y).", false, "-B-"},
        {"#maxint=9. q(1). p(Y) :- q(X), #succ(X,Y).", true, "-B-"},
        {"q(1). p(X) :- q(X), X == 1.", true, "N--"},
        // A negated native built-in sets nothing; a negated oracle literal does.
        {"q(1). p :- q(1), not 1 == 2.", true, "---"},
        {"#maxint=9. q(1). p :- q(1), not #succ(1,3).", true, "-B-"},
        {"q(1). p :- #count{X : q(X)} > 0.", true, "--A"},
        {"q(1). p :- q(1), not #count{X : q(X)} > 0.", true, "--A"},
        // Constraints count like rules; weak constraints are not looked at.
        {"q(1). :- q(X), X < 2.", true, "-B-"},
        {"q(1). :~ q(X), X < 2. [1:1]", true, "---"},
        // The literal before the undefined one was recorded already.
        {"q(1). :- q(X), X < 2, r(X).", true, "-B-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findings(c.program, c.basicRewrite), c.expected) << c.program;
}

} // namespace
