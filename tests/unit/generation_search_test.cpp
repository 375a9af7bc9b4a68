// Model generator on small ground programs: the answer sets found, in the order the search
// finds them, the -n limit through the callback protocol, and the well-founded start.
//
// Programs are written in a tiny propositional syntax ("a v b :- c, not d." and ":- a, b.")
// read by the fixture, turned into ground rules and constraints through the model's
// constructors.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "base/settings.h"
#include "generation/generate.h"
#include "model/atom.h"
#include "model/interpret.h"
#include "model/rule.h"
#include "in_child.h"

namespace {

struct GroundProgram {
    std::vector<GRULE> rules;
    std::vector<GCONSTRAINT> constraints;
    std::vector<GWEAKCONSTRAINT> weak;
};

GATOM atomNamed(std::string const& name) {
    return GATOM(ATOM(("gen_" + name).c_str(), nullptr, PREDICATE_NAMES::PRED_IDB));
}

std::string trim(std::string s) {
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

std::vector<std::string> split(std::string const& s, std::string const& sep) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (;;) {
        std::size_t at = s.find(sep, from);
        out.push_back(trim(s.substr(from, at == std::string::npos ? std::string::npos : at - from)));
        if (at == std::string::npos) break;
        from = at + sep.size();
    }
    return out;
}

// Reads "head :- body." statements separated by "."; a head is atoms joined by " v ", a body
// literals joined by ","; an empty head makes a constraint.
GroundProgram parse(std::string const& text) {
    GroundProgram p;
    for (std::string stmt : split(text, ".")) {
        if (stmt.empty()) continue;
        std::string head = stmt, body;
        std::size_t arrow = stmt.find(":-");
        if (arrow != std::string::npos) {
            head = trim(stmt.substr(0, arrow));
            body = trim(stmt.substr(arrow + 2));
        }
        GCONJUNCTION conj;
        if (!body.empty())
            for (std::string lit : split(body, ",")) {
                bool neg = lit.rfind("not ", 0) == 0;
                conj.add(GLITERAL(atomNamed(trim(neg ? lit.substr(4) : lit)), neg));
            }
        if (head.empty()) {
            p.constraints.emplace_back(std::move(conj));
            continue;
        }
        GDISJUNCTION h;
        for (std::string a : split(head, " v ")) h.push_back(atomNamed(a));
        if (arrow == std::string::npos) p.rules.emplace_back(std::move(h));
        else p.rules.emplace_back(std::move(h), std::move(conj));
    }
    return p;
}

// What the test callback saw.
struct Seen {
    std::vector<std::string> answerSets;  // each "{a, b}" with the atoms sorted
};
Seen* seen = nullptr;

std::string describe(GINTERPRET const& g) {
    std::vector<std::string> atoms;
    for (unsigned i = 0; i < GINTERPRET::SIZE; ++i)
        if (g[i] > 3) atoms.push_back(std::string(GATOM(i).getAtom().getName()).substr(4));
    std::sort(atoms.begin(), atoms.end());
    std::string s = "{";
    for (std::size_t i = 0; i < atoms.size(); ++i) s += (i ? ", " : "") + atoms[i];
    return s + "}";
}

// Follows the callback contract of the driver: count, stop once enough are printed.
bool collect(MODEL_GENERATOR* mg, INTERPRET const*, GINTERPRET const* g) {
    seen->answerSets.push_back(describe(*g));
    ++mg->answerSetsPrinted;
    if (mg->modelsWanted != 0 && mg->answerSetsPrinted == mg->modelsWanted) mg->stopRequest = 1;
    return true;
}

class GenerationSearch : public ::testing::Test {
protected:
    void SetUp() override {
        seen = &seen_;
        OptionUseHeuristics = false;
        OptionUseOldPTs = true;
    }
    void TearDown() override {
        seen = nullptr;
        OptionUseHeuristics = true;  // the defaults of the command line
        OptionUseOldPTs = true;
    }

    // Runs the generator on `text` and returns the answer sets in the order found.
    std::vector<std::string> solve(std::string const& text, unsigned wanted = 0,
                                   MODEL_GENERATOR::FLAGS flags = 6) {
        program_ = parse(text);
        GINTERPRET::SIZE = GATOMSET::SIZE = GATOM::count();
        seen_.answerSets.clear();
        generator_ = std::make_unique<MODEL_GENERATOR>(
            program_.rules, program_.constraints, program_.weak,
            MODEL_GENERATOR::Config{.modelsWanted = wanted,
                                    .flags = flags,
                                    .answerCallback = &collect,
                                    .interpretation = &base_});
        generator_->run();
        return seen_.answerSets;
    }

    Seen seen_;
    INTERPRET base_;
    GroundProgram program_;
    std::unique_ptr<MODEL_GENERATOR> generator_;
};

using Sets = std::vector<std::string>;

struct Case {
    char const* program;
    Sets expected;  // in the order the search finds them
};

TEST_F(GenerationSearch, AnswerSetsInSearchOrder) {
    Case const cases[] = {
        {"a :- not b. b :- not a.", {"{a}", "{b}"}},
        {"a :- not a.", {}},                                              // odd loop
        {"a :- not b. b :- not c. c :- not a.", {}},                      // odd loop of three
        {"a :- not b. b :- not a. :- a.", {"{b}"}},                       // constraint
        {"a :- not b. b :- not a. :- not a.", {"{a}"}},                   // negative constraint
        {"a :- b. b :- a. c :- not a.", {"{c}"}},                         // positive loop
        {"a :- b. b :- a. a :- not c. c :- not a.", {"{a, b}", "{c}"}},   // loop with support
        {"a v b. c :- a. c :- b.", {"{a, c}", "{b, c}"}},                 // disjunction
        {"a v b. a :- c. c :- a. b :- a.", {"{b}"}},                      // needs the check
        {"a. b :- a. c :- not b.", {"{a, b}"}},                           // facts as rules
        {"a v b v c. :- b.", {"{a}", "{c}"}},
        {"a :- not b. b :- not a. c :- a. c :- b. :- not c.", {"{a, c}", "{b, c}"}},
        {"p :- q. q :- not r. r :- not q. :- p, r.", {"{p, q}", "{r}"}},
    };
    for (Case const& c : cases) {
        Sets got = solve(c.program);
        EXPECT_EQ(got, c.expected) << c.program;
    }
}

TEST_F(GenerationSearch, PositivePTDefinitionFindsTheSameSets) {
    OptionUseOldPTs = false;
    Sets got = solve("a :- not b. b :- not a. c :- a. c :- b.");
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (Sets{"{a, c}", "{b, c}"}));
    got = solve("a v b. a :- c. c :- a. b :- a.");
    EXPECT_EQ(got, (Sets{"{b}"}));
    // x3 is must-be-true while its only ready rule waits for x5 to become false: totalising in
    // atom order would make x2 false first and lose the answer set.
    got = solve("x3 :- not x5. x5 :- x6, not x0. x6 :- x3, x6. x4 :- not x5, not x2. "
                "x2 :- x3, not x6, not x0. x4 :- x0, x4, not x1. x3 :- x6. :- x0. :- not x3.");
    EXPECT_EQ(got, (Sets{"{x2, x3}"}));
}

TEST_F(GenerationSearch, StopsOnceTheWantedNumberIsPrinted) {
    Sets got = solve("a v b v c v d.", 2);
    EXPECT_EQ(got.size(), 2u);
    EXPECT_EQ(generator_->answerSetsPrinted, 2u);
    EXPECT_EQ(generator_->answerSetsComputed, 2u);
    got = solve("a v b v c v d.", 0);
    EXPECT_EQ(got.size(), 4u);
    EXPECT_EQ(generator_->answerSetsComputed, 4u);
}

TEST_F(GenerationSearch, InconsistentWellFoundedStart) {
    Sets got = solve("a. :- a.");
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(generator_->statistics().wellFoundedInconsistent);
    EXPECT_EQ(generator_->statistics().maxLevel, 0u);
}

TEST_F(GenerationSearch, ProgramDecidedByTheStart) {
    Sets got = solve("a. b :- a. c :- not a.");
    EXPECT_EQ(got, (Sets{"{a, b}"}));
    EXPECT_EQ(generator_->statistics().maxLevel, 1u);
    EXPECT_EQ(generator_->statistics().choicePoints, 0u);
}

TEST_F(GenerationSearch, WithoutStabilityChecksUnfoundedCandidatesPass) {
    // -OM- --noGUS turns the check off: the candidate {a, b, c} with the unfounded loop {a, c}
    // is then reported as well, as those options ask.
    Sets got = solve("a v b. a :- c. c :- a. b :- a.", 0, 0);
    EXPECT_EQ(got, (Sets{"{a, b, c}", "{b}"}));
}

TEST_F(GenerationSearch, UnfoundedSetPropagationAloneDropsTheLoop) {
    // Flag 4 without checks: the loop {a, c} of the head-cycle-free component is made false
    // by propagation, so only the answer set remains.
    Sets got = solve("a v b. a :- c. c :- a. b :- a.", 0, 4);
    EXPECT_EQ(got, (Sets{"{b}"}));
    EXPECT_TRUE(generator_->propagatesUnfoundedSets());
}

TEST_F(GenerationSearch, UnfoundedSetsOfHeadCycleFreeComponents) {
    // Flag 4 alone (no stability check): whatever is reported is pruned by propagation only.
    struct GusCase {
        char const* program;
        Sets expected;
        bool active;  // a cyclic head-cycle-free component exists
    };
    GusCase const cases[] = {
        {"a :- b. b :- a.", {"{}"}, true},                             // both unfounded
        {"a :- b. b :- a. :- not a.", {}, true},                       // a must be true: fails
        {"a :- b. b :- a. a :- c. c v d.", {"{a, b, c}", "{d}"}, true},  // founded from c
        {"a :- b, not d. b :- a. a :- c. c :- not d. d :- not c.", {"{a, b, c}", "{d}"}, true},
        {"x v a :- c. c. x. a :- b. b :- a.", {"{c, x}"}, true},       // true head outside
        {"p :- p. p :- not q. q :- not p.", {"{p}", "{q}"}, true},      // self-recursive rule
        // a loop of three founded from x in one branch, wholly unfounded in the other
        {"r1 :- x. r2 :- r1. r1 :- r2. r3 :- r2. r2 :- r3. x :- not y. y :- not x.",
         {"{r1, r2, r3, x}", "{y}"}, true},
        // the founding rule of r1 is lost but another founds it: nothing becomes false
        {"r1 :- x. r1 :- y. r2 :- r1. r1 :- r2. x :- not y. y :- not x.",
         {"{r1, r2, x}", "{r1, r2, y}"}, true},
        {"a v b. a :- b. b :- a.", {"{a, b}"}, false},                 // not head-cycle-free
        {"a :- not b. b :- not a.", {"{a}", "{b}"}, false},            // no positive cycle
    };
    for (GusCase const& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(solve(c.program, 0, 4), c.expected);
        EXPECT_EQ(generator_->propagatesUnfoundedSets(), c.active);
    }
}

TEST_F(GenerationSearch, SecondRunFindsTheSameSets) {
    Sets first = solve("a :- not b. b :- not a. c v d :- a.");
    generator_->answerSetsPrinted = 0;
    seen_.answerSets.clear();
    generator_->run();
    EXPECT_EQ(seen_.answerSets, first);
    // The trails were restored: the counters are those of a fresh initialisation.
    EXPECT_TRUE(generator_->trailsEmpty());
}

// A long chain of independent choices: the search runs on its own stack, not the call stack.
TEST_F(GenerationSearch, DeepSearchDoesNotUseTheCallStack) {
    // In a child: the 40,000 ground atoms stay out of the table of this process.
    testsupport::ExpectInChild([&] {
        std::ostringstream text;
        unsigned const n = 20000;
        for (unsigned i = 0; i < n; ++i)
            text << "p" << i << " :- not q" << i << ". q" << i << " :- not p" << i << ". ";
        Sets got = solve(text.str(), 1);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_GE(generator_->statistics().maxLevel, n);
    });
}

}  // namespace
