// The SQL front-end below the command line: the lexer's token sequences (the
// case rule of keywords, the schema keyword's forms, numbers, skipped strings
// and comments, echoed characters, line counting), and the two places where
// input size must not turn into recursion depth: a long condition chain in the
// translation and deep nesting in the parser.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "frontends/sql/sql.h"
#include "frontends/sql/sqlparser.tab.h"
#include "frontends/sql/sqlscanner.h"
#include "frontends/sql/translate.h"
#include "parser_fixture.h"

namespace {

// Token codes are mapped to names so expectations stay readable. A code missing from the map is a
// one-character token and prints as that character, for example "(".
const std::map<int, std::string> Names = {
    {SQLTOK_ID, "ID"}, {SQLTOK_COMPARISON, "CMP"}, {SQLTOK_NUMBER, "NUM"}, {SQLTOK_APPROXNUM, "APPROX"},
    {SQLTOK_WITH, "WITH"}, {SQLTOK_RECURSIVE, "RECURSIVE"}, {SQLTOK_AS, "AS"}, {SQLTOK_UNION, "UNION"},
    {SQLTOK_EXCEPT, "EXCEPT"}, {SQLTOK_ALL, "ALL"}, {SQLTOK_INTERSECT, "INTERSECT"},
    {SQLTOK_SELECT, "SELECT"}, {SQLTOK_DISTINCT, "DISTINCT"}, {SQLTOK_FROM, "FROM"},
    {SQLTOK_TABLE, "TABLE"}, {SQLTOK_WHERE, "WHERE"}, {SQLTOK_BETWEEN, "BETWEEN"},
    {SQLTOK_VALUES, "VALUES"}, {SQLTOK_IN, "IN"}, {SQLTOK_AND, "AND"}, {SQLTOK_OR, "OR"},
    {SQLTOK_UNLESS, "UNLESS"}, {SQLTOK_SUCH, "SUCH"}, {SQLTOK_THAT, "THAT"}, {SQLTOK_EXISTS, "EXISTS"},
    {SQLTOK_SCHEMA, "SCHEMA"},
};

// Per scanned text, this holds the tokens as strings, the characters the lexer wrote to its output
// stream, and the line counter after the last token.
struct Scan {
    std::vector<std::string> tokens;
    std::string echoed;
    unsigned lines = 0;
};

Scan scanSql(const std::string& text) {
    Scan s;
    // fmemopen reads the string's bytes directly; the const_cast only satisfies the C signature.
    // The temporary file receives everything the lexer echoes through sqlyyout.
    FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    FILE* echo = std::tmpfile();
    sqlyyin = in;
    sqlyyout = echo;
    // The line counter is zeroed so that lines counts only this text. sqlScannerReset is called
    // before the first sqlyylex of each case.
    parser_line = 0;
    sqlScannerReset();
    // sqlyylex returns 0 at the end of input, which ends the loop.
    for (int code; (code = sqlyylex()) != 0;) {
        auto it = Names.find(code);
        std::string t = it != Names.end() ? it->second : std::string(1, char(code));
        if (code == SQLTOK_ID) {
            // An identifier's text is handed over on the heap in sqlyylval.text. The scan copies
            // it into the token and frees it, so each ID token is freed exactly once.
            t += "=" + *sqlyylval.text;
            delete sqlyylval.text;
        } else if (code == SQLTOK_COMPARISON) {
            // A comparison carries its operator number. In the table, "=" gives CMP0 and ">="
            // gives CMP5.
            t += std::to_string(sqlyylval.comparison);
        }
        s.tokens.push_back(t);
    }
    s.lines = parser_line;
    // The echo writes left the position at the end of the file, so it is rewound before being read
    // back.
    std::rewind(echo);
    for (int c; (c = std::fgetc(echo)) != EOF;) s.echoed += char(c);
    std::fclose(echo);
    std::fclose(in);
    // Standard output is restored so that later lexer output does not go to the closed temporary
    // file.
    sqlyyout = stdout;
    return s;
}

using Tokens = std::vector<std::string>;

TEST(SqlLexer, TokenSequences) {
    struct Case {
        const char* text;
        Tokens tokens;
        const char* echoed;
        unsigned lines;
    };
    // Keywords match only in all upper or all lower case. DATALOG SCHEMA is one token with one
    // space, a hyphen or no separator, but two tokens with two spaces. Quoted strings and "--"
    // comments are skipped; "--" at the end of input gives two minus tokens. A quote left open at
    // the end of input is echoed and its text scanned as an identifier.
    const std::vector<Case> cases = {
        {"SELECT select Select sElEcT selectx", {"SELECT", "SELECT", "ID=Select", "ID=sElEcT", "ID=selectx"}, "", 0},
        {"NOT not IN in Between", {"ID=NOT", "ID=not", "IN", "IN", "ID=Between"}, "", 0},
        {"DATALOG SCHEMA datalog-schema DATALOGSCHEMA datalog schema",
         {"SCHEMA", "SCHEMA", "SCHEMA", "SCHEMA"}, "", 0},
        {"DATALOG  SCHEMA Datalog Schema", {"ID=DATALOG", "ID=SCHEMA", "ID=Datalog", "ID=Schema"}, "", 0},
        {"= <> < > <= >=", {"CMP0", "CMP1", "CMP2", "CMP3", "CMP4", "CMP5"}, "", 0},
        {"()*+,-./:;", {"(", ")", "*", "+", ",", "-", ".", "/", ":", ";"}, "", 0},
        {"12 1.5 1. .5 1e3 1.5E-2 .5e+1 t.a", {"NUM", "NUM", "NUM", "NUM", "APPROX", "APPROX", "APPROX",
                                               "ID=t", ".", "ID=a"}, "", 0},
        {"a 'x y' b ''''", {"ID=a", "ID=b"}, "", 0},
        {"a -- comment ; b\nc", {"ID=a", "ID=c"}, "", 1},
        {"a 'open\nb", {"ID=a", "ID=b"}, "", 1},
        {"a # $ _x ?", {"ID=a", "ID=x"}, "#$_?", 0},
        {"a\r\n\tb\n", {"ID=a", "ID=b"}, "", 2},
        {"a --", {"ID=a", "-", "-"}, "", 0},
        {"a 'open", {"ID=a", "ID=open"}, "'", 0},
    };
    parser_file = "q.sql";
    // ParserStateInternal is false for the scans and set back to true afterwards. The error and
    // line counters are zeroed as well, so later tests start from zero.
    ParserStateInternal = false;
    for (const Case& c : cases) {
        // parser_errors is global and only grows, so each case checks the difference from before
        // it.
        const unsigned errorsBefore = parser_errors;
        Scan s = scanSql(c.text);
        EXPECT_EQ(s.tokens, c.tokens) << c.text;
        EXPECT_EQ(s.echoed, c.echoed) << c.text;
        EXPECT_EQ(s.lines, c.lines) << c.text;
        // Only the quote that reaches a line end is reported (and counted).
        const bool unterminated = std::string(c.text) == "a 'open\nb";
        EXPECT_EQ(parser_errors - errorsBefore, unterminated ? 1u : 0u) << c.text;
    }
    ParserStateInternal = true;
    parser_file = nullptr;
    parser_errors = 0;
    parser_line = 0;
}

// A WHERE clause of many conjuncts is a left-deep tree as deep as the input is
// long; walking and freeing it must not recurse.
TEST(SqlTranslation, LongConditionChainIsWalkedWithoutRecursion) {
    // The 100000 AND nodes each have the previous condition as their left child, so the tree is
    // about 100000 levels deep. A recursive walk or free of it would exhaust the stack.
    auto o = parser_test::parse("", {}, [] {
        begin_sql_file();
        // The schema registers table t with columns a and b. The correlation makes t usable under
        // its own name, so both "a" and "t.b" resolve to it.
        register_schema("t", {"a", "b"});
        newcorrelation("t", "t");
        SelectList select;
        select.push_back(new SSC_Tree(new SSC_RelSpec("", "a")));
        auto equation = [] {
            return new SSC_Tree(new SSC_Operator(SSC_Operator::EQ), new SSC_Tree(new SSC_RelSpec("", "a")),
                                new SSC_Tree(new SSC_RelSpec("t", "b")));
        };
        // Every conjunct equates column a with t.b. The expected translation therefore gives both
        // columns of t the same variable and keeps no further condition.
        SSC_Tree* condition = equation();
        for (int i = 0; i < 100000; ++i)
            condition = new SSC_Tree(new SSC_Operator(SSC_Operator::AND), condition, equation());
        translate_select_block(select, condition);
        // The test frees the tree itself after translation, so the delete also has to work through
        // the full depth.
        delete condition;
        end_sql_file();
    });
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("idb: sql2qv__intern0(_1) :- t(_1,_1).\n"), std::string::npos) << o.out;
}

// Nesting beyond the parser's stack ends the file with "parser stack overflow",
// counted as a parse error; the next file parses normally.
TEST(SqlParser, DeepNestingOverflowsTheStackAndTheNextFileIsRead) {
    auto o = parser_test::parse("", {}, [] {
        ParserStateInternal = false;
        parser_file = "q.sql";
        // 20000 opening parentheses exceed the parser's stack. As with Bison parsers, sqlyyparse
        // then returns 2, which is printed as "first 2".
        const std::string deep = std::string(20000, '(') + "SELECT a FROM t" + std::string(20000, ')') + ";\n";
        FILE* f = fmemopen(const_cast<char*>(deep.data()), deep.size(), "r");
        sqlyyin = f;
        parser_line = 1;
        std::cout << "first " << sqlyyparse() << "\n";
        std::fclose(f);
        // The second text declares its schema and selects from it. Its clean parse, returning 0,
        // shows that the overflow left no state that stops the next file.
        const std::string next = "DATALOG SCHEMA t(a);\nSELECT a FROM t;\n";
        f = fmemopen(const_cast<char*>(next.data()), next.size(), "r");
        sqlyyin = f;
        parser_line = 1;
        std::cout << "second " << sqlyyparse() << "\n";
        std::fclose(f);
        ParserStateInternal = true;
    });
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "q.sql: line 1: parser stack overflow.\n");
    EXPECT_NE(o.out.find("first 2\nsecond 0\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("idb: sql2qv__intern0(_0) :- t(_0).\n"), std::string::npos) << o.out;
    // The overflow is counted as one parse error, and the second file adds none.
    EXPECT_NE(o.out.find("errors: 1\n"), std::string::npos) << o.out;
}

} // namespace
