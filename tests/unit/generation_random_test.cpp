// The model generator against a brute-force answer-set enumerator on random small ground
// programs: normal and disjunctive rules (head cycles included) with negation, and constraints. Each
// answer set must be found exactly once, and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/settings.h"
#include "generation/generate.h"
#include "model/atom.h"
#include "model/interpret.h"
#include "model/rule.h"
#include "random_programs.h"

namespace {

using randomprog::Model;
using randomprog::Rule;
using randomprog::bruteForce;

// The callback has no user data, so each round points these at its own atoms and results before
// running.
std::vector<GATOM>* atomsOfCase = nullptr;
std::vector<Model>* found = nullptr;

// Returning true lets the search go on to every answer set.
bool record(MODEL_GENERATOR*, INTERPRET const*, GINTERPRET const* g) {
    found->push_back(randomprog::modelOf(*g, *atomsOfCase));
    return true;
}

TEST(GenerationRandom, MatchesBruteForceOnRandomPrograms) {
    // Heuristics stay off for all rounds. Every third round, round % 3 == 2, turns old PTs off.
    OptionUseHeuristics = false;
    std::mt19937 rng(12345);
    unsigned checked = 0;
    for (unsigned round = 0; round < 3000; ++round) {
        bool posPts = round % 3 == 2;
        OptionUseOldPTs = !posPts;
        unsigned n = 2 + rng() % 6;
        unsigned count = 1 + rng() % 8;
        std::vector<Rule> rules;
        for (unsigned i = 0; i < count; ++i) {
            Rule r;
            // About one rule in seven is a constraint, and a quarter of the others get two heads,
            // which head cycles need. A repeated head atom is dropped.
            unsigned heads = rng() % 7 == 0 ? 0 : (rng() % 4 == 0 ? 2 : 1);
            for (unsigned k = 0; k < heads; ++k) {
                unsigned a = rng() % n;
                if (std::find(r.head.begin(), r.head.end(), a) == r.head.end()) r.head.push_back(a);
            }
            unsigned body = rng() % 4;
            // A rule with no head and no body would be the empty constraint, so at least one body
            // literal is added.
            if (heads == 0 && body == 0) body = 1;
            for (unsigned k = 0; k < body; ++k) (rng() % 2 ? r.pos : r.neg).push_back(rng() % n);
            rules.push_back(r);
        }
        ++checked;

        std::vector<GATOM> atoms = randomprog::makeAtoms("rnd", n);
        std::vector<GRULE> grules;
        std::vector<GCONSTRAINT> gconstraints;
        std::vector<GWEAKCONSTRAINT> weak;
        randomprog::toGround(rules, atoms, grules, gconstraints);
        GINTERPRET::SIZE = GATOMSET::SIZE = GATOM::count();
        std::vector<Model> got;
        atomsOfCase = &atoms;
        found = &got;
        INTERPRET base;
        MODEL_GENERATOR mg(grules, gconstraints, weak,
                           {.flags = 6, .answerCallback = &record, .interpretation = &base});
        mg.run();
        std::set<Model> expected = bruteForce(n, rules);
        std::set<Model> gotSet(got.begin(), got.end());
        std::string text;
        for (Rule const& r : rules) {
            for (unsigned a : r.head) text += std::to_string(a) + " ";
            text += ":- ";
            for (unsigned a : r.pos) text += std::to_string(a) + " ";
            for (unsigned a : r.neg) {
                text += '~';
                text += std::to_string(a) + " ";
            }
            text += ". ";
        }
        EXPECT_EQ(gotSet, expected) << "round " << round << (posPts ? " pospts: " : ": ") << text;
        EXPECT_EQ(got.size(), gotSet.size()) << "duplicates in round " << round << ": " << text;
        // The generator's own count must equal the number of distinct answer sets found by brute
        // force.
        EXPECT_EQ(mg.answerSetsComputed, expected.size());
        if (HasFailure()) break;
    }
    // checked falls short of 3000 only when a failing round broke the loop.
    EXPECT_EQ(checked, 3000u);
    // The options are global, so the command-line defaults are restored for later tests.
    OptionUseHeuristics = true;  // the defaults of the command line
    OptionUseOldPTs = true;
}

}  // namespace
