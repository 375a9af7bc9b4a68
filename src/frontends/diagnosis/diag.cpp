// The diagnosis encodings: the rules, constraints and weak constraints whose
// answer sets are exactly the diagnoses.
//
// Hypothesis i (counting from 1) is assumed when _sol(i) is true; the rule
// h_i :- _sol(i). makes its atom true then. The guess over _sol is a
// disjunction per hypothesis (_sol(i) v _notsol(i).) or, for a single error,
// one disjunction over all of them, whose minimal models hold exactly one
// _sol atom. Abductive diagnosis asks that the assumed hypotheses explain
// every observation (each observation becomes a constraint); consistency-
// based diagnosis adds the observations to the theory and asks that the
// assumed abnormality atoms ab(...) make it consistent, the constraint
// :- h_i, not _sol(i). keeping every other hypothesis false. The minimal-cost
// variant leaves the choice of the cheapest diagnoses to the weak-constraint
// optimisation; the subset-minimal variants are in diag_min.cpp.
//
// Hypothesis numbers are symbolic constants whose text is the decimal number.
// Everything is appended at the end of the program parts, in the order below.
#include <cstring>
#include <iostream>
#include <string>

#include "base/exit.h"
#include "base/settings.h"
#include "frontends/diagnosis/diag.h"
#include "frontends/diagnosis/diag_terms.h"
#include "model/program.h"

namespace {

[[noreturn]] void refuse(const char* message) {
    std::cerr << message << std::endl;
    SafeExit(1);
}

void addConstraint(CONJUNCTION&& body) {
    CONSTRAINT c(std::move(body));
    c.setInternal(true);
    Constraints.push_back(std::move(c));
}

// h_i :- _sol(i).
void CreateGeneralRule(RULES& idb, const std::vector<WEIGHTEDATOM>& hyps) {
    for (unsigned i = 1; i <= hyps.size(); ++i)
        idb.emplace_back(DISJUNCTION{hyps[i - 1].atom}, CONJUNCTION({LITERAL(diagAtom(SOL, {diagNumber(i)}), false)}));
}

// _sol(i) v _notsol(i).
void CreateGeneralGuess(RULES& idb, const std::vector<WEIGHTEDATOM>& hyps) {
    if (hyps.empty()) refuse("Warning! Empty set of hypotheses!");
    for (unsigned i = 1; i <= hyps.size(); ++i)
        idb.emplace_back(DISJUNCTION{diagAtom(SOL, {diagNumber(i)}), diagAtom(NOT_SOL, {diagNumber(i)})});
}

// _sol(1) v ... v _sol(n).
void CreateSingleErrorGuess(RULES& idb, const std::vector<WEIGHTEDATOM>& hyps) {
    if (hyps.empty()) refuse("Cannot perform single error diagnostic reasoning without hypotheses.");
    DISJUNCTION head;
    for (unsigned i = 1; i <= hyps.size(); ++i) head.push_back(diagAtom(SOL, {diagNumber(i)}));
    idb.emplace_back(std::move(head));
}

// :- h_i, not _sol(i).
void CreateReiterConstraints(const std::vector<WEIGHTEDATOM>& hyps) {
    for (unsigned i = 1; i <= hyps.size(); ++i)
        addConstraint(CONJUNCTION({LITERAL(hyps[i - 1].atom, false),
                                   LITERAL(diagAtom(SOL, {diagNumber(i)}), true)}));
}

bool isAb(const ATOM& a) { return std::strcmp(a.getName(), AB) == 0; }

// The theory must fit consistency-based diagnosis: hypotheses over ab only,
// default negation only on ab, and for the subset-minimal form no
// disjunction and ab only in negative bodies.
void CheckReiterPreconditions(const std::vector<WEIGHTEDATOM>& hyps, RULES::const_iterator first,
                              RULES::const_iterator last, const CONSTRAINTS& cons, size_t constraints) {
    for (const WEIGHTEDATOM& h : hyps)
        if (!isAb(h.atom))
            refuse("Cannot perform Reiter diagnostic reasoning for hypotheses with predicate different from \"ab\".");
    const bool minimal = FDiag == 1;
    for (auto r = first; r != last; ++r) {
        if (minimal && r->isDisjunctive())
            refuse("Cannot perform Reiter subset minimal diagnostic reasoning on disjunctive theories.");
        if (minimal && r->getHead())
            for (const ATOM& a : *r->getHead())
                if (isAb(a)) refuse("\"ab\" may not be used as a head literal for Reiter subset minimal diagnostic reasoning.");
        if (!r->getBody()) continue;
        if (minimal)
            for (auto l = r->getBody()->pos_begin(); l != r->getBody()->pos_end(); ++l)
                if (isAb(*l)) refuse("\"ab\" may not be used in the positive body for Reiter subset minimal diagnostic reasoning.");
        for (auto l = r->getBody()->neg_begin(); l != r->getBody()->neg_end(); ++l)
            if (!isAb(*l))
                refuse("Cannot perform Reiter diagnostic reasoning for theories with negative body literals different from \"ab\".");
    }
    for (size_t c = 0; c < constraints; ++c)
        for (auto l = cons[c].neg_begin(); l != cons[c].neg_end(); ++l)
            if (!isAb(*l))
                refuse("Cannot perform Reiter diagnostic reasoning for theories with constraints with negative body "
                       "literals different from \"ab\".");
}

// A positive observation is a fact of the theory, a negative one a constraint.
void ProcessObservations_Reiter(RULES& idb, const std::vector<LITERAL>& obs) {
    for (const LITERAL& o : obs) {
        if (o.isNegative())
            addConstraint(CONJUNCTION({LITERAL(o.getAtom(), false)}));
        else
            idb.emplace_back(DISJUNCTION{o.getAtom()});
    }
}

// The observed literal must hold: a constraint on its complement.
void CreateObservationConstraints(const std::vector<LITERAL>& obs) {
    for (const LITERAL& o : obs) addConstraint(CONJUNCTION({LITERAL(o.getAtom(), !o.isNegative())}));
}

// Assuming hypothesis i costs its weight, at level 1.
void CreateWeakConstraints(const std::vector<WEIGHTEDATOM>& hyps) {
    for (const WEIGHTEDATOM& h : hyps)
        WConstraints.emplace_back(CONJUNCTION({LITERAL(h.atom, false)}),
                                  TERM::integer(static_cast<int>(h.weight * 1000u)), TERM::integer(1));
}

} // namespace

TERM diagNumber(unsigned i) { return TERM::string(std::to_string(i)); }

ATOM diagAtom(const char* name, std::vector<TERM>&& args) {
    return ATOM(name, std::move(args), PREDICATE_NAMES::PRED_IDB);
}

void CreateDiagnosis(RULES& idb, const std::vector<WEIGHTEDATOM>& hyps, const std::vector<LITERAL>& obs) {
    if (Query) refuse("Cannot perform diagnostic reasoning in the presence of a query.");
    const size_t rules = idb.size();
    const size_t constraints = Constraints.size();
    if (OptionFrontend == 4) {
        CheckReiterPreconditions(hyps, idb.begin(), idb.begin() + rules, Constraints, constraints);
        ProcessObservations_Reiter(idb, obs);
        CreateGeneralRule(idb, hyps);
        CreateReiterConstraints(hyps);
        if (FDiag == 2) {
            CreateSingleErrorGuess(idb, hyps);
        } else {
            CreateGeneralGuess(idb, hyps);
            if (FDiag == 1) RewritePos(idb, rules, hyps, obs, Constraints, constraints);
        }
        return;
    }
    CreateGeneralRule(idb, hyps);
    CreateObservationConstraints(obs);
    if (FDiag == 2) {
        CreateSingleErrorGuess(idb, hyps);
        return;
    }
    CreateGeneralGuess(idb, hyps);
    if (FDiag == 3) CreateWeakConstraints(hyps);
    if (FDiag == 1) CreateMinDiagnosis(idb, rules, hyps, obs, Constraints, constraints);
}
