// Predicates, atoms and the ground-atom table.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "model/aggregate.h"
#include "model/atom.h"
#include "model/print.h"
#include "in_child.h"

namespace {

using T = PREDICATE_NAMES;

template <class X> std::string str(const X& x) {
    std::ostringstream os;
    os << x;
    return os.str();
}

std::vector<TERM> args(std::initializer_list<TERM> l) { return std::vector<TERM>(l); }
TERM s(const char* t) { return TERM::string(t); }
TERM n(int v) { return TERM::integer(v); }

TEST(ModelAtom, RegistrationAndRefinement) {
    auto [i, ok] = ATOM::Predicates.add("mt_reg", 1, T::PRED_UNCLASSIFIED);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ATOM::Predicates.add("mt_reg", 1, T::PRED_UNCLASSIFIED), std::make_pair(i, true));
    EXPECT_EQ(ATOM::Predicates.add("mt_reg", 1, T::PRED_EDB), std::make_pair(i, true));   // refines
    EXPECT_EQ(ATOM::Predicates.getType(i), T::PRED_EDB);
    EXPECT_EQ(ATOM::Predicates.add("mt_reg", 1, T::PRED_UNCLASSIFIED), std::make_pair(i, true));
    EXPECT_EQ(ATOM::Predicates.getType(i), T::PRED_EDB);                                // kept
    EXPECT_EQ(ATOM::Predicates.add("mt_reg", 1, T::PRED_IDB), std::make_pair(i, false));  // type clash
    EXPECT_EQ(ATOM::Predicates.getType(i), T::PRED_EDB);
    EXPECT_EQ(ATOM::Predicates.add("mt_reg", 2, T::PRED_EDB), std::make_pair(i, false));  // arity clash
    EXPECT_EQ(ATOM::Predicates.getArity(i), 1u);

    EXPECT_FALSE(ATOM::Predicates.refineType(i, T::PRED_IDB));   // EDB replaced
    EXPECT_EQ(ATOM::Predicates.getType(i), T::PRED_IDB);
    EXPECT_TRUE(ATOM::Predicates.refineType(i, T::PRED_IDB));
    auto j = ATOM::Predicates.add("mt_reg2", 0, T::PRED_UNCLASSIFIED).first;
    EXPECT_TRUE(ATOM::Predicates.refineType(j, T::PRED_EDB));
}

TEST(ModelAtomDeathTest, ArityClashEndsTheRun) {
    std::vector<TERM> one = args({s("a")}), two = args({s("a"), s("b")});
    ATOM first("mt_clash", &one, T::PRED_UNCLASSIFIED);
    EXPECT_EXIT(ATOM("mt_clash", &two, T::PRED_UNCLASSIFIED), testing::ExitedWithCode(1),
                "^mt_clash, first used with arity 1, now seen with arity 2\\.\n$");
}

TEST(ModelAtomDeathTest, TypeClashIsInternal) {
    ATOM first("mt_tclash", nullptr, T::PRED_EDB);
    EXPECT_EXIT(ATOM("mt_tclash", nullptr, T::PRED_NATIVE), testing::ExitedWithCode(99), "ATOM constructor");
}

TEST(ModelAtom, BuiltinLiteralsMayChangeArity) {
    std::vector<TERM> one = args({n(1)}), three = args({n(1), n(2), n(3)});
    ATOM a("#mt_builtin", &one, T::PRED_EXTBUILTIN);
    ATOM b("#mt_builtin", &three, T::PRED_EXTBUILTIN);
    EXPECT_EQ(a.getIndex(), b.getIndex());
    EXPECT_EQ(ATOM::Predicates.getArity(a.getIndex()), 1u);
    EXPECT_EQ(b.getArity(), 3u);
}

TEST(ModelAtom, Instantiation) {
    TERM binding[MAX_VARIABLES];
    binding[0] = s("a");
    std::vector<TERM> a = args({TERM::variable(0), TERM::variable(1), n(3), TERM(TERM::FUNCTION_PLACEHOLDER, 0)});
    ATOM p("mt_inst", &a, T::PRED_UNCLASSIFIED);
    ATOM g(p, binding);
    EXPECT_EQ(str(g), "mt_inst(a,_1,3,_0)");
    EXPECT_EQ(str(p), "mt_inst(_0,_1,3,_0)");   // source unchanged
}

TEST(ModelAtom, OrderCopyAndText) {
    TERM b = s("mt_ob"), a = s("mt_oa");
    std::vector<TERM> vb = args({b}), va = args({a}), v1a = args({n(1), a}), empty;
    ATOM pb("mt_ord_p", &vb, T::PRED_UNCLASSIFIED), pa("mt_ord_p", &va, T::PRED_UNCLASSIFIED);
    ATOM q("mt_ord_q", &va, T::PRED_UNCLASSIFIED);
    EXPECT_LT(pb != pa, 0);    // b was interned first
    EXPECT_LT(pa != q, 0);     // earlier predicate first
    EXPECT_GT(q != pb, 0);
    ATOM copy(pa);
    EXPECT_EQ(copy != pa, 0);
    copy = pb;
    EXPECT_EQ(copy != pb, 0);
    copy = copy;
    EXPECT_EQ(str(copy), "mt_ord_p(mt_ob)");

    ATOM r("mt_ord_r", &v1a, T::PRED_UNCLASSIFIED);
    ATOM prop("mt_ord_prop", nullptr, T::PRED_UNCLASSIFIED), propEmpty("mt_ord_prop", &empty, T::PRED_UNCLASSIFIED);
    EXPECT_EQ(str(r), "mt_ord_r(1,mt_oa)");
    EXPECT_EQ(str(prop), "mt_ord_prop");
    EXPECT_EQ(str(propEmpty), "mt_ord_prop");
    EXPECT_EQ(prop != propEmpty, 0);
    EXPECT_EQ(prop.hash(), propEmpty.hash());
    EXPECT_EQ(prop.getParams(), nullptr);
}

TEST(ModelAtom, LookupByName) {
    std::vector<TERM> va = args({s("x")});
    ATOM known("mt_lookup", &va, T::PRED_IDB);
    ATOM out;
    std::vector<TERM> other = args({s("y"), s("z")});
    EXPECT_TRUE(ATOM::getAtomByPredName("mt_lookup", &other, out));   // no arity check
    EXPECT_EQ(out.getIndex(), known.getIndex());
    EXPECT_EQ(str(out), "mt_lookup(y,z)");
    EXPECT_FALSE(ATOM::getAtomByPredName("mt_lookup_never", &other, out));
    EXPECT_FALSE(ATOM::Predicates.find("mt_lookup_never").second);
}

TEST(ModelAtom, PrintWithoutObjectID) {
    std::vector<TERM> v = args({s("o1"), s("a")}), only = args({s("o1")});
    ATOM p("mt_obj", &v, T::PRED_IDB), np("-mt_obj", &v, T::PRED_IDB), q("mt_objq", &v, T::PRED_IDB);
    ATOM ponly("mt_obj2", &only, T::PRED_IDB), nponly("-mt_obj2", &only, T::PRED_IDB);
    auto without = [](const ATOM& a) { std::ostringstream os; a.printWithoutObjectID(os); return os.str(); };
    EXPECT_EQ(without(p), "mt_obj(a)");
    EXPECT_EQ(without(np), "-mt_obj(a)");
    EXPECT_EQ(without(q), "mt_objq(o1,a)");
    EXPECT_EQ(without(ponly), "mt_obj2");
}

void groundAtomsAreInternedOnce() {
    std::vector<TERM> v = args({s("mt_ga"), n(7)});
    ATOM a("mt_gatom", &v, T::PRED_IDB), b(a);
    unsigned before = GATOM::count();
    GATOM g1(a), g2(b);
    EXPECT_EQ(g1, g2);
    EXPECT_EQ(g1.getIndex(), before);
    EXPECT_EQ(GATOM::count(), before + 1);
    EXPECT_EQ(g1.getAtom() != a, 0);
    GATOM g3(a.getIndex(), v.data(), v.size());   // the allocation-free path finds the same atom
    EXPECT_EQ(g3, g1);
    EXPECT_EQ(GATOM::h2iTable.find(a), int64_t(g1.getIndex()));

    std::vector<TERM> w = args({s("mt_ga"), n(8)});
    EXPECT_EQ(GATOM::h2iTable.find(a.getIndex(), w.data(), w.size()), -1);   // finding never creates
    EXPECT_EQ(GATOM::count(), before + 1);

    // Many atoms: indexes stay dense and references stable across rehashing.
    const ATOM* first = &g1.getAtom();
    for (int i = 0; i < 20000; ++i) {
        TERM t[2] = {s("mt_ga"), n(100000 + i)};
        EXPECT_EQ(GATOM(a.getIndex(), t, 2).getIndex(), before + 1 + unsigned(i));
    }
    EXPECT_EQ(first, &g1.getAtom());
    EXPECT_EQ(GATOM(a), g1);
    EXPECT_EQ(str(g1), "mt_gatom(mt_ga,7)");
}

// In a child: the 20,000 ground atoms stay out of the table of this process.
TEST(ModelAtom, GroundAtomsAreInternedOnce) {
    testsupport::ExpectInChild(groundAtomsAreInternedOnce);
}

void groundAtomsAcrossArenaPages() {
    // Atoms printed straight from the table and through their ATOM (made on request) agree;
    // a tuple longer than an arena page gets a page of its own, and the atoms after it
    // (and a propositional one) are unharmed.
    std::vector<TERM> longArgs;
    for (int i = 0; i < 70000; ++i) longArgs.push_back(n(i));
    unsigned const pl = ATOM::Predicates.add("mt_long", 70000, T::PRED_IDB).first;
    unsigned const ps = ATOM::Predicates.add("mt_short", 2, T::PRED_IDB).first;
    unsigned const pp = ATOM::Predicates.add("mt_prop", 0, T::PRED_IDB).first;
    std::vector<GATOM> shortAtoms;
    for (int i = 0; i < 40000; ++i) {
        TERM t[2] = {s("mt_sh"), n(i)};
        shortAtoms.emplace_back(ps, t, 2);
        if (i == 20000) {
            GATOM g(pl, longArgs.data(), longArgs.size());
            EXPECT_EQ(g.getAtom().getArgs(), longArgs);
            EXPECT_EQ(GATOM(pl, longArgs.data(), longArgs.size()), g);
        }
    }
    GATOM prop(pp, nullptr, 0);
    EXPECT_EQ(str(prop), "mt_prop");
    EXPECT_TRUE(prop.getAtom().isPropositional());
    for (int i : {0, 19999, 20000, 20001, 39999}) {
        GATOM const g = shortAtoms[std::size_t(i)];
        std::string const text = "mt_short(mt_sh," + std::to_string(i) + ")";
        EXPECT_EQ(str(g), text);
        EXPECT_EQ(str(g.getAtom()), text);
        EXPECT_EQ(g.getPredIndex(), ps);
        EXPECT_FALSE(g.isAggregate());
    }
}

// In a child: the 40,000 ground atoms stay out of the table of this process.
TEST(ModelAtom, GroundAtomsKeepTheirArgumentsAcrossArenaPages) {
    testsupport::ExpectInChild(groundAtomsAcrossArenaPages);
}

// The table under insertFresh, insert, find, aggregate atoms and ATOMs made on request, mixed
// as a grounder and the other stages mix them: every call gives the index a table with only
// plain inserts would give, for every order of the calls. A source asks insertFresh only for
// atoms it was not given before under that source, as the grounder's cache guarantees.
struct FreshCase {
    const char* name;
    unsigned sources;      // insertFresh sources used in turn at random
    unsigned leadInserts;  // plain inserts before anything else (front-end atoms)
    // Weights of the steps after that: insertFresh, insert, find, aggregate insert, make ATOM.
    unsigned fresh, insert, find, aggregate, make;
};

TEST(ModelAtom, FreshAppendsGiveThePlainInsertIndexes) {
    const FreshCase cases[] = {
        {"fresh only, looked up afterwards", 1, 0, 1, 0, 0, 0, 0},
        {"atoms by content first", 1, 30, 1, 0, 0, 0, 0},
        {"content lookups in between", 1, 0, 6, 1, 1, 0, 0},
        {"aggregates and ATOMs in between", 1, 0, 6, 0, 0, 1, 1},
        {"two sources", 2, 0, 4, 0, 1, 0, 0},
        {"everything", 3, 10, 8, 2, 2, 1, 1},
    };
    unsigned const p = ATOM::Predicates.add("mt_fresh", 1, T::PRED_IDB).first;
    for (const FreshCase& c : cases) {
        SCOPED_TRACE(c.name);
        GATOM::TABLE t;
        std::map<int, unsigned> plain;   // what plain inserts give: key -> index (aggregates < 0)
        std::vector<int> keyAt;          // index -> key
        std::vector<std::map<int, unsigned>> cache(c.sources);
        std::vector<unsigned> source;
        for (unsigned k = 0; k < c.sources; ++k) source.push_back(t.newSource());
        auto expected = [&](int key) {
            auto [it, isNew] = plain.emplace(key, unsigned(plain.size()));
            if (isNew) keyAt.push_back(key);
            return std::make_pair(it->second, isNew);
        };
        auto aggregateAtom = [](int k) {
            return ATOM("#count", std::make_unique<AGGREGATEATOM>(nullptr, AGGREGATEATOM::GUARD{n(k), true},
                                                                  AGGREGATEATOM::GUARD{n(k + 1), true}, false));
        };
        uint64_t seed = 12345;
        auto next = [&seed](unsigned bound) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            return unsigned(seed >> 33) % bound;
        };
        for (unsigned k = 0; k < c.leadInserts; ++k) {
            TERM a = n(int(k) * 7);
            EXPECT_EQ(t.insert(p, &a, 1), expected(int(k) * 7).first);
        }
        unsigned const total = c.fresh + c.insert + c.find + c.aggregate + c.make;
        for (int step = 0; step < 12000; ++step) {
            int const key = int(next(3000));
            TERM a = n(key);
            unsigned w = next(total);
            if (w < c.fresh) {
                unsigned s = next(c.sources);
                auto hit = cache[s].find(key);
                if (hit != cache[s].end()) continue;   // the source has it already
                unsigned i = t.insertFresh(source[s], p, &a, 1);
                ASSERT_EQ(i, expected(key).first) << "fresh " << key << " at step " << step;
                cache[s][key] = i;
            } else if ((w -= c.fresh) < c.insert) {
                bool created = false;
                unsigned i = t.insert(p, &a, 1, &created);
                auto [want, isNew] = expected(key);
                ASSERT_EQ(i, want) << "insert " << key << " at step " << step;
                EXPECT_EQ(created, isNew);
            } else if ((w -= c.insert) < c.find) {
                auto it = plain.find(key);
                ASSERT_EQ(t.find(p, &a, 1), it == plain.end() ? -1 : int64_t(it->second)) << "find " << key;
            } else if ((w -= c.find) < c.aggregate) {
                int const k = key % 50;
                ASSERT_EQ(t.insert(aggregateAtom(k)), expected(-1 - k).first) << "aggregate " << k;
            } else if (t.size() > 0) {
                unsigned i = next(t.size());
                if (keyAt[i] >= 0) EXPECT_EQ(str(t[i]), "mt_fresh(" + std::to_string(keyAt[i]) + ")");
                else EXPECT_EQ(str(t[i]), str(aggregateAtom(-1 - keyAt[i])));
            }
        }
        // Afterwards every atom is found by content, under its index, with its parts.
        ASSERT_EQ(t.size(), plain.size());
        for (auto [key, i] : plain) {
            if (key < 0) {
                EXPECT_EQ(t.find(aggregateAtom(-1 - key)), int64_t(i));
                EXPECT_TRUE(t.isAggregate(i));
                continue;
            }
            TERM a = n(key);
            EXPECT_EQ(t.find(p, &a, 1), int64_t(i));
            EXPECT_EQ(t.find(ATOM(p, &a, 1)), int64_t(i));
            EXPECT_EQ(t.predicate(i), p);
            EXPECT_EQ(t.args(i)[0], a);
            EXPECT_EQ(t.insertFresh(t.newSource(), p, &a, 1), i);   // a new source is told it too
        }
        EXPECT_EQ(t.size(), plain.size());
    }
}

TEST(ModelAtom, GroundAtomsOfEveryArityKeepIt) {
    // Around the largest arity kept inline and beyond it, mixed with short atoms and an
    // aggregate: each atom keeps its arity, is found again and prints as its ATOM does.
    GATOM::TABLE t;
    unsigned const p = ATOM::Predicates.add("mt_arity", 1, T::PRED_IDB).first;
    std::vector<unsigned> index;
    std::vector<size_t> const arities = {0, 1, 65533, 65534, 65535, 65536, 3, 70000, 2};
    for (size_t k = 0; k < arities.size(); ++k) {
        std::vector<TERM> v(arities[k], n(int(k)));
        index.push_back(t.insertFresh(1, p, v.data(), v.size()));
        if (k == 4) t.insert(ATOM("#count", std::make_unique<AGGREGATEATOM>(nullptr, AGGREGATEATOM::GUARD{n(0), true},
                                                                            AGGREGATEATOM::GUARD{n(1), true}, false)));
    }
    for (size_t k = 0; k < arities.size(); ++k) {
        std::vector<TERM> v(arities[k], n(int(k)));
        unsigned const i = index[k];
        EXPECT_FALSE(t.isAggregate(i));
        EXPECT_EQ(t.arity(i), arities[k]);
        EXPECT_EQ(t.find(p, v.data(), v.size()), int64_t(i));
        EXPECT_EQ(t[i].getArgs(), v);
        std::vector<TERM> shorter(v.begin(), v.end() - (v.empty() ? 0 : 1));
        if (v.size() > 1) EXPECT_EQ(t.find(p, shorter.data(), shorter.size()), -1);
    }
    EXPECT_TRUE(t.isAggregate(index[4] + 1));
}

TEST(ModelAtomDeathTest, FrozenTableRefusesNewAtoms) {
    std::vector<TERM> v = args({s("mt_frozen")});
    ATOM a("mt_frz", &v, T::PRED_IDB);
    GATOM existing(a);
    GATOM::frozen = true;
    EXPECT_EQ(GATOM(a), existing);    // finding is allowed
    std::vector<TERM> w = args({s("mt_frozen_new")});
    ATOM b("mt_frz", &w, T::PRED_IDB);
    EXPECT_EXIT(GATOM{b}, testing::ExitedWithCode(99), "freeze violation");
    GATOM::frozen = false;
}

}  // namespace
