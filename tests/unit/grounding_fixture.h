// Test support for the grounder: parses a program in a child process (fresh program and
// tables per case, see parser_fixture.h), grounds it with the component grounder (or the
// grounder for ground input), and returns a fixed text form of the result:
//
//     result: true|false
//     true: <atoms of the true part of I in set order>
//     undef: <atoms of the undefined part of I>
//     rule: <ground rule>            (one line per rule of GroundIDB, in order)
//     constraint: <ground constraint>
//     weak: <ground weak constraint>
//     violated: <violated weak constraint>
//     maxlevel: <MaxWeakConstraintLevel>
#pragma once

#include <sstream>
#include <string>

#include "base/settings.h"
#include "grounding/grounding-internal.h"
#include "grounding/grounding.h"
#include "model/depgraph.h"
#include "model/print.h"
#include "model/program.h"
#include "parser_fixture.h"

namespace grounding_test {

inline void dumpGround(std::ostream& os, bool result) {
    os << "result: " << (result ? "true" : "false") << '\n';
    os << "true:";
    I.positive.foreach([&](const ATOM& a) { os << ' ' << a; });
    os << "\nundef:";
    I.undefined.foreach([&](const ATOM& a) { os << ' ' << a; });
    os << '\n';
    for (const GRULE& r : GroundIDB) os << "rule: " << r << '\n';
    for (const GCONSTRAINT& c : GroundConstraints) os << "constraint: " << c << '\n';
    for (const GWEAKCONSTRAINT& w : GroundWConstraints) os << "weak: " << w << '\n';
    for (const GWEAKCONSTRAINT& w : ViolatedWConstraints) os << "violated: " << w << '\n';
    os << "maxlevel: " << MaxWeakConstraintLevel << '\n';
    os << "----\n";
}

struct Options {
    int reorder = 1;          // -OGo
    bool semiNaive = true;    // -OGs
    bool indexes = true;      // secondary indexes of the atom store
    bool propositional = false;  // use the grounder for ground input
    bool instantiate = false;    // -instantiate
    int maxInteger = -1;      // -N= (the program's #maxint also sets it)
};

// Grounds `program` and returns the outcome; `out` holds the block of dumpGround (then the
// parser's program dump, which the tests ignore).
inline parser_test::Outcome ground(const std::string& program, Options o = {}) {
    auto setup = [o]() {
        OptionGroundingReorder = o.reorder;
        OptionGroundingSemiNaive = o.semiNaive;
        grounding::IndexesEnabled = o.indexes;
        if (o.maxInteger >= 0) MaxInteger = o.maxInteger;
    };
    auto after = [o]() {
        bool result;
        if (o.propositional) {
            result = GroundPropositionalInput(IDB, Constraints, WConstraints, EDB, GroundIDB,
                                              GroundConstraints, GroundWConstraints,
                                              ViolatedWConstraints, o.instantiate);
        } else {
            DEPGRAPH<ATOM> graph(IDB, {}, DG_RECURSION_BY_PREDICATE | DG_SPECIAL_ORDERING);
            GROUNDING g(graph, o.instantiate);
            g.init();
            g.status = GROUND_OK;
            result = g.Ground();
        }
        dumpGround(std::cout, result);
    };
    return parser_test::parse(program, setup, after);
}

// The block of dumpGround only.
inline std::string groundText(const std::string& program, Options o = {}) {
    std::string out = ground(program, o).out;
    std::size_t end = out.find("----\n");
    return end == std::string::npos ? out : out.substr(0, end);
}

// The lines of `text` that start with `prefix`, in order, joined by newlines.
inline std::string lines(const std::string& text, const std::string& prefix) {
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line))
        if (line.compare(0, prefix.size(), prefix) == 0) out += line + '\n';
    return out;
}

}  // namespace grounding_test
