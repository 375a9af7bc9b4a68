// Loading external-predicate libraries and binding their oracles, against
// real shared objects built from tests/libs: pattern order, #lib:name
// lookup, accumulation over libraries, shadowing of the program's own
// built-ins, output arguments, and every message and exit status.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/options.h"
#include "input/builtins.h"
#include "input/library.h"
#include "model/atom.h"
#include "plugin/tarnoc.h"

namespace {

const std::string LibDir = QORVEL_TEST_LIBDIR;

std::vector<std::string> patternsOf(const EXTBUILTIN& b)
{
    std::vector<std::string> p;
    for (const ORACLE& o : b.oracles)
        p.push_back(o.pattern);
    return p;
}

class Library : public ::testing::Test {
protected:
    void SetUp() override
    {
        initBuiltinsDictionary();
        reset();
    }
    void TearDown() override { reset(); }

    static void reset()
    {
        BuiltinsLibraries.clear();
        ExtBuiltins.clear();
        LibPaths.clear();
        OptionSetLibPaths = false;
        RelaxedBuiltins.clear();
        OptionRelaxedSafetyForAllBuiltins = false;
    }

    // #include "<LibDir>/<name>"
    static void include(const char* name)
    {
        includeQuotedLib(("\"" + LibDir + "/" + name + "\"").c_str());
    }

    static EXTBUILTIN bind(const std::string& name, unsigned arity)
    {
        EXTBUILTIN b;
        b.name = name;
        findOraclesByName(b, name, arity);
        return b;
    }
};

TEST(LibraryText, Patterns)
{
    EXPECT_EQ(getPatterns(0), (std::vector<std::string>{"i", "o", "x"}));
    EXPECT_EQ(getPatterns(1), (std::vector<std::string>{"ir", "or", "xr", "i", "o", "x"}));
    EXPECT_EQ(getPatterns(2), (std::vector<std::string>{"ir", "or", "xr", "iir", "ior", "ixr", "oir", "oor",
                                                         "oxr", "ii", "io", "ix", "oi", "oo", "ox"}));
    std::vector<std::string> p3 = getPatterns(3);
    ASSERT_EQ(p3.size(), 33u);
    EXPECT_EQ(std::vector<std::string>(p3.end() - 12, p3.end()),
              (std::vector<std::string>{"iii", "iio", "iix", "ioi", "ioo", "iox", "oii", "oio", "oix", "ooi",
                                        "ooo", "oox"}));
}

TEST(LibraryText, Paths)
{
    EXPECT_EQ(def_library("/a/", "geo"), "/a/geo.so");
    EXPECT_EQ(def_library("/a", "geo"), "/ageo.so");   // no separator is added
    EXPECT_EQ(cleanQuoteAndAddSuffix("\"mylibs/geo\""), "mylibs/geo.so");
    EXPECT_EQ(cleanQuoteAndAddSuffix("\"\""), ".so");
    EXPECT_EQ(cleanQuoteAndAddSuffix("\""), ".so");
    EXPECT_EQ(cleanQuoteAndAddSuffix(""), ".so");
    EXPECT_FALSE(open_library(""));
    EXPECT_FALSE(open_library(LibDir + "/nosuch.so"));
}

TEST_F(Library, PatternOrderAndOutputArguments)
{
    include("geo");
    ASSERT_EQ(BuiltinsLibraries, std::vector<std::string>{LibDir + "/geo.so"});
    EXTBUILTIN dist = bind("#dist", 3);
    ASSERT_EQ(patternsOf(dist), (std::vector<std::string>{"iii", "iio"}));

    CONSTANT args[3] = {CONSTANT(2), CONSTANT(9), CONSTANT()};
    ASSERT_TRUE(dist.oracles[1].function(args, 3));
    EXPECT_TRUE(args[2].isInt());
    EXPECT_EQ(args[2].toInt(), 7);
    EXPECT_TRUE(dist.oracles[0].function(args, 3));

    // Texts made by the library are owned and freed by the program.
    EXTBUILTIN name = bind("#name", 2);
    ASSERT_EQ(patternsOf(name), (std::vector<std::string>{"ii", "io"}));
    CONSTANT odd[2] = {CONSTANT(3), CONSTANT()};
    ASSERT_TRUE(name.oracles[1].function(odd, 2));
    EXPECT_EQ(odd[1], CONSTANT("odd", false));
    CONSTANT even[2] = {CONSTANT(4), CONSTANT()};
    ASSERT_TRUE(name.oracles[1].function(even, 2));
    EXPECT_EQ(even[1], CONSTANT("even", true));
    char* text = even[1].toQuotedString();
    EXPECT_STREQ(text, "\"even\"");
    delete[] text;
    EXPECT_TRUE(name.oracles[0].function(even, 2));

    // Another arity yields other patterns: none of geo's symbols has length 2.
    EXPECT_EXIT(bind("#dist", 2), ::testing::ExitedWithCode(1),
                "^The builtin  #dist  is not defined in any library\\. Please define it\\.\n$");
}

TEST_F(Library, QualifiedNamesLookOnlyInTheirLibrary)
{
    include("geo");
    include("other");
    EXPECT_EQ(patternsOf(bind("#dist", 3)), (std::vector<std::string>{"iii", "iio", "iii", "ioi"}));
    EXPECT_EQ(patternsOf(bind("#geo:dist", 3)), (std::vector<std::string>{"iii", "iio"}));

    EXTBUILTIN other = bind("#other:dist", 3);
    ASSERT_EQ(patternsOf(other), (std::vector<std::string>{"iii", "ioi"}));
    CONSTANT args[3] = {CONSTANT(2), CONSTANT(9), CONSTANT(11)};
    EXPECT_TRUE(other.oracles[0].function(args, 3));   // other's relation: 2 + 9 = 11

    // A named library that was not included defines nothing, and a library
    // part is never looked up among the program's own built-ins.
    EXPECT_EXIT(bind("#nobase:dist", 3), ::testing::ExitedWithCode(1),
                "^The builtin  #dist  is not defined in any library\\. Please define it\\.\n$");
    EXPECT_EXIT(bind("#geo:succ", 2), ::testing::ExitedWithCode(1),
                "^The builtin  #succ  is not defined in any library\\. Please define it\\.\n$");
}

TEST_F(Library, ProgramBuiltinsAndShadowing)
{
    include("geo");
    EXTBUILTIN succ = bind("#succ", 2);
    EXPECT_EQ(patternsOf(succ), (std::vector<std::string>{"ii", "io", "oi"}));
    EXPECT_EQ(succ.oracles[0].function, &succ_ii);

    include("shadow");
    EXTBUILTIN shadowed = bind("#succ", 2);
    ASSERT_EQ(patternsOf(shadowed), std::vector<std::string>{"ii"});
    CONSTANT args[2] = {CONSTANT(3), CONSTANT(5)};
    EXPECT_TRUE(shadowed.oracles[0].function(args, 2));   // the library's Y = X + 2

    // A name whose hash equals that of #succ is not #succ.
    EXPECT_EXIT(bind("#subh", 2), ::testing::ExitedWithCode(1),
                "^The builtin  #subh  is not defined in any library\\. Please define it\\.\n$");
}

TEST_F(Library, MissingBaseOracle)
{
    include("nobase");
    EXPECT_EXIT(bind("#half", 2), ::testing::ExitedWithCode(1),
                "^The base oracle for the builtin #half  has not been defined\\.\n$");
}

TEST_F(Library, IncludeSearch)
{
    // Without -libpath= only ./LIB/ is searched.
    EXPECT_EXIT(includeLib("geo"), ::testing::ExitedWithCode(1), "^Couldn't open \\./LIB/geo\\.so\n$");

    // -libpath= directories are tried in sorted order, whatever the order given.
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / ("qorvel_libpath_" + std::to_string(getpid()));
    fs::create_directories(root / "a");
    fs::create_directories(root / "b");
    fs::create_symlink(LibDir + "/geo.so", root / "a" / "geo.so");
    fs::create_symlink(LibDir + "/other.so", root / "b" / "geo.so");
    OptionSetLibPaths = true;
    InsertNameList((root.string() + "/b/:" + root.string() + "/a/").c_str(), ':', LibPaths);
    includeLib("geo");
    EXPECT_EQ(BuiltinsLibraries, std::vector<std::string>{root.string() + "/a/geo.so"});

    // The failure names the last path formed.
    EXPECT_EXIT(includeLib("nosuch"), ::testing::ExitedWithCode(1),
                "^Couldn't open " + root.string() + "/b/nosuch\\.so\n$");
    fs::remove_all(root);

    // An empty -libpath= value: every include fails with an empty path.
    LibPaths.clear();
    EXPECT_EXIT(includeLib("geo"), ::testing::ExitedWithCode(1), "^Couldn't open \n$");
}

TEST_F(Library, EmptyLibpathPieceIsNoDirectory)
{
    // -libpath=: names only the empty directory; it must not stand for the
    // current directory, even when the library sits there.
    OptionSetLibPaths = true;
    LibPaths.insert("");
    EXPECT_EXIT(
        {
            if (chdir(LibDir.c_str()) != 0)
                std::exit(3);
            includeLib("geo");
        },
        ::testing::ExitedWithCode(1), "^Couldn't open \n$");

    // With a real directory after it, that directory is used.
    LibPaths.insert(LibDir + "/");
    includeLib("geo");
    EXPECT_EQ(BuiltinsLibraries, std::vector<std::string>{LibDir + "/geo.so"});
}

TEST_F(Library, QuotedInclude)
{
    EXPECT_EXIT(includeQuotedLib("\"nosuch/geo\""), ::testing::ExitedWithCode(1),
                "^Couldn't open nosuch/geo\\.so\n$");
    // A path without a slash is relative to the current directory.
    EXPECT_EXIT(
        {
            if (chdir(LibDir.c_str()) != 0)
                std::exit(3);
            includeQuotedLib("\"geo\"");
            std::exit(BuiltinsLibraries == std::vector<std::string>{"geo.so"} ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            if (chdir("/") != 0)
                std::exit(3);
            includeQuotedLib("\"geo\"");
        },
        ::testing::ExitedWithCode(1), "^Couldn't open geo\\.so\n$");
}

// Runs in a child process: it enters predicates into the process-wide
// predicate table, which other tests expect to find empty. Each failed check
// is written on standard error, so the expectation shows it.
TEST_F(Library, AddExtBuiltinRegistersOncePerPredicate)
{
    auto body = [] {
        std::string failures;
        auto check = [&](bool ok, const char* what) {
            if (!ok)
                failures += std::string(what) + "\n";
        };
        ATOM::Predicates.add("==", 2, PREDICATE_NAMES::PRED_NATIVE);
        ATOM::Predicates.add("#int", 1, PREDICATE_NAMES::PRED_NATIVE);
        include("geo");
        RelaxedBuiltins.push_back("#dist");
        std::vector<TERM> three = {TERM::integer(1), TERM::integer(2), TERM::variable(0)};
        ATOM dist("#dist", &three, PREDICATE_NAMES::PRED_EXTBUILTIN);
        addExtBuiltin(dist);
        check(ExtBuiltins.count(dist.getIndex()) == 1, "#dist registered");
        const EXTBUILTIN& entry = ExtBuiltins.at(dist.getIndex());
        check(entry.name == "#dist", "name kept with #");
        check(entry.relaxed, "listed name is relaxed");
        check(patternsOf(entry) == std::vector<std::string>{"iii", "iio"}, "oracles iii, iio");

        // A later include adds nothing to a predicate already in use.
        include("other");
        addExtBuiltin(dist);
        check(ExtBuiltins.at(dist.getIndex()).oracles.size() == 2, "later include adds nothing");

        // Under "all relaxed" the per-entry flag stays false.
        OptionRelaxedSafetyForAllBuiltins = true;
        RelaxedBuiltins.push_back("#succ");
        std::vector<TERM> two = {TERM::integer(1), TERM::variable(0)};
        ATOM succ("#succ", &two, PREDICATE_NAMES::PRED_EXTBUILTIN);
        addExtBuiltin(succ);
        check(!ExtBuiltins.at(succ.getIndex()).relaxed, "flag false under all-relaxed");
        check(ExtBuiltins.at(succ.getIndex()).oracles.size() == 3, "program #succ has 3 oracles");

        // Another arity of the same predicate keeps the first binding.
        ATOM succ3("#succ", &three, PREDICATE_NAMES::PRED_EXTBUILTIN);
        addExtBuiltin(succ3);
        check(succ3.getIndex() == succ.getIndex(), "one predicate for both arities");
        check(ExtBuiltins.at(succ.getIndex()).oracles.size() == 3, "first binding kept");

        std::fputs(failures.c_str(), stderr);
        std::exit(failures.empty() ? 0 : 1);
    };
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0), "^$");
}

} // namespace
