// Oracle choice (see oracles.h) and the oracle list of an OrderedBody: the pattern test, the
// cost of a pattern, and the recording of the oracle chosen for each external literal by
// its body index, which the join reads back when it reaches the literal.
#include "grounding/oracles.h"

#include "grounding/grounding-internal.h"

namespace grounding {

// One letter per argument, built from the variable bindings known where the literal is placed; the
// oracle chooser compares it with each oracle pattern.
std::string getActualPattern(LitInfo const& lit, bool const* bound) {
    std::string p(lit.arity, 'o');
    for (unsigned j = 0; j < lit.arity; ++j) {
        TERM const& t = lit.args[j];
        if (!t.isVar() || bound[t.getVar()]) p[j] = 'i';
    }
    return p;
}

namespace {

// An oracle letter `i` serves only an argument that is known; `o` and `x` serve either case.
// Example: oracle `io` serves actual `ii` and `io` but not `oi`.
inline bool letterServes(char oracleLetter, char actualLetter) {
    return oracleLetter != 'i' || actualLetter == 'i';
}

// Any letter other than `i` and `x` costs 5, which covers `o`.
int letterCost(char c) {
    switch (c) {
        case 'i': return 2;
        case 'x': return 3;
        default: return 5;
    }
}

}  // namespace

bool checkForCompatibility(std::string const& actual, std::string const& pattern) {
    std::size_t L = actual.size();
    // Without a trailing `r` the pattern needs exactly one letter per argument, checked position
    // by position.
    if (pattern.empty() || pattern.back() != 'r') {
        if (pattern.size() != L) return false;
        for (std::size_t j = 0; j < L; ++j)
            if (!letterServes(pattern[j], actual[j])) return false;
        return true;
    }
    // With `r`, the t letters before it cover the first t arguments, and the rest are checked only
    // when the repeated letter is `i`. Example: `ir` accepts `iii` but refuses `iio`; `or` accepts
    // any actual of at least one letter.
    std::size_t t = pattern.size() - 1;  // the letters before `r`
    if (t == 0 || t > L) return false;
    for (std::size_t j = 0; j < t; ++j)
        if (!letterServes(pattern[j], actual[j])) return false;
    if (pattern[t - 1] == 'i')
        for (std::size_t j = t; j < L; ++j)
            if (actual[j] != 'i') return false;
    return true;
}

bool isAdmissible(LitInfo const& lit, std::string const& actual, std::vector<ORACLE>& out) {
    out.clear();
    auto it = ExtBuiltins.find(lit.pred);
    if (it == ExtBuiltins.end()) return false;
    for (ORACLE const& o : it->second.oracles)
        if (o.function && checkForCompatibility(actual, o.pattern)) out.push_back(o);
    return !out.empty();
}

// Example: pattern `ior` for four arguments costs 2 + 5 + (4 - 2) * 5 = 17; an `r` at index 0 adds
// nothing.
int getValue(std::string const& pattern, std::string const& actual) {
    int L = static_cast<int>(actual.size());
    int cost = 0;
    for (std::size_t t = 0; t < pattern.size(); ++t) {
        char c = pattern[t];
        if (c == 'r') {
            if (t > 0) cost += (L - static_cast<int>(t)) * letterCost(pattern[t - 1]);
        } else {
            cost += letterCost(c);
        }
    }
    return cost;
}

ORACLE const& cheapestOracle(std::vector<ORACLE> const& admissible, std::string const& actual) {
    std::size_t best = 0;
    int bestCost = getValue(admissible[0].pattern, actual);
    for (std::size_t k = 1; k < admissible.size(); ++k) {
        int c = getValue(admissible[k].pattern, actual);
        if (c < bestCost) {
            best = k;
            bestCost = c;
        }
    }
    return admissible[best];
}

// Keeps one entry per body index: a later choice for the same literal, such as after a reordering,
// replaces the earlier one.
void OrderedBody::chooseOracle(std::vector<ORACLE> const& admissible, unsigned bodyIdx, std::string const& actual) {
    ORACLE const& choice = cheapestOracle(admissible, actual);
    for (auto& entry : oracles)
        if (entry.first == bodyIdx) {
            entry.second = choice;
            return;
        }
    oracles.emplace_back(bodyIdx, choice);
}

bool OrderedBody::getAssociatedOracle(unsigned bodyIdx, ORACLE& out) const {
    for (auto const& entry : oracles)
        if (entry.first == bodyIdx) {
            out = entry.second;
            return true;
        }
    return false;
}

// Returns a pointer into the oracle vector, so it stays usable only until chooseOracle appends a
// new entry; getAssociatedOracle copies instead.
ORACLE const* OrderedBody::associatedOracle(unsigned bodyIdx) const {
    for (auto const& entry : oracles)
        if (entry.first == bodyIdx) return &entry.second;
    return nullptr;
}

}  // namespace grounding
