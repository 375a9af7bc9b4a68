// Subsumption rewriting: the indexed pass over IDB against the plain walk that
// compares every rule with every later one, and the match of built-ins used
// with several arities. The table of erased and kept rules is an end-to-end
// case (rewriting/subsumption.case).
#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <sstream>
#include <string>

#include "model/print.h"
#include "model/program.h"
#include "parser_fixture.h"
#include "rewriting/subsumption.h"

namespace {

// A random safe program over a small vocabulary, so that many rules subsume
// others: facts of d/1 and e/2, rules for p/1, q/2 and r/1 with positive and
// negative literals, `==` and disjunctive heads.
std::string randomProgram(unsigned seed) {
    std::mt19937 rnd(seed);
    auto pick = [&](unsigned n) { return unsigned(rnd() % n); };
    const char* const vars[] = {"X", "Y", "Z"};
    const char* const consts[] = {"1", "2"};
    std::ostringstream os;
    os << "d(1). d(2). e(1,2). e(2,2).\n";
    const unsigned rules = 12 + pick(20);
    for (unsigned k = 0; k < rules; ++k) {
        std::vector<std::string> seen;
        auto term = [&](bool fresh) -> std::string {
            if (!fresh && !seen.empty() && pick(4) != 0) return seen[pick(unsigned(seen.size()))];
            if (pick(5) == 0) return consts[pick(2)];
            std::string v = vars[pick(3)];
            seen.push_back(v);
            return v;
        };
        auto known = [&]() -> std::string {
            return seen.empty() || pick(5) == 0 ? std::string(consts[pick(2)]) : seen[pick(unsigned(seen.size()))];
        };
        std::ostringstream body;
        const unsigned positives = pick(4);   // 0: a fact of a rule-head predicate
        for (unsigned i = 0; i < positives; ++i) {
            if (i) body << ", ";
            switch (pick(5)) {
            case 0: body << "d(" << term(true) << ")"; break;
            case 1: { std::string a = term(true); body << "e(" << a << "," << term(false) << ")"; break; }
            case 2: body << "p(" << term(true) << ")"; break;
            case 3: { std::string a = term(true); body << "q(" << a << "," << term(false) << ")"; break; }
            default: body << "r(" << term(true) << ")"; break;
            }
        }
        if (positives && pick(3) == 0) body << ", not " << (pick(2) ? "p(" : "r(") << known() << ")";
        if (positives && pick(4) == 0) {
            std::string a = known();
            body << ", " << a << " == " << known();
        }
        std::ostringstream head;
        const unsigned heads = 1 + (pick(4) == 0);
        for (unsigned i = 0; i < heads; ++i) {
            if (i) head << " v ";
            switch (pick(3)) {
            case 0: head << "p(" << known() << ")"; break;
            case 1: { std::string a = known(); head << "q(" << a << "," << known() << ")"; break; }
            default: head << "r(" << known() << ")"; break;
            }
        }
        os << head.str();
        if (positives) os << " :- " << body.str();
        os << ".\n";
    }
    return os.str();
}

std::string rulesText(const RULES& rules) {
    std::ostringstream os;
    for (const RULE& r : rules) os << r << '\n';
    return os.str();
}

// The rules left by the plain walk and by the pass, and how many rules were read.
struct Both {
    std::string plain, pass;
    unsigned before = 0;
};

Both runBoth(const std::string& program) {
    auto outcome = parser_test::parse(program, {}, [] {
        RULES plain = IDB;
        for (size_t i = 0; i < plain.size();) {
            if (subsumption(plain[i], plain, i + 1, plain.size())) plain.erase(plain.begin() + ptrdiff_t(i));
            else ++i;
        }
        std::cout << "before " << IDB.size() << "\n";
        std::cout << "plain\n" << rulesText(plain) << "pass\n";
        EXPECT_TRUE(SubsumptionCheckingRewriting());
        std::cout << rulesText(IDB) << "end\n";
    });
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("errors: 0"), std::string::npos) << outcome.err;
    Both b;
    const std::string& out = outcome.out;
    auto p = out.find("plain\n"), q = out.find("pass\n"), e = out.find("end\n");
    if (p == std::string::npos || q == std::string::npos || e == std::string::npos) return b;
    b.before = unsigned(std::stoul(out.substr(out.find("before ") + 7)));
    b.plain = out.substr(p + 6, q - p - 6);
    b.pass = out.substr(q + 5, e - q - 5);
    return b;
}

unsigned lineCount(const std::string& s) { return unsigned(std::count(s.begin(), s.end(), '\n')); }

// The pass skips, through its index and predicate masks, only pairs that can
// not subsume each other, so it erases exactly the rules the plain walk erases.
TEST(Subsumption, PassAgreesWithThePlainWalk) {
    unsigned erased = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::string program = randomProgram(seed);
        SCOPED_TRACE(program);
        Both b = runBoth(program);
        EXPECT_EQ(b.pass, b.plain);
        erased += b.before - lineCount(b.pass);
    }
    EXPECT_GT(erased, 40u);   // the programs do exercise erasing
}

// A built-in bound to oracles may be used with two arities; an atom of one
// arity says nothing about one of the other, so it matches none of them.
TEST(Subsumption, BuiltinsOfDifferentAritiesDoNotMatch) {
    auto outcome = parser_test::parse("d(1).\n", {}, [] {
        std::vector<TERM> x{TERM::variable(0)}, xy{TERM::variable(0), TERM::variable(1)};
        DISJUNCTION head{ATOM("p", &x, PREDICATE_NAMES::PRED_IDB)};
        LITERAL d(ATOM("d", &x, PREDICATE_NAMES::PRED_EDB), false);
        LITERAL ext1(ATOM("#ext", &x, PREDICATE_NAMES::PRED_EXTBUILTIN), false);
        LITERAL ext2(ATOM("#ext", &xy, PREDICATE_NAMES::PRED_EXTBUILTIN), false);
        CONJUNCTION b1(std::vector<LITERAL>{d, ext1}), b2(std::vector<LITERAL>{d, ext2}),
            b3(std::vector<LITERAL>{d, ext2, ext1});
        RULE r1(&head, &b1), r2(&head, &b2), r3(&head, &b3);
        std::cout << "r1>r2 " << subsumes(r1, r2) << " r2>r1 " << subsumes(r2, r1) << " r1>r3 "
                  << subsumes(r1, r3) << "\n";
    });
    EXPECT_NE(outcome.out.find("r1>r2 0 r2>r1 0 r1>r3 1"), std::string::npos) << outcome.out << outcome.err;
}

}  // namespace
