// Command line: the option settings and the option stage of the run.
//
// Every argument beginning with "-" is matched against the option forms in a
// fixed order (see options.cpp); the first form that matches sets what it
// stands for. Most settings are process-wide variables that later stages
// (parser, rewritings, grounder, model generator, front-ends) read by name;
// they are written only by the option scan, by a few input directives and,
// for OptionGroundingReorder, by the parser. The settings that steer only
// this run are gathered in RunSettings, which main owns and passes on.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Process-wide settings (defaults in brackets).

// Reasoning mode and front-ends.
inline constexpr int kDefaultPlanCacheSize = 10000;
extern int OptionFrontend;      ///< [0] 0 answer sets, 1 brave, 2 cautious, 3 abductive diagnosis,
                                ///< 4 Reiter's diagnosis, 5 SQL, 6 planning "C", 7 planning "K"
extern int FDiag;               ///< [0] diagnosis: 0 plain, 1 subset minimal, 2 single error, 3 penalization
extern int FPlan;               ///< [0] planning bits: 1 secure, 2 optimistic batch, 4 interactive
extern unsigned FPcheck;        ///< [0] secure-check method minus one
extern int FPsoundcheck;        ///< [-1] sound secure-check method minus one; -1 none
extern int FPcompletecheck;     ///< [-1] complete secure-check method minus one; -1 none
extern int maxPlanLength;       ///< [-1] plan length; -1 not given
extern unsigned minActions;     ///< [0] least actions per time step (0: no limit)
extern unsigned maxActions;     ///< [0] most actions per time step (0: no limit)
extern int planCacheSize;       ///< [kDefaultPlanCacheSize] plan-cache capacity in plans

// Limits, safety and libraries.
extern int MaxInteger;                               ///< [-1] upper integer bound (-N=); -1 not set
extern unsigned MAXNESTINGLEVEL;                     ///< [0] deepest function-term nesting; 0 no limit
extern std::set<std::string> LibPaths;               ///< [empty] library directories, sorted, unique
extern bool OptionSetLibPaths;                       ///< [false] -libpath= was given
extern bool OptionRelaxedSafetyForAllBuiltins;       ///< [false] -RBSALL / #relaxall
extern bool OptionRelaxedSafetyForSomeBuiltins;      ///< [false] -RBS=
extern std::vector<std::string> RelaxedBuiltins;     ///< [empty] exempt built-ins, in order given

// Output.
extern std::set<std::string> PredFilter;   ///< [empty] -filter= predicate names
extern std::set<std::string> PredPFilter;  ///< [empty] -pfilter= predicate names
extern bool OptionPrintFacts;              ///< [true] answer sets include the input facts
extern bool OptionPrintSATlike;            ///< [false] ground atoms print as numbers
extern bool OptionTraceComputationWC;      ///< [false] -wctrace
extern bool OptionSilent;                  ///< [false] no banner, fewer empty lines
extern int OptionVerbosity;                ///< [0] 1 under -v
extern int OptionStatsLevel;               ///< [0] 1 -stats, 2 -stats++
extern bool OptionCostBound;               ///< [false] -costbound= was given
extern bool OptionWait;                    ///< [false] wait for Return before the process ends

// Rewriting and grounding.
extern bool OptionMagicSets;               ///< [false] magic-sets rewriting
extern bool OptionSubsumptionChecking;     ///< [false] subsumption checking
extern bool OptionBasicRewrite;            ///< [true] basic rewriting simplifies
extern bool OptionProjectionRewrite;       ///< [true] projection rewriting
extern bool OptionRewriteDeleteRules;      ///< [true] delete rules whose body is always false
extern bool OptionRewriteCountEDB;         ///< [true] facts-only literals count in projection (no option)
extern bool OptionGroundingProp;           ///< [true] grounder for ground input when it applies
extern int OptionGroundingReorder;         ///< [2] body reordering: 0 none, 1 simple, 2 advanced
extern bool OptionGroundingSemiNaive;      ///< [true] semi-naive evaluation

// Model generator, heuristics and checks.
extern bool OptionUseHeuristics;                        ///< [true]
extern unsigned OptionModelCheckMode;                   ///< [0] model-check algorithm
extern bool OptionPartialChecksForwards;                ///< [true] partial checks during search
extern bool OptionUseOldPTs;                            ///< [true] --negpts (true) / --pospts (false)
extern unsigned OptionPTCacheSize;                      ///< [5] cache of ranked possibly-true literals
extern bool OptionHeuristicsConsiderComplementaryPT;    ///< [true]
extern unsigned OptionHeuristicsCombineComplementaryPT; ///< [0]
extern bool OptionHeuristicsCanChooseComplementaryPT;   ///< [true]
extern bool OptionComputeGUS;                           ///< [true] greatest-unfounded-set propagation
extern std::vector<unsigned> HeuristicSequence;            ///< [empty] generator criteria (--heuristic=)
extern std::vector<unsigned> HeuristicSequenceChecker;     ///< [empty] checker criteria (--cheuristic=)
extern std::vector<unsigned> HeuristicCombinationSequence; ///< [empty] per-criterion combination
extern const char* const heuristicSequenceDefault;         ///< "0,2,4,15,7,8,9,10,11"
extern const char* const heuristicSequenceCheckerDefault;  ///< "6"

/// The program name as invoked (argv[0]); null until the option stage runs.
extern const char* WhoAmI;

// ---------------------------------------------------------------------------
// Settings of this run only.

/// Bits of RunSettings::printMask, one per --print-… dump.
enum PrintMaskBit : unsigned {
  PRINT_EDB = 1,               ///< --print-edb
  PRINT_IDB = 2,               ///< --print-idb
  PRINT_GIDB = 4,              ///< --print-gidb
  PRINT_CONSTRAINTS = 8,       ///< --print-constraints
  PRINT_GCONSTRAINTS = 16,     ///< --print-gconstraints
  PRINT_WCONSTRAINTS = 32,     ///< --print-wconstraints
  PRINT_GWCONSTRAINTS = 64,    ///< --print-gwconstraints
  PRINT_INTERPRET = 128,       ///< --print-interpret
};

/// A cost-bound entry meaning "no bound at this level" (-costbound=_).
inline constexpr unsigned kCostUnbounded = 4294967295u;
/// The largest -costbound= number: levels hold thousandths in 32 bits, so the
/// value times 1000 must stay below kCostUnbounded.
inline constexpr unsigned kMaxCostBoundValue = 4294967u;

struct RunSettings {
  unsigned modelsWanted = 0;         ///< -n= ; 0 means all answer sets
  std::vector<unsigned> costBound;   ///< -costbound= values, level 1 first, not yet
                                     ///< scaled by 1000; kCostUnbounded for "_"
  bool onlyDeterministic = false;    ///< -det
  bool instantiate = false;          ///< -instantiate
  bool depgraph = false;             ///< --depgraph
  bool noStabilityCheck = false;     ///< -OM- (model generator without stability checks)
  bool readStdin = false;            ///< -- : read standard input after the files
  unsigned printMask = 0;            ///< PrintMaskBit values of the --print-… options
  unsigned inputFiles = 0;           ///< number of arguments not beginning with "-"
};

// ---------------------------------------------------------------------------
// The option stage.

/// The whole option stage of main: stores argv[0] in WhoAmI, scans every
/// argument into the settings above and `run`, prints the banner, stops when
/// there is no input, and refuses the contradictory options.
/// Returns the status main must return at once (0 after -help, -h, -license
/// or -v without input; -1 after an unknown option or missing input), or
/// nothing when the run goes on. Ends the process itself on the refusals:
/// -RBS= with -RBSALL, a bad -RBS= piece, an integer value that does not fit
/// its setting (exit 1 at once), -det with a front-end and -wctrace with
/// -costbound= (SafeExit(1)).
std::optional<int> ProcessCommandLine(int argc, char* argv[], RunSettings& run);

// ---------------------------------------------------------------------------
// List parsers (also used by the driver on the two heuristic defaults).

/// Appends the comma-separated cost bounds of text+skip to `out`: numbers, or
/// "_" for kCostUnbounded. Bad items and delimiters end the list with a
/// warning on standard error (values read so far stay); a number above
/// kMaxCostBoundValue, or a negative one, is refused (exit 1). Warns when
/// `out` is empty at the end.
void ParseCostBoundSpecification(const char* text, unsigned skip, std::vector<unsigned>& out);

/// Appends the comma-separated numbers of text+skip to `out`, with the same
/// item loop and warnings as the cost-bound list but without "_"; a value that
/// does not fit an unsigned, or a negative one, is refused (exit 1).
void ParseHeuristicSpecification(const char* text, unsigned skip, std::vector<unsigned>& out);

/// Parses the value of a "-RBS=" argument (the whole argument is given; its
/// first five characters are skipped) into RelaxedBuiltins. Each comma-
/// separated piece must be "#" followed by letters, digits and "_"; the first
/// invalid piece (an empty one too) ends the process with status 1, the
/// pieces before it staying appended.
void ParseRelaxedBuiltins(const char* argument);

/// Inserts the pieces of `value` split at `separator` into `out`. Empty pieces
/// between two separators are inserted too, but nothing after a separator at
/// the very end, and an empty value inserts nothing.
void InsertNameList(const char* value, char separator, std::set<std::string>& out);
