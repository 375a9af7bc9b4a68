// The grounder for ground input: every rule, constraint and weak constraint becomes at most
// one ground clause in a single pass. Literals over facts-only predicates are decided by the
// facts at once; every other atom becomes a ground atom. Nothing is derived: I stays empty,
// bodiless rules stay ground rules, and the result is not simplified.
#include <cstdlib>
#include <iostream>

#include "base/exit.h"
#include "grounding/grounding.h"
#include "model/print.h"
#include "model/program.h"

// Reads the body once, left to right. It stops at the first facts-only literal that is false, so
// `ground` may already hold some literals when false is returned; the callers then drop the whole
// clause.
bool transformConjunction(TCONJUNCTION<TLITERAL<ATOM>> const& body, VATOMSET const& facts,
                          TCONJUNCTION<TLITERAL<GATOM>>& ground) {
    for (LITERAL const& l : body) {
        if (l.getType() == PREDICATE_NAMES::PRED_EDB) {
            bool isFact = facts.contains(l.getAtom());
            // The literal is false exactly when fact membership equals negation. For example, `not
            // p(1)` with p(1) among the facts gives true == true and returns false, and a positive
            // `p(2)` that is not a fact gives false == false.
            if (isFact == l.isNegative()) return false;
            continue;
        }
        GLITERAL g(GATOM(l.getAtom()), l.isNegative());
        // A repeated literal such as `q, q` reaches the ground body once.
        if (!ground.contains(g)) ground.add(std::move(g));
    }
    return true;
}

// Translates rules, then constraints, then weak constraints, appending to the output vectors. A
// constraint whose ground body comes out empty ends the call before any weak constraint is read.
bool GroundPropositionalInput(std::vector<TRULE<ATOM, TLITERAL<ATOM>>> const& idb,
                              std::vector<TCONSTRAINT<TLITERAL<ATOM>>> const& constraints,
                              std::vector<TWEAKCONSTRAINT<TLITERAL<ATOM>>> const& wconstraints,
                              VATOMSET const& edb,
                              std::vector<TRULE<GATOM, TLITERAL<GATOM>>>& groundIDB,
                              std::vector<TCONSTRAINT<TLITERAL<GATOM>>>& groundConstraints,
                              std::vector<TWEAKCONSTRAINT<TLITERAL<GATOM>>>& groundWConstraints,
                              std::vector<TWEAKCONSTRAINT<TLITERAL<GATOM>>>& violatedWConstraints,
                              bool instantiate) {
    for (RULE const& r : idb) {
        GDISJUNCTION head;
        if (r.getHead())
            for (ATOM const& a : *r.getHead()) {
                GATOM g(a);
                bool dup = false;
                // The head is scanned linearly, so a repeated head atom is kept once.
                for (GATOM const& x : head) dup = dup || x == g;
                if (!dup) head.push_back(g);
            }
        if (!r.hasBody()) {
            groundIDB.emplace_back(std::move(head));
            continue;
        }
        GCONJUNCTION body;
        // A rule with a false facts-only literal is dropped entirely.
        if (!transformConjunction(*r.getBody(), edb, body)) continue;
        // If every body literal was decided true, the rule is kept as a bodiless ground rule.
        if (body.empty()) groundIDB.emplace_back(std::move(head));
        else groundIDB.emplace_back(std::move(head), std::move(body));
    }
    for (CONSTRAINT const& c : constraints) {
        GCONJUNCTION body;
        if (!transformConjunction(c, edb, body)) continue;
        if (!body.empty()) {
            groundConstraints.emplace_back(std::move(body));
            continue;
        }
        // The empty body means the constraint is violated in every answer set. Under -instantiate
        // the output lists are emptied after the report is written.
        if (instantiate) {
            std::cout << "% A constraint will always be violated, \n"
                      << "% so this program does not have any answer set.\n"
                      << ":- not a_Constant_Never_Occurring_In_Regular_Programs.\n";
            groundIDB.clear();
            groundConstraints.clear();
        }
        // False is returned whether or not `instantiate` is set.
        return false;
    }
    for (WEAKCONSTRAINT const& w : wconstraints) {
        TERM level = w.getLevel();
        // Only integer levels are checked. The process ends even when the weak constraint's body
        // is false; a level of 100001, for example, exits with status 1.
        if (level.isInteger() && level.getInt() > static_cast<int>(MAX_WEAK_CONSTRAINT_LEVEL)) {
            std::cerr << "Level must be an integer of at most 100000 in :~ "
                      << static_cast<CONJUNCTION const&>(w) << ". ";
            w.printWeights(std::cerr);
            std::cerr << std::endl;
            SafeExit(1);
        }
        GCONJUNCTION body;
        bool holds = transformConjunction(w, edb, body);
        if (holds) {
            // A body decided fully true is a weak constraint violated in every answer set. A false
            // body adds nothing.
            if (body.empty()) violatedWConstraints.emplace_back(std::move(body), w.getWeight(), level);
            else groundWConstraints.emplace_back(std::move(body), w.getWeight(), level);
        }
        // The maximum is raised even when the body was false. Only positive integer levels count:
        // level 3 with a current maximum of 2 makes it 3, while level 0 leaves it unchanged.
        if (level.isInteger() && level.getInt() > 0 &&
            static_cast<unsigned>(level.getInt()) > MaxWeakConstraintLevel)
            MaxWeakConstraintLevel = static_cast<unsigned>(level.getInt());
    }
    return true;
}
