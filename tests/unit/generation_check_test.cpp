// Model checker: the check modes of -OMm= on small candidates, the unfounded set that the SAT
// test writes back, the restriction to unfounded sets that meet the atoms to check, the
// shortcut when no rule is relevant, and the refusal of an unknown mode.
//
// Programs are positive ground rules in a tiny syntax ("a v b :- c."); a candidate is the
// list of its true atoms, every other atom false.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/settings.h"
#include "generation/modelcheck.h"
#include "model/atom.h"
#include "model/atomset.h"
#include "model/depgraph.h"
#include "model/interpret.h"
#include "model/rule.h"

namespace {

GATOM mcAtom(std::string const& name) {
    return GATOM(ATOM(("mc_" + name).c_str(), nullptr, PREDICATE_NAMES::PRED_IDB));
}

std::vector<std::string> words(std::string const& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// "h1 v h2 :- b1, b2." statements; no negation (the checker's transformations read only the
// positive structure plus the interpretation).
std::vector<GRULE> parseRules(std::string const& text) {
    std::vector<GRULE> rules;
    std::istringstream in(text);
    for (std::string stmt; std::getline(in, stmt, '.');) {
        std::string head = stmt, body;
        if (auto at = stmt.find(":-"); at != std::string::npos) {
            head = stmt.substr(0, at);
            body = stmt.substr(at + 2);
        }
        GDISJUNCTION h;
        for (std::string const& w : words(head))
            if (w != "v") h.push_back(mcAtom(w));
        if (h.empty()) continue;
        for (char& c : body)
            if (c == ',') c = ' ';
        std::vector<std::string> const b = words(body);
        if (b.empty()) {
            rules.emplace_back(std::move(h));
            continue;
        }
        GCONJUNCTION conj;
        for (std::string const& w : b) conj.add(GLITERAL(mcAtom(w), false));
        rules.emplace_back(std::move(h), std::move(conj));
    }
    return rules;
}

class ModelChecker : public ::testing::Test {
protected:
    void TearDown() override { OptionModelCheckMode = 0; }

    // Loads the program and the candidate: `trueAtoms` true, `mbt` must-be-true, all other
    // atoms false; `check` the atoms to check.
    void load(std::string const& program, std::string const& trueAtoms, std::string const& check,
              std::string const& mbt = "") {
        rules_ = parseRules(program);
        std::vector<GATOM> t, c, m;
        for (std::string const& w : words(trueAtoms)) t.push_back(mcAtom(w));
        for (std::string const& w : words(check)) c.push_back(mcAtom(w));
        for (std::string const& w : words(mbt)) m.push_back(mcAtom(w));
        GINTERPRET::SIZE = GATOMSET::SIZE = GATOM::count();
        I_ = std::make_unique<GINTERPRET>(FALSE);
        for (GATOM a : t) I_->setTruthValue(a, TRUE_FROM_UNDEFINED);
        for (GATOM a : m) I_->setTruthValue(a, MUST_BE_TRUE);
        toCheck_ = std::make_unique<GATOMSET>();
        for (GATOM a : c) toCheck_->add(a);
        graph_ = std::make_unique<DEPGRAPH<GATOM>>(rules_, std::vector<GCONSTRAINT>(), 0);
        ufset_ = std::make_unique<GATOMSET>();
        initialized_ = false;
    }

    bool stable(unsigned mode) {
        OptionModelCheckMode = mode;
        ufset_->clear();
        return IsStable(*I_, rules_, false, graph_.get(), *toCheck_, ufset_.get(), &initialized_);
    }

    // The atoms of the written unfounded set, blank-separated in atom order.
    std::string ufset() const {
        std::string s;
        for (unsigned i = 0; i < GATOMSET::SIZE; ++i)
            if ((*ufset_)[i]) {
                if (!s.empty()) s += ' ';
                s += std::string(GATOM(i).getAtom().getName()).substr(3);
            }
        return s;
    }

    std::vector<GRULE> rules_;
    std::unique_ptr<GINTERPRET> I_;
    std::unique_ptr<GATOMSET> toCheck_, ufset_;
    std::unique_ptr<DEPGRAPH<GATOM>> graph_;
    bool initialized_ = false;
};

unsigned const kModes[] = {0, 1, 5, 9};

TEST_F(ModelChecker, CandidateWithoutTrueAtomsPassesInEveryMode) {
    load("a v b. a :- b. b :- a.", "", "");
    for (unsigned m : kModes) EXPECT_TRUE(stable(m)) << "mode " << m;
}

// a v b. a :- b. b :- a. has the answer set {a, b}: a head cycle that the fixpoint cannot
// resolve, so every mode needs the SAT test (or its per-component form) to accept it.
TEST_F(ModelChecker, HeadCycleAnswerSetIsStableInEveryMode) {
    load("a v b. a :- b. b :- a.", "a b", "a b");
    for (unsigned m : kModes) {
        EXPECT_TRUE(stable(m)) << "mode " << m;
        EXPECT_FALSE(initialized_) << "mode " << m;
    }
}

// {a, b, c} is a model of "a v b. a :- b. b :- a. c v a." but not minimal: {c} is unfounded
// (a is true outside it). Only an unfounded set that meets the atoms to check counts.
TEST_F(ModelChecker, UnfoundedSetMustMeetTheAtomsToCheck) {
    char const* program = "a v b. a :- b. b :- a. c v a.";
    load(program, "a b c", "c");
    for (unsigned m : kModes) EXPECT_FALSE(stable(m)) << "mode " << m;
    EXPECT_FALSE(stable(0));
    EXPECT_TRUE(initialized_);
    EXPECT_EQ(ufset(), "c");

    load(program, "a b c", "a");
    EXPECT_TRUE(stable(0));
    EXPECT_TRUE(stable(9));

    // A must-be-true atom joins the leading disjunction like an atom to check.
    load(program, "a b", "a", "c");
    EXPECT_FALSE(stable(0));
    EXPECT_EQ(ufset(), "c");
}

// a :- b. b :- a. with a and b true and only a to check: head-cycle-free. Mode 0 refuses it by
// the fixpoint alone and writes no set; mode 9 goes to the SAT test, which finds {a, b}.
TEST_F(ModelChecker, PositiveLoopByFixpointAndBySat) {
    load("a :- b. b :- a.", "a b", "a");
    EXPECT_FALSE(stable(0));
    EXPECT_FALSE(initialized_);
    EXPECT_EQ(ufset(), "");
    EXPECT_FALSE(stable(9));
    EXPECT_TRUE(initialized_);
    EXPECT_EQ(ufset(), "a b");
}

// No rule is relevant (a :- a. can never support a): the first atom of the leading
// disjunction is reported; with an empty leading disjunction the whole candidate set, never
// a read of the empty disjunction.
TEST_F(ModelChecker, ShortcutWithoutRelevantRules) {
    load("a :- a. b :- b.", "a b", "b");
    EXPECT_FALSE(stable(9));
    EXPECT_TRUE(initialized_);
    EXPECT_EQ(ufset(), "b");
    load("a :- a. b :- b.", "a b", "");
    EXPECT_FALSE(stable(9));
    EXPECT_TRUE(initialized_);
    EXPECT_EQ(ufset(), "a b");
}

TEST_F(ModelChecker, RelevanceOfRulesForTheTransformation) {
    load("a :- a. a v b :- b. c v a. d :- e. c :- d.", "a c", "a");
    GATOMSET X;
    X.add(mcAtom("a"));
    X.add(mcAtom("c"));
    // a :- a and a v b :- b: a positive body atom in the head; c v a: relevant; d :- e: body
    // false; c :- d: body false.
    std::vector<bool> expected = {false, false, true, false, false};
    for (std::size_t i = 0; i < rules_.size(); ++i)
        EXPECT_EQ(isRuleRelevantForTransformation(rules_[i], *I_, X), expected[i]) << "rule " << i;
    // A true head atom outside X makes the rule irrelevant.
    X.remove(mcAtom("c"));
    EXPECT_FALSE(isRuleRelevantForTransformation(rules_[2], *I_, X));
}

// The fixpoint removes what rules found from outside, in any rule order.
TEST_F(ModelChecker, FixpointOfR) {
    load("b :- a. a :- c. c. d :- d.", "a b c d", "");
    GATOMSET X;
    unsigned count = 0;
    for (char const* n : {"a", "b", "c", "d"}) {
        X.add(mcAtom(n));
        ++count;
    }
    GATOMSET Y = X;
    unsigned countY = count;
    FixpointR(rules_, *I_, X, count);
    EXPECT_EQ(count, 1u);
    EXPECT_TRUE(X.contains(mcAtom("d")));
    // One pass of R removes only c here: the rules of b and a come before the fact c.
    EXPECT_TRUE(R(rules_, *I_, Y, countY));
    EXPECT_EQ(countY, 3u);
    while (R(rules_, *I_, Y, countY)) {
    }
    EXPECT_EQ(Y, X);
}

using ModelCheckerDeathTest = ModelChecker;

TEST_F(ModelCheckerDeathTest, UnknownModeIsAnInternalError) {
    load("a :- b. b :- a.", "a b", "a");
    EXPECT_EXIT(stable(3), ::testing::ExitedWithCode(99), "internal error");
}

}  // namespace
