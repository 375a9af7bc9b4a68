// The model generator against a brute-force answer-set enumerator on random small ground
// programs: normal and disjunctive rules (head cycles included) with negation, and constraints. Each
// answer set must be found exactly once, and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "driver/options.h"
#include "generation/generate.h"
#include "model/atom.h"
#include "model/interpret.h"
#include "model/rule.h"

namespace {

struct Rule {
    std::vector<unsigned> head, pos, neg;  // atom numbers 0..n-1; empty head: constraint
};

using Model = unsigned;  // bit i: atom i true

bool satisfies(Model m, Rule const& r, Model reductOf, bool reduct) {
    for (unsigned a : r.pos)
        if (!(m >> a & 1)) return true;
    for (unsigned a : r.neg)
        if ((reduct ? reductOf : m) >> a & 1) return true;
    for (unsigned a : r.head)
        if (m >> a & 1) return true;
    return false;
}

std::set<Model> bruteForce(unsigned n, std::vector<Rule> const& rules) {
    std::set<Model> out;
    for (Model m = 0; m < (1u << n); ++m) {
        bool model = true;
        for (Rule const& r : rules) model = model && satisfies(m, r, m, false);
        if (!model) continue;
        bool minimal = true;
        for (Model s = (m - 1) & m; minimal; s = (s - 1) & m) {
            bool sub = true;
            for (Rule const& r : rules) sub = sub && satisfies(s, r, m, true);
            if (sub) minimal = false;
            if (s == 0) break;
        }
        if (m == 0) minimal = true;
        if (minimal) out.insert(m);
    }
    return out;
}

std::vector<GATOM>* atomsOfCase = nullptr;
std::vector<Model>* found = nullptr;

bool record(MODEL_GENERATOR*, INTERPRET const*, GINTERPRET const* g) {
    Model m = 0;
    for (unsigned i = 0; i < atomsOfCase->size(); ++i)
        if ((*g)[(*atomsOfCase)[i].getIndex()] > 3) m |= 1u << i;
    found->push_back(m);
    return true;
}

TEST(GenerationRandom, MatchesBruteForceOnRandomPrograms) {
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
            unsigned heads = rng() % 7 == 0 ? 0 : (rng() % 4 == 0 ? 2 : 1);
            for (unsigned k = 0; k < heads; ++k) {
                unsigned a = rng() % n;
                if (std::find(r.head.begin(), r.head.end(), a) == r.head.end()) r.head.push_back(a);
            }
            unsigned body = rng() % 4;
            if (heads == 0 && body == 0) body = 1;
            for (unsigned k = 0; k < body; ++k) (rng() % 2 ? r.pos : r.neg).push_back(rng() % n);
            rules.push_back(r);
        }
        ++checked;

        std::vector<GATOM> atoms;
        for (unsigned i = 0; i < n; ++i)
            atoms.push_back(GATOM(ATOM(("rnd" + std::to_string(i)).c_str(), nullptr,
                                       PREDICATE_NAMES::PRED_IDB)));
        std::vector<GRULE> grules;
        std::vector<GCONSTRAINT> gconstraints;
        std::vector<GWEAKCONSTRAINT> weak;
        for (Rule const& r : rules) {
            GCONJUNCTION body;
            for (unsigned a : r.pos) body.add(GLITERAL(atoms[a], false));
            for (unsigned a : r.neg) body.add(GLITERAL(atoms[a], true));
            if (r.head.empty()) {
                gconstraints.emplace_back(std::move(body));
                continue;
            }
            GDISJUNCTION head;
            for (unsigned a : r.head) head.push_back(atoms[a]);
            if (r.pos.empty() && r.neg.empty()) grules.emplace_back(std::move(head));
            else grules.emplace_back(std::move(head), std::move(body));
        }
        GINTERPRET::SIZE = GATOMSET::SIZE = GATOM::count();
        std::vector<Model> got;
        atomsOfCase = &atoms;
        found = &got;
        INTERPRET base;
        MODEL_GENERATOR mg(grules, gconstraints, weak, nullptr, nullptr, &base, 0, nullptr, 6,
                           &record, nullptr, false, nullptr, false, false, false, false, 0, 0,
                           {}, {});
        mg.run();
        std::set<Model> expected = bruteForce(n, rules);
        std::set<Model> gotSet(got.begin(), got.end());
        std::string text;
        for (Rule const& r : rules) {
            for (unsigned a : r.head) text += std::to_string(a) + " ";
            text += ":- ";
            for (unsigned a : r.pos) text += std::to_string(a) + " ";
            for (unsigned a : r.neg) text += "~" + std::to_string(a) + " ";
            text += ". ";
        }
        EXPECT_EQ(gotSet, expected) << "round " << round << (posPts ? " pospts: " : ": ") << text;
        EXPECT_EQ(got.size(), gotSet.size()) << "duplicates in round " << round << ": " << text;
        EXPECT_EQ(mg.answerSetsComputed, expected.size());
        if (HasFailure()) break;
    }
    EXPECT_EQ(checked, 3000u);
    OptionUseHeuristics = true;  // the defaults of the command line
    OptionUseOldPTs = true;
}

}  // namespace
