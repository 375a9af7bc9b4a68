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

#include "driver/answertext.h"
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

// Counts an answer set that settled a ground query, or one printed in full.
void countPrinted(MODEL_GENERATOR* mg) {
    if (!mg) return;
    ++mg->answerSetsPrinted;
    if (mg->answerSetsPrinted == 1 && mg->firstAnswerTimer.isRunning()) mg->firstAnswerTimer.stop();
    if (mg->modelsWanted != 0 && mg->answerSetsPrinted >= mg->modelsWanted) mg->stopRequest = 1;
}

// The text of an answer set goes to standard output through a fixed block, a write per full
// block and a flush at the end of the answer set: printing atom by atom through the
// synchronised standard stream costs a locked library call per piece, which dominates when
// many answer sets are enumerated, and collecting the whole text first costs memory that
// grows with the answer set. The block writes to std::cout, so the text keeps its place
// among everything else the program prints there or through stdio.
AnswerOutput answerOut(std::cout);
AnswerSetText answerText;

void remakeQueryI(TruthValue v) {
    delete QueryI;
    QueryI = new GINTERPRET(v);
}

void printQuery(std::ostream& out) { print_list(out, *Query, ", "); }

// Runs the export directives at the first answer set, before any of its text: part of the
// text may reach standard output before the answer set ends, and whatever the export prints
// stays ahead of the whole answer set.
void exportFirstAnswerSet(const INTERPRET* I, const GINTERPRET* G) {
    static bool exportPending = true;
    if (!exportPending) return;
    exportPending = false;
    odbcExport(I, G);
}

// Writes one answer set: "{", the shown atoms joined by ", ", "}" (no line end). Either
// pointer may be null.
void printModel(const INTERPRET* I, const GINTERPRET* G) { answerText.write(answerOut, I, G); }

} // namespace

bool DatalogCallback(MODEL_GENERATOR* mg, const INTERPRET* I, const GINTERPRET* G) {
    const bool weak = mg ? (mg->weakConstraintsPresent || mg->weakConstraintsDeclared)
                         : !WConstraints.empty();
    const bool optimumKnown = mg ? mg->optimumKnown : true;
    exportFirstAnswerSet(I, G);
    if (!OptionSilent && mg && mg->answerSetsPrinted > 0) answerOut.append("\n");
    if (weak) {
        if (optimumKnown && !(mg && mg->costBoundGiven)) answerOut.append("Best model: ");
        else if (mg && mg->traceWeakConstraints) answerOut.append("Current model [maybe not optimal]: ");
    }
    printModel(I, G);
    answerOut.append("\n");
    if (optimumKnown) countPrinted(mg);
    if (weak) {
        answerOut.append("Cost ([Weight:Level]): ");
        if (!G || G->getCost().getLevels() == 0) answerOut.append("<0>");
        else answerOut.stream() << G->getCost();
        answerOut.append("\n");
    }
    answerOut.flush();
    return true;
}

namespace {

// A ground query is settled by the first answer set: print the verdict with its evidence,
// count it, and end the search (false).
bool settleGroundQuery(MODEL_GENERATOR* mg, const INTERPRET* I, const GINTERPRET* G,
                       const char* verdict, bool blankLine) {
    exportFirstAnswerSet(I, G);
    std::ostream& out = answerOut.stream();
    printQuery(out);
    out << verdict;
    printModel(I, G);
    out << "\n";
    if (blankLine) out << "\n";
    answerOut.flush();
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
    exportFirstAnswerSet(&I, nullptr);
    std::ostream& out = answerOut.stream();
    if (weak) out << "Best model: ";
    printModel(&I, nullptr);
    out << "\n";
    if (weak) {
        out << "Cost ([Weight:Level]): ";
        if (!cost) out << "<0>";
        else out << *cost;
        out << "\n";
    }
    answerOut.flush();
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
