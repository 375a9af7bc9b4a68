// Literal matching: a positive literal against the candidates of its cell, the native
// built-ins `==` and `#int`, negated literals, and positive literals whose arguments are all
// known (one lookup). Bindings are made in the grounder's substitution in place.
//
// A negated native built-in is decided by the built-in itself: `not X == Y` holds exactly
// when X and Y differ, `not #int(X)` exactly when X is not an integer.
#include <iostream>

#include "base/exit.h"
#include "base/settings.h"
#include "grounding/grounding-internal.h"

namespace grounding {

namespace {

// Equality of two values as `==` sees it: same kind, and the same value word (interned
// constants), integers by value.
bool sameValue(TERM const& a, TERM const& b) {
    if (a.getKind() != b.getKind()) return false;
    switch (a.getKind()) {
        case TERM::INTEGER: return a.getValue() == b.getValue() || a.getInt() == b.getInt();
        case TERM::NULL_TERM: return true;
        default: return a.getValue() == b.getValue();
    }
}

inline bool sameWord(TERM const& a, TERM const& b) {
    return a.getKind() == b.getKind() && a.getValue() == b.getValue();
}

[[noreturn]] void noMaxInteger() {
    std::cerr << "Error: #int is used but no upper integer bound is set (give #maxint or -N=)."
              << std::endl;
    SafeExit(1);
}

}  // namespace

void GroundingState::instantiateArgs(TERM const* args, unsigned n, TERM* buf) const {
    for (unsigned j = 0; j < n; ++j) {
        TERM const& t = args[j];
        if (t.isVar() && !substitution[t.getVar()].isNull()) buf[j] = substitution[t.getVar()];
        else buf[j] = t;
    }
}

uint32_t GroundingState::findInstance(unsigned pred, TERM const* args, unsigned n) const {
    TERM buf[MAX_VARIABLES];
    instantiateArgs(args, n, buf);
    return store.find(pred, buf, n);
}

uint32_t GroundingState::internInstance(unsigned pred, TERM const* args, unsigned n) {
    TERM buf[MAX_VARIABLES];
    instantiateArgs(args, n, buf);
    return store.intern(pred, buf, n);
}

bool GroundingState::Match(LitInfo const& l, cell& c) {
    if (l.type == PREDICATE_NAMES::PRED_NATIVE) return MatchBuiltin(l, c);
    if (c.allBound) return matchBoundLiteral(l, &matchedId[c.bodyIndex]);
    if (!c.hasCursor) return false;
    while (c.cur != c.end) {
        uint32_t id = *c.cur;
        TERM const* cand = store.argsOf(id);
        bool ok = store.arityOf(id) == l.arity;
        unsigned j = 0;
        for (; ok && j < l.arity; ++j) {
            TERM const& a = l.args[j];
            if ((c.freeVars >> j & 1) && substitution[a.getVar()].isNull()) {
                substitution[a.getVar()] = cand[j];
            } else {
                TERM const& v = a.isVar() ? substitution[a.getVar()] : a;
                if (!sameWord(cand[j], v)) ok = false;
            }
        }
        if (ok) {
            matchedId[c.bodyIndex] = id;
            advance(c);
            return true;
        }
        // Undo the bindings made for this candidate (positions before the failing one).
        for (unsigned k = 0; k + 1 < j; ++k)
            if (c.freeVars >> k & 1) substitution[l.args[k].getVar()] = TERM::null();
        advance(c);
    }
    return false;
}

bool GroundingState::MatchBuiltin(LitInfo const& l, cell& c) {
    if (l.isInt()) {
        if (MaxInteger == -1) noMaxInteger();
        TERM const& a = l.args[0];
        TERM v = a.isVar() ? substitution[a.getVar()] : a;
        if (v.isNull()) {
            int next = c.builtinCounter;
            if (next > MaxInteger) return false;
            c.builtinCounter = next + 1;
            substitution[a.getVar()] = TERM::integer(next);
            return true;
        }
        if (v.isInteger()) {
            if (c.builtinCounter != 0) return false;
            c.builtinCounter = 1;
            return true;
        }
        return false;
    }
    if (c.builtinCounter != 0) return false;
    c.builtinCounter = 1;
    if (l.arity < 2) return false;
    TERM const& a = l.args[0];
    TERM const& b = l.args[1];
    TERM x = a.isVar() ? substitution[a.getVar()] : a;
    TERM y = b.isVar() ? substitution[b.getVar()] : b;
    return sameValue(x, y);
}

bool GroundingState::negatedBuiltinHolds(LitInfo const& l) const {
    if (l.isInt()) {
        if (MaxInteger == -1) noMaxInteger();
        TERM const& a = l.args[0];
        TERM v = a.isVar() ? substitution[a.getVar()] : a;
        if (v.isNull()) return false;  // some integer satisfies #int(X)
        return !v.isInteger();
    }
    if (l.arity < 2) return true;
    TERM const& a = l.args[0];
    TERM const& b = l.args[1];
    TERM x = a.isVar() ? substitution[a.getVar()] : a;
    TERM y = b.isVar() ? substitution[b.getVar()] : b;
    return !sameValue(x, y);
}

bool GroundingState::negativeLiteralIsFalse(LitInfo const& l) const {
    uint32_t id = findInstance(l.pred, l.args, l.arity);
    if (id == NO_ID) return false;
    if (l.type == PREDICATE_NAMES::PRED_EDB) return store.flags(id) & AtomStore::F_EDB;
    if (store.flags(id) & AtomStore::F_ITRUE) return true;
    return useDelta && inOld(id, true);
}

bool GroundingState::matchBoundLiteral(LitInfo const& l, uint32_t* found) const {
    uint32_t id = findInstance(l.pred, l.args, l.arity);
    if (found) *found = id;
    if (id == NO_ID) return false;
    uint8_t f = store.flags(id);
    if (l.type == PREDICATE_NAMES::PRED_EDB) return f & AtomStore::F_EDB;
    if (f & (AtomStore::F_ITRUE | AtomStore::F_IUNDEF)) return true;
    return useDelta && (inOld(id, true) || inOld(id, false));
}

}  // namespace grounding
