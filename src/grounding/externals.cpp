// External built-in literals in the join: the comparisons and arithmetic the parser writes
// as `#name(...)` literals, and the predicates of external libraries.
//
// The literal is not matched against atoms: the oracle that the cost-based ordering chose
// for it at its place is called once per arrival, with one CONSTANT per argument (null for
// an unbound variable), and its answer is read back: unbound variables are bound to the
// values it filled in, bound ones are compared with what it left there. A negated literal
// holds exactly when its oracle returns false. Integer outputs must lie in 0..MaxInteger,
// the range of the program's integers; a value outside makes the literal false.
#include <cstring>
#include <iostream>

#include "base/exit.h"
#include "base/settings.h"
#include "grounding/grounding-internal.h"
#include "plugin/tarnoc.h"

namespace grounding {

namespace {

// The argument array handed to every oracle; made once, reused by every call.
CONSTANT* argumentArray() {
    static CONSTANT* args = new CONSTANT[MAX_VARIABLES];
    return args;
}

// Whether the value an oracle left at a known position is the value that was there.
bool sameAsSlot(CONSTANT const& c, TERM const& t) {
    switch (c.getType()) {
        case CONSTANT::INTEGER: return t.isInteger() && t.getInt() == c.toInt();
        case CONSTANT::SYMBOL:
        case CONSTANT::STRING: {
            // Strings keep their double quotes in both forms, so texts compare directly.
            if (!t.isString()) return false;
            char* text = c.isString() ? c.toQuotedString() : c.toSymbol();
            bool same = text && std::strcmp(text, t.getText()) == 0;
            delete[] text;
            return same;
        }
        default: return false;
    }
}

[[noreturn]] void unfilledOutput(LitInfo const& l, unsigned position) {
    std::cerr << "Error: the external predicate " << ATOM::Predicates.getName(l.pred)
              << " returned true without a value for its argument " << position + 1 << "." << std::endl;
    SafeExit(1);
}

}  // namespace

bool GroundingState::MatchExternalBuiltin(LitInfo const& l, unsigned bodyIndex, OrderedBody const& body) {
    ORACLE const* oracle = body.associatedOracle(bodyIndex);
    if (!oracle || !oracle->function) return false;
    CONSTANT* args = argumentArray();
    unsigned n = l.arity;
    int slot[MAX_VARIABLES];
    for (unsigned i = 0; i < n; ++i) {
        TERM const& t = l.args[i];
        if (!t.isVar()) {
            args[i] = t.toConstant();
            slot[i] = -1;
        } else {
            TERM const& v = substitution[t.getVar()];
            args[i] = v.isNull() ? CONSTANT() : v.toConstant();
            slot[i] = static_cast<int>(t.getVar());
        }
    }
    bool result = oracle->function(args, n);
    if (!result) return l.neg;
    for (unsigned i = 0; i < n; ++i) {
        if (slot[i] < 0) continue;
        TERM& s = substitution[slot[i]];
        CONSTANT const& c = args[i];
        if (s.isNull()) {
            if (c.isNull()) unfilledOutput(l, i);
            if (c.isInt()) {
                if (MaxInteger == -1) {
                    std::cerr << "Error: arithmetics is only supported if #maxint has been set." << std::endl;
                    SafeExit(1);
                }
                int v = c.toInt();
                if (v < 0 || v > MaxInteger) return false;
                s = TERM::integer(v);
            } else {
                s = TERM::fromConstant(c);
            }
        } else if (!sameAsSlot(c, s)) {
            return false;
        }
    }
    return !l.neg;
}

}  // namespace grounding
