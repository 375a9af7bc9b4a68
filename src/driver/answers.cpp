// Answer output and the reasoning modes: the answer callbacks that the model
// generator calls, the answer set that grounding alone decides, and the final
// verdict of brave and cautious reasoning.
//
// Under brave or cautious reasoning a ground query has been turned into
// constraints (see query.cpp), so the first answer set found settles it; the
// callbacks print the evidence and end the search. A non-ground query derives
// "#query" atoms; the callbacks collect them in QueryI (the union under brave,
// the intersection under cautious reasoning) and the answers are printed when
// the run ends.
#include "driver/answers.h"

#include <iostream>

#include "driver/options.h"
#include "generation/generate.h"
#include "input/odbc.h"
#include "model/print.h"
#include "model/program.h"

bool QueryAnswered = false;
GINTERPRET* QueryI = nullptr;

namespace {

bool verdictSuppressed = false;

// The index of the "#query" predicate, if any rule derives it.
bool queryPredicate(unsigned& index) {
    auto [i, found] = ATOM::Predicates.find("#query");
    index = i;
    return found;
}

// Prints the atoms of `set` for an answer set; `printed` says whether an atom
// of this answer set is already out (for the ", " between atoms).
void printAtoms(std::ostream& out, const VATOMSET& set, bool filtered, bool& printed) {
    if (filtered) {
        ATOMSET::printFilter f = set.foreach(ATOMSET::printFilter(out, printed));
        printed = f.printedSoFar;
        return;
    }
    for (size_t p = 0; p < set.sets(); ++p)
        if (set.find(static_cast<unsigned>(p)).print(out, printed)) printed = true;
}

// Counts an answer set that settled a ground query, or one printed in full.
void countPrinted(MODEL_GENERATOR* mg) {
    if (!mg) return;
    ++mg->answerSetsPrinted;
    if (mg->answerSetsPrinted == 1 && mg->firstAnswerTimer.isRunning()) mg->firstAnswerTimer.stop();
    if (mg->modelsWanted != 0 && mg->answerSetsPrinted >= mg->modelsWanted) mg->stopRequest = 1;
}

void remakeQueryI(TruthValue v) {
    delete QueryI;
    QueryI = new GINTERPRET(v);
}

void printQuery(std::ostream& out) { print_list(out, *Query, ", "); }

} // namespace

void printModel(std::ostream& out, const INTERPRET* I, const GINTERPRET* G) {
    static bool exportPending = true;
    const bool filtered =
        !PredFilter.empty() || !PredPFilter.empty() || ProjectionsExist || ObjectsExist;
    bool printed = false;
    out << "{";
    if (OptionPrintFacts) printAtoms(out, EDB, filtered, printed);
    if (I) printAtoms(out, I->getPositive(), filtered, printed);
    if (G) G->printCensored(out, printed);
    out << "}";
    if (exportPending) {
        exportPending = false;
        odbcExport(I, G);
    }
}

bool DatalogCallback(MODEL_GENERATOR* mg, const INTERPRET* I, const GINTERPRET* G) {
    const bool weak = mg ? (mg->weakConstraintsPresent || mg->weakConstraintsDeclared)
                         : !WConstraints.empty();
    const bool optimumKnown = mg ? mg->optimumKnown : true;
    std::ostream& out = std::cout;
    if (!OptionSilent && mg && mg->answerSetsPrinted > 0) out << "\n";
    if (weak) {
        if (optimumKnown && !(mg && mg->costBoundGiven)) out << "Best model: ";
        else if (mg && mg->traceWeakConstraints) out << "Current model [maybe not optimal]: ";
    }
    printModel(out, I, G);
    out << "\n";
    if (optimumKnown) countPrinted(mg);
    if (weak) {
        out << "Cost ([Weight:Level]): ";
        if (!G || G->getCost().getLevels() == 0) out << "<0>";
        else out << G->getCost();
        out << "\n";
    }
    out.flush();
    return true;
}

namespace {

// A ground query is settled by the first answer set: print the verdict with its evidence,
// count it, and end the search (false).
bool settleGroundQuery(MODEL_GENERATOR* mg, const INTERPRET* I, const GINTERPRET* G,
                       const char* verdict, bool blankLine) {
    printQuery(std::cout);
    std::cout << verdict;
    printModel(std::cout, I, G);
    std::cout << "\n";
    if (blankLine) std::cout << "\n";
    std::cout.flush();
    QueryAnswered = true;
    countPrinted(mg);
    return false;
}

}  // namespace

bool BraveCallback(MODEL_GENERATOR* mg, const INTERPRET* I, const GINTERPRET* G) {
    if (IsQueryGround) return settleGroundQuery(mg, I, G, " is bravely true, evidenced by ", !OptionSilent);
    if (!mg || !G) {
        remakeQueryI(FALSE);
        return true;
    }
    if (mg->answerSetsComputed == 1 || !QueryI) remakeQueryI(FALSE);
    const unsigned n = G->size();
    for (unsigned i = 0; i < n; ++i)
        if ((*G)[i] > 3) QueryI->setTruthValue(GATOM(i), TRUE_FROM_UNDEFINED);
    return true;
}

bool CautiousCallback(MODEL_GENERATOR* mg, const INTERPRET* I, const GINTERPRET* G) {
    if (IsQueryGround) return settleGroundQuery(mg, I, G, " is cautiously false, evidenced by ", false);
    if (!mg || !G) {
        remakeQueryI(FALSE);
        return true;
    }
    if (mg->answerSetsComputed == 1 || !QueryI) remakeQueryI(TRUE_FROM_UNDEFINED);
    unsigned q = 0;
    if (!queryPredicate(q)) return false;
    // Intersect, and note whether some answer survives.
    bool nonEmpty = false;
    const unsigned n = G->size();
    for (unsigned i = 0; i < n; ++i) {
        GATOM a(i);
        if (a.getPredIndex() != q) continue;
        if ((*G)[i] > 3) {
            if (QueryI->isTrue(a)) nonEmpty = true;
        } else {
            QueryI->setTruthValue(a, FALSE);
        }
    }
    return nonEmpty;
}

void printQueryI(std::ostream& out, const INTERPRET& I, const GINTERPRET* Q) {
    unsigned q = 0;
    if (!queryPredicate(q)) return;
    for (const ATOM& a : I.getPositive().find(q)) {
        print_list(out, a.getArgs(), ", ");
        out << "\n";
    }
    if (!Q) return;
    const unsigned n = Q->size();
    for (unsigned i = 0; i < n; ++i) {
        GATOM a(i);
        if ((*Q)[i] > 3 && a.getPredIndex() == q) {
            print_list(out, a.getAtom().getArgs(), ", ");
            out << "\n";
        }
    }
}

void PrintDecidedAnswerSet(const INTERPRET& I, const COST* cost) {
    const bool weak = !WConstraints.empty();
    if (weak) std::cout << "Best model: ";
    printModel(std::cout, &I, nullptr);
    std::cout << "\n";
    if (weak) {
        std::cout << "Cost ([Weight:Level]): ";
        if (!cost) std::cout << "<0>";
        else std::cout << *cost;
        std::cout << "\n";
    }
    std::cout.flush();
}

void PrintPendingVerdict() {
    if (verdictSuppressed || QueryAnswered || !Query) return;
    if (OptionFrontend != 1 && OptionFrontend != 2) return;
    if (IsQueryGround) {
        printQuery(std::cout);
        std::cout << (OptionFrontend == 1 ? " is bravely false." : " is cautiously true.") << "\n";
    } else if (QueryI) {
        printQueryI(std::cout, I, QueryI);
    } else {
        std::cout << "No stable model found.\n";
    }
    std::cout.flush();
}

void SuppressVerdict() { verdictSuppressed = true; }
