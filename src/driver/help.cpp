// The program's texts about itself: banner, usage line, help and licence.
//
// The help text is a fixed list of lines; only the usage line (program name)
// and the plan-cache default are filled in.
#include "driver/help.h"

#include <cstdio>

#include "driver/options.h"

namespace {

// Build identification: tag "/" build date and compiler.
#if defined(__clang__)
#define QORVEL_COMPILER "clang " __clang_version__
#elif defined(__GNUC__)
// Clang also defines __GNUC__, so this branch is reached only by compilers that are not clang,
// because the clang test comes first.
#define QORVEL_COMPILER "gcc " __VERSION__
#else
#define QORVEL_COMPILER "unknown compiler"
#endif
// Adjacent string literals join at compile time, so the id reads "qv-0.1/", then the compile date
// from __DATE__, a space, and the compiler name chosen above.
constexpr const char kBuildId[] = "qv-0.1/" __DATE__ " " QORVEL_COMPILER;

// Number of paragraphs of LicenseText that the -v banner shows.
constexpr int kLicenceOpeningParagraphs = 3;

// The help text is split around the plan-cache line, which PrintHelp fills in with printf. Both
// halves go out through fputs, so a '%' in them would print as it stands.
constexpr const char kHelpBeforePlanCache[] =
    "\n"
    "Frontends:\n"
    "\n"
    "-FD           Abductive diagnosis\n"
    "-FDmin        Abductive diagnosis, subset minimal\n"
    "-FDsingle     Abductive diagnosis, single error\n"
    "-FDmincost    Abductive diagnosis with Penalization\n"
    "-FR           Reiter's diagnosis\n"
    "-FRmin        Reiter's diagnosis, subset minimal\n"
    "-FRsingle     Reiter's diagnosis, single error\n"
    "-FP           Planning with \"K\" Action Language\n"
    "-FPopt        ...find optimistic plans in batch mode\n"
    "-FPsec        ...find secure plans in batch mode\n"
    "-FPc          Planning with \"C\" Action Language\n"
    "-FPcheck=<n>  Secure Check method <n>. Currently implemented: 1,2\n"
    "-FPsoundcheck=<n>    A sound secure check method.    \n"
    "-FPcompletecheck=<n> A complete secure check method. \n"
    "-planlength=<N> Maximum plan length for planning frontend\n"
    "-planminactions=<N> Minimum number of actions per time\n"
    "-planmaxactions=<N> Maximum number of actions per time\n";

// This half begins right after the plan-cache line, so its first entry continues the frontend
// list.
constexpr const char kHelpAfterPlanCache[] =
    "-FS           SQL3\n"
    "\n"
    "General Options:\n"
    "\n"
    "--            Also read input from stdin.\n"
    "-brave        Perform brave reasoning.\n"
    "-cautious     Perform cautious reasoning.\n"
    "-costbound=<N,..,N> Compute the models with cost <= <N,..,N> (N=_ indicates that no bound is required).\n"
    "-det          Only compute the deterministic consequences.\n"
    "-instantiate  Only ground and print the instantiation.\n"
    "-n=<n>        Compute at most <n> stable models (-n=0 and -n=all give all).\n"
    "-N=<N>        Limit integers to [0,<N>].\n"
    "-wait         Before terminating, wait until Return is pressed.\n"
    "-libpath=path1[:path2[:...] Set the paths including external builtin libraries.\n"
    "-RBSALL      Forces the computation of the rules even if having unsafe external predicates.\n"
    "\n"
    "-RBS=builtin_name1[,builtin_name2[,...]] Specifies the list of relaxed builtins.\n"
    "\n"
    "-RFS         Forces the computation of the program even if having unsafe function symbols.\n"
    "\n"
    "-MAXNL=<N> Maximum nesting level allowed for function terms. '0' means no limits. \n"
    "\n"
    "Output Options:\n"
    "\n"
    "-filter=X[,Y[,...] Output only instances of the specified predicate(s).\n"
    " -pfilter=X[,Y[,...]\n"
    "              Output only positive instances of the specified predicate(s).\n"
    "-facts        Include facts as part of the output.\n"
    " -nofacts     Don't include facts as part of the output.\n"
    "-license      Print the license of this program.\n"
    "-silent       Suppress the startup banner and blank lines.\n"
    "-stats        Print statistics and timings regarding the computation.\n"
    "-v            Be a bit more verbose than usual.\n"
    "-wctrace      Print all (possibly not optimal) models \n"
    "              during computation of weak constraints.\n"
    "\n"
    "Optimizations:\n"
    "\n"
    "-OMS[-]       Magic Sets Rewriting.\n"
    "-OS[-]        Input subsumption checking.\n"
    "-O0           Disable all optimizations.\n"
    "-OR[-]        Input rewriting.\n"
    "-ORb[-]       Basic input rewriting.\n"
    "-ORp[-]       Projection rewriting.\n"
    "-ORdr[-]      Rewriting deletes rules whose body is\n"
    "              always false.\n"
    "-OGp[-]       Use special grounder for propositional input.\n"
    "-OGo(0|1|2)   Grounding performs (no|simple|advanced)\n"
    "              dynamic body reordering.\n"
    "-OGs          Grounding employs semi-naive evaluation.\n"
    "-OH[-]        Heuristics.\n"
    "-OM-          Special Model Checker mode. Not for general use!\n"
    "-OPf[-]       Partial model checking ``forwards''.\n"
    "\n"
    "Default options: -OR -ORdr -OGp -OGo2 -OGs -OH -OPf\n"
    "\n";

}  // namespace

// Paragraphs are separated by exactly "\n\n", which is what printLogo counts as a paragraph break.
// The text has no final line end; PrintLicense adds it.
const char* const LicenseText =
    "Qorvel, a reasoner for disjunctive logic programs under the answer-set\n"
    "semantics. Copyright the Qorvel developers.\n"
    "\n"
    "You may use this program for any purpose, and copy, change and pass it\n"
    "on, alone or within other work, as long as this notice goes with every\n"
    "copy, changed or not.\n"
    "\n"
    "The program is given as it is. Its developers make no promise about what\n"
    "it does or how well, and they answer for no loss or harm that its use\n"
    "may bring.\n"
    "\n"
    "The programs you write for Qorvel, and the libraries of external\n"
    "predicates you build against its object file, remain yours alone; this\n"
    "notice does not extend to them.";

// `prefix` is passed as a printf argument, not as the format, so the "%" characters of the
// instantiation prefix "% Instantiation generated by\n% " print literally.
void printLogo(const char* prefix) {
  std::printf("%sQorvel [build %s]\n\n", prefix, kBuildId);
  if (OptionVerbosity) {
    // The opening paragraphs, each line printed, the empty lines between
    // paragraphs left out; stop at the paragraph break after the last one.
    int breaks = 0;
    // With the four paragraphs of LicenseText, each of the first three breaks prints one '\n' to
    // end the paragraph's last line. The third break stops the loop, so the fourth paragraph never
    // prints.
    for (const char* p = LicenseText; *p; ++p) {
      // Reading p[1] stays in bounds: *p is not the terminator here, so p[1] is at worst the
      // terminating NUL.
      if (*p == '\n' && p[1] == '\n') {
        std::fputc('\n', stdout);
        if (++breaks == kLicenceOpeningParagraphs) break;
        while (p[1] == '\n') ++p;
        continue;
      }
      std::fputc(*p, stdout);
    }
  }
  // Without -v, this follows the "\n\n" of the banner, giving two empty lines after it. Under -v,
  // it follows the '\n' that ended the third paragraph, leaving one empty line.
  std::fputc('\n', stdout);
}

// WhoAmI is null before ProcessCommandLine sets it, so the fixed name stands in here.
void PrintUsageLine(std::FILE* out) {
  std::fprintf(out, "usage: %s {FRONTEND} {OPTIONS} [filename [filename [...]]]\n",
               WhoAmI ? WhoAmI : "qorvel");
}

// Here the usage line goes to standard output, so the whole help text stays on one stream. After
// an unknown option, the same line goes to stderr instead.
void PrintHelp() {
  PrintUsageLine(stdout);
  std::fputs(kHelpBeforePlanCache, stdout);
  std::printf("-plancache=<N>  Size of the plan cache (number of plans, defaults to %d)\n",
              kDefaultPlanCacheSize);
  std::fputs(kHelpAfterPlanCache, stdout);
}

// The added '\n' ends the last paragraph, which LicenseText leaves open.
void PrintLicense() {
  std::fputs(LicenseText, stdout);
  std::fputc('\n', stdout);
}
