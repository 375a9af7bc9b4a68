// The main-language lexer: token sequences for the forms that matter
// (keywords as whole words, line-start directives, refused forms, line ends),
// line counting, the continuation of state across inputs, and the exact
// formats of yyerror.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/settings.h"
#include "input/parse_state.h"
#include "input/parser.tab.h"
#include "input/scanner.h"

namespace {

// Token codes mapped to readable names so expectations can be written as text; code 0 is the end
// of input and is never listed by the scanning helpers.
const std::map<int, std::string> Names = {
    {ID, "ID"}, {NUMBER, "NUMBER"}, {BUILTIN_ID, "BUILTIN_ID"}, {ARITH_OP, "ARITH_OP"},
    {ERROR, "ERROR"}, {NEWLINE, "NEWLINE"}, {COMMA, "COMMA"}, {DOT, "DOT"}, {COLON, "COLON"},
    {SEMICOLON, "SEMICOLON"}, {BANG, "BANG"}, {EQUAL, "EQUAL"}, {BAR, "BAR"}, {OR_V, "OR_V"},
    {IMPLIES, "IMPLIES"}, {WEAK_IMPLIES, "WEAK_IMPLIES"}, {ANONYMOUS, "ANONYMOUS"},
    {INCLUDE, "INCLUDE"}, {LPAREN, "LPAREN"}, {RPAREN, "RPAREN"}, {LBRACKET, "LBRACKET"},
    {RBRACKET, "RBRACKET"}, {LBRACE, "LBRACE"}, {RBRACE, "RBRACE"}, {EQ, "EQ"}, {NE, "NE"},
    {LT, "LT"}, {GT, "GT"}, {LE, "LE"}, {GE, "GE"}, {INT, "INT"}, {ANY, "ANY"}, {AVG, "AVG"},
    {COUNT, "COUNT"}, {MAX, "MAX"}, {MIN, "MIN"}, {SUM, "SUM"}, {TIMES, "TIMES"}, {NOT, "NOT"},
    {MINUS, "MINUS"}, {MAXINT, "MAXINT"}, {RELAXSAFETY, "RELAXSAFETY"}, {RELAXALL, "RELAXALL"},
    {RELAXFUNCTIONS, "RELAXFUNCTIONS"}, {QUERY_MARK, "QUERY_MARK"}, {IMPORT, "IMPORT"},
    {EXPORT, "EXPORT"}, {EXPORT_QUERY_RESULT, "EXPORT_QUERY_RESULT"}, {0, "END"},
};

// One token as text: its name, and "=value" for the tokens that carry one.
std::string describe(int code)
{
    // A code missing from the map still gets a text, "CODE" and its number, so a token the table
    // lacks shows up in a failed comparison instead of breaking the lookup.
    auto it = Names.find(code);
    std::string s = it == Names.end() ? "CODE" + std::to_string(code) : it->second;
    // Only these four tokens carry text in yylval; it is freed here with delete[] and the pointer
    // cleared, so each such token must pass through describe exactly once.
    if (code == ID || code == NUMBER || code == BUILTIN_ID || code == ARITH_OP) {
        s += "=";
        s += yylval.text;
        delete[] yylval.text;
        yylval.text = nullptr;
    }
    return s;
}

// Scans the whole in-memory text; the final END is not listed.
std::vector<std::string> scan(const std::string& text)
{
    std::vector<std::string> tokens;
    // The scanner is switched to the in-memory text and, after the loop, back to stream reading;
    // StateAcrossInputs relies on this when a text is scanned between two reads of one stream.
    scannerBeginString(text.c_str());
    for (int code; (code = yylex()) != 0;)
        tokens.push_back(describe(code));
    scannerEndString();
    return tokens;
}

// Scans the stream `f` as one input, as the driver does for a file.
std::vector<std::string> scanStream(FILE* f)
{
    std::vector<std::string> tokens;
    // No begin or end call here: the scanner keeps its state across calls and reads whatever yyin
    // points at until yylex returns 0.
    yyin = f;
    for (int code; (code = yylex()) != 0;)
        tokens.push_back(describe(code));
    return tokens;
}

class Lexer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ParserStateInternal = false;
        parser_file = "prog.txt";
        parser_line = 1;
        parser_errors = 0;
        OptionVerbosity = 0;
    }
    // Back to the state the rest of the process expects.
    void TearDown() override
    {
        ParserStateInternal = true;
        parser_file = nullptr;
        parser_line = 0;
        parser_errors = 0;
        OptionVerbosity = 0;
        WhoAmI = nullptr;
        yyin = stdin;
    }
};

using Tokens = std::vector<std::string>;

// errors is compared with parser_errors after the scan, and lines with how far parser_line moved
// from 1.
struct Case {
    const char* text;
    Tokens tokens;
    unsigned errors;   // counted lexical errors
    unsigned lines;    // line ends counted
};

TEST_F(Lexer, TokenSequences)
{
    // Keywords match whole words only: a lone "v" is OR_V while "av", "vx" and "v1" are
    // identifiers, and "not" and "non" are NOT while "nota" is an ID. Nine digits make a NUMBER,
    // ten an ERROR; "2.5" is two numbers around a DOT. Each refused form gives one ERROR and one
    // counted error. "\r\n" ends a line, a bare "\r" is refused, and after a directive at a line
    // start the line end also comes out as NEWLINE.
    const std::vector<Case> cases = {
        {"p(X) :- q(X), not r(X).",
         {"ID=p", "LPAREN", "ID=X", "RPAREN", "IMPLIES", "ID=q", "LPAREN", "ID=X", "RPAREN", "COMMA", "NOT",
          "ID=r", "LPAREN", "ID=X", "RPAREN", "DOT"}, 0, 0},
        {"a v b.", {"ID=a", "OR_V", "ID=b", "DOT"}, 0, 0},
        {"av b. vx v1 v_", {"ID=av", "ID=b", "DOT", "ID=vx", "ID=v1", "ID=v_"}, 0, 0},
        {"not non nota nonx", {"NOT", "NOT", "ID=nota", "ID=nonx"}, 0, 0},
        {", . : ; - ~ ! = | <- :- :~ ( ) [ ] { } == <> != < > <= >= ?",
         {"COMMA", "DOT", "COLON", "SEMICOLON", "MINUS", "MINUS", "BANG", "EQUAL", "BAR", "IMPLIES", "IMPLIES",
          "WEAK_IMPLIES", "LPAREN", "RPAREN", "LBRACKET", "RBRACKET", "LBRACE", "RBRACE", "EQ", "NE", "NE", "LT",
          "GT", "LE", "GE", "QUERY_MARK"}, 0, 0},
        {"p:-q,-r<=s", {"ID=p", "IMPLIES", "ID=q", "COMMA", "MINUS", "ID=r", "LE", "ID=s"}, 0, 0},
        {"X+Y*2", {"ID=X", "ARITH_OP=#plus_builtin", "ID=Y", "ARITH_OP=#times_builtin", "NUMBER=2"}, 0, 0},
        {"#any #avg #count #max #min #sum #times",
         {"ANY", "AVG", "COUNT", "MAX", "MIN", "SUM", "TIMES"}, 0, 0},
        {"#relaxsafety #relaxall #relaxfunctions #maxint #int #include",
         {"RELAXSAFETY", "RELAXALL", "RELAXFUNCTIONS", "MAXINT", "INT", "INCLUDE"}, 0, 0},
        {"#counter #count:x #integer #succ #geo:dist(X) #a1_b: #x:",
         {"BUILTIN_ID=#counter", "BUILTIN_ID=#count:x", "BUILTIN_ID=#integer", "BUILTIN_ID=#succ",
          "BUILTIN_ID=#geo:dist", "LPAREN", "ID=X", "RPAREN", "BUILTIN_ID=#a1_b:", "BUILTIN_ID=#x:"}, 0, 0},
        {"123456789", {"NUMBER=123456789"}, 0, 0},
        {"1234567890", {"ERROR"}, 1, 0},
        {"007 1..5 2.5", {"NUMBER=007", "NUMBER=1", "DOT", "DOT", "NUMBER=5", "NUMBER=2", "DOT", "NUMBER=5"}, 0, 0},
        {"_x _ _1 _a,b", {"ERROR", "ANONYMOUS", "ANONYMOUS", "NUMBER=1", "ERROR"}, 2, 0},
        {"$a X$1 ab$", {"ERROR", "ERROR", "ID=ab", "ERROR"}, 3, 0},
        {"\"a b\" \"\"", {"ID=\"a b\"", "ID=\"\""}, 0, 0},
        {"\"a\nb\" c", {"ID=\"a\nb\"", "ID=c"}, 0, 0},                    // no line counted inside
        {"a % comment ) .\nb", {"ID=a", "ID=b"}, 0, 1},
        {"a\r\nb\nc", {"ID=a", "ID=b", "ID=c"}, 0, 2},
        {"a\rb", {"ID=a", "ERROR", "ID=b"}, 1, 0},
        {"\" # & ' / @ \\ ^ `", {"ERROR", "ERROR", "ERROR", "ERROR", "ERROR", "ERROR", "ERROR", "ERROR", "ERROR"}, 9, 0},
        {"\xc3\xa9", {"ERROR", "ERROR"}, 2, 0},                           // bytes above 127 are no letters
        {" \t a", {"ID=a"}, 0, 0},
        // Directive lines: only at the start of a line, and then the line end is a token.
        {"#import a, \"b\" % c\nd", {"IMPORT", "ID=a", "COMMA", "ID=\"b\"", "NEWLINE", "ID=d"}, 0, 1},
        {" \t#export a\r\n", {"EXPORT", "ID=a", "NEWLINE"}, 0, 1},
        {"#exportQueryResult\n", {"EXPORT_QUERY_RESULT", "NEWLINE"}, 0, 1},
        {"a #import b\n", {"ID=a", "BUILTIN_ID=#import", "ID=b"}, 0, 1},
        {"  #exportfoo\n", {"EXPORT", "ID=foo", "NEWLINE"}, 0, 1},
        {"#exportfoo\n", {"BUILTIN_ID=#exportfoo"}, 0, 1},
        {"a.\n#import x\n#export y\nb\n",
         {"ID=a", "DOT", "IMPORT", "ID=x", "NEWLINE", "EXPORT", "ID=y", "NEWLINE", "ID=b"}, 0, 4},
        {"\"s\n\"#import x\n", {"ID=\"s\n\"", "BUILTIN_ID=#import", "ID=x"}, 0, 1},  // not at a line start
    };
    for (const Case& c : cases) {
        // All cases share one fixture, so both counters are reset before each scan.
        parser_errors = 0;
        parser_line = 1;
        ::testing::internal::CaptureStderr();
        Tokens got = scan(c.text);
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(got, c.tokens) << "input: " << c.text;
        EXPECT_EQ(parser_errors, c.errors) << "input: " << c.text << "\n" << err;
        // For example, "a.\n#import x\n#export y\nb\n" has four line ends and must leave
        // parser_line at 5.
        EXPECT_EQ(parser_line, 1 + c.lines) << "input: " << c.text;
    }
}

TEST_F(Lexer, DollarIdentifiersInGeneratedText)
{
    // In internal text '$' may appear in identifiers, so the "$a" and "X$1" refused in
    // TokenSequences are IDs here; "Ab$c" still splits into "Ab" and "$c".
    ParserStateInternal = true;
    EXPECT_EQ(scan("$a X$1 $x$y $ Ab$c"), (Tokens{"ID=$a", "ID=X$1", "ID=$x$y", "ID=$", "ID=Ab", "ID=$c"}));
    // Messages of generated text name no file or line.
    ::testing::internal::CaptureStderr();
    // A leading underscore stays refused in internal text, and the message has the internal prefix
    // with no file or line.
    scan("_y");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Internal parser invocation: identifier starts with an underscore.\n");
}

TEST_F(Lexer, RefusedFormsReportThroughYyerror)
{
    parser_line = 3;
    ::testing::internal::CaptureStderr();
    scan("1234567890 _abc $q &");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "prog.txt: line 3: numeric constant 1234567890 is too long.\n"
              "prog.txt: line 3: identifier starts with an underscore.\n"
              "prog.txt: line 3: identifier starts with '$'.\n"
              "prog.txt: line 3: syntax error (&).\n");
    EXPECT_EQ(parser_errors, 4u);

    // The number's digits appear in full, however many.
    std::string digits(300, '7');
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(scan(digits), Tokens{"ERROR"});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "prog.txt: line 3: numeric constant " + digits + " is too long.\n");
}

TEST_F(Lexer, LongTokensReachTheParserWhole)
{
    // A 40000-letter identifier and a 60003-character quoted string with a line end inside must
    // each arrive as one token carrying its full text.
    std::string id(40000, 'a');
    std::string str = "\"" + std::string(30000, 'x') + "\n" + std::string(30000, 'y') + "\"";
    EXPECT_EQ(scan(id + " " + str), (Tokens{"ID=" + id, "ID=" + str}));
}

TEST_F(Lexer, StateAcrossInputs)
{
    // A stream is scanned to its end, then the next call reads the new yyin;
    // every input begins at the start of a line.
    char first[] = "a";
    char second[] = "#export x\nb";
    // sizeof minus 1 leaves the terminating NUL out, so each stream ends at its last visible
    // character.
    FILE* f1 = fmemopen(first, sizeof first - 1, "r");
    FILE* f2 = fmemopen(second, sizeof second - 1, "r");
    EXPECT_EQ(scanStream(f1), Tokens{"ID=a"});
    // The first stream ended after "a" with no line end, yet "#export" opening the second is a
    // directive, so each new input starts at a line start.
    EXPECT_EQ(scanStream(f2), (Tokens{"EXPORT", "ID=x", "NEWLINE", "ID=b"}));
    std::fclose(f1);
    std::fclose(f2);

    // The directive-line mode is kept when an input ends inside the line.
    char third[] = "#import db";
    char fourth[] = "\nc";
    FILE* f3 = fmemopen(third, sizeof third - 1, "r");
    FILE* f4 = fmemopen(fourth, sizeof fourth - 1, "r");
    // The first stream ends inside the directive line, so the "\n" opening the next stream still
    // comes out as NEWLINE.
    EXPECT_EQ(scanStream(f3), (Tokens{"IMPORT", "ID=db"}));
    EXPECT_EQ(scanStream(f4), (Tokens{"NEWLINE", "ID=c"}));
    std::fclose(f3);
    std::fclose(f4);

    // An in-memory text between two streams leaves the stream reading alone.
    char fifth[] = "p. q.";
    FILE* f5 = fmemopen(fifth, sizeof fifth - 1, "r");
    // One token of f5 is read, then a whole text is scanned; f5 then continues at the DOT after
    // "p", so the text scan neither consumed nor dropped what the stream had buffered.
    yyin = f5;
    EXPECT_EQ(describe(yylex()), "ID=p");
    EXPECT_EQ(scan("r"), Tokens{"ID=r"});
    EXPECT_EQ(scanStream(f5), (Tokens{"DOT", "ID=q", "DOT"}));
    std::fclose(f5);

    // An input abandoned before its end leaves nothing behind for the next one.
    char sixth[] = "a b c";
    char seventh[] = "d";
    FILE* f6 = fmemopen(sixth, sizeof sixth - 1, "r");
    FILE* f7 = fmemopen(seventh, sizeof seventh - 1, "r");
    yyin = f6;
    // f6 is left after its first token; the scan of f7 yields only "d", so nothing buffered from
    // f6 carries over.
    EXPECT_EQ(describe(yylex()), "ID=a");
    EXPECT_EQ(scanStream(f7), Tokens{"ID=d"});
    // Rewinding f6 and pointing yyin at it again starts reading from its first token.
    std::rewind(f6);
    yyin = f6;
    EXPECT_EQ(describe(yylex()), "ID=a");
    std::rewind(f6);
    // After scannerRestart the rewound f6 is read in full, all three tokens in order.
    scannerRestart();
    EXPECT_EQ(scanStream(f6), (Tokens{"ID=a", "ID=b", "ID=c"}));
    std::fclose(f6);
    std::fclose(f7);
    yyin = stdin;
}

TEST_F(Lexer, ReadErrorIsFatalWithStatus2)
{
    // Reading a directory opens fine but fails on the first read.
    EXPECT_EXIT(
        {
            yyin = std::fopen("/", "r");
            if (yyin == nullptr)
                std::exit(3);
            yylex();
        },
        ::testing::ExitedWithCode(2), "^Fatal scanner error: .+\n$");
}

TEST_F(Lexer, YyerrorFormats)
{
    struct Format {
        bool internal;
        const char* file;
        unsigned line;
        int verbosity;
        const char* expected;
    };
    // Verbose messages begin with WhoAmI, so it is set to a program path for the rows with
    // verbosity 1.
    WhoAmI = "./qorvel";
    // With verbosity 0 a message starts with the file and line, the file left out when empty or
    // null; verbosity 1 puts them in parentheses after WhoAmI; internal invocation prints only its
    // prefix, whatever the file, line or verbosity.
    const Format formats[] = {
        {false, "prog.txt", 3, 0, "prog.txt: line 3: oops.\n"},
        {false, "", 7, 0, "line 7: oops.\n"},
        {false, nullptr, 7, 0, "line 7: oops.\n"},
        {false, "prog.txt", 7, 1, "./qorvel (prog.txt: line 7): oops.\n"},
        {false, "", 7, 1, "./qorvel (line 7): oops.\n"},
        {true, "prog.txt", 7, 1, "Internal parser invocation: oops.\n"},
    };
    for (const Format& f : formats) {
        ParserStateInternal = f.internal;
        parser_file = f.file;
        parser_line = f.line;
        OptionVerbosity = f.verbosity;
        // The count is read before each call and compared after it, so the rows need no reset
        // between them.
        unsigned before = parser_errors;
        ::testing::internal::CaptureStderr();
        // yyerror returns 0 in every row.
        EXPECT_EQ(yyerror("oops"), 0);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), f.expected);
        EXPECT_EQ(parser_errors, before);   // reporting does not count
    }
    WhoAmI = nullptr;
}

TEST(BuiltinIdentifier, Validity)
{
    struct Case { const char* text; bool valid; };
    // '#' followed by any run of letters, digits and underscores is valid, even an empty run; no
    // '#', a ':', a '-', a second '#', bytes above 127, the empty text and null are all refused,
    // so "#a:b" fails here though the scanner returns "#count:x" as one BUILTIN_ID.
    const Case cases[] = {
        {"#", true}, {"#succ", true}, {"#a_1", true}, {"#_", true}, {"#9", true},
        {"", false}, {"succ", false}, {"#a:b", false}, {"#a-b", false}, {"##", false}, {"#\xc3\xa9", false},
        {nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isValidBuiltinIdentifier(c.text), c.valid) << (c.text ? c.text : "(null)");
}

} // namespace
