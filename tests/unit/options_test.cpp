// The list parsers of the command line: cost bounds, heuristic criteria,
// relaxed built-ins and name lists. Their item loops have edge cases (empty
// items, trailing separators, bad delimiters, values that do not fit) that
// decide what ends up in the settings and which warning is shown. Also the
// two process ends, whose conditions (verdict hook, status) are not visible
// from the command line alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "base/exit.h"
#include "driver/options.h"

namespace {

// skip is how many leading characters the parser ignores: 11 passes over "-costbound=". warnings
// is compared against everything written to standard error.
struct ListCase {
  const char* text;
  unsigned skip;
  std::vector<unsigned> values;
  const char* warnings;  // the whole standard-error output
};

// The value a '_' item parses to.
constexpr unsigned U = kCostUnbounded;

// Parsing stops at the first bad item but keeps the items before it. A leading space, '+' and "-0"
// are accepted, and 4294967 is the largest accepted value. "12ab" keeps 12 and names the bad
// delimiter 'a'. In "3,,4" the empty item is reported together with the rest of the text. The
// empty-list warning follows any other warning when nothing was stored.
TEST(CostBoundList, ItemsDelimitersAndWarnings) {
  const ListCase cases[] = {
      {"-costbound=5,_,2", 11, {5, U, 2}, ""},
      {"5,_,2", 0, {5, U, 2}, ""},
      {"_", 0, {U}, ""},
      {" 7,+8", 0, {7, 8}, ""},
      {"-0", 0, {0}, ""},
      {"4294967", 0, {4294967}, ""},
      {"1,", 0, {1}, "Warning: costbound specification terminated by comma.\n"},
      {"1;2", 0, {1}, "Warning: costbound specification contains a bad delimiter: ';'\n"},
      {"12ab", 0, {12}, "Warning: costbound specification contains a bad delimiter: 'a'\n"},
      {"__", 0, {U}, "Warning: costbound specification contains a bad delimiter: '_'\n"},
      {"3,,4", 0, {3}, "Warning: costbound specification is bad: ',4'\n"},
      {"3,x,4", 0, {3}, "Warning: costbound specification is bad: 'x,4'\n"},
      {"", 0, {}, "Warning: Empty costbound specification. Using default costbound.\n"},
      {",", 0, {},
       "Warning: costbound specification is bad: ','\n"
       "Warning: Empty costbound specification. Using default costbound.\n"},
  };
  // Standard error is captured per case, so each case's warnings are compared alone and in full.
  for (const ListCase& c : cases) {
    std::vector<unsigned> out;
    testing::internal::CaptureStderr();
    ParseCostBoundSpecification(c.text, c.skip, out);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warnings) << c.text;
    EXPECT_EQ(out, c.values) << c.text;
  }
}

// Items are appended to what out already holds. The empty-specification warning appears only when
// out is empty overall, so with 9 already present "" prints nothing, while "x" is still reported
// as bad.
TEST(CostBoundList, AppendsToEarlierValuesAndWarnsOnlyWhenEmptyInTotal) {
  std::vector<unsigned> out{9};
  testing::internal::CaptureStderr();
  ParseCostBoundSpecification("", 0, out);
  ParseCostBoundSpecification("x", 0, out);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning: costbound specification is bad: 'x'\n");
  ParseCostBoundSpecification("1,_", 0, out);
  EXPECT_EQ(out, (std::vector<unsigned>{9, 1, U}));
}

// Values are kept in thousandths: 4294967 * 1000 fits in 32 bits, but 4294968 * 1000 = 4294968000
// does not. Such a value, a negative one, or one beyond 64 bits ends the process with status 1,
// naming the item.
TEST(CostBoundListDeathTest, RefusesValuesThatDoNotFitInThousandths) {
  std::vector<unsigned> out;
  EXPECT_EXIT(ParseCostBoundSpecification("1,4294968", 0, out), testing::ExitedWithCode(1),
              "'4294968' of -costbound= does not fit");
  EXPECT_EXIT(ParseCostBoundSpecification("-1", 0, out), testing::ExitedWithCode(1),
              "'-1' of -costbound= does not fit");
  EXPECT_EXIT(ParseCostBoundSpecification("18446744073709551617", 0, out),
              testing::ExitedWithCode(1), "does not fit");
}

// Same loop shape as the cost bounds, but values are stored unscaled up to 4294967295, and '_' is
// a bad item here rather than unbounded.
TEST(HeuristicList, ItemsDelimitersAndWarnings) {
  const ListCase cases[] = {
      {"0,2,4,15,7,8,9,10,11", 0, {0, 2, 4, 15, 7, 8, 9, 10, 11}, ""},
      {"--heuristic=1003,5", 12, {1003, 5}, ""},
      {"4294967295", 0, {4294967295u}, ""},
      {"1,2,", 0, {1, 2}, "Warning: Heuristic specification terminated by comma.\n"},
      {"1;2", 0, {1}, "Warning: Heuristic specification contains a bad delimiter: ';'\n"},
      {"1,x", 0, {1}, "Warning: Heuristic specification is bad: 'x'\n"},
      {"_", 0, {},
       "Warning: Heuristic specification is bad: '_'\n"
       "Warning: Empty heuristic specification. Using default heuristic.\n"},
      {"", 0, {}, "Warning: Empty heuristic specification. Using default heuristic.\n"},
  };
  for (const ListCase& c : cases) {
    std::vector<unsigned> out;
    testing::internal::CaptureStderr();
    ParseHeuristicSpecification(c.text, c.skip, out);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warnings) << c.text;
    EXPECT_EQ(out, c.values) << c.text;
  }
}

// 4294967296 exceeds 32 bits, and a negative item exits with status 1 even after a valid one.
TEST(HeuristicListDeathTest, RefusesValuesThatDoNotFit) {
  std::vector<unsigned> out;
  EXPECT_EXIT(ParseHeuristicSpecification("4294967296", 0, out), testing::ExitedWithCode(1),
              "does not fit");
  EXPECT_EXIT(ParseHeuristicSpecification("2,-7", 0, out), testing::ExitedWithCode(1),
              "'-7' of a heuristic list does not fit");
}

// Pieces between separators go into a set, so they are sorted and duplicates merge. A trailing
// separator adds no empty piece, but an inner empty piece and a lone separator add "". An empty
// value adds nothing, and other separator characters stay inside the names.
TEST(NameList, SplitsKeepsEmptyInnerPiecesAndSorts) {
  struct Case {
    const char* value;
    char sep;
    std::set<std::string> names;
  };
  const Case cases[] = {
      {"/x:/y:", ':', {"/x", "/y"}},
      {"/b:/a", ':', {"/a", "/b"}},
      {"/x::/y", ':', {"/x", "", "/y"}},
      {":", ':', {""}},
      {"", ':', {}},
      {"p,q,p", ',', {"p", "q"}},
      {"-p,p", ',', {"-p", "p"}},
      {"a:b", ',', {"a:b"}},
  };
  for (const Case& c : cases) {
    std::set<std::string> out;
    InsertNameList(c.value, c.sep, out);
    EXPECT_EQ(out, c.names) << c.value;
  }
  // std::set orders lexicographically, so /a leads whatever the input order.
  std::set<std::string> ordered;
  InsertNameList("/b:/a:/c", ':', ordered);
  EXPECT_EQ(*ordered.begin(), "/a");  // libraries are looked up in this order
}

// RelaxedBuiltins is process-wide and grows across calls without removing duplicates. Pieces such
// as #a_1, #Z9 and a bare # are accepted. The vector is cleared before and after so other tests
// see it empty.
TEST(RelaxedBuiltins, AppendsValidPiecesInOrder) {
  RelaxedBuiltins.clear();
  ParseRelaxedBuiltins("-RBS=#b,#a_1,#,#Z9");
  ParseRelaxedBuiltins("-RBS=#b");
  EXPECT_EQ(RelaxedBuiltins, (std::vector<std::string>{"#b", "#a_1", "#", "#Z9", "#b"}));
  RelaxedBuiltins.clear();
}

// A piece without a leading '#', an empty piece after a trailing comma, or one holding '.' exits
// with status 1 naming the piece. The parentheses are escaped because the death-test pattern is a
// regular expression.
TEST(RelaxedBuiltinsDeathTest, InvalidPieceEndsTheRun) {
  EXPECT_EXIT(ParseRelaxedBuiltins("-RBS=#a,b"), testing::ExitedWithCode(1),
              "-RBS: invalid parameter \\(b\\)");
  EXPECT_EXIT(ParseRelaxedBuiltins("-RBS=#a,"), testing::ExitedWithCode(1),
              "-RBS: invalid parameter \\(\\)");
  EXPECT_EXIT(ParseRelaxedBuiltins("-RBS=#a.b"), testing::ExitedWithCode(1),
              "-RBS: invalid parameter \\(#a.b\\)");
}

// Writes a known line to standard error, the stream the death-test patterns match, so each case
// shows whether the hook ran.
void FakeVerdict() { std::fputs("pending verdict\n", stderr); }

// The hook runs only when it is set, the status is 0 and OptionFrontend is 1 or 2. The patterns
// are anchored, so any extra output fails the case. The globals are reset at the end for the tests
// that follow.
TEST(ProcessEndDeathTest, SafeExitPrintsThePendingVerdictOnlyOnStatusZeroUnderBraveOrCautious) {
  SafeExitVerdictPrinter = &FakeVerdict;
  OptionFrontend = 1;
  EXPECT_EXIT(SafeExit(0), testing::ExitedWithCode(0), "^pending verdict\n$");
  OptionFrontend = 2;
  EXPECT_EXIT(SafeExit(0), testing::ExitedWithCode(0), "^pending verdict\n$");
  EXPECT_EXIT(SafeExit(1), testing::ExitedWithCode(1), "^$");
  OptionFrontend = 0;
  EXPECT_EXIT(SafeExit(0), testing::ExitedWithCode(0), "^$");
  SafeExitVerdictPrinter = nullptr;
  OptionFrontend = 1;
  EXPECT_EXIT(SafeExit(0), testing::ExitedWithCode(0), "^$");
  OptionFrontend = 0;
}

// InternalError exits with 99 and prints the reason between blank-line-led text. The verdict hook
// stays silent even with a set printer and OptionFrontend 1.
TEST(ProcessEndDeathTest, InternalErrorNamesThePlaceAndTheTrackerWithStatus99) {
  SafeExitVerdictPrinter = &FakeVerdict;
  OptionFrontend = 1;  // no verdict even in a reasoning mode
  EXPECT_EXIT(InternalError("freeze violation"), testing::ExitedWithCode(99),
              "^\nAn internal error occurred \\(freeze violation\\)\\.\n"
              "Please contact <the Qorvel issue tracker>!\n$");
  OptionFrontend = 0;
  SafeExitVerdictPrinter = nullptr;
}

}  // namespace
