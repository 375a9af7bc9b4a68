// Weak constraints in the model generator against brute force: random small ground programs
// (disjunctive rules, negation, constraints) with weak constraints on two levels. Run by the
// optimum protocol of the driver (a second pass when the first could not prove the optimum),
// the generator must report exactly the answer sets of optimal cost, each once, with that cost.
#include <gtest/gtest.h>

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
struct Weak {
    std::vector<unsigned> pos, neg;
    unsigned weight, level;  // weight in thousandths, level 1 or 2
};

// Cost as (level 2, level 1): compared as a pair, the higher level first.
std::pair<std::uint64_t, std::uint64_t> costOf(Model m, std::vector<Weak> const& weak) {
    std::pair<std::uint64_t, std::uint64_t> c{0, 0};
    for (Weak const& w : weak) {
        bool violated = true;
        for (unsigned a : w.pos) violated = violated && (m >> a & 1);
        for (unsigned a : w.neg) violated = violated && !(m >> a & 1);
        if (violated) (w.level == 2 ? c.first : c.second) += w.weight;
    }
    return c;
}

std::vector<GATOM>* atomsOfCase = nullptr;
std::vector<std::pair<Model, std::pair<std::uint64_t, std::uint64_t>>>* reported = nullptr;

bool record(MODEL_GENERATOR* mg, INTERPRET const*, GINTERPRET const* g) {
    if (!mg->optimumKnown) return true;
    Model m = randomprog::modelOf(*g, *atomsOfCase);
    reported->push_back({m, {g->getCost()[1], g->getCost()[0]}});
    return true;
}

TEST(GenerationWeak, OptimalAnswerSetsMatchBruteForce) {
    OptionUseHeuristics = false;
    std::mt19937 rng(777);
    unsigned withAnswers = 0;  // rounds that have an optimum at all
    for (unsigned round = 0; round < 1500; ++round) {
        OptionUseOldPTs = round % 3 != 2;
        unsigned const n = 2 + rng() % 6;
        std::vector<Rule> rules;
        for (unsigned i = 0, count = 1 + rng() % 7; i < count; ++i) {
            Rule r;
            unsigned heads = rng() % 6 == 0 ? 0 : 1 + rng() % 2;
            for (unsigned k = 0; k < heads; ++k) {
                unsigned a = rng() % n;
                bool dup = false;
                for (unsigned h : r.head) dup = dup || h == a;
                if (!dup) r.head.push_back(a);
            }
            unsigned body = rng() % 3 + (heads == 0);
            for (unsigned k = 0; k < body; ++k) (rng() % 2 ? r.pos : r.neg).push_back(rng() % n);
            rules.push_back(r);
        }
        std::vector<Weak> weak;
        for (unsigned i = 0, count = 1 + rng() % 5; i < count; ++i) {
            Weak w;
            for (unsigned k = 0, body = 1 + rng() % 2; k < body; ++k)
                (rng() % 3 ? w.pos : w.neg).push_back(rng() % n);
            w.weight = (1 + rng() % 3) * 500;  // thousandths: 0.5, 1, 1.5
            w.level = 1 + rng() % 2;
            weak.push_back(w);
        }
        std::set<Model> expected;
        std::pair<std::uint64_t, std::uint64_t> best{UINT64_MAX, UINT64_MAX};
        for (Model m = 0; m < (1u << n); ++m) {
            if (!randomprog::isStable(m, rules)) continue;
            auto c = costOf(m, weak);
            if (c < best) {
                best = c;
                expected.clear();
            }
            if (c == best) expected.insert(m);
        }

        std::vector<GATOM> atoms = randomprog::makeAtoms("wk", n);
        std::vector<GRULE> grules;
        std::vector<GCONSTRAINT> gconstraints;
        std::vector<GWEAKCONSTRAINT> gweak;
        randomprog::toGround(rules, atoms, grules, gconstraints);
        for (Weak const& w : weak) {
            GCONJUNCTION body;
            for (unsigned a : w.pos) body.add(GLITERAL(atoms[a], false));
            for (unsigned a : w.neg) body.add(GLITERAL(atoms[a], true));
            gweak.emplace_back(std::move(body), TERM::integer(int(w.weight)), TERM::integer(int(w.level)));
        }
        GINTERPRET::SIZE = GATOMSET::SIZE = GATOM::count();
        std::vector<std::pair<Model, std::pair<std::uint64_t, std::uint64_t>>> got;
        atomsOfCase = &atoms;
        reported = &got;
        INTERPRET base;
        MODEL_GENERATOR mg(grules, gconstraints, gweak,
                           {.flags = 6,
                            .answerCallback = &record,
                            .interpretation = &base,
                            .costLevels = 2,
                            .costBound = COST(2, COST::UNBOUNDED),
                            .initialCost = COST(2, 0),
                            .weakConstraintsPresent = true,
                            .weakConstraintsDeclared = true});
        mg.solve();  // a second pass when the optimum is proven only at the end of the first
        std::set<Model> gotSet;
        for (auto const& [m, c] : got) {
            gotSet.insert(m);
            EXPECT_EQ(c, best) << "round " << round << " model " << m;
        }
        EXPECT_EQ(gotSet, expected) << "round " << round;
        withAnswers += !expected.empty();
        EXPECT_EQ(got.size(), gotSet.size()) << "duplicates in round " << round;
        if (HasFailure()) break;
    }
    EXPECT_GT(withAnswers, 500u);
    OptionUseHeuristics = true;  // the defaults of the command line
    OptionUseOldPTs = true;
}

}  // namespace
