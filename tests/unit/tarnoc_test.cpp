// The CONSTANT value type: construction, ownership of texts, the text
// accessors (also on short texts) and the three-way order.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "plugin/tarnoc.h"

namespace {

// Takes ownership of a text returned by an accessor.
std::string take(char* text)
{
    std::unique_ptr<char[]> owner(text);
    return std::string(text);
}

TEST(Constant, StringsAndSymbols)
{
    CONSTANT s("abc", true);
    EXPECT_TRUE(s.isString());
    EXPECT_EQ(s.getType(), 2);
    EXPECT_EQ(take(s.toString()), "abc");
    EXPECT_EQ(take(s.toQuotedString()), "\"abc\"");

    CONSTANT q("\"abc\"", true);   // already quoted: stored unchanged
    EXPECT_EQ(take(q.toQuotedString()), "\"abc\"");
    EXPECT_EQ(q, s);

    CONSTANT y("abc", false);
    EXPECT_TRUE(y.isSymbol());
    EXPECT_EQ(y.getType(), 1);
    EXPECT_EQ(take(y.toSymbol()), "abc");
    EXPECT_EQ(take(y.toQuotedString()), "abc");

    CONSTANT n;
    EXPECT_TRUE(n.isNull());
    EXPECT_EQ(n.getType(), 3);
    CONSTANT i(7);
    EXPECT_TRUE(i.isInt());
    EXPECT_EQ(i.getType(), 0);
    EXPECT_EQ(i.toInt(), 7);
}

TEST(Constant, AccessorsAreSafeOnShortAndNonTextValues)
{
    EXPECT_EQ(take(CONSTANT("", false).toString()), "");
    EXPECT_EQ(take(CONSTANT("a", false).toString()), "");
    EXPECT_EQ(take(CONSTANT("", true).toString()), "");       // stored as ""
    EXPECT_EQ(take(CONSTANT("\"", true).toString()), "");     // a lone quote
    EXPECT_EQ(take(CONSTANT(nullptr, false).toSymbol()), "");
    EXPECT_EQ(take(CONSTANT(5).toSymbol()), "");
    EXPECT_EQ(take(CONSTANT().toString()), "");
    EXPECT_EQ(CONSTANT("x", false).toInt(), 0);
}

TEST(Constant, CopiesOwnTheirTexts)
{
    CONSTANT* a = new CONSTANT("sym", false);
    CONSTANT b(*a);
    delete a;
    EXPECT_EQ(take(b.toSymbol()), "sym");

    CONSTANT c("text", true);
    c = CONSTANT(3);   // frees the string's text (checked by the sanitizer build)
    EXPECT_TRUE(c.isInt());
    EXPECT_EQ(c.toInt(), 3);

    CONSTANT d("keep", true);
    CONSTANT& alias = d;
    d = alias;
    EXPECT_EQ(take(d.toString()), "keep");

    CONSTANT e("moved", false);
    CONSTANT f(std::move(e));
    EXPECT_EQ(take(f.toSymbol()), "moved");
    CONSTANT g;
    g = f;
    f = CONSTANT("other", false);
    EXPECT_EQ(take(g.toSymbol()), "moved");
}

TEST(Constant, Order)
{
    struct Case { CONSTANT a, b; int sign; };
    const Case cases[] = {
        {CONSTANT(7), CONSTANT("a", false), -1},             // integers before symbols
        {CONSTANT("z", false), CONSTANT("a", true), -1},     // symbols before strings
        {CONSTANT("a", true), CONSTANT(), -1},               // strings before null
        {CONSTANT(), CONSTANT(), 0},
        {CONSTANT("ab", true), CONSTANT("ab", true), 0},
        {CONSTANT("ab", true), CONSTANT("abc", true), -1},
        {CONSTANT("b", false), CONSTANT("a", false), 1},
        {CONSTANT("a", false), CONSTANT("ab", false), -1},
        {CONSTANT("\xe9", false), CONSTANT("a", false), 1}, // bytes compare unsigned
        {CONSTANT(INT_MIN), CONSTANT(INT_MAX), -1},          // no overflow of a difference
        {CONSTANT(INT_MAX), CONSTANT(INT_MIN), 1},
        {CONSTANT(-3), CONSTANT(-3), 0},
    };
    for (const Case& c : cases) {
        int r = c.a != c.b;
        int sign = (r > 0) - (r < 0);
        EXPECT_EQ(sign, c.sign);
        EXPECT_EQ(c.a == c.b, c.sign == 0);
        EXPECT_EQ(c.a < c.b, c.sign < 0);
        EXPECT_EQ(c.a <= c.b, c.sign <= 0);
        EXPECT_EQ(c.a > c.b, c.sign > 0);
        EXPECT_EQ(c.a >= c.b, c.sign >= 0);
    }
}

} // namespace
