// Plan output and the interactive questions.
//
// Each answer set of the translated program is a plan: for every time step
// the state (the true fluents) and the actions taken, then one plan line with
// the actions of all steps and, when actions have costs, the cost. Secure
// planning prints only the plan line, and each action set once. Interactive
// planning then asks on standard output whether to check the plan and whether
// to search on, reading one bounded line from standard input per answer.
#include <cstdio>
#include <deque>
#include <iostream>
#include <set>

#include "base/settings.h"
#include "frontends/planning/kprogram.h"
#include "frontends/planning/plan.h"
#include "generation/generate.h"
#include "model/print.h"
#include "model/program.h"

namespace {

// Action sets already written in secure planning.
std::set<GATOMSET> collectedPrintedPlans;

constexpr size_t kCostPrefixLength = 7;   // "$costs_"

using ATOMS = std::vector<const ATOM*>;

int integerValue(const TERM& t) { return t.isInteger() ? t.getInt() : 0; }

// Writes the atoms of a state or of a step, without their time argument;
// with a cost list each action is annotated with its cost when not 0.
void printStateOrActions(const ATOMS& list, const ATOMS* costs) {
    std::ostream& out = std::cout;
    bool first = true;
    for (const ATOM* a : list) {
        int cost = 0, level = 0;
        if (costs) {
            for (const ATOM* q : *costs) {
                if (std::string_view(q->getName()).substr(kCostPrefixLength) != a->getName()) continue;
                size_t keep = q->getArity();
                if (keep == 0) continue;
                --keep;   // the cost
                int qLevel = 0;
                if (costLevelsUsed) {
                    if (keep == 0) continue;
                    --keep;
                    qLevel = integerValue(q->getParam(keep));
                }
                if (compare(q->getArgs().data(), keep, a->getArgs().data(), a->getArity()) == 0) {
                    cost = integerValue(q->getParam(q->getArity() - 1));
                    level = qLevel;
                }
            }
        }
        if (!first) out << ", ";
        first = false;
        out << a->getName();
        const size_t shown = a->getArity() == 0 ? 0 : a->getArity() - 1;
        if (shown > 0) {
            out << "(";
            for (size_t i = 0; i < shown; ++i) {
                if (i) out << ",";
                a->getParam(i).printTo(out);
            }
            out << ")";
        }
        if (cost != 0) {
            if (costLevelsUsed) out << ":<" << cost << ":" << level << ">";
            else out << ":" << cost;
        }
    }
}

void printSteps(const std::vector<ATOMS>& steps, const ATOMS* costs, unsigned i) {
    if (steps[i].empty()) std::cout << "(no action)";
    else printStateOrActions(steps[i], costs);
}

// One answer of an interactive question: yes when the line read begins with
// a lower-case y; end of input is no. A longer line is read in pieces.
bool answerYes() {
    std::cout.flush();
    char line[100];
    if (!std::fgets(line, sizeof line, stdin)) return false;
    return line[0] == 'y';
}

// The label of the plan line, from the sound and the complete check.
const char* planLabel(const GINTERPRET* G) {
    if (G && FPsoundcheck >= 0 && checkPlan(*G, GroundIDB, GroundConstraints, unsigned(FPsoundcheck)))
        return "PLAN (secure): ";
    if (G && FPcompletecheck >= 0 && checkPlan(*G, GroundIDB, GroundConstraints, unsigned(FPcompletecheck)))
        return "PLAN (security unknown): ";
    return "PLAN: ";
}

} // namespace

bool printPlan(const INTERPRET& I, const GINTERPRET* G, bool separator, bool withCost) {
    const bool secure = FPlan & 1;
    if (secure) {
        GATOMSET plan;
        if (G)
            for (unsigned i = 0; i < GATOMSET::SIZE; ++i)
                if ((*G)[i] > 3 && (*actionGatoms)[i]) plan[i] = 1;
        if (!collectedPrintedPlans.insert(plan).second) return false;
    }
    const int L = maxPlanLength;
    const unsigned states = L >= 0 ? unsigned(L) + 1 : 0;
    std::vector<ATOMS> state(states), steps(states ? states - 1 : 0);
    ATOMS costs;
    auto place = [](std::vector<ATOMS>& into, const ATOM& a) {
        const int t = atomTime(a);
        if (t >= 0 && unsigned(t) < into.size()) into[unsigned(t)].push_back(&a);
    };

    std::deque<ATOM> decided;   // stable addresses for the pointers in `state`
    if (!secure) {
        for (unsigned f = 0; f < fluents.size(); ++f) {
            const std::string name = fluents.getName(f);
            for (const std::string& p : {name, "-" + name}) {
                auto [index, found] = ATOM::Predicates.find(p.c_str());
                if (!found) continue;
                // The set hands out its atoms one at a time: keep copies of those placed.
                for (const ATOM& a : I.getPositive().find(index)) place(state, decided.emplace_back(a));
            }
        }
    }
    if (G) {
        for (unsigned i = 0; i < GATOMSET::SIZE; ++i) {
            if ((*G)[i] <= 3) continue;
            const ATOM& a = GATOM(i).getAtom();
            if ((*actionGatoms)[i]) place(steps, a);
            else if (costsUsed && (*costGatoms)[i]) costs.push_back(&a);
            else if (!secure && (*fluentGatoms)[i]) place(state, a);
        }
    }

    std::ostream& out = std::cout;
    if (!OptionSilent && separator) out << "\n";
    const ATOMS* costList = costsUsed ? &costs : nullptr;
    if (!secure && L >= 0) {
        for (unsigned i = 0; i <= unsigned(L); ++i) {
            out << "STATE " << i << ": ";
            printStateOrActions(state[i], nullptr);
            out << "\n";
            if (i < unsigned(L)) {
                out << "ACTIONS: ";
                printSteps(steps, costList, i);
                out << "\n";
            }
        }
    }
    out << planLabel(G);
    for (unsigned i = 0; i < steps.size(); ++i) {
        if (i) out << "; ";
        printSteps(steps, costList, i);
    }
    if (withCost) {
        out << "  COST: ";
        const COST& cost = G->getCost();
        if (costLevelsUsed) out << cost;
        else if (cost.getLevels() > 0) printThousandths(out, int64_t(cost[0]));
        else out << "0";
    }
    out << "\n";
    out.flush();
    return true;
}

bool PlanCallback(MODEL_GENERATOR* mg, const INTERPRET* I, const GINTERPRET* G) {
    if (!G) {
        printPlan(*I, nullptr, false, false);
        return false;
    }
    if (printPlan(*I, G, mg->answerSetsPrinted != 0, costsUsed)) {
        if (mg->answerSetsPrinted++ == 0 && mg->firstAnswerTimer.isRunning()) mg->firstAnswerTimer.stop();
        if (mg->modelsWanted != 0 && mg->modelsWanted == mg->answerSetsPrinted) mg->stopRequest = 1;
    }
    if (!(FPlan & 4)) return true;
    if (!(FPlan & 1)) {
        std::cout << "\nCheck whether that plan is secure (y/n)? ";
        if (answerYes()) {
            if (checkPlan(*G, GroundIDB, GroundConstraints, FPcheck))
                std::cout << "The plan is secure." << std::endl;
            else
                std::cout << "The plan is NOT secure." << std::endl;
        }
    }
    std::cout << "\nSearch for other plans (y/n)? ";
    return answerYes();
}
