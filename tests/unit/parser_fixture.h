// Test support for the parser tests: parses a program in a child process, so
// that every case starts from a fresh program, predicate table, ground-atom
// table and run-wide parse state (the weight form of weak constraints,
// #maxint, the relaxed-safety settings), and returns what the run printed and
// stored.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

#include "base/settings.h"
#include "input/builders.h"
#include "input/builtins.h"
#include "input/functerms.h"
#include "input/library.h"
#include "input/odbc.h"
#include "input/parse_state.h"
#include "input/parser.tab.h"
#include "input/scanner.h"
#include "model/aggregate.h"
#include "model/atom.h"
#include "model/atomset.h"
#include "model/interpret.h"
#include "model/print.h"
#include "model/program.h"

namespace parser_test {

struct Outcome {
    std::string out;   // what the run printed on standard output, then the dump
    std::string err;   // standard error
    int status = -1;   // exit status of the child
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Brings the process-wide state a parse reads or writes back to its start
// values: the child inherits whatever the tests run before it in this process
// left behind. (The weight form fixed by a first weak constraint cannot be
// reset; no test parses in the parent process.)
inline void resetState() {
    ATOM::Predicates = PREDICATE_NAMES();
    // Ground atoms refer to their predicates by number: the parent's would be read in the
    // fresh predicate table (and make every grounding in the child start behind them).
    GATOM::h2iTable = GATOM::TABLE();
    GATOM::frozen = false;
    GINTERPRET::SIZE = GATOMSET::SIZE = 0;
    TERM::Strings = NAMESTABLE<NAMES_ITEM>();
    TERM::Integers = NAMESTABLE<int>();
    EDB.clear();
    IDB.clear();
    Constraints.clear();
    WConstraints.clear();
    Query = nullptr;
    ObjectIDs.clear();
    StrictRulesExist = false;
    IsIDBGround = IsConstraintsGround = IsWConstraintsGround = IsQueryGround = true;
    parser_errors = 0;
    LocalVariables.clear();
    CurrentOID = 0;
    NegativeAtoms.clear();
    MaxIntegerSeen = -1;
    FTermTable.clear();
    hasFunctionTerm = false;
    MaxInteger = -1;
    MAXNESTINGLEVEL = 0;
    OptionGroundingReorder = 2;
    OptionVerbosity = 0;
    OptionRelaxedSafetyForAllBuiltins = OptionRelaxedSafetyForSomeBuiltins = false;
    RelaxedBuiltins.clear();
    LibPaths.clear();
    OptionSetLibPaths = false;
    BuiltinsLibraries.clear();
    ExtBuiltins.clear();
    ODBC_Imports.clear();
    ODBC_Exports.clear();
}

// The state the driver sets up before parsing.
inline void prepareProgram() {
    ATOM::Predicates.add("==", 2, PREDICATE_NAMES::PRED_NATIVE);
    ATOM::Predicates.add("#int", 1, PREDICATE_NAMES::PRED_NATIVE);
    ObjectIDs.emplace_back(TERM::string("#defaultobject"), &EDB, &IDB);
    initBuiltinsDictionary();
}

inline void dumpAggregates(std::ostream& os, const CONJUNCTION& body) {
    for (const LITERAL& l : body)
        if (l.isAggregate() && l.getAggregate().isAssignment()) os << "  (assignment)\n";
}

// The stored program in a fixed text form.
inline void dumpProgram(std::ostream& os) {
    os << "edb:";
    EDB.foreach([&](const ATOM& a) { os << ' ' << a; });
    os << '\n';
    for (const RULE& r : IDB) {
        os << "idb: " << r << '\n';
        if (r.getBody()) dumpAggregates(os, *r.getBody());
    }
    for (const CONSTRAINT& c : Constraints) {
        os << "constraint: " << c << '\n';
        dumpAggregates(os, c);
    }
    for (const WEAKCONSTRAINT& w : WConstraints) {
        os << "weak: :~ ";
        print_list(os, w.getLiterals(), ", ");
        os << ". weight ";
        w.getWeight().isInteger() ? os << w.getWeight().getInt() : os << w.getWeight();
        os << " level ";
        w.getLevel().isInteger() ? os << w.getLevel().getInt() : os << w.getLevel();
        os << '\n';
    }
    if (Query) os << "query: " << *Query << '\n';
    for (size_t i = 1; i < ObjectIDs.size(); ++i) {
        const OID& o = ObjectIDs[i];
        os << "object " << o.id << " parents";
        if (o.parents)
            for (unsigned p : *o.parents) os << ' ' << p;
        os << " facts";
        o.facts->foreach([&](const ATOM& a) { os << ' ' << a; });
        for (const RULE& r : *o.rules) os << " rule " << r;
        if (o.defeasible)
            for (const ATOM& a : *o.defeasible) os << " defeasible " << a;
        os << '\n';
    }
    if (StrictRulesExist) os << "strict rules\n";
    os << "errors: " << parser_errors << '\n';
}

// Parses `program` as the input file "prog.dl" (after `setup`, which runs in
// the child with the program prepared) and then runs `after` and dumps the
// program on standard output.
inline Outcome parse(const std::string& program, const std::function<void()>& setup = {},
                     const std::function<void()>& after = {}) {
    char dir[] = "/tmp/qv_parser_test_XXXXXX";
    if (!mkdtemp(dir)) return {};
    const std::string base(dir);
    const std::string outPath = base + "/out", errPath = base + "/err", progPath = base + "/prog.dl";
    { std::ofstream(progPath) << program; }
    std::cout.flush();
    std::cerr.flush();
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        resetState();
        prepareProgram();
        if (setup) setup();
        yyin = fopen(progPath.c_str(), "r");
        parser_file = "prog.dl";
        parser_line = 1;
        ParserStateInternal = false;
        yyparse();
        fclose(yyin);
        ParserStateInternal = true;
        if (after) after();
        dumpProgram(std::cout);
        std::cout.flush();
        std::cerr.flush();
        fflush(nullptr);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Outcome o;
    o.out = readFile(outPath);
    o.err = readFile(errPath);
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    std::remove(progPath.c_str());
    rmdir(dir);
    return o;
}

} // namespace parser_test
