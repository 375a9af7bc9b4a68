// The output of the diagnosis modes: one record per answer set, the
// hypotheses whose _sol atom is true.
//
//     Diagnosis: ab(c1) ab(c3)
//
// followed by an empty line unless -silent. No cost is printed, also not
// under -FDmincost: the records reported there are the optimal diagnoses.
#include <cstdlib>
#include <iostream>

#include "base/exit.h"
#include "base/settings.h"
#include "frontends/diagnosis/diag.h"
#include "generation/generate.h"
#include "model/interpret.h"

namespace {

// Prints " " and hypothesis i for a true _sol(i) atom; other atoms are skipped.
struct DiagAtomPrinter {
    std::ostream& out;
    unsigned sol;   // predicate index of _sol
    void operator()(const ATOM& a) const {
        if (a.getIndex() != sol) return;
        if (a.getArity() != 1 || !a.getParam(0).isString()) InternalError("DiagAtomPrinter");
        const unsigned long i = std::strtoul(a.getParam(0).getText(), nullptr, 10);
        if (i < 1 || i > diagH.size()) InternalError("DiagAtomPrinter");
        out << ' ' << diagH[i - 1].atom;
    }
};

} // namespace

bool DiagCallback(MODEL_GENERATOR* mg, const INTERPRET* I, const GINTERPRET* G) {
    std::ostream& out = std::cout;
    out << "Diagnosis:";
    // Without a _sol predicate no answer set assumes a hypothesis.
    const auto [sol, known] = ATOM::Predicates.find(SOL);
    DiagAtomPrinter print{out, sol};
    if (known && I) I->getPositive().foreach(print);
    if (known && G) {
        const unsigned n = G->size();
        for (unsigned a = 0; a < n; ++a)
            if ((*G)[a] > 3) print(GATOM(a).getAtom());
    }
    out << "\n";
    if (!OptionSilent) out << "\n";
    out.flush();
    if (!mg) return true;
    ++mg->answerSetsPrinted;
    if (mg->answerSetsPrinted == 1 && mg->firstAnswerTimer.isRunning()) mg->firstAnswerTimer.stop();
    if (mg->modelsWanted != 0 && mg->modelsWanted == mg->answerSetsPrinted) mg->stopRequest = 1;
    return true;
}
