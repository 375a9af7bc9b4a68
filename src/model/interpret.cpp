// Printing of ground interpretations for answers.
#include "model/interpret.h"

#include <algorithm>
#include <ostream>

#include "model/program.h"

unsigned GINTERPRET::SIZE = 0;

bool GINTERPRET::printCensored(std::ostream& os, bool printedBefore) const {
    bool printedHere = false;
    unsigned n = std::min<unsigned>(size(), GATOM::count());
    for (unsigned i = 0; i < n; ++i) {
        if (values_[i] <= 3) continue;
        const ATOM& a = GATOM::h2iTable[i];
        if (a.getPredItem().isCensored()) continue;
        if (printedBefore || printedHere) os << ", ";
        if (ObjectsExist)
            a.printWithoutObjectID(os);
        else
            os << a;
        printedHere = true;
    }
    return printedHere;
}
