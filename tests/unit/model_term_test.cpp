// Terms and interning tables: dense indexes, the term order, text and CONSTANT conversion.
#include <gtest/gtest.h>

#include <sstream>

#include "model/term.h"
#include "plugin/tarnoc.h"

namespace {

// Prints through printTo directly, so the Order failure messages below can show both terms.
std::string text(const TERM& t) {
    std::ostringstream os;
    t.printTo(os);
    return os.str();
}

// add returns the index and whether the entry is new. Indexes count up from 0, and a repeat
// returns the existing index with false. find answers an absent name with (0, false), so only the
// flag, not the index, tells absence. After 5000 more names, n4999 sits at 2 + 4999 = 5001, while
// earlier entries keep their index and text.
TEST(ModelTerm, InterningGivesDenseStableIndexes) {
    NAMESTABLE<NAMES_ITEM> table;
    EXPECT_EQ(table.add(NAMES_ITEM("b")), std::make_pair(0u, true));
    EXPECT_EQ(table.add(NAMES_ITEM("a")), std::make_pair(1u, true));
    EXPECT_EQ(table.add(NAMES_ITEM("b")), std::make_pair(0u, false));
    EXPECT_EQ(table.find(NAMES_ITEM("zz")), std::make_pair(0u, false));
    EXPECT_EQ(table.size(), 2u);
    // Many more names: earlier entries keep index and text.
    for (int i = 0; i < 5000; ++i) table.add(("n" + std::to_string(i)).c_str());
    EXPECT_STREQ(table.getName(0), "b");
    EXPECT_EQ(table.find("a"), std::make_pair(1u, true));
    EXPECT_EQ(table.find("n4999"), std::make_pair(5001u, true));

    NAMESTABLE<int> ints;
    EXPECT_EQ(ints.add(10), std::make_pair(0u, true));
    EXPECT_EQ(ints.add(-3), std::make_pair(1u, true));
    EXPECT_EQ(ints.add(10), std::make_pair(0u, false));
    EXPECT_EQ(ints[1], -3);
    EXPECT_EQ(ints.find(99), std::make_pair(0u, false));
}

// Terms built from the same text are equal. operator!= yields an int comparison result, zero for
// equal terms. A quoted string and the unquoted symbol are different terms.
TEST(ModelTerm, EqualConstantsAreEqualTerms) {
    TERM a1 = TERM::string("mt_a"), a2 = TERM::string("mt_a"), qa = TERM::string("\"mt_a\"");
    EXPECT_TRUE(a1 == a2);
    EXPECT_EQ(a1 != a2, 0);
    EXPECT_FALSE(a1 == qa);
    EXPECT_NE(a1 != qa, 0);
}

// operator!= works as a three-way comparison. Strings order by interning order, so mt_order_b,
// interned first, sorts before mt_order_a. Integers order by value, even at the extreme ends.
// Variables come before every constant, and strings before integers.
TEST(ModelTerm, Order) {
    TERM b = TERM::string("mt_order_b"), a = TERM::string("mt_order_a");   // b interned first
    TERM ten = TERM::integer(1000010), nine = TERM::integer(1000009);     // 10 interned first
    TERM v = TERM::variable(3);
    struct Case { TERM x, y; int sign; } cases[] = {
        {b, a, -1},                              // strings by interning order, not alphabet
        {nine, ten, -1},                         // integers by value
        {TERM::integer(-5), TERM::integer(3), -1},
        {TERM::integer(-2147483647 - 1), TERM::integer(2147483647), -1},   // no subtraction overflow
        {v, a, -1},                              // variable before every constant
        {a, nine, -1},                           // STRING < INTEGER
        {TERM::null(), TERM::null(), 0},
        {TERM::variable(2), TERM::variable(7), -1},
        {TERM(TERM::FUNCTION_PLACEHOLDER, 1), TERM::null(), 1},
    };
    // Each pair is compared both ways, with the sign normalised by (r>0)-(r<0), so the order must
    // also be antisymmetric.
    for (const Case& c : cases) {
        int r = c.x != c.y;
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << text(c.x) << " vs " << text(c.y);
        int s = c.y != c.x;
        EXPECT_EQ((s > 0) - (s < 0), -c.sign);
    }
}

// A null vector compares equal to an empty one. A shorter vector sorts first whatever its terms,
// and only vectors of equal length are compared term by term.
TEST(ModelTerm, VectorOrder) {
    TERM a = TERM::string("mt_va"), b = TERM::string("mt_vb");
    std::vector<TERM> empty, va{a}, vab{a, b}, vb{b};
    EXPECT_EQ(compare(nullptr, &empty), 0);
    EXPECT_EQ(compare(nullptr, nullptr), 0);
    EXPECT_LT(compare(&va, &vab), 0);     // shorter first
    EXPECT_LT(compare(&vb, &vab), 0);     // whatever the terms
    EXPECT_LT(compare(&va, &vb), 0);
    EXPECT_GT(compare(&vb, &va), 0);
    EXPECT_EQ(compare(&vab, &vab), 0);
}

// getPositiveName drops a leading '-'. Variables and function placeholders both print as _n, the
// null term prints nothing, and quotes stay in string text.
TEST(ModelTerm, PositiveNameAndText) {
    EXPECT_STREQ(NAMES_ITEM("-p").getPositiveName(), "p");
    EXPECT_STREQ(NAMES_ITEM("p").getPositiveName(), "p");
    EXPECT_EQ(text(TERM::variable(3)), "_3");
    EXPECT_EQ(text(TERM(TERM::FUNCTION_PLACEHOLDER, 5)), "_5");
    EXPECT_EQ(text(TERM::null()), "");
    EXPECT_EQ(text(TERM::string("\"a b\"")), "\"a b\"");
    EXPECT_EQ(text(TERM::integer(-42)), "-42");
}

// A quoted string converts to a string constant and an unquoted one to a symbol. Integers convert
// to int constants, and variables and the null term to null. toQuotedString hands back a new[]
// buffer, freed here with delete[].
TEST(ModelTerm, ConstantConversion) {
    CONSTANT s = TERM::string("\"abc\"").toConstant();
    ASSERT_TRUE(s.isString());
    char* q = s.toQuotedString();
    EXPECT_STREQ(q, "\"abc\"");
    delete[] q;
    CONSTANT y = TERM::string("abc").toConstant();
    EXPECT_TRUE(y.isSymbol());
    CONSTANT i = TERM::integer(-7).toConstant();
    ASSERT_TRUE(i.isInt());
    EXPECT_EQ(i.toInt(), -7);
    EXPECT_TRUE(TERM::variable(0).toConstant().isNull());
    EXPECT_TRUE(TERM::null().toConstant().isNull());

    // Back from a predicate's result: the same interned terms.
    EXPECT_TRUE(TERM::fromConstant(CONSTANT("abc", false)) == TERM::string("abc"));
    EXPECT_TRUE(TERM::fromConstant(CONSTANT("abc", true)) == TERM::string("\"abc\""));
    EXPECT_TRUE(TERM::fromConstant(CONSTANT(12)) == TERM::integer(12));
    EXPECT_TRUE(TERM::fromConstant(CONSTANT()).isNull());
}

}  // namespace
