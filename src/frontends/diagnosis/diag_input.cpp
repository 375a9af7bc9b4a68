// The records of hypotheses and observations, and what a statement of a
// hypotheses or observations file does to the program.
//
// Every predicate that a hypothesis or an observation mentions becomes a
// rule-head predicate: the encodings add rules that derive hypothesis atoms
// and constraints over observed atoms, and grounding must treat such a
// predicate as defined by rules. Its facts read so far keep their meaning as
// rules without body.
//
// The weight checks use the variant given on the command line, read before
// any input: the minimal-cost variant requires a weight on every hypothesis,
// every other setting forbids weights. A mismatch ends the process with
// status 0 after its message.
#include <cstdlib>
#include <string>

#include "base/exit.h"
#include "base/settings.h"
#include "frontends/diagnosis/diag.h"
#include "input/builders.h"
#include "input/parse_state.h"

std::vector<WEIGHTEDATOM> diagH;
std::vector<LITERAL> diagO;
bool diagParseLiterals = false;

namespace {

// Weights are stored in thousandths in a signed 32-bit integer.
constexpr unsigned long MAX_WEIGHT = 2147483;

// Ends the run after a weight mismatch. Nothing has been reasoned about yet,
// so under brave or cautious reasoning no verdict may follow.
[[noreturn]] void endAfterWeightMismatch(const char* message) {
    yyerror(message);
    SafeExitVerdictPrinter = nullptr;
    SafeExit(0);
}

} // namespace

void setAtomIDB(const ATOM& atom) {
    const unsigned p = atom.getIndex();
    const bool factsOnly = ATOM::Predicates.getType(p) == PREDICATE_NAMES::PRED_EDB;
    ATOM::Predicates.refineType(p, PREDICATE_NAMES::PRED_IDB);
    if (factsOnly) moveFactsToIDB(p);
}

void diagRecordStatement(const LITERAL& literal, const char* weight) {
    if (diagParseLiterals) {
        if (weight) {
            yyerror("Weights are not allowed in observations");
            return;
        }
        diagO.push_back(literal);
        return;
    }
    // A "not" before a hypothesis is dropped: the hypothesis is the atom.
    WEIGHTEDATOM h{literal.getAtom(), 0};
    if (FDiag == 3) {
        if (!weight) endAfterWeightMismatch("-FDmincost selected but unweighted hypothesis encountered.");
        const unsigned long w = std::strtoul(weight, nullptr, 10);   // at most 9 digits
        if (w > MAX_WEIGHT) {
            yyerror(("Hypothesis weight " + std::string(weight) + " is too large (at most " +
                     std::to_string(MAX_WEIGHT) + ")").c_str());
            ++parser_errors;
            return;
        }
        h.weight = static_cast<unsigned>(w);
    } else if (weight) {
        endAfterWeightMismatch("-FD selected but weighted hypothesis encountered. ");
    }
    diagH.push_back(std::move(h));
}
