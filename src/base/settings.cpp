// The process-wide settings with their defaults.
#include "base/settings.h"

// Each definition here is the single storage for an extern declared in settings.h, and its
// initializer is the default the option scan later overwrites. The plain integers and flags are
// constant-initialized, so code run before main already reads these values.
int OptionFrontend = 0;
int FDiag = 0;
int FPlan = 0;
unsigned FPcheck = 0;
int FPsoundcheck = -1;
int FPcompletecheck = -1;
int maxPlanLength = -1;
unsigned minActions = 0;
unsigned maxActions = 0;
// Taking the header's inline constant keeps the default in one place, so other code can compare
// against kDefaultPlanCacheSize.
int planCacheSize = kDefaultPlanCacheSize;

int MaxInteger = -1;
unsigned MAXNESTINGLEVEL = 0;
std::set<std::string> LibPaths;
bool OptionSetLibPaths = false;
bool OptionRelaxedSafetyForAllBuiltins = false;
bool OptionRelaxedSafetyForSomeBuiltins = false;
std::vector<std::string> RelaxedBuiltins;

std::set<std::string> PredFilter;
std::set<std::string> PredPFilter;
bool OptionPrintFacts = true;
bool OptionPrintSATlike = false;
bool OptionTraceComputationWC = false;
bool OptionSilent = false;
int OptionVerbosity = 0;
int OptionStatsLevel = 0;
bool OptionCostBound = false;
bool OptionWait = false;

bool OptionMagicSets = false;
bool OptionSubsumptionChecking = false;
bool OptionBasicRewrite = true;
bool OptionProjectionRewrite = true;
bool OptionRewriteDeleteRules = true;
bool OptionRewriteCountEDB = true;
bool OptionGroundingProp = true;
int OptionGroundingReorder = 2;
bool OptionGroundingSemiNaive = true;

bool OptionUseHeuristics = true;
unsigned OptionModelCheckMode = 0;
bool OptionPartialChecksForwards = true;
bool OptionUseOldPTs = true;
unsigned OptionPTCacheSize = 5;
bool OptionHeuristicsConsiderComplementaryPT = true;
unsigned OptionHeuristicsCombineComplementaryPT = 0;
bool OptionHeuristicsCanChooseComplementaryPT = true;
bool OptionComputeGUS = true;
std::vector<unsigned> HeuristicSequence;
std::vector<unsigned> HeuristicSequenceChecker;
std::vector<unsigned> HeuristicCombinationSequence;
// A const variable at namespace scope would have internal linkage, but the extern declaration seen
// through settings.h gives these two external linkage, so other files can link to them.
const char* const heuristicSequenceDefault = "0,2,4,15,7,8,9,10,11";
const char* const heuristicSequenceCheckerDefault = "6";

const char* WhoAmI = nullptr;
