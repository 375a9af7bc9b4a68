// Command line: the option stage of the run.
//
// Every argument beginning with "-" is matched against the option forms in a
// fixed order (see options.cpp); the first form that matches sets what it
// stands for. Most settings are the process-wide variables of
// base/settings.h, which later stages (parser, rewritings, grounder, model
// generator, front-ends) read by name. The settings that steer only this run
// are gathered in RunSettings, which main owns and passes on.
#pragma once

#include "base/settings.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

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
