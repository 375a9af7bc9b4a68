// The subset-minimal diagnosis encoding (-FDmin, -FRmin).
//
// The plain guess picks the set S of assumed hypotheses. Within the same
// program, theory copy j (predicates renamed "=p", with the copy number as
// one more, last argument) assumes S without hypothesis j. A copy fails
// (_notobs(j)) when, abductively, it misses an observation, or, consistency-
// based, it violates a negative observation or a theory constraint. A chain
// _isntsol(0), ..., _isntsol(n) passes from i to its successor j when copy j
// fails or j is not in S; the constraint :- not _isntsol(n). keeps only the
// guesses in which every assumed hypothesis is needed. Checking one removal
// at a time suffices because the admitted theories are monotone in the
// assumed hypotheses (abductive: no negation; consistency-based: ab only
// under negation).
//
// Body literals over predicates that are the same in every copy (facts
// only, built-ins) stay as they are. A copied rule keeps its own variables;
// the copy-number variable is numbered above them.
#include <cstring>
#include <iostream>
#include <string>

#include "base/exit.h"
#include "base/settings.h"
#include "frontends/diagnosis/diag.h"
#include "frontends/diagnosis/diag_terms.h"
#include "model/program.h"

namespace {

// The variables of the generated rules that have no variables of their own.
constexpr unsigned VAR_X = 26, VAR_J = 27, VAR_I = 28, VAR_K = 29;

[[noreturn]] void refuse(const std::string& message) {
    std::cerr << message << std::endl;
    SafeExit(1);
}

TERM var(unsigned n) { return TERM::variable(n); }

// The copy of an atom in the theory copy named by `j` (a variable or a constant).
ATOM copyOf(const ATOM& a, TERM j) {
    std::vector<TERM> args(a.getArgs());
    args.push_back(j);
    return ATOM(("=" + std::string(a.getName())).c_str(), std::move(args), PREDICATE_NAMES::PRED_IDB);
}

// A predicate that means the same in every copy.
bool sharedByCopies(const LITERAL& l) {
    const PREDICATE_NAMES::TYPE t = l.getType();
    return t == PREDICATE_NAMES::PRED_EDB || t == PREDICATE_NAMES::PRED_NATIVE ||
           t == PREDICATE_NAMES::PRED_EXTBUILTIN;
}

// The body in copy J, followed by _hyp(J).
CONJUNCTION copyBody(const CONJUNCTION* body, TERM j) {
    CONJUNCTION out;
    if (body)
        for (const LITERAL& l : *body) out.add(sharedByCopies(l) ? l : LITERAL(copyOf(l, j), l.isNegative()));
    out.add(LITERAL(diagAtom(HYP, {j}), false));
    return out;
}

// One more than the highest variable number of the head and body.
unsigned nextVariable(const DISJUNCTION* head, const CONJUNCTION* body) {
    unsigned next = body ? body->get_next_variable_number() : 0;
    if (head)
        for (const ATOM& a : *head)
            for (const TERM& t : a.getArgs())
                if ((t.isVar() || t.isFunctionPlaceholder()) && t.getVar() + 1 > next) next = t.getVar() + 1;
    return next;
}

// The copy-number variable of a copied rule or constraint: above the rule's
// own variables, and within the limit of variables per rule.
TERM copyVariable(const DISJUNCTION* head, const CONJUNCTION* body) {
    unsigned j = nextVariable(head, body);
    if (j < VAR_J) j = VAR_J;
    if (j >= MAX_VARIABLES)
        refuse("Cannot perform minimal diagnostic reasoning: a rule or constraint of the theory has too many "
               "variables to be copied.");
    return var(j);
}

// A copy has one argument more than the atom it copies.
void checkCopyArity(const ATOM& a) {
    if (a.getArity() + 1 > MAX_VARIABLES)
        refuse(std::string("Cannot perform minimal diagnostic reasoning: the copy of ") + a.getName() +
               " would have too many arguments.");
}

// What the copies cannot represent is refused before anything is added:
// aggregates (no copy is defined for them), rules whose copy exceeds the
// limit of variables, atoms whose copy exceeds the limit of arguments.
void checkCopyable(const RULES& idb, size_t rules, const std::vector<WEIGHTEDATOM>& hyps,
                   const std::vector<LITERAL>& obs, const CONSTRAINTS& cons, size_t constraints, bool reiter) {
    const char* aggregates = "Cannot perform minimal diagnostic reasoning for theories with aggregates.";
    auto checkBody = [&](const CONJUNCTION& body) {
        for (const LITERAL& l : body) {
            if (l.isAggregate() || l.getType() == PREDICATE_NAMES::PRED_AGGREGATE) refuse(aggregates);
            if (!sharedByCopies(l)) checkCopyArity(l);
        }
    };
    for (size_t r = 0; r < rules; ++r) {
        if (idb[r].getBody()) checkBody(*idb[r].getBody());
        if (idb[r].getHead())
            for (const ATOM& a : *idb[r].getHead()) checkCopyArity(a);
        copyVariable(idb[r].getHead(), idb[r].getBody());
    }
    for (size_t c = 0; c < constraints; ++c) {
        checkBody(cons[c]);
        if (reiter) copyVariable(nullptr, &cons[c]);
    }
    for (const LITERAL& o : obs) checkCopyArity(o);
    for (const WEIGHTEDATOM& h : hyps) checkCopyArity(h.atom);
}

void addRule(RULES& idb, ATOM&& head, CONJUNCTION&& body) { idb.emplace_back(DISJUNCTION{std::move(head)}, std::move(body)); }

void addFact(RULES& idb, ATOM&& head) { idb.emplace_back(DISJUNCTION{std::move(head)}); }

CONJUNCTION body(std::initializer_list<LITERAL> literals) {
    CONJUNCTION out;
    for (const LITERAL& l : literals) out.add(l);
    return out;
}

LITERAL pos(ATOM&& a) { return LITERAL(std::move(a), false); }
LITERAL neg(ATOM&& a) { return LITERAL(std::move(a), true); }

// Each theory rule in copy J.
void RewriteTheory(RULES& idb, size_t rules) {
    for (size_t r = 0; r < rules; ++r) {
        const TERM j = copyVariable(idb[r].getHead(), idb[r].getBody());
        DISJUNCTION head;
        for (const ATOM& a : *idb[r].getHead()) head.push_back(copyOf(a, j));
        CONJUNCTION b = copyBody(idb[r].getBody(), j);
        idb.emplace_back(std::move(head), std::move(b));   // may reallocate: idb[r] read before
    }
}

// _notobs(J) :- <constraint body in copy J>, _hyp(J).
void RewriteConstraints(RULES& idb, const CONSTRAINTS& cons, size_t constraints) {
    for (size_t c = 0; c < constraints; ++c) {
        const TERM j = copyVariable(nullptr, &cons[c]);
        addRule(idb, diagAtom(NOTOBS, {j}), copyBody(&cons[c], j));
    }
}

// _sol1(I, J) :- _sol(I), _hyp(J), not _eq(I, J).
void CreateNewRule(RULES& idb) {
    addRule(idb, diagAtom(SOL1, {var(VAR_I), var(VAR_J)}),
            body({pos(diagAtom(SOL, {var(VAR_I)})), pos(diagAtom(HYP, {var(VAR_J)})),
                  neg(diagAtom(EQ, {var(VAR_I), var(VAR_J)}))}));
}

// _eq(K, K) :- _hyp(K).
void CreateNewRule1(RULES& idb) {
    addRule(idb, diagAtom(EQ, {var(VAR_K), var(VAR_K)}), body({pos(diagAtom(HYP, {var(VAR_K)}))}));
}

// Consistency-based: _eq(i, k). for two hypotheses with the same atom. Such
// hypotheses are assumed together or not at all (:- h_i, not _sol(i).), so
// the copy that drops one of them must drop all of them: with the atom still
// assumed through the other one, the copy would stand for no guess at all,
// and S could be taken as minimal while S without the whole group is valid.
void AddSameAtomPairs(RULES& idb, const std::vector<WEIGHTEDATOM>& hyps) {
    for (unsigned i = 1; i <= hyps.size(); ++i)
        for (unsigned k = 1; k <= hyps.size(); ++k)
            if (k != i && hyps[k - 1].atom == hyps[i - 1].atom)
                addFact(idb, diagAtom(EQ, {diagNumber(i), diagNumber(k)}));
}

// _isntsol(J) :- _isntsol(I), _succ(I, J), _notobs(J).
void CreateNewRule2c(RULES& idb) {
    addRule(idb, diagAtom(ISNTSOL, {var(VAR_J)}),
            body({pos(diagAtom(ISNTSOL, {var(VAR_I)})), pos(diagAtom(SUCC, {var(VAR_I), var(VAR_J)})),
                  pos(diagAtom(NOTOBS, {var(VAR_J)}))}));
}

// _isntsol(J) :- _isntsol(I), _succ(I, J), not _sol(J).
void CreateNewRule2d(RULES& idb) {
    addRule(idb, diagAtom(ISNTSOL, {var(VAR_J)}),
            body({pos(diagAtom(ISNTSOL, {var(VAR_I)})), pos(diagAtom(SUCC, {var(VAR_I), var(VAR_J)})),
                  neg(diagAtom(SOL, {var(VAR_J)}))}));
}

// Abductive: _notobs(J) :- _hyp(J), not =q(u, J).
void CreateNewRule3(RULES& idb, const std::vector<LITERAL>& obs) {
    for (const LITERAL& o : obs)
        addRule(idb, diagAtom(NOTOBS, {var(VAR_J)}),
                body({pos(diagAtom(HYP, {var(VAR_J)})), neg(copyOf(o, var(VAR_J)))}));
}

// Consistency-based: =q(u, J) :- _hyp(J). for a positive observation,
// _notobs(J) :- _hyp(J), =q(u, J). for a negative one.
void CreateNewRule3a(RULES& idb, const std::vector<LITERAL>& obs) {
    for (const LITERAL& o : obs) {
        if (o.isNegative())
            addRule(idb, diagAtom(NOTOBS, {var(VAR_J)}),
                    body({pos(diagAtom(HYP, {var(VAR_J)})), pos(copyOf(o, var(VAR_J)))}));
        else
            addRule(idb, copyOf(o, var(VAR_J)), body({pos(diagAtom(HYP, {var(VAR_J)}))}));
    }
}

// _notobs(J) :- =p_i(t_i, J), _hyp(J), not _sol1(i, J).
// Copy J derives an abnormality it does not assume. Under the preconditions
// ab heads no theory rule, so =p_i(t_i, J) is derived only from the _sol1
// atoms of the hypotheses with that same atom: for an atom listed once the
// body can never hold, and the rule is left out. Such a rule would keep
// _notobs(J) undefined until every hypothesis is decided, so the search
// could no longer cut off a non-minimal guess early.
void MinimalityReiterConstraints(RULES& idb, const std::vector<WEIGHTEDATOM>& hyps) {
    for (unsigned i = 1; i <= hyps.size(); ++i) {
        bool shared = false;
        for (unsigned k = 1; k <= hyps.size() && !shared; ++k)
            shared = k != i && hyps[k - 1].atom == hyps[i - 1].atom;
        if (!shared) continue;
        addRule(idb, diagAtom(NOTOBS, {var(VAR_J)}),
                body({pos(copyOf(hyps[i - 1].atom, var(VAR_J))), pos(diagAtom(HYP, {var(VAR_J)})),
                      neg(diagAtom(SOL1, {diagNumber(i), var(VAR_J)}))}));
    }
}

// _hyp(i). _succ(i-1, i).
void AddHyp_AddSucc(RULES& idb, const std::vector<WEIGHTEDATOM>& hyps) {
    for (unsigned i = 1; i <= hyps.size(); ++i) {
        addFact(idb, diagAtom(HYP, {diagNumber(i)}));
        addFact(idb, diagAtom(SUCC, {diagNumber(i - 1), diagNumber(i)}));
    }
}

// =p_i(t_i, J) :- _sol1(i, J).
void RewriteRules(RULES& idb, const std::vector<WEIGHTEDATOM>& hyps) {
    for (unsigned i = 1; i <= hyps.size(); ++i)
        addRule(idb, copyOf(hyps[i - 1].atom, var(VAR_J)), body({pos(diagAtom(SOL1, {diagNumber(i), var(VAR_J)}))}));
}

} // namespace

void CreateMinDiagnosis(RULES& idb, size_t rules, const std::vector<WEIGHTEDATOM>& hyps,
                        const std::vector<LITERAL>& obs, CONSTRAINTS& cons, size_t constraints) {
    bool disjunctive = false, negation = false;
    for (size_t r = 0; r < rules && !(disjunctive && negation); ++r) {
        if (idb[r].isDisjunctive()) disjunctive = true;
        if (idb[r].getBody() && idb[r].getBody()->negativeCount() > 0) negation = true;
    }
    // Theory constraints are not copied: one with default negation could hold
    // for S and fail for a subset, so its subsets would be judged wrongly.
    for (size_t c = 0; c < constraints && !negation; ++c)
        if (cons[c].negativeCount() > 0) negation = true;
    for (const LITERAL& o : obs)
        if (o.isNegative()) negation = true;
    if (disjunctive)
        refuse("Cannot perform minimal diagnostic reasoning for disjunctive theories -- that task is $Sigma^P_3$ hard!");
    if (negation)
        refuse("Minimal diagnostic reasoning not yet implemented for theories with negation or negative observations.");
    RewritePos(idb, rules, hyps, obs, cons, constraints);
}

void RewritePos(RULES& idb, size_t rules, const std::vector<WEIGHTEDATOM>& hyps, const std::vector<LITERAL>& obs,
                CONSTRAINTS& cons, size_t constraints) {
    const bool reiter = OptionFrontend == 4;
    checkCopyable(idb, rules, hyps, obs, cons, constraints, reiter);
    RewriteTheory(idb, rules);
    CreateNewRule(idb);
    CreateNewRule1(idb);
    if (reiter) AddSameAtomPairs(idb, hyps);
    addFact(idb, diagAtom(FACT, {diagNumber(0)}));
    addRule(idb, diagAtom(ISNTSOL, {var(VAR_X)}), body({pos(diagAtom(FACT, {var(VAR_X)}))}));
    CreateNewRule2c(idb);
    CreateNewRule2d(idb);
    CONSTRAINT last(body({neg(diagAtom(ISNTSOL, {diagNumber(static_cast<unsigned>(hyps.size()))}))}));
    last.setInternal(true);
    cons.push_back(std::move(last));
    if (reiter) {
        CreateNewRule3a(idb, obs);
        RewriteConstraints(idb, cons, constraints);
        MinimalityReiterConstraints(idb, hyps);
    } else {
        CreateNewRule3(idb, obs);
    }
    AddHyp_AddSucc(idb, hyps);
    RewriteRules(idb, hyps);
}
