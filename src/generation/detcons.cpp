// The generator's outputs besides answer sets: the deterministic consequences under -det,
// and its part of the -stats block (counters, then timers).
#include <iomanip>
#include <iostream>

#include "base/settings.h"
#include "generation/check.h"
#include "generation/generate.h"
#include "model/program.h"

// Runs no search: it computes only the well-founded start, so the printed atoms are those already
// true after deterministic propagation. checkSupported comes first because it prepares the
// aggregate marks that init and the start rely on.
void MODEL_GENERATOR::detcons() {
    checkSupported();
    totalTimer.start();
    firstAnswerTimer.start();
    {
        GINTERPRET g(UNDEFINED, costLevels);
        startFrom(g);
        std::ostream& out = std::cout;
        if (stats_.wellFoundedInconsistent) {
            out << "Inconsistency!" << std::endl;
        } else {
            // Any predicate filter, projection or object option sends the stored sets through
            // ATOMSET::printFilter; otherwise each stored set is printed whole.
            bool const filtered =
                !PredFilter.empty() || !PredPFilter.empty() || ProjectionsExist || ObjectsExist;
            // One flag shared by the facts, the base interpretation and the generated atoms, so
            // that ", " goes only between atoms: facts printing "a" and then generated atom b give
            // "{a, b}".
            bool printed = false;
            auto printSet = [&](VATOMSET const& set) {
                if (filtered) {
                    // foreach returns its functor, so printedSoFar carries the separator state
                    // back from the filter.
                    ATOMSET::printFilter f = set.foreach(ATOMSET::printFilter(out, printed));
                    printed = f.printedSoFar;
                } else {
                    for (unsigned p = 0; p < set.sets(); ++p)
                        if (set.find(p).print(out, printed)) printed = true;
                }
            };
            out << "{";
            if (OptionPrintFacts && edbFacts) printSet(*edbFacts);
            if (baseInterpretation) printSet(baseInterpretation->getPositive());
            for (unsigned a = 0; a < GINTERPRET::SIZE; ++a) {
                // Must-be-true and undefined atoms are left out; only atoms plainly true in the
                // start are consequences.
                if (!genvalues::isTrue(g[a])) continue;
                GATOM atom(a);
                if (atom.getAtom().getPredItem().isCensored()) continue;
                if (printed) out << ", ";
                out << atom;
                printed = true;
            }
            out << "}" << std::endl;
        }
        // The counters stay as the well-founded start left them; only the lists are freed.
        done();
    }
    // The timers stop only after done, so freeing the lists counts in the reported time.
    firstAnswerTimer.stop();
    totalTimer.stop();
}

void MODEL_GENERATOR::printStatistics(std::ostream& out) const {
    out << "Maximum recursion level   : ";
    if (stats_.wellFoundedInconsistent) {
        out << "n/a (inconsistency in well-founded computation)" << std::endl;
    } else if (stats_.maxLevel == 0) {
        out << "n/a (initial partial model check failed)" << std::endl;
    } else {
        // maxLevel is one above the deepest level reported: with maxLevel 4 this prints 3 and, at
        // stats level 2, lists levels 1, 2 and 3.
        out << (stats_.maxLevel - 1) << std::endl;
        if (OptionStatsLevel >= 2) {
            unsigned long long consistent = 0;
            for (unsigned i = 1; i < stats_.maxLevel; ++i) {
                // levelCounts may be shorter than maxLevel; a missing entry counts as zero
                // entries.
                unsigned c = i < levelCounts.size() ? levelCounts[i] : 0;
                // The space fill serves setw and is restored afterwards, so the caller's stream
                // keeps its own fill.
                char const oldFill = out.fill(' ');
                out << "         Reached level " << std::setw(3) << i << ": " << c << " times"
                    << std::endl;
                out.fill(oldFill);
                // The entries into all levels add up to the number of consistent choices.
                consistent += c;
            }
            out << "=> Consistent choices     : " << consistent << std::endl;
            out << "Inconsistent choices      : " << stats_.inconsistentChoices << std::endl;
        }
        out << "Choice Points             : " << stats_.choicePoints << std::endl;
    }
    if (OptionStatsLevel >= 2) {
        out << "Lookaheads performed      : " << stats_.lookaheadsPerformed << std::endl;
        out << " Inconsistent lookaheads  : " << stats_.inconsistentLookaheads << std::endl;
        out << " Pruning lookaheads       : " << stats_.pruningLookaheads << std::endl;
        out << "Choice Points (internal)  : " << stats_.internalChoicePoints << std::endl;
        out << "Partial checks forwards   : " << stats_.partialChecksForwards << std::endl;
        out << "         forwards (failed): " << stats_.partialChecksForwardsFailed << std::endl;
        out << "Partial checks backtracking: " << stats_.partialChecksBacktracking << std::endl;
        out << "      backtracking (quick): " << stats_.partialChecksBacktrackingQuick << std::endl;
        out << "Answer set candidates     : " << stats_.modelCandidates << std::endl;
        out << "Total model checks        : " << stats_.totalModelChecks << std::endl;
        out << "Answer sets computed      : " << answerSetsComputed << std::endl;
        out << std::endl;
    }
    out << "Answer sets printed       : " << answerSetsPrinted << std::endl;
}

namespace {
TIMER minus(TIMER t, TIMER const& o) {
    // Subtracts by adding the negated seconds and microseconds to the copy t, which is taken by
    // value so the caller's timer is unchanged.
    t.add(-o.getSeconds(), -static_cast<std::int64_t>(o.getMicroseconds()));
    return t;
}
}  // namespace

void MODEL_GENERATOR::printTimers(std::ostream& out) const {
    // Generator time is the total with the total-check, partial-check and callback times taken
    // out, so each is counted only once across the report.
    out << "Model Generator time      : "
        << minus(minus(minus(totalTimer, totalCheckTimer), partialCheckTimer), callbackTimer)
        << std::endl;
    if (OptionStatsLevel >= 2) {
        out << " DS Initialisation        : " << initTimer << std::endl;
        out << " Depgraph                 : " << depgraphTimer << std::endl;
        out << " Well-founded computation : " << wellFoundedTimer << std::endl;
        out << " PT computation           : " << ptTimer << std::endl;
        out << " Frontend callbacks       : " << callbackTimer << std::endl;
    }
    // The checker sum is printed even without stability checks; the breakdown below appears only
    // when CHECK_STABILITY is set.
    out << "Model Checker time        : " << (totalCheckTimer + partialCheckTimer) << std::endl;
    if (modeFlags & CHECK_STABILITY) {
        out << " Total Model Check time   : " << totalCheckTimer << std::endl;
        out << " Partial Model Check time : " << partialCheckTimer << std::endl;
        if (OptionStatsLevel >= 2) {
            out << "  Quick Partial Check time: " << quickCheckTimer << std::endl;
            // ModelCheckerStats writes to standard error, not to out.
            ModelCheckerStats();
        }
    }
}
