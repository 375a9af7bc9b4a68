// Statistics: the naive-grounding estimates (unsigned, wrapping) and the layout of the final
// block when no search ran.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings.h"
#include "driver/stats.h"
#include "model/aggregate.h"

namespace {

// An empty argument list makes a propositional atom, passed with a null argument pointer. Every
// atom made here is of IDB type.
ATOM atom(const char* name, std::vector<TERM> args = {}) {
    return args.empty() ? ATOM(name, nullptr, PREDICATE_NAMES::PRED_IDB)
                        : ATOM(name, &args, PREDICATE_NAMES::PRED_IDB);
}
TERM var(unsigned n) { return TERM::variable(n); }
TERM num(int n) { return TERM::integer(n); }

// The head atoms form the disjunction and the body literals are added in the given order.
RULE rule(std::vector<ATOM> head, std::vector<LITERAL> body) {
    TCONJUNCTION<LITERAL> b;
    for (auto& l : body) b.add(l);
    return RULE(TDISJUNCTION<ATOM>(head.begin(), head.end()), std::move(b));
}

// 0 <= #count{V : inner} <= 9 over variable V.
ATOM countOver(ATOM const& inner, unsigned V) {
    CONJUNCTION c;
    c.add(LITERAL(inner, false));
    // V is used only inside the aggregate. That is why a rule whose body is just this atom counts
    // as having no variables for the tally.
    auto fn = AGGREGATEFUNCTION::create(AGGR_COUNT, {var(V)}, c);
    return ATOM("#count", std::make_unique<AGGREGATEATOM>(std::move(fn), AGGREGATEATOM::GUARD{num(0), true},
                                                          AGGREGATEATOM::GUARD{num(9), true}, false));
}

TEST(StatsTally, GroundRulesAndConstraints) {
    ATOM pXY = atom("stt_p", {var(0), var(1)}), qX = atom("stt_q", {var(0)}), rY = atom("stt_r", {var(1)});
    ATOM a = atom("stt_a"), sZ = atom("stt_s", {var(2)});
    std::vector<RULE> rules{
        rule({pXY}, {LITERAL(qX, false), LITERAL(rY, true)}),   // X, Y: U^2
        rule({a}, {LITERAL(a, true)}),                         // no variables: 1
        rule({a}, {LITERAL(countOver(sZ, 2), false)}),         // only aggregate-local: 1
    };
    // With a universe of 3, the first rule has X and Y, giving 3^2 = 9. The other two rules count
    // 1 each, for 11.
    EXPECT_EQ(tallyGroundRules(rules, 3), 9u + 1u + 1u);
    // 65536^2 wraps to 0 in 32 bits.
    EXPECT_EQ(tallyGroundRules(rules, 65536), 0u + 1u + 1u);

    TCONJUNCTION<LITERAL> body;
    body.add(LITERAL(qX, false));
    body.add(LITERAL(sZ, true));
    std::vector<CONSTRAINT> cs{CONSTRAINT(body)};
    // The constraint uses X from stt_q and Z from stt_s, giving 5^2 = 25 over a universe of 5.
    EXPECT_EQ(tallyGroundConstraints(cs, 5), 25u);
}

TEST(StatsTally, GroundAtomsPerType) {
    // The tally skips indexes 0 and 1, which the program gives to the native
    // built-ins; enter them as it does when this test runs first.
    if (ATOM::Predicates.size() == 0) {
        ATOM::Predicates.add("==", 2, PREDICATE_NAMES::PRED_NATIVE);
        ATOM::Predicates.add("#int", 1, PREDICATE_NAMES::PRED_NATIVE);
    }
    unsigned before0 = tallyGroundAtoms(PREDICATE_NAMES::PRED_EDB, 7);
    std::vector<TERM> two{num(1), num(2)};
    ATOM fact("stt_edb2", &two, PREDICATE_NAMES::PRED_EDB);
    // Constructing the atom enters stt_edb2/2, so the tally for universe 7 grows by 7^2 = 49. The
    // propositional stt_edb0 then adds exactly 1.
    EXPECT_EQ(tallyGroundAtoms(PREDICATE_NAMES::PRED_EDB, 7), before0 + 49u);
    ATOM prop("stt_edb0", nullptr, PREDICATE_NAMES::PRED_EDB);
    EXPECT_EQ(tallyGroundAtoms(PREDICATE_NAMES::PRED_EDB, 7), before0 + 49u + 1u);
}

TEST(StatsTally, StructuralSize) {
    GATOM a(atom("sts_a")), b(atom("sts_b")), c(atom("sts_c")), d(atom("sts_d"));
    GATOM e1(atom("sts_e", {num(1)})), e2(atom("sts_e", {num(2)}));
    auto groundCount = [&] {
        CONJUNCTION inner;
        inner.add(LITERAL(atom("sts_e", {var(0)}), false));
        auto fn = AGGREGATEFUNCTION::create(AGGR_COUNT, {var(0)}, inner);
        // These two entries are the set elements that the constraint's count includes and the weak
        // constraint's count, per the expectation, leaves out.
        fn->getOwnGroundSet().add({num(1)}, e1);
        fn->getOwnGroundSet().add({num(2)}, e2);
        return GATOM(ATOM("#count", std::make_unique<AGGREGATEATOM>(std::move(fn), AGGREGATEATOM::GUARD{num(0), true},
                                                                    AGGREGATEATOM::GUARD{num(1), true}, false)));
    };
    GATOM agg = groundCount();
    GCONJUNCTION rb;
    rb.add(GLITERAL(c, false));
    rb.add(GLITERAL(d, true));
    std::vector<GRULE> rules;
    rules.emplace_back(GDISJUNCTION{a, b}, std::move(rb));  // 2 head atoms + 2 literals
    GCONJUNCTION cb;
    cb.add(GLITERAL(agg, false));
    cb.add(GLITERAL(a, false));
    std::vector<GCONSTRAINT> cs{GCONSTRAINT(cb)};          // 2 literals + 2 set elements
    std::vector<GWEAKCONSTRAINT> ws{GWEAKCONSTRAINT(cb, num(1000), num(1))};  // 2 literals only
    EXPECT_EQ(tallyStructuralSize(rules, cs, ws), 4u + 4u + 2u);
}

TEST(StatsFinal, WithoutGeneratorBothTimesAreTheTotal) {
    // OptionStatsLevel is global. It is set to 1 for this call and restored before any assertion,
    // so a failure cannot leave it changed.
    int const saved = OptionStatsLevel;
    OptionStatsLevel = 1;
    testing::internal::CaptureStderr();
    // Passing no generator makes the first-answer and all-answers times both equal the total, and
    // the instantiation time 0.000000 as well.
    PrintFinalStatistics(nullptr);
    std::string out = testing::internal::GetCapturedStderr();
    OptionStatsLevel = saved;
    std::string const head = "Time for first answer set : 0.000000\n (including instantiation)\n"
                             "Time for all answer sets  : 0.000000\n (including instantiation)\n"
                             "Instantiation time        : 0.000000\n"
                             "Model Generator time      : ";
    EXPECT_EQ(out.substr(0, head.size()), head);
    EXPECT_EQ(out.find("Parsing"), std::string::npos);  // -stats++ only
    EXPECT_NE(out.find("\n(Timers are informational only and must not be used for benchmarks.  See\n"),
              std::string::npos);
    // The block must end with a newline.
    EXPECT_EQ(out.back(), '\n');
}

}  // namespace
