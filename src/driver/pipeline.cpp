// The processing pipeline: the stages of one run after the option scan.
//
// ReadInputs parses every input; PrepareProgram runs the front-end hooks, the
// consistency constraints of true negation, the query preparation, the
// rewritings in their fixed order and the dumps of the rewritten program;
// GroundAndSolve grounds, fixes the cost bound and the cost that facts
// already cause, freezes the ground-atom table and then either reports the
// one answer set that grounding decided or hands the ground program to the
// model generator. Every stage reads and writes the process-wide program.
#include "driver/pipeline.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

#include "base/exit.h"
#include "driver/answers.h"
#include "driver/query.h"
#include "driver/rewrite.h"
#include "driver/stats.h"
#include "frontends/diagnosis/diag.h"
#include "frontends/frontends.h"
#include "frontends/planning/plan.h"
#include "frontends/sql/sql.h"
#include "generation/generate.h"
#include "grounding/grounding.h"
#include "input/builders.h"
#include "input/builtins.h"
#include "input/parse_state.h"
#include "input/scanner.h"
#include "model/aggregate.h"
#include "model/depgraph.h"
#include "model/print.h"
#include "model/program.h"
#include "rewriting/inheritance.h"
#include "rewriting/rewrite.h"
#include "rewriting/safety.h"

int yyparse();

void (*CallbackAfterParsing)() = nullptr;
void (*CallbackAfterGrounding)() = nullptr;

namespace {

// Run-local state shared by the stages (besides the scanned settings).
struct Run {
    const RunSettings& settings;
    MODEL_GENERATOR_CALLBACK answerCallback = nullptr;
    MODEL_GENERATOR_CALLBACK checkCallback = nullptr;
    bool nativeBuiltinsOccur = false;   // findings of basic rewriting
    bool builtinLiteralsOccur = false;
    bool aggregatesOccur = false;
};

bool endsWith(const char* name, const char* suffix) {
    size_t n = std::strlen(name), s = std::strlen(suffix);
    return n >= s && std::strcmp(name + n - s, suffix) == 0;
}

// Reads one input file by the parser its name selects. False when the file
// cannot be opened (reported, not counted as a parse error).
bool readInputFile(const char* name) {
    parser_file = name;
    parser_line = 0;
    FILE* f = std::fopen(name, "r");
    if (!f) {
        yyerror("can't open input");
        return false;
    }
    if (OptionVerbosity) std::cout << "Reading \"" << name << "\"" << std::endl;
    parser_line = 1;
    if (endsWith(name, ".hyp") || endsWith(name, ".obs")) {
        diagParseLiterals = !endsWith(name, ".hyp");
        diagyyin = f;
        diagyyparse();
        diagyyin = nullptr;
    } else if (endsWith(name, ".sql")) {
        if (OptionFrontend != 5) {
            std::cerr << "SQL frontend not selected." << std::endl;
            SafeExit(1);
        }
        sqlyyin = f;
        sqlyyparse();
    } else if (endsWith(name, ".plan")) {
        if (OptionFrontend != 6 && OptionFrontend != 7) {
            std::cerr << "No planning frontend selected." << std::endl;
            SafeExit(1);
        }
        planyyin = f;
        planyyparse();
    } else {
        yyin = f;
        yyparse();
    }
    std::fclose(f);
    yyin = nullptr;
    return true;
}

// Timers, the native built-ins, object 0, and every input.
void ReadInputs(int argc, char** argv, Run& run) {
    timer.total.start();
    timer.parsing.start();

    // The native built-ins take the predicate indexes 0 and 1, which the
    // parser and the grounder use directly.
    unsigned eq = ATOM::Predicates.add("==", 2, PREDICATE_NAMES::PRED_NATIVE).first;
    unsigned in = ATOM::Predicates.add("#int", 1, PREDICATE_NAMES::PRED_NATIVE).first;
    if (eq != BUILTIN_EQUAL || in != BUILTIN_INT) InternalError("native built-in indexes");

    ObjectIDs.emplace_back(TERM::string("#defaultobject"), &EDB, &IDB);

    ParserStateInternal = false;
    bool unreadable = false;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') continue;
        if (!readInputFile(argv[i])) unreadable = true;
    }
    if (run.settings.readStdin) {
        parser_file = "";
        parser_line = 1;
        yyin = stdin;
        yyparse();
        yyin = nullptr;
    }
    ParserStateInternal = true;

    if (parser_errors != 0) {
        std::cerr << "Aborting due to parser errors." << std::endl;
        SafeExit(1);
    }
    // A missing input is reported as it is met; the run must not then compute
    // on the remaining inputs and report success as if nothing was missing.
    if (unreadable) {
        std::cerr << "Aborting due to input files that cannot be opened." << std::endl;
        SafeExit(1);
    }
}

// From the parsed program to the rewritten program: front-end hooks, the
// constraints of true negation, the query, the rewritings and their dumps.
void PrepareProgram(Run& run) {
    ObjectsExist = ObjectIDs.size() > 1;
    if (StrictRulesExist && !ObjectsExist) {
        std::cerr << "Error: Strict rules used without objects." << std::endl;
        SafeExit(1);
    }
    if (OptionFrontend > 2 || ObjectsExist) {
        IsIDBGround = false;
        IsConstraintsGround = false;
        IsWConstraintsGround = false;
    }

    switch (OptionFrontend) {
    case 0: run.answerCallback = DatalogCallback; break;
    case 1: run.answerCallback = BraveCallback; break;
    case 2: run.answerCallback = CautiousCallback; break;
    case 3:
    case 4:
        run.answerCallback = DiagCallback;
        CreateDiagnosis(IDB, diagH, diagO);
        break;
    case 5: break;
    case 6:
    case 7:
        run.answerCallback = PlanCallback;
        run.checkCallback = PlanCallbackCheck;
        CallbackAfterParsing = PlanCallbackAfterParsing;
        CallbackAfterGrounding = PlanCallbackAfterGrounding;
        break;
    default: InternalError("OptionFrontend");
    }
    if (CallbackAfterParsing) CallbackAfterParsing();

    bool constraintsOk = true;
    for (unsigned negIndex : NegativeAtoms)
        if (!createConstraint(negIndex)) constraintsOk = false;
    if (!constraintsOk) SafeExit(1);

    if (!HandleQuery()) SafeExit(1);
    if (ObjectsExist && !InheritanceRewriting(ObjectIDs)) SafeExit(1);
    timer.parsing.stop();

    if (!OptionRelaxedSafetyForAllBuiltins && !checkVISafety(IDB, Constraints)) SafeExit(1);

    timer.rewritingBasic.start();
    BasicRewriting(IDB, Constraints, run.nativeBuiltinsOccur, run.builtinLiteralsOccur,
                   run.aggregatesOccur);
    timer.rewritingBasic.stop();

    if (OptionProjectionRewrite) {
        timer.rewritingProjection.start();
        if (!IsIDBGround) ProjectionRewriting(IDB);
        if (!IsConstraintsGround) ProjectionRewriting(Constraints, IDB);
        timer.rewritingProjection.stop();
    }
    if (OptionSubsumptionChecking) {
        timer.subsumption.start();
        bool ok = SubsumptionCheckingRewriting();
        timer.subsumption.stop();
        if (!ok) SafeExit(1);
    }
    if (OptionMagicSets && !Magic()) SafeExit(1);

    const unsigned mask = run.settings.printMask;
    std::ostream& out = std::cout;
    if (mask & PRINT_EDB) {
        out << "{";
        EDB.foreach(AtomPrinter(out));
        out << "}\n";
    }
    if (mask & PRINT_IDB) print_list(out, IDB, "\n") << "\n";
    if (mask & PRINT_CONSTRAINTS) print_list(out, Constraints, "\n") << "\n";
    if (mask & PRINT_WCONSTRAINTS) print_list(out, WConstraints, "\n") << "\n";
    out.flush();
}

// True when a body holds a literal that the grounder for ground input cannot
// decide: a built-in (native or bound to oracles, of either sign) or an
// aggregate. That grounder would register such a literal as a plain atom,
// which no rule derives, and so silently take it as false.
bool needsEvaluation(const CONJUNCTION& body) {
    for (const LITERAL& l : body) {
        PREDICATE_NAMES::TYPE t = l.getType();
        if (t == PREDICATE_NAMES::PRED_NATIVE || t == PREDICATE_NAMES::PRED_EXTBUILTIN ||
            t == PREDICATE_NAMES::PRED_AGGREGATE || l.isAggregate())
            return true;
    }
    return false;
}

// The findings of basic rewriting see neither negated native built-ins nor
// weak constraints, nor do they rule out aggregates; the grounder for ground
// input is chosen only when no rule, constraint or weak constraint needs any
// of them evaluated.
bool propositionalGrounderFits(const Run& run) {
    if (!OptionGroundingProp || !IsIDBGround || !IsConstraintsGround || !IsWConstraintsGround ||
        !IsQueryGround || run.nativeBuiltinsOccur || run.builtinLiteralsOccur)
        return false;
    for (const RULE& r : IDB)
        if (r.hasBody() && needsEvaluation(*r.getBody())) return false;
    for (const CONSTRAINT& c : Constraints)
        if (needsEvaluation(c)) return false;
    for (const WEAKCONSTRAINT& w : WConstraints)
        if (needsEvaluation(w)) return false;
    return true;
}

// One of the two grounders. Returns false when no answer set exists.
bool Ground(const Run& run) {
    timer.instantiation.start();
    bool consistent;
    if (propositionalGrounderFits(run)) {
        consistent = GroundPropositionalInput(IDB, Constraints, WConstraints, EDB, GroundIDB,
                                              GroundConstraints, GroundWConstraints,
                                              ViolatedWConstraints, run.settings.instantiate);
    } else {
        timer.depgraph.start();
        auto graph = std::make_unique<DEPGRAPH<ATOM>>(IDB, CONSTRAINTS{},
                                                      DG_RECURSION_BY_PREDICATE | DG_SPECIAL_ORDERING);
        timer.depgraph.stop();
        GROUNDING grounder(*graph, run.settings.instantiate);
        grounder.init();
        grounder.status = GROUND_OK;
        consistent = grounder.Ground();
        // An error the grounder reported is a refused input, not a proof that
        // no answer set exists: never status 0, never a verdict.
        if (grounder.status == GROUND_ERROR) SafeExit(1);
    }
    timer.instantiation.stop();
    return consistent;
}

// The dumps of the ground program.
void PrintGroundDumps(unsigned mask) {
    std::ostream& out = std::cout;
    if (mask & PRINT_GIDB) print_list(out, GroundIDB, "\n") << "\n";
    if (mask & PRINT_GCONSTRAINTS) print_list(out, GroundConstraints, "\n") << "\n";
    if (mask & PRINT_GWCONSTRAINTS) print_list(out, GroundWConstraints, "\n") << "\n";
    if (mask & PRINT_INTERPRET) {
        out << "< {";
        I.getPositive().foreach(AtomPrinter(out));
        out << "} , {";
        I.getUndefined().foreach(AtomPrinter(out));
        out << "} >\n";
    }
    out.flush();
}

// Adds the weight of a ground weak constraint at its level.
void addWeight(COST& cost, const GWEAKCONSTRAINT& w) {
    const TERM& weight = w.getWeight();
    const TERM& level = w.getLevel();
    if (!weight.isInteger() || !level.isInteger() || weight.getInt() < 0 || level.getInt() < 1 ||
        unsigned(level.getInt()) > cost.getLevels())
        InternalError("weight or level of a ground weak constraint");
    cost.add(unsigned(level.getInt()) - 1, uint64_t(weight.getInt()));
}

// The cost bound from -costbound= (level 1 first, in thousandths)
// and the cost of the weak constraints that facts violate. Ends the run with
// status 1, silently, when that cost already exceeds the bound.
void ComputeCosts(const RunSettings& settings, COST& bound, COST& initial) {
    const unsigned L = MaxWeakConstraintLevel;
    bound = COST(L, COST::UNBOUNDED);
    for (unsigned i = 0; i < L && i < settings.costBound.size(); ++i) {
        const unsigned v = settings.costBound[i];
        if (v == kCostUnbounded) continue;
        const uint64_t scaled = uint64_t(v) * 1000u;
        bound.setValue(i, scaled);  // exact: costs are 64-bit
    }
    initial = COST(L, 0);
    for (const GWEAKCONSTRAINT& w : ViolatedWConstraints) {
        addWeight(initial, w);
        if ((initial != bound) > 0) SafeExit(1);
    }
}

// Without ground rules every ground atom outside I and the facts is false, so
// the ground constraints and weak constraints can be decided directly, as long
// as no aggregate literal (whose truth depends on its ground set) is left.
bool decidedByGrounding() {
    for (const GCONSTRAINT& c : GroundConstraints)
        for (const GLITERAL& l : c)
            if (l.isAggregate()) return false;
    for (const GWEAKCONSTRAINT& w : GroundWConstraints)
        for (const GLITERAL& l : w)
            if (l.isAggregate()) return false;
    return true;
}

// The body holds when no ground rule is left. Pre: decidedByGrounding().
bool holdsWithoutRules(const GCONJUNCTION& body) {
    for (const GLITERAL& l : body) {
        const ATOM& a = l.getAtom().getAtom();
        const bool isTrue = I.getPositive().contains(a) || EDB.contains(a);
        if (isTrue == l.isNegative()) return false;
    }
    return true;
}

// The ground program as text (-instantiate).
void PrintInstantiation() {
    std::ostream& out = std::cout;
    if (OptionPrintFacts) {
        out << "% EDB facts:\n";
        EDB.foreach(InterpretAtomAsRulePrinter(out));
    }
    if (!I.getPositive().empty()) out << "% Facts derived to be true in every answer set:\n";
    I.getPositive().foreach(InterpretAtomAsRulePrinter(out));
    if (!GroundIDB.empty() || !GroundConstraints.empty() || !GroundWConstraints.empty())
        out << "% Residual ground instantiation of the program:\n";
    print_list(out, GroundIDB, "\n") << "\n";
    print_list(out, GroundConstraints, "\n") << "\n";
    print_list(out, GroundWConstraints, "\n") << "\n";
    if (OptionPrintSATlike) {
        const unsigned n = GATOM::count();
        for (unsigned i = 0; i < n; ++i) out << i << "\t" << GATOM(i).getAtom() << "\n";
    }
    out.flush();
}

// The heuristic sequences the model generator needs.
void PrepareHeuristics() {
    if (HeuristicSequence.empty())
        ParseHeuristicSpecification(heuristicSequenceDefault, 0, HeuristicSequence);
    if (OptionHeuristicsConsiderComplementaryPT) {
        if (HeuristicCombinationSequence.empty()) {
            HeuristicCombinationSequence.assign(HeuristicSequence.size(),
                                                OptionHeuristicsCombineComplementaryPT);
        } else if (HeuristicCombinationSequence.size() != HeuristicSequence.size()) {
            std::cerr << "Length of --heuristic does not match length of --combineheuristic."
                      << std::endl;
            SafeExit(1);
        }
    }
    if (HeuristicSequenceChecker.empty())
        ParseHeuristicSpecification(heuristicSequenceCheckerDefault, 0, HeuristicSequenceChecker);
}

// What the model generator is told besides the ground program.
MODEL_GENERATOR::Config GeneratorConfig(const Run& run, bool hcf, const COST& bound,
                                        const COST& initial) {
    const RunSettings& settings = run.settings;
    MODEL_GENERATOR::Config config;
    config.modelsWanted = settings.modelsWanted;
    if (OptionComputeGUS) config.flags |= MODEL_GENERATOR::COMPUTE_GUS;
    if (hcf) config.flags |= MODEL_GENERATOR::HCF_PROGRAM;
    if (!settings.noStabilityCheck) config.flags |= MODEL_GENERATOR::CHECK_STABILITY;
    config.answerCallback = run.answerCallback;
    config.checkCallback = run.checkCallback;
    config.query = Query;
    config.facts = &EDB;
    config.interpretation = &I;
    config.aggregatesOccur = run.aggregatesOccur;
    config.aggregateFunctionCount = AGGREGATEATOM::aggregateFunctionsCount;
    config.heuristicSequence = HeuristicSequence;
    config.combinationSequence = HeuristicCombinationSequence;
    config.costLevels = MaxWeakConstraintLevel;
    config.costBound = bound;
    config.initialCost = initial;
    config.weakConstraintsPresent = !GroundWConstraints.empty() || !ViolatedWConstraints.empty();
    config.weakConstraintsDeclared = !WConstraints.empty();
    config.traceWeakConstraints = OptionTraceComputationWC;
    config.costBoundGiven = OptionCostBound;
    // The saved best answer set stands for all optimal ones only in plain reasoning (and for a
    // ground query, which any answer set settles): brave and cautious reasoning on a
    // non-ground query look at every optimal answer set.
    config.everyOptimumWanted = (OptionFrontend == 1 || OptionFrontend == 2) && !IsQueryGround;
    return config;
}

// The search for answer sets.
void Search(const Run& run, bool hcf, const COST& bound, const COST& initial) {
    const RunSettings& settings = run.settings;
    if (OptionVerbosity) std::cout << "\n";
    PrepareHeuristics();
    timer.total.stop();

    {
        MODEL_GENERATOR mg(GroundIDB, GroundConstraints, GroundWConstraints,
                           GeneratorConfig(run, hcf, bound, initial));
        if (settings.onlyDeterministic) mg.detcons();
        else mg.solve();
        if (OptionStatsLevel) PrintFinalStatistics(&mg);
        std::cout.flush();
    }
    SafeExit(0);
}

// From grounding to the end of the run.
[[noreturn]] void GroundAndSolve(const Run& run) {
    const RunSettings& settings = run.settings;
    const bool consistent = Ground(run);
    PrintGroundDumps(settings.printMask);

    COST bound, initial;
    ComputeCosts(settings, bound, initial);

    GATOM::frozen = true;
    GINTERPRET::SIZE = GATOM::count();
    GATOMSET::SIZE = GATOM::count();

    if (OptionStatsLevel) PrintGroundingStatistics();
    if (settings.instantiate) PrintInstantiation();
    if (settings.instantiate || !consistent) {
        if (OptionStatsLevel) {
            timer.total.stop();
            PrintFinalStatistics(nullptr);
        }
        // The ground program is the whole result of -instantiate; a verdict
        // after it would claim a search that never ran.
        if (settings.instantiate) SuppressVerdict();
        SafeExit(0);
    }

    if (CallbackAfterGrounding) CallbackAfterGrounding();
    if (settings.depgraph) {
        testDEPGRAPH(IDB, Constraints, GroundIDB, GroundConstraints);
        std::cout.flush();
        // Like -instantiate, the dump is the whole result: no verdict after it.
        SuppressVerdict();
        SafeExit(0);
    }

    bool hcf = false;
    if (GroundIDB.size() > 3 * IDB.size()) {
        DEPGRAPH<ATOM> graph(IDB, CONSTRAINTS{}, DG_RECURSION_BY_PREDICATE);
        hcf = graph.isHCF();
    }

    if (GroundIDB.empty() && decidedByGrounding()) {
        // At most one answer set: the atoms of I (and the facts) are true,
        // every other ground atom is false. It exists unless a constraint left
        // by grounding holds in it.
        for (const GCONSTRAINT& c : GroundConstraints)
            if (holdsWithoutRules(c)) SafeExit(0);
        // Its cost: the weak constraints that facts violate and those whose
        // body holds in it.
        COST cost = initial;
        bool violated = !ViolatedWConstraints.empty();
        for (const GWEAKCONSTRAINT& w : GroundWConstraints) {
            if (!holdsWithoutRules(w)) continue;
            violated = true;
            addWeight(cost, w);
        }
        if ((cost != bound) > 0) SafeExit(1);
        if (OptionVerbosity) std::cout << "\n";
        timer.total.stop();
        if (OptionFrontend == 0) PrintDecidedAnswerSet(I, violated ? &cost : nullptr);
        else if (OptionFrontend == 5) SQLCallback(&I);
        else if (run.answerCallback) run.answerCallback(nullptr, &I, nullptr);
        if (OptionStatsLevel) PrintFinalStatistics(nullptr);
        std::cout.flush();
        SafeExit(0);
    }

    // The SQL front-end prints its tuples only from a program that grounding
    // decides; with ground rules left there is no single answer to print.
    if (OptionFrontend == 5) {
        std::cerr << "The result of the SQL query is not determined by the program:"
                  << " ground rules are left after grounding." << std::endl;
        SafeExit(1);
    }
    Search(run, hcf, bound, initial);
    SafeExit(0);
}

} // namespace

void RegisterInternalBuiltins() { initBuiltinsDictionary(); }

void RunPipeline(int argc, char** argv, const RunSettings& settings) {
    if (!FrontendAvailable(OptionFrontend)) {
        std::cerr << "The " << FrontendName(OptionFrontend)
                  << " front-end is not available in this build." << std::endl;
        SafeExit(1);
    }
    Run run{settings};
    ReadInputs(argc, argv, run);
    PrepareProgram(run);
    GroundAndSolve(run);
}
