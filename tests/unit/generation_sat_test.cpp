// SAT back end on small clause sets: a table of satisfiable and unsatisfiable sets with the
// assignment written back, the empty clause, pure literals, atoms outside the set, random
// 3-SAT against brute force, and an instance larger than any fixed table would hold.
//
// Clauses are written as rules and constraints over propositional atoms: "a v b :- c" is the
// clause a or b or not c, ":- a, b" the clause not a or not b.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "generation/satz.h"
#include "model/atom.h"
#include "model/atomset.h"
#include "model/interpret.h"
#include "model/rule.h"
#include "in_child.h"

namespace {

GATOM satAtom(std::string const& name) {
    return GATOM(ATOM(("sat_" + name).c_str(), nullptr, PREDICATE_NAMES::PRED_IDB));
}

struct Clauses {
    std::vector<GRULE> rules;
    std::vector<GCONSTRAINT> constraints;
};

// Rule: head atoms (may be empty) and positive body atoms (may be empty, then no body).
void addRule(Clauses& c, std::vector<GATOM> const& head, std::vector<GATOM> const& body) {
    GDISJUNCTION h(head.begin(), head.end());
    if (body.empty()) {
        c.rules.emplace_back(std::move(h));
        return;
    }
    GCONJUNCTION b;
    for (GATOM a : body) b.add(GLITERAL(a, false));
    c.rules.emplace_back(std::move(h), std::move(b));
}
void addConstraint(Clauses& c, std::vector<GATOM> const& body) {
    GCONJUNCTION b;
    for (GATOM a : body) b.add(GLITERAL(a, false));
    c.constraints.emplace_back(std::move(b));
}

// Every clause holds under `out`.
bool satisfies(Clauses const& c, GATOMSET const& out) {
    for (GRULE const& r : c.rules) {
        bool ok = false;
        if (r.getHead())
            for (GATOM a : *r.getHead()) ok = ok || out.contains(a);
        if (r.getBody())
            for (GLITERAL const& l : *r.getBody()) ok = ok || !out.contains(l);
        if (!ok) return false;
    }
    for (GCONSTRAINT const& k : c.constraints) {
        bool ok = false;
        for (GLITERAL const& l : k) ok = ok || !out.contains(l);
        if (!ok) return false;
    }
    return true;
}

class SatBackEnd : public ::testing::Test {
protected:
    void SetUp() override {
        for (char const* n : {"a", "b", "c", "d", "e", "outside"}) atoms_.push_back(satAtom(n));
        GINTERPRET::SIZE = GATOMSET::SIZE = GATOM::count();
    }
    GATOM at(char n) const { return n == 'o' ? atoms_[5] : atoms_[static_cast<std::size_t>(n - 'a')]; }
    std::vector<GATOM> list(std::string const& s) const {
        std::vector<GATOM> v;
        for (char ch : s) v.push_back(at(ch));
        return v;
    }
    // The atom set a..e (not "outside").
    GATOMSET members() const {
        GATOMSET s;
        for (std::size_t i = 0; i < 5; ++i) s.add(atoms_[i]);
        return s;
    }
    std::string trueAtoms(GATOMSET const& out) const {
        std::string s;
        for (char ch = 'a'; ch <= 'e'; ++ch)
            if (out.contains(at(ch))) s += ch;
        if (out.contains(at('o'))) s += 'o';
        return s;
    }
    std::vector<GATOM> atoms_;
};

// One clause set: rules as "head:body" pairs, constraints as bodies, and the expected result
// (for a satisfiable set, the atoms the written set must hold exactly, or "*" for any model).
struct SatCase {
    char const* name;
    std::vector<std::pair<char const*, char const*>> rules;
    std::vector<char const*> constraints;
    bool sat;
    char const* model;
};

TEST_F(SatBackEnd, TableOfClauseSets) {
    std::vector<SatCase> const cases = {
        {"no clauses: pure literals make every member true", {}, {}, true, "abcde"},
        {"unit and its negation conflict in the initial propagation", {{"a", ""}}, {"a"}, false, ""},
        {"implication chain from a unit", {{"a", ""}, {"b", "a"}, {"c", "b"}}, {}, true, "abcde"},
        {"unit forces the rest false", {{"a", ""}}, {"a b", "a c", "a d", "a e"}, true, "a"},
        {"two-atom xor, ties go to the smaller atom, true first",
         {{"ab", ""}},
         {"ab", "c", "d", "e"},
         true,
         "a"},
        {"two pigeons, two holes: one in each",
         // a,b: pigeon 1 in hole 1 or 2; c,d: pigeon 2; one pigeon per hole and per pigeon.
         {{"ab", ""}, {"cd", ""}},
         {"ac", "bd", "ab", "cd", "e"},
         true,
         "*"},
        {"contradictory binary clauses", {{"ab", ""}, {"a", "b"}, {"b", "a"}}, {"ab"}, false, ""},
        {"constraint over all five", {{"abcde", ""}}, {"abcde"}, true, "*"},
    };
    for (SatCase const& c : cases) {
        SCOPED_TRACE(c.name);
        Clauses cl;
        for (auto const& r : c.rules) addRule(cl, list(r.first), list(r.second));
        for (char const* k : c.constraints) {
            std::vector<GATOM> body;
            for (char const* p = k; *p; ++p)
                if (*p != ' ') body.push_back(at(*p));
            addConstraint(cl, body);
        }
        GATOMSET out;
        out.add(at('o'));  // must be overwritten with 0 when satisfiable, kept otherwise
        bool const sat = run_satz(cl.rules, cl.constraints, members(), &out);
        EXPECT_EQ(sat, c.sat);
        if (!c.sat) {
            EXPECT_EQ(trueAtoms(out), "o");
            continue;
        }
        EXPECT_TRUE(satisfies(cl, out));
        EXPECT_FALSE(out.contains(at('o')));
        if (std::string(c.model) != "*") EXPECT_EQ(trueAtoms(out), c.model);
    }
}

TEST_F(SatBackEnd, EmptyClausesAreUnsatisfiable) {
    Clauses headless;
    addRule(headless, {}, {});
    Clauses empty;
    addConstraint(empty, {});
    for (Clauses* c : {&headless, &empty}) {
        GATOMSET out;
        EXPECT_FALSE(run_satz(c->rules, c->constraints, members(), &out));
        EXPECT_FALSE(run_satz(c->rules, c->constraints, GATOMSET(), nullptr));
    }
}

TEST_F(SatBackEnd, EmptyAtomSetWritesAllZero) {
    GATOMSET out;
    for (unsigned i = 0; i < GATOMSET::SIZE; ++i) out[i] = 1;
    EXPECT_TRUE(run_satz({}, {}, GATOMSET(), &out));
    for (unsigned i = 0; i < GATOMSET::SIZE; ++i) EXPECT_EQ(out[i], 0);
}

// Random 3-SAT around the threshold over up to 14 atoms, compared with brute force; the written set
// must be a model whenever one exists.
TEST(SatBackEndRandom, AgreesWithBruteForce) {
    std::vector<GATOM> v;
    for (int i = 0; i < 14; ++i) v.push_back(satAtom("r" + std::to_string(i)));
    GINTERPRET::SIZE = GATOMSET::SIZE = GATOM::count();
    GATOMSET all;
    for (GATOM a : v) all.add(a);
    std::mt19937 rng(12345);
    int satCount = 0, unsatCount = 0;
    for (int round = 0; round < 600; ++round) {
        int const n = 3 + static_cast<int>(rng() % 12);
        int const m = static_cast<int>(rng() % (5 * n + 1));
        // Clause as (atom, positive) triples; a clause with no positive literal is a
        // constraint, others a rule with the positive atoms as head.
        std::vector<std::vector<std::pair<int, bool>>> cls;
        Clauses c;
        for (int k = 0; k < m; ++k) {
            std::vector<std::pair<int, bool>> lits;
            int const len = 1 + static_cast<int>(rng() % 3);
            std::vector<GATOM> head, body;
            for (int j = 0; j < len; ++j) {
                int a = static_cast<int>(rng() % n);
                bool pos = rng() % 2;
                lits.emplace_back(a, pos);
                (pos ? head : body).push_back(v[a]);
            }
            cls.push_back(lits);
            if (head.empty()) addConstraint(c, body);
            else addRule(c, head, body);
        }
        bool expected = false;
        for (std::uint32_t mask = 0; mask < (1u << n) && !expected; ++mask) {
            bool all_ok = true;
            for (auto const& cl : cls) {
                bool ok = false;
                for (auto [a, pos] : cl) ok = ok || (((mask >> a) & 1u) != 0) == pos;
                if (!ok) {
                    all_ok = false;
                    break;
                }
            }
            expected = all_ok;
        }
        GATOMSET set;
        for (int i = 0; i < n; ++i) set.add(v[i]);
        GATOMSET out;
        bool const got = run_satz(c.rules, c.constraints, set, &out);
        ASSERT_EQ(got, expected) << "round " << round;
        if (got) {
            ++satCount;
            ASSERT_TRUE(satisfies(c, out)) << "round " << round;
            for (int i = n; i < 14; ++i) ASSERT_FALSE(out.contains(v[i]));
        } else {
            ++unsatCount;
        }
    }
    EXPECT_GT(satCount, 50);
    EXPECT_GT(unsatCount, 50);
}

// 150000 variables and 300000 clauses: more than a table of 100000 variables would hold. The
// chain is decided by the initial propagation; the positive pairs are left to the search.
void largeInstance() {
    unsigned const n = 150000;
    std::vector<GATOM> v;
    v.reserve(n);
    for (unsigned i = 0; i < n; ++i) v.push_back(satAtom("big" + std::to_string(i)));
    GINTERPRET::SIZE = GATOMSET::SIZE = GATOM::count();
    GATOMSET set;
    for (GATOM a : v) set.add(a);
    Clauses c;
    addRule(c, {v[0]}, {});
    for (unsigned i = 0; i + 1 < n; ++i) addRule(c, {v[i + 1]}, {v[i]});
    for (unsigned i = 0; i + 1 < n; ++i) addRule(c, {v[i], v[i + 1]}, {});
    GATOMSET out;
    ASSERT_TRUE(run_satz(c.rules, c.constraints, set, &out));
    EXPECT_TRUE(satisfies(c, out));
    EXPECT_TRUE(out.contains(v[n - 1]));
    addConstraint(c, {v[n - 1]});
    EXPECT_FALSE(run_satz(c.rules, c.constraints, set, &out));
}

// In a child: the 150,000 ground atoms stay out of the table of this process.
TEST(SatBackEndCapacity, LargeInstanceGrowsTheTables) {
    testsupport::ExpectInChild(largeInstance);
}

}  // namespace
