// Atom sets, hidden predicates, answer printing and ground sets.
#include <gtest/gtest.h>

#include <sstream>

#include "base/settings.h"
#include "model/interpret.h"
#include "model/print.h"
#include "model/program.h"

namespace {

using T = PREDICATE_NAMES;

ATOM atom(const char* name, std::initializer_list<TERM> a = {}) {
    std::vector<TERM> v(a);
    return ATOM(name, &v, T::PRED_EDB);
}
TERM s(const char* t) { return TERM::string(t); }

// facts.size() is 4 because the repeated mt_sp(mt_sa) is dropped, while #mt_hidden still counts;
// it is left out only when printing.
TEST(ModelAtomSet, AnswerPrintingJoinsSets) {
    VATOMSET facts;
    facts.add(atom("mt_sp", {s("mt_sa")}));
    facts.add(atom("mt_sp", {s("mt_sb")}));
    facts.add(atom("mt_sp", {s("mt_sa")}));        // no duplicate
    facts.add(atom("#mt_hidden"));
    facts.add(atom("mt_sq"));
    EXPECT_EQ(facts.size(), 4u);
    std::ostringstream os;
    bool printed = false;
    // A visitor that does nothing must leave the set and the printed text below unchanged.
    facts.foreach([&](const ATOM&) {});
    // Each predicate's set is printed in index order, and printed tells it whether anything came
    // before. That is why ", " appears only between printed atoms, and |= keeps printed true once
    // any set has printed.
    for (unsigned p = 0; p < ATOM::Predicates.size(); ++p) printed |= facts.find(p).print(os, printed);
    EXPECT_TRUE(printed);
    EXPECT_EQ(os.str(), "mt_sp(mt_sa), mt_sp(mt_sb), mt_sq");

    // A set of only censored atoms prints nothing and reports so.
    ATOMSET hidden;
    // A leading underscore makes the name censored, as the Censoring test checks.
    hidden.insert(atom("_mt_internal"));
    std::ostringstream none;
    // Even with true passed in for "something came before", a fully censored set writes no
    // separator and returns false.
    EXPECT_FALSE(hidden.print(none, true));
    EXPECT_EQ(none.str(), "");

    std::ostringstream asRules;
    VATOMSET small;
    small.add(atom("mt_sr", {TERM::integer(1)}));
    small.add(atom("mt_ss"));
    // InterpretAtomAsRulePrinter writes each atom as a fact ending in ".\n", while AtomPrinter
    // writes it followed by a space. Both visit the atoms in the same order.
    small.foreach(InterpretAtomAsRulePrinter(asRules));
    small.foreach(AtomPrinter(asRules));
    EXPECT_EQ(asRules.str(), "mt_sr(1).\nmt_ss.\nmt_sr(1) mt_ss ");
}

TEST(ModelAtomSet, ReadersNeverGrow) {
    VATOMSET set;
    EXPECT_EQ(set.size(), 0u);
    set.add(atom("mt_grow1"));
    // sets() is how many per-predicate sets are held, so it shows whether a read added any.
    size_t held = set.sets();
    ATOM later = atom("mt_grow_later");   // registered after the set last grew
    // contains and find on a predicate registered after the last growth must answer "absent"
    // without extending the set.
    EXPECT_FALSE(set.contains(later));
    EXPECT_TRUE(set.find(later.getIndex()).empty());
    EXPECT_EQ(set.sets(), held);
    EXPECT_TRUE(set.contains(atom("mt_grow1")));
}

TEST(ModelAtomSet, FindResult) {
    ATOMSET set;
    set.insert(atom("mt_fr", {s("x")}));
    set.insert(atom("mt_fr", {s("y")}));
    // Both atoms share the mt_fr predicate, so iterating its FIND_RESULT visits exactly two.
    ATOMSET::FIND_RESULT f(ATOM::Predicates.getItem(set.begin()->getIndex()), set);
    int n = 0;
    for (; !f.atEnd(); ++f) ++n;
    EXPECT_EQ(n, 2);
    // A predicate with no atoms in the set gives a result that is at its end at once.
    ATOMSET::FIND_RESULT none(NAMES_ITEM("mt_fr_other"), set);
    EXPECT_TRUE(none.atEnd());
}

TEST(ModelAtomSet, Censoring) {
    // These names are hidden or shown whatever the filters hold. "aux" without "#" and names
    // starting with a plain quote are shown.
    struct Case { const char* name; bool hidden; } always[] = {
        {"\"_x", true}, {"aux#1", true}, {"#count", true}, {"^p", true}, {"@p", true}, {"_p", true},
        {"p", false}, {"-p", false}, {"\"x", false}, {"aux", false},
    };
    for (const Case& c : always) EXPECT_EQ(NAMES_ITEM(c.name).isCensored(), c.hidden) << c.name;

    // With PredFilter set, a listed name and its "-" form are shown and every other name is
    // hidden, aux#p included.
    PredFilter = {"p"};
    EXPECT_FALSE(NAMES_ITEM("p").isCensored());
    EXPECT_FALSE(NAMES_ITEM("-p").isCensored());
    EXPECT_TRUE(NAMES_ITEM("q").isCensored());
    EXPECT_TRUE(NAMES_ITEM("aux#p").isCensored());
    PredFilter.clear();
    // PredPFilter lets through only the positive form, so -p becomes hidden as well.
    PredPFilter = {"p"};
    EXPECT_FALSE(NAMES_ITEM("p").isCensored());
    EXPECT_TRUE(NAMES_ITEM("-p").isCensored());
    EXPECT_TRUE(NAMES_ITEM("q").isCensored());
    PredPFilter.clear();
}

TEST(ModelAtomSet, FilterPrinterDropsObjectIds) {
    ATOM p = atom("mt_fo", {s("o1"), s("a")});
    ATOM np = atom("-mt_fo", {s("o1"), s("b")});
    ATOM hidden = atom("#mt_fo_hidden");
    std::ostringstream os;
    // While ObjectsExist is on, printFilter drops each atom's first argument. The hidden atom
    // prints nothing and leaves printedHere false.
    ObjectsExist = true;
    ATOMSET::printFilter f(os, false);
    f(hidden);
    EXPECT_FALSE(f.printedHere);
    f(p);
    f(np);
    ObjectsExist = false;
    EXPECT_TRUE(f.printedHere);
    EXPECT_EQ(os.str(), "mt_fo(a), -mt_fo(b)");
}

TEST(ModelAtomSet, GroundSetOrder) {
    // SIZE is global and fixes the length of every set made after it. It is reset below so later
    // tests are unaffected.
    GATOMSET::SIZE = 3;
    GATOMSET a, b;
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
    b[1] = 1;
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    GATOMSET::SIZE = 0;
    GATOMSET e1, e2;
    EXPECT_FALSE(e1 < e2);
}

TEST(ModelAtomSet, AggregateSetsCompareByElements) {
    GATOM g1(atom("mt_ag", {TERM::integer(1)})), g2(atom("mt_ag", {TERM::integer(2)}));
    AGGREGATESET x, y, z;
    // Insertion order and repeated elements do not matter: x and y compare equal, hash alike and
    // print in sorted order.
    x.add({TERM::integer(2)}, g2);
    x.add({TERM::integer(1)}, g1);
    x.add({TERM::integer(1)}, g1);     // same element again
    y.add({TERM::integer(1)}, g1);
    y.add({TERM::integer(2)}, g2);
    z.add({TERM::integer(1)}, g1);
    EXPECT_EQ(x.size(), 2u);
    EXPECT_EQ(x != y, 0);
    EXPECT_EQ(x.hash(), y.hash());
    EXPECT_NE(x != z, 0);
    std::ostringstream os;
    print_list(os, x, ",");
    EXPECT_EQ(os.str(), "<1,mt_ag(1)>,<2,mt_ag(2)>");
    // Element order: a proper prefix first, then by ground atom.
    AGGREGATEELEMENT shortE({TERM::integer(1)}, g2), longE({TERM::integer(1), TERM::integer(0)}, g1);
    // shortE is a proper prefix of longE, so it sorts first even though its ground atom g2 comes
    // after g1.
    EXPECT_LT(compare(shortE, longE), 0);
    EXPECT_LT(compare(AGGREGATEELEMENT({TERM::integer(1)}, g1), shortE), 0);
}

TEST(ModelInterpret, Undo) {
    GATOM a(atom("mt_gi", {s("a")})), b(atom("mt_gi", {s("b")}));
    // SIZE must cover every ground atom index before an interpretation is built, and it is cleared
    // at the end.
    GINTERPRET::SIZE = GATOM::count();
    GINTERPRET g(FALSE);
    g.setTruthValue(b, TRUE_FROM_UNDEFINED);
    g.setTruthValue(a, TRUE_FROM_MUST_BE_TRUE);

    // Once logging is on, each change after the mark is recorded. undoTo restores the old values
    // and also the must-be-true count, which had risen to 1 when a was set to MUST_BE_TRUE.
    g.setLogging(true);
    size_t mark = g.logMark();
    g.setTruthValue(a, MUST_BE_TRUE);
    g.setTruthValue(b, FALSE);
    EXPECT_EQ(g.getMustBeTrueCount(), 1u);
    g.undoTo(mark);
    EXPECT_EQ(g.getTruthValue(a), TRUE_FROM_MUST_BE_TRUE);
    EXPECT_EQ(g.getTruthValue(b), TRUE_FROM_UNDEFINED);
    EXPECT_EQ(g.getMustBeTrueCount(), 0u);
    // The copy is independent: changing it leaves g untouched.
    GINTERPRET copy(g);
    copy.setTruthValue(a, FALSE);
    EXPECT_TRUE(g.isTrue(a));
    GINTERPRET::SIZE = 0;
}

}  // namespace
