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
#include <vector>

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

// A CONSTANT owns a copy of its text, so making one for a symbol argument on every call would
// allocate on every arrival. The CONSTANTs of symbols are made once instead: `master` holds
// one per symbol (by its index in TERM::Strings), and each argument position keeps copies
// that it lends to the argument array for one call and takes back after it. A copy that an
// oracle changed is made again from the master, so no call sees what an earlier one left.
struct SymbolConstants {
    std::vector<CONSTANT> master;
    std::vector<CONSTANT> byPosition[MAX_VARIABLES];

    CONSTANT const& of(TERM t) {
        unsigned i = t.getValue();
        if (i >= master.size()) master.resize(TERM::Strings.size());
        if (master[i].isNull()) master[i] = t.toConstant();
        return master[i];
    }
    // Moves the position's copy of `t` into `slot`.
    void lend(unsigned position, TERM t, CONSTANT& slot) {
        CONSTANT const& m = of(t);
        std::vector<CONSTANT>& v = byPosition[position];
        unsigned i = t.getValue();
        if (i >= v.size()) v.resize(master.size());
        if (v[i].isNull()) v[i] = m;
        slot = std::move(v[i]);
    }
    // Takes back what `slot` holds after the call.
    void takeBack(unsigned position, TERM t, CONSTANT& slot) {
        CONSTANT& c = byPosition[position][t.getValue()];
        c = std::move(slot);
        CONSTANT const& m = master[t.getValue()];
        if (c.getType() != m.getType() || !(c == m)) c = m;
    }
};

SymbolConstants& symbolConstants() {
    static SymbolConstants* cache = new SymbolConstants();
    return *cache;
}

// A symbol term (not a quoted string): its CONSTANT is lent from the cache.
inline bool lendable(TERM const& t) { return t.isString() && t.getText()[0] != '"'; }

// Whether the value an oracle left at a known position is the value that was there.
bool sameAsSlot(CONSTANT const& c, TERM const& t) {
    switch (c.getType()) {
        case CONSTANT::INTEGER: return t.isInteger() && t.getInt() == c.toInt();
        case CONSTANT::SYMBOL:
            if (lendable(t)) return c == symbolConstants().of(t);   // same texts, no copy made
            [[fallthrough]];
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
    SymbolConstants& symbols = symbolConstants();
    unsigned n = l.arity;
    int slot[MAX_VARIABLES];
    TERM given[MAX_VARIABLES];   // the value passed at each position (null: none)
    for (unsigned i = 0; i < n; ++i) {
        TERM const& t = l.args[i];
        given[i] = t.isVar() ? substitution[t.getVar()] : t;
        slot[i] = t.isVar() ? static_cast<int>(t.getVar()) : -1;
        if (lendable(given[i])) symbols.lend(i, given[i], args[i]);
        else if (given[i].isNull()) args[i] = CONSTANT();
        else args[i] = given[i].toConstant();
    }
    bool result = oracle->function(args, n);
    bool holds = result && bindOutputs(l, args, slot);
    for (unsigned i = 0; i < n; ++i)
        if (lendable(given[i])) symbols.takeBack(i, given[i], args[i]);
    if (!result) return l.neg;
    return holds && !l.neg;   // an oracle's answer that the bindings contradict fails either way
}

// Binds the unbound variables to what the oracle filled in and compares the bound ones with
// what it left; false when the literal does not hold after all.
bool GroundingState::bindOutputs(LitInfo const& l, CONSTANT* args, int const* slot) {
    unsigned n = l.arity;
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
    return true;
}

}  // namespace grounding
