// Shared by the generator tests that compare the search with a brute-force enumeration on
// random small ground programs: the program as plain atom numbers, the stable-model test
// by the reduct, the enumeration, and the translation into the ground program the model
// generator takes. Models are bit sets (bit i: atom i true), so programs have at most 31
// atoms.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "generation/generate.h"
#include "model/atom.h"
#include "model/interpret.h"
#include "model/rule.h"

namespace randomprog {

struct Rule {
    std::vector<unsigned> head, pos, neg;  // atom numbers 0..n-1; empty head: constraint
};

using Model = unsigned;  // bit i: atom i true

// Whether m satisfies r; with `reduct`, the negative body is read in reductOf (the reduct
// of the program by reductOf).
inline bool satisfies(Model m, Rule const& r, Model reductOf, bool reduct) {
    for (unsigned a : r.pos)
        if (!(m >> a & 1)) return true;
    for (unsigned a : r.neg)
        if ((reduct ? reductOf : m) >> a & 1) return true;
    for (unsigned a : r.head)
        if (m >> a & 1) return true;
    return false;
}

// m is a model and no proper subset of it is a model of the reduct by m.
inline bool isStable(Model m, std::vector<Rule> const& rules) {
    for (Rule const& r : rules)
        if (!satisfies(m, r, m, false)) return false;
    if (m == 0) return true;
    for (Model s = (m - 1) & m;; s = (s - 1) & m) {
        bool sub = true;
        for (Rule const& r : rules) sub = sub && satisfies(s, r, m, true);
        if (sub) return false;
        if (s == 0) return true;
    }
}

inline std::set<Model> bruteForce(unsigned n, std::vector<Rule> const& rules) {
    std::set<Model> out;
    for (Model m = 0; m < (1u << n); ++m)
        if (isStable(m, rules)) out.insert(m);
    return out;
}

// n propositional atoms named prefix0, prefix1, ...
inline std::vector<GATOM> makeAtoms(char const* prefix, unsigned n) {
    std::vector<GATOM> atoms;
    for (unsigned i = 0; i < n; ++i) {
        std::string name(prefix);
        name += std::to_string(i);
        atoms.push_back(GATOM(ATOM(name.c_str(), nullptr, PREDICATE_NAMES::PRED_IDB)));
    }
    return atoms;
}

// Appends the rules as ground rules (facts without body) and constraints.
inline void toGround(std::vector<Rule> const& rules, std::vector<GATOM> const& atoms,
                     std::vector<GRULE>& grules, std::vector<GCONSTRAINT>& gconstraints) {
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
}

// The answer set a callback receives, as a bit set over `atoms`.
inline Model modelOf(GINTERPRET const& g, std::vector<GATOM> const& atoms) {
    Model m = 0;
    for (unsigned i = 0; i < atoms.size(); ++i)
        if (g[atoms[i].getIndex()] > 3) m |= 1u << i;
    return m;
}

}  // namespace randomprog
