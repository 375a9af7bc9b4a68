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

#include <algorithm>
#include <climits>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <string>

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

// Collects the text of one answer set in memory, so that it reaches standard output in one
// write followed by one flush: printing atom by atom through the synchronised standard stream
// costs a locked library call per piece, which dominates when many answer sets are enumerated.
// The characters go straight into the put area over `text_`, which keeps its size from one
// answer set to the next and doubles when an answer set needs more.
class AnswerBuffer : public std::streambuf {
public:
    AnswerBuffer() : text_(4096, '\0'), out_(this) { setp(text_.data(), text_.data() + text_.size()); }
    std::ostream& stream() {
        setp(text_.data(), text_.data() + text_.size());
        return out_;
    }
    // Writes the collected text to `to` and flushes it.
    void emit(std::ostream& to) {
        to.write(pbase(), pptr() - pbase());
        to.flush();
    }

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        std::ptrdiff_t const used = pptr() - pbase();
        text_.resize(text_.size() * 2);
        setp(text_.data(), text_.data() + text_.size());
        for (std::ptrdiff_t left = used; left > 0;) {  // pbump takes an int
            int const step = static_cast<int>(std::min<std::ptrdiff_t>(left, INT_MAX));
            pbump(step);
            left -= step;
        }
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }

    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (n > epptr() - pptr() || n > INT_MAX) return std::streambuf::xsputn(s, n);
        std::memcpy(pptr(), s, static_cast<std::size_t>(n));
        pbump(static_cast<int>(n));
        return n;
    }

private:
    std::string text_;
    std::ostream out_;
};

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
    static AnswerBuffer buffer;
    std::ostream& out = buffer.stream();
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
    buffer.emit(std::cout);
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
