// Predicates, atoms and the ground-atom table.
#include <gtest/gtest.h>

#include <sstream>

#include "model/aggregate.h"
#include "model/atom.h"
#include "model/print.h"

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

TEST(ModelAtom, GroundAtomsAreInternedOnce) {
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

TEST(ModelAtom, GroundAtomsKeepTheirArgumentsAcrossArenaPages) {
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
