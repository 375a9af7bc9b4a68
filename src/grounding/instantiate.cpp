// Body instantiation: the backtracking join that enumerates the substitutions satisfying a
// body and hands each to the add operation of its clause kind.
//
// The join walks the literals in the order of the OrderedBody, with one cell per literal
// that needs candidates, and jumps back by the conflict sets of BACKJUMPING: after a failure
// to the latest literal that bound a variable involved in it, after a solution to the latest
// literal that bound an output variable. For a recursive rule under semi-naive evaluation
// one call runs one pass per recursive literal holding the delta role.
//
// A literal that cannot produce a new candidate (a negated literal, a positive literal with
// every argument known, an `==`, an external built-in, an aggregate) holds at most once per arrival: when
// the join comes back to one it fails at once. Together with the binder rule of
// BACKJUMPING this guarantees that every path through the join ends.
#include <algorithm>

#include "grounding/grounding-internal.h"

namespace grounding {

void GroundingState::pushCell(OrderedBody const& body, unsigned pos) {
    cells.emplace_back();
    makeCell(cells.back(), body.getLiteral(pos), body.rangeAt(pos));
    cells.back().bodyIndex = body.bodyIndex(pos);
}

void GroundingState::Restore(LitInfo const& l, cell const& c) {
    if (l.agg) {
        RestoreAggregate(l);
        return;
    }
    uint64_t f = c.freeVars;
    while (f) {
        unsigned j = static_cast<unsigned>(__builtin_ctzll(f));
        f &= f - 1;
        if (j < l.arity && l.args[j].isVar()) substitution[l.args[j].getVar()] = TERM::null();
    }
}

void GroundingState::backToLit(OrderedBody const& body, int& cursor, int target) {
    while (cursor != target) {
        if (cursor == 0) break;
        LitInfo const& l = body.getLiteral(static_cast<unsigned>(cursor));
        if (!l.neg || l.agg) {
            if (!cells.empty()) {
                Restore(l, cells.back());
                cells.pop_back();
            }
        }
        --cursor;
    }
    if (!cells.empty()) {
        Restore(body.getLiteral(static_cast<unsigned>(cursor)), cells.back());
        if (target == -1) cells.pop_back();
    }
}

void GroundingState::InstantiateBody(OrderedBody& body, int kind, bool exit, void const* clause,
                                     bool& changed, unsigned component, VarMask headVars) {
    unsigned const n = body.size();
    BACKJUMPING bj(headVars);
    bj.computeStructures(body, allTrue.get(), solved.get(), kind);
    int cursor = 0;
    int solutionTarget = -1;
    bool forward = true;
    bool stop = false;
    matchedId.assign(n, NO_ID);
    haveMatched = true;
    cells.clear();
    pushCell(body, 0);

    VarMask clauseVars = 0;
    for (unsigned p = 0; p < n; ++p) clauseVars |= body.getLiteral(p).vars | body.getLiteral(p).aggVars;
    auto unbindAll = [this, clauseVars]() {
        VarMask v = clauseVars;
        while (v) {
            unsigned x = static_cast<unsigned>(__builtin_ctzll(v));
            v &= v - 1;
            substitution[x] = TERM::null();
        }
    };

    while (!stop) {
        unsigned p = static_cast<unsigned>(cursor);
        LitInfo const& l = body.getLiteral(p);
        bool holds;
        if (l.agg) {
            // An aggregate yields at most one outcome per arrival: coming back to it fails.
            if (!forward) {
                holds = false;
            } else {
                MatchAggregate(l);
                if (status == GROUND_ERROR) return;
                holds = !checkViolatedAggregate(l);
            }
        } else if (l.neg && l.type != PREDICATE_NAMES::PRED_EXTBUILTIN) {
            if (!forward) holds = false;
            else if (l.type == PREDICATE_NAMES::PRED_NATIVE) holds = negatedBuiltinHolds(l);
            else holds = !negativeLiteralIsFalse(l);
        } else if (l.type == PREDICATE_NAMES::PRED_NATIVE) {
            holds = MatchBuiltin(l, cells.back());
        } else if (l.type == PREDICATE_NAMES::PRED_EXTBUILTIN) {
            holds = forward && MatchExternalBuiltin(l, body.bodyIndex(p), body);
        } else {
            cell& c = cells.back();
            if (c.allBound && !forward) holds = false;
            else holds = Match(l, c);
        }

        if (holds) {
            forward = true;
            ++cursor;
            if (static_cast<unsigned>(cursor) == n) {
                addSolution(kind, clause, changed, component);
                if (status == GROUND_INCONSISTENT) return;
                forward = false;
                --cursor;
                solutionTarget = bj.greatestBinderOV;
                if (solutionTarget != -1) {
                    backToLit(body, cursor, solutionTarget);
                    bj.keepConflictsBelow(solutionTarget);
                } else {
                    backToLit(body, cursor, -1);
                    stop = true;
                }
            } else {
                LitInfo const& next = body.getLiteral(static_cast<unsigned>(cursor));
                if (!(next.neg && !next.agg)) pushCell(body, static_cast<unsigned>(cursor));
            }
            continue;
        }

        // Failure at p.
        int a = bj.closestBinder[p];
        bj.updateConflictSet(body, p);
        int c = bj.computeClosestBinderCS(p);
        if (forward) solutionTarget = std::min(solutionTarget, a);
        else if (static_cast<int>(p) == solutionTarget) solutionTarget = bj.closestOutputBinder[p];
        if ((forward && a == -1) || (!forward && c == -1 && solutionTarget == -1)) backToLit(body, cursor, -1);
        if (cursor != 0) {
            if (forward) {
                backToLit(body, cursor, a);
                bj.keepConflictsBelow(a);
                forward = false;
            } else {
                int target = std::max(c, solutionTarget);
                backToLit(body, cursor, target);
                bj.keepConflictsBelow(target);
            }
            continue;
        }

        // The pass is used up.
        if (kind != 0 || exit || body.atEnd()) {
            stop = true;
            break;
        }
        body.Reorder();
        while (body.noGround()) {
            if (body.atEnd()) {
                stop = true;
                break;
            }
            body.Reorder();
        }
        if (stop) break;
        bj.resetStructures();
        solutionTarget = -1;
        bj.computeStructures(body, allTrue.get(), solved.get(), kind);
        cursor = 0;
        forward = true;
        cells.clear();
        unbindAll();
        pushCell(body, 0);
    }
    // Every binding of the clause is undone, whatever path ended the join.
    cells.clear();
    unbindAll();
    haveMatched = false;
}

}  // namespace grounding
