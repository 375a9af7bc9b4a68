// The option settings, the command-line scan and the list parsers.
//
// The scan walks the arguments once. An argument that does not begin with
// "-" names an input file and is only counted here. Any other argument is
// compared with the option forms of kForms in their order; an exact form
// matches the whole argument, a prefix form any argument that begins with it
// (the rest being its value). The first match applies and the scan moves on,
// so the order of the table is part of the behaviour ("-n=all" before "-n=").
//
// Integer values are read by hand instead of with strtol/strtoul: the C
// conversions wrap negative values into huge unsigned ones and saturate on
// overflow, and a value that does not fit its setting must be refused, not
// silently changed.
#include "driver/options.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/exit.h"
#include "driver/help.h"
#include "input/parse_state.h"

namespace {

constexpr const char kHint[] = "Specify -help for more detailed usage information.\n";
constexpr long kBoundedMax = 999999999;
constexpr std::uint64_t kUnsignedMax = 4294967295u;

// ---------------------------------------------------------------------------
// Decimal numbers.

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number as the C conversions see it: leading blanks, an optional
// sign, then digits. `end` is just past the digits, or the start of the text
// when there are none. The magnitude stops growing once it exceeds
// 4294967295 (then `huge`), which is all any setting here needs to know.
struct Number {
  bool digits = false;
  bool negative = false;
  bool huge = false;
  std::uint64_t magnitude = 0;
  const char* end = nullptr;
};

Number ScanNumber(const char* text) {
  Number n;
  n.end = text;
  const char* p = text;
  while (IsBlank(*p)) ++p;
  if (*p == '+' || *p == '-') n.negative = *p++ == '-';
  if (!IsDigit(*p)) return n;
  n.digits = true;
  for (; IsDigit(*p); ++p) {
    if (!n.huge) {
      n.magnitude = n.magnitude * 10 + static_cast<unsigned>(*p - '0');
      if (n.magnitude > kUnsignedMax) n.huge = true;
    }
  }
  n.end = p;
  return n;
}

// True when the number lies in [0, max]; "-0" counts as 0.
bool Fits(const Number& n, std::uint64_t max) {
  if (n.huge) return false;
  if (n.negative && n.magnitude != 0) return false;
  return n.magnitude <= max;
}

[[noreturn]] void RefuseValue(const char* what, const char* value, std::uint64_t max,
                              const char* note = "") {
  std::fprintf(stderr,
               "Error: the value '%s' of %s does not fit: it must be an integer between 0 and %llu%s.\n",
               value, what, static_cast<unsigned long long>(max), note);
  std::exit(1);
}

// An unsigned value read like the C conversion (reading stops at the first
// non-digit, no digits give 0), refused when it does not fit an unsigned.
unsigned ReadUnsigned(const char* form, const char* value) {
  Number n = ScanNumber(value);
  if (!n.digits) return 0;
  if (!Fits(n, kUnsignedMax)) RefuseValue(form, value, kUnsignedMax);
  return static_cast<unsigned>(n.magnitude);
}

// A bounded value: the whole text is one number in [0, 999999999] (an empty
// text is 0). On any other value the warning is printed and false returned.
bool ReadBounded(const char* form, const char* value, long& result) {
  Number n = ScanNumber(value);
  if (*n.end == '\0' && Fits(n, kBoundedMax)) {
    result = static_cast<long>(n.magnitude);
    return true;
  }
  std::fprintf(stderr,
               "Argument to %s<n> must be an integer between %d and %ld (inclusive) - ignored.\n",
               form, 0, kBoundedMax);
  return false;
}

// Method numbers of the secure check: exactly "1" or "2".
bool ReadMethod(const char* value, int& method) {
  if ((value[0] == '1' || value[0] == '2') && value[1] == '\0') {
    method = value[0] - '0';
    return true;
  }
  return false;
}

// The item loop shared by the cost-bound and heuristic lists. `what` names
// the list in the warnings ("costbound", "Heuristic"); `underscore` allows
// the item "_"; `max` is the largest number an item may have.
void ParseNumberList(const char* p, std::vector<unsigned>& out, const char* what,
                     bool underscore, std::uint64_t max, const char* refusedWhat) {
  while (*p != '\0') {
    if (underscore && *p == '_') {
      out.push_back(kCostUnbounded);
      ++p;
    } else {
      Number n = ScanNumber(p);
      if (!n.digits) {
        std::fprintf(stderr, "Warning: %s specification is bad: '%s'\n", what, p);
        break;
      }
      if (!Fits(n, max)) {
        std::string item(p, n.end);
        RefuseValue(refusedWhat, item.c_str(), max, underscore ? " (or _ for no bound)" : "");
      }
      out.push_back(static_cast<unsigned>(n.magnitude));
      p = n.end;
    }
    if (*p == '\0') break;
    if (*p != ',') {
      std::fprintf(stderr, "Warning: %s specification contains a bad delimiter: '%c'\n", what, *p);
      break;
    }
    ++p;
    if (*p == '\0') {
      std::fprintf(stderr, "Warning: %s specification terminated by comma.\n", what);
      break;
    }
  }
}

// ---------------------------------------------------------------------------
// The option forms.

// What an option tells the scan: go on, or let main return a status now.
using Outcome = std::optional<int>;
constexpr Outcome kGoOn = std::nullopt;

// `arg` is the whole argument, `value` the text after the form (empty for an
// exact form).
using Apply = Outcome (*)(const char* arg, const char* value, RunSettings& run);

struct OptionForm {
  const char* text;
  bool prefix;
  Apply apply;
};

// Sets a flag to a fixed value; most options are of this kind.
#define SET(var, val) [](const char*, const char*, RunSettings&) -> Outcome { var = val; return kGoOn; }
#define RUN(field, val) [](const char*, const char*, RunSettings& r) -> Outcome { r.field = val; return kGoOn; }
#define PRINT(bit) [](const char*, const char*, RunSettings& r) -> Outcome { r.printMask |= bit; return kGoOn; }
#define FRONTEND(fe, var, val) \
  [](const char*, const char*, RunSettings&) -> Outcome { OptionFrontend = fe; var = val; return kGoOn; }

template <class T>
void SetBounded(const char* form, const char* value, T& setting) {
  long v;
  if (ReadBounded(form, value, v)) setting = static_cast<T>(v);
}

[[noreturn]] void RefuseRelaxedSafetyConflict() {
  std::fputs("Option -RBS=... already set.\n", stderr);
  std::exit(1);
}

Outcome Help(const char*, const char*, RunSettings&) {
  printLogo("");
  PrintHelp();
  return 0;
}

Outcome License(const char*, const char*, RunSettings&) {
  printLogo("");
  PrintLicense();
  return 0;
}

// The 97 forms in their test order.
const OptionForm kForms[] = {
    {"-n=all", false, RUN(modelsWanted, 0)},
    {"-n=", true,
     [](const char*, const char* v, RunSettings& r) -> Outcome {
       r.modelsWanted = ReadUnsigned("-n=", v);
       return kGoOn;
     }},
    {"-N=", true,
     [](const char*, const char* v, RunSettings&) -> Outcome {
       SetBounded("-N=", v, MaxInteger);
       return kGoOn;
     }},
    {"-costbound=", true,
     [](const char*, const char* v, RunSettings& r) -> Outcome {
       OptionCostBound = true;
       ParseCostBoundSpecification(v, 0, r.costBound);
       return kGoOn;
     }},
    {"-det", false, RUN(onlyDeterministic, true)},
    {"-instantiate", false, RUN(instantiate, true)},
    {"-libpath=", true,
     [](const char*, const char* v, RunSettings&) -> Outcome {
       OptionSetLibPaths = true;
       InsertNameList(v, ':', LibPaths);
       return kGoOn;
     }},
    {"-RBSALL", false,
     [](const char*, const char*, RunSettings&) -> Outcome {
       if (OptionRelaxedSafetyForSomeBuiltins) RefuseRelaxedSafetyConflict();
       OptionRelaxedSafetyForAllBuiltins = true;
       return kGoOn;
     }},
    {"-RBS=", true,
     [](const char* arg, const char*, RunSettings&) -> Outcome {
       if (OptionRelaxedSafetyForAllBuiltins) RefuseRelaxedSafetyConflict();
       OptionRelaxedSafetyForSomeBuiltins = true;
       ParseRelaxedBuiltins(arg);
       return kGoOn;
     }},
    {"-RFS", false,
     [](const char*, const char*, RunSettings&) -> Outcome {
       RelaxedBuiltins.push_back("#function_builtin");
       return kGoOn;
     }},
    {"-MAXNL=", true,
     [](const char*, const char* v, RunSettings&) -> Outcome {
       Number n = ScanNumber(v);
       bool whole = n.digits && *n.end == '\0';
       if (whole && !Fits(n, kUnsignedMax)) RefuseValue("-MAXNL=", v, kUnsignedMax);
       if (!whole || n.magnitude == 0) {
         std::fputs("-MAXNL Ignored - No nesting limit considered \n", stderr);
         MAXNESTINGLEVEL = 0;
       } else {
         MAXNESTINGLEVEL = static_cast<unsigned>(n.magnitude);
       }
       return kGoOn;
     }},
    {"-filter=", true,
     [](const char*, const char* v, RunSettings&) -> Outcome {
       InsertNameList(v, ',', PredFilter);
       return kGoOn;
     }},
    {"-pfilter=", true,
     [](const char*, const char* v, RunSettings&) -> Outcome {
       InsertNameList(v, ',', PredPFilter);
       return kGoOn;
     }},
    {"-facts", false, SET(OptionPrintFacts, true)},
    {"-nofacts", false, SET(OptionPrintFacts, false)},
    {"-satlike", false, SET(OptionPrintSATlike, true)},
    {"-wctrace", false, SET(OptionTraceComputationWC, true)},
    {"-silent", false, SET(OptionSilent, true)},
    {"-v", false, SET(OptionVerbosity, 1)},
    {"--depgraph", false, RUN(depgraph, true)},
    {"--negpts", false, SET(OptionUseOldPTs, true)},
    {"--pospts", false, SET(OptionUseOldPTs, false)},
    {"--ptcache=", true,
     [](const char*, const char* v, RunSettings&) -> Outcome {
       OptionPTCacheSize = ReadUnsigned("--ptcache=", v);
       return kGoOn;
     }},
    {"--complpt", false, SET(OptionHeuristicsConsiderComplementaryPT, true)},
    {"--nocomplpt", false, SET(OptionHeuristicsConsiderComplementaryPT, false)},
    {"--combinecomplpt=", true,
     [](const char*, const char* v, RunSettings&) -> Outcome {
       OptionHeuristicsCombineComplementaryPT = ReadUnsigned("--combinecomplpt=", v);
       return kGoOn;
     }},
    {"--canchoosecomplpt", false, SET(OptionHeuristicsCanChooseComplementaryPT, true)},
    {"--cannotchoosecomplpt", false, SET(OptionHeuristicsCanChooseComplementaryPT, false)},
    {"--GUS", false, SET(OptionComputeGUS, true)},
    {"--noGUS", false, SET(OptionComputeGUS, false)},
    {"--heuristic=", true,
     [](const char*, const char* v, RunSettings&) -> Outcome {
       ParseHeuristicSpecification(v, 0, HeuristicSequence);
       return kGoOn;
     }},
    {"--cheuristic=", true,
     [](const char*, const char* v, RunSettings&) -> Outcome {
       ParseHeuristicSpecification(v, 0, HeuristicSequenceChecker);
       return kGoOn;
     }},
    {"--combineheuristic=", true,
     [](const char*, const char* v, RunSettings&) -> Outcome {
       ParseHeuristicSpecification(v, 0, HeuristicCombinationSequence);
       return kGoOn;
     }},
    {"-stats", false, SET(OptionStatsLevel, 1)},
    {"-stats++", false, SET(OptionStatsLevel, 2)},
    {"--print-edb", false, PRINT(PRINT_EDB)},
    {"--print-idb", false, PRINT(PRINT_IDB)},
    {"--print-gidb", false, PRINT(PRINT_GIDB)},
    {"--print-constraints", false, PRINT(PRINT_CONSTRAINTS)},
    {"--print-gconstraints", false, PRINT(PRINT_GCONSTRAINTS)},
    {"--print-wconstraints", false, PRINT(PRINT_WCONSTRAINTS)},
    {"--print-gwconstraints", false, PRINT(PRINT_GWCONSTRAINTS)},
    {"--print-interpret", false, PRINT(PRINT_INTERPRET)},
    {"-O0", false,
     [](const char*, const char*, RunSettings&) -> Outcome {
       OptionMagicSets = false;
       OptionSubsumptionChecking = false;
       OptionBasicRewrite = false;
       OptionProjectionRewrite = false;
       OptionGroundingProp = false;
       OptionGroundingReorder = 0;
       OptionGroundingSemiNaive = false;
       OptionUseHeuristics = false;
       OptionPartialChecksForwards = false;
       OptionRewriteDeleteRules = true;
       return kGoOn;
     }},
    {"-OMS", false, SET(OptionMagicSets, true)},
    {"-OMS-", false, SET(OptionMagicSets, false)},
    {"-OS", false, SET(OptionSubsumptionChecking, true)},
    {"-OS-", false, SET(OptionSubsumptionChecking, false)},
    {"-OR", false,
     [](const char*, const char*, RunSettings&) -> Outcome {
       OptionBasicRewrite = OptionProjectionRewrite = true;
       return kGoOn;
     }},
    {"-OR-", false,
     [](const char*, const char*, RunSettings&) -> Outcome {
       OptionBasicRewrite = OptionProjectionRewrite = false;
       return kGoOn;
     }},
    {"-ORb", false, SET(OptionBasicRewrite, true)},
    {"-ORb-", false, SET(OptionBasicRewrite, false)},
    {"-ORp", false, SET(OptionProjectionRewrite, true)},
    {"-ORp-", false, SET(OptionProjectionRewrite, false)},
    {"-ORdr", false, SET(OptionRewriteDeleteRules, true)},
    {"-ORdr-", false, SET(OptionRewriteDeleteRules, false)},
    {"-OGp", false, SET(OptionGroundingProp, true)},
    {"-OGp-", false, SET(OptionGroundingProp, false)},
    {"-OGo0", false, SET(OptionGroundingReorder, 0)},
    {"-OGo1", false, SET(OptionGroundingReorder, 1)},
    {"-OGo2", false, SET(OptionGroundingReorder, 2)},
    {"-OGs", false, SET(OptionGroundingSemiNaive, true)},
    {"-OGs-", false, SET(OptionGroundingSemiNaive, false)},
    {"-OH", false, SET(OptionUseHeuristics, true)},
    {"-OH-", false, SET(OptionUseHeuristics, false)},
    {"-OM-", false, RUN(noStabilityCheck, true)},
    {"-OMm=", true,
     [](const char*, const char* v, RunSettings&) -> Outcome {
       // Only the model checker's modes 0, 1, 5 and 9 exist; any other value
       // would reach the checker unhandled, so it is refused here.
       Number n = ScanNumber(v);
       unsigned mode = ReadUnsigned("-OMm=", v);
       if (*n.end != '\0' || !n.digits || (mode != 0 && mode != 1 && mode != 5 && mode != 9)) {
         std::fprintf(stderr, "Error: the value '%s' of -OMm= is not a model checking mode: it must be 0, 1, 5 or 9.\n", v);
         std::exit(1);
       }
       OptionModelCheckMode = mode;
       return kGoOn;
     }},
    {"-OPf-", false, SET(OptionPartialChecksForwards, false)},
    {"-OPf", false, SET(OptionPartialChecksForwards, true)},
    {"-brave", false, SET(OptionFrontend, 1)},
    {"-FB", false, SET(OptionFrontend, 1)},
    {"-cautious", false, SET(OptionFrontend, 2)},
    {"-FC", false, SET(OptionFrontend, 2)},
    {"-FD", false, FRONTEND(3, FDiag, 0)},
    {"-FDmincost", false, FRONTEND(3, FDiag, 3)},
    {"-FDmin", false, FRONTEND(3, FDiag, 1)},
    {"-FDsingle", false, FRONTEND(3, FDiag, 2)},
    {"-FR", false, FRONTEND(4, FDiag, 0)},
    {"-FRmin", false, FRONTEND(4, FDiag, 1)},
    {"-FRsingle", false, FRONTEND(4, FDiag, 2)},
    {"-FPc", false, FRONTEND(6, FPlan, 0)},
    {"-FP", false, FRONTEND(7, FPlan, 4)},
    {"-FPopt", false, FRONTEND(7, FPlan, 2)},
    {"-FPsec", false, FRONTEND(7, FPlan, 1)},
    {"-FPcheck=", true,
     [](const char*, const char* v, RunSettings&) -> Outcome {
       OptionFrontend = 7;
       FPlan = 1;
       int m;
       if (ReadMethod(v, m))
         FPcheck = static_cast<unsigned>(m - 1);
       else
         std::fputs("-FPcheck Ignored - Implemented checks are 1 and 2. Check defaults to FPcheck=1.\n",
                    stderr);
       return kGoOn;
     }},
    {"-FPsoundcheck=", true,
     [](const char*, const char* v, RunSettings&) -> Outcome {
       OptionFrontend = 7;
       FPlan = 1;
       int m;
       if (ReadMethod(v, m))
         FPsoundcheck = m - 1;
       else
         std::fputs("-FPsoundcheck Ignored - Implemented checks are 1 and 2.\n", stderr);
       return kGoOn;
     }},
    {"-FPcompletecheck=", true,
     [](const char*, const char* v, RunSettings&) -> Outcome {
       OptionFrontend = 7;
       FPlan = 1;
       int m;
       if (ReadMethod(v, m))
         FPcompletecheck = m - 1;
       else
         std::fputs("-FPcompletecheck Ignored - Implemented checks are 1 and 2.\n", stderr);
       return kGoOn;
     }},
    {"-planlength=", true,
     [](const char*, const char* v, RunSettings&) -> Outcome {
       SetBounded("-planlength=", v, maxPlanLength);
       return kGoOn;
     }},
    {"-planminactions=", true,
     [](const char*, const char* v, RunSettings&) -> Outcome {
       SetBounded("-planminactions=", v, minActions);
       return kGoOn;
     }},
    {"-planmaxactions=", true,
     [](const char*, const char* v, RunSettings&) -> Outcome {
       SetBounded("-planmaxactions=", v, maxActions);
       return kGoOn;
     }},
    {"-plancache=", true,
     [](const char*, const char* v, RunSettings&) -> Outcome {
       SetBounded("-plancache=", v, planCacheSize);
       return kGoOn;
     }},
    {"-FS", false, SET(OptionFrontend, 5)},
    {"-wait", false, SET(OptionWait, true)},
    {"--", false, RUN(readStdin, true)},
    {"-license", false, License},
    {"-h", false, Help},
    {"-help", false, Help},
};

#undef SET
#undef RUN
#undef PRINT
#undef FRONTEND

static_assert(sizeof kForms / sizeof kForms[0] == 97, "the option table lists 97 forms");

// Prints the usage line and the hint after an unknown option or missing input.
void PrintUsageAndHint() {
  PrintUsageLine(stderr);
  std::fputs("\n", stderr);
  std::fputs(kHint, stdout);
  std::fputs("\n", stdout);
}

Outcome ApplyOption(const char* arg, RunSettings& run) {
  for (const OptionForm& f : kForms) {
    size_t n = std::strlen(f.text);
    if (f.prefix ? std::strncmp(arg, f.text, n) == 0 : std::strcmp(arg, f.text) == 0)
      return f.apply(arg, arg + n, run);
  }
  // Unknown option: the banner is printed even under -silent.
  printLogo("");
  PrintUsageAndHint();
  return -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// List parsers.

void ParseCostBoundSpecification(const char* text, unsigned skip, std::vector<unsigned>& out) {
  ParseNumberList(text + skip, out, "costbound", true, kMaxCostBoundValue, "-costbound=");
  if (out.empty())
    std::fputs("Warning: Empty costbound specification. Using default costbound.\n", stderr);
}

void ParseHeuristicSpecification(const char* text, unsigned skip, std::vector<unsigned>& out) {
  ParseNumberList(text + skip, out, "Heuristic", false, kUnsignedMax, "a heuristic list");
  if (out.empty())
    std::fputs("Warning: Empty heuristic specification. Using default heuristic.\n", stderr);
}

void ParseRelaxedBuiltins(const char* argument) {
  const char* p = argument + std::strlen("-RBS=");
  for (;;) {
    const char* comma = std::strchr(p, ',');
    std::string piece = comma ? std::string(p, comma) : std::string(p);
    if (!isValidBuiltinIdentifier(piece.c_str())) {
      std::fprintf(stderr, "-RBS: invalid parameter (%s)\n", piece.c_str());
      std::exit(1);
    }
    RelaxedBuiltins.push_back(piece);
    if (!comma) return;
    p = comma + 1;
  }
}

void InsertNameList(const char* value, char separator, std::set<std::string>& out) {
  const char* p = value;
  while (*p != '\0') {
    const char* sep = std::strchr(p, separator);
    if (!sep) {
      out.insert(std::string(p));
      return;
    }
    out.insert(std::string(p, sep));
    p = sep + 1;
  }
}

// ---------------------------------------------------------------------------
// The option stage.

std::optional<int> ProcessCommandLine(int argc, char* argv[], RunSettings& run) {
  // argv[0] may be missing (argc 0) when the program is started oddly.
  WhoAmI = argc > 0 && argv[0] ? argv[0] : "qorvel";

  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg[0] != '-') {
      ++run.inputFiles;
      continue;
    }
    if (Outcome status = ApplyOption(arg, run)) return status;
  }

  if (run.instantiate)
    printLogo("% Instantiation generated by\n% ");
  else if (!OptionSilent)
    printLogo("");

  if (run.inputFiles == 0 && !run.readStdin) {
    if (OptionVerbosity) return 0;
    PrintUsageAndHint();
    return -1;
  }

  if (run.onlyDeterministic && OptionFrontend != 0) {
    std::fputs("Option -det is not applicable for front-ends.\n", stderr);
    SafeExit(1);
  }
  if (OptionTraceComputationWC && OptionCostBound) {
    std::fputs("Options -costbound and -wctrace are not applicable together.\n", stderr);
    SafeExit(1);
  }
  return std::nullopt;
}
