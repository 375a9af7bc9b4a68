// Process-wide settings: the variables that every stage reads by name.
//
// The option scan of the driver (driver/options.*) writes them from the
// command line; a few input directives (#maxint, #relaxsafety, #relaxall) and,
// for OptionGroundingReorder, the parser write them too. Everything else only
// reads them. They live in the base layer so that the model, the input, the
// rewritings, the grounder and the generator can read them without depending
// on the driver.
#pragma once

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
