// The model checker's unfounded-set test for programs and components with head cycles.
//
// A candidate I (or a partial interpretation of the search) is unfounded-free when no
// non-empty set of its true or must-be-true atoms is unfounded with respect to the ground
// rules. The test collects the candidate set X of those atoms (aggregate atoms excluded),
// optionally shrinks it by the fixpoint of the operator R (an atom leaves X when a rule
// supports it: its body is not blocked by I or by X and no other head atom is true), and then:
// nothing left means unfounded-free; a head-cycle-free program or component means what is
// left is unfounded; otherwise the relevant rules are transformed into a small program whose
// models are the unfounded subsets of X that meet the atoms to check (or a must-be-true atom),
// and the SAT back end decides it.
//
// The generator's own check (MODEL_GENERATOR::checkModel) runs the fixpoint with its
// occurrence lists and calls IsUnfoundedFreeRemainder on what is left when the program has
// head cycles; the other check modes (-OMm=1, 5, 9) go through IsStable.
//
// Not re-entrant: the current check's output set lives in file-local globals, and the SAT back
// end keeps process-wide tables. The statistics are global_worst_time,
// global_worst_inner_time and global_max_rwiplus of generation/check.h.
#pragma once

#include <vector>

#include "model/atomset.h"
#include "model/interpret.h"
#include "model/rule.h"

template <class A> class DEPGRAPH;

// Inner algorithm of a check: 1 a nested model generator, 2 the SAT encoding (run_satz); 0
// only in IsStable's mode 0 for a head-cycle-free program, where no inner check is needed.
typedef unsigned MCM_MODE;

// Collects one transformed rule: head atoms and a positive body; output to `rules` when it
// has a head, to `constraints` when only a body.
template <class R> struct RULE_FACTORY {
    std::vector<GATOM> headAtoms;
    GCONJUNCTION body;
    std::vector<R>* rules = nullptr;
    std::vector<GCONSTRAINT>* constraints = nullptr;
    bool headEmpty = true;
    bool bodyEmpty = true;
};

// True when I is unfounded-free with respect to `rules`, by OptionModelCheckMode (-OMm=):
// 0 fixpoint then SAT on the whole program (nothing more when it is head-cycle-free: `hcf`,
// or else graph->isHCF()); 1 the same per component of `graph`; 5 fixpoint, then SAT per
// component of the backward-transformed rules; 9 SAT on all true atoms without fixpoint; any
// other value ends the run through InternalError("model check").
// `graph` is the ground dependency graph of `rules`; needed in mode 1, and in mode 0 unless
// `hcf` is set. `ufset` receives an unfounded set when the SAT test finds one (and
// *ufsetInitialized is then set true; it is cleared at the start); both may be null.
bool IsStable(GINTERPRET const& I, std::vector<GRULE> const& rules, bool hcf, DEPGRAPH<GATOM>* graph,
              GATOMSET const& toCheck, GATOMSET* ufset, bool* ufsetInitialized);

// The SAT test on the atoms that a fixpoint of R already left (`remainder`, ground-atom
// indexes of true or must-be-true atoms, any order). True: no unfounded subset of them meets
// `toCheck` or a must-be-true atom. False: the candidate is not unfounded-free; `ufset` (when
// given) then holds an unfounded set and *ufsetInitialized is true. Same globals as IsStable.
bool IsUnfoundedFreeRemainder(std::vector<GRULE> const& rules, GINTERPRET const& I,
                              GATOMSET const& toCheck, std::vector<unsigned> const& remainder,
                              GATOMSET* ufset, bool* ufsetInitialized);

// The check restricted to component c of `graph` and its rules.
bool IsComponentStable(DEPGRAPH<GATOM>* graph, GINTERPRET const& I, GATOMSET const& toCheck, unsigned c,
                       MCM_MODE mode);
bool IsUnfoundedFree_Monolithic(DEPGRAPH<GATOM>* graph, std::vector<GRULE> const& rules, GINTERPRET const& I,
                                GATOMSET const& toCheck, bool fixpointFirst, unsigned mode);
bool IsUnfoundedFree_R_early(std::vector<GRULE> const& rules, GINTERPRET const& I, GATOMSET const& toCheck,
                             unsigned mode);

// The operator R and its fixpoint, over a whole rule vector or a component's program. R makes
// one pass in rule order, removing from X (and counting down `count`) every head atom in X
// that a rule supports; removal is immediate. Returns whether X changed. FixpointR computes
// the same fixpoint with a worklist, in time linear in the rules.
template <class P> bool R(P const& program, GINTERPRET const& I, GATOMSET& X, unsigned& count);
template <class P> void FixpointR(P const& program, GINTERPRET const& I, GATOMSET& X, unsigned& count);

// The inner test on X (count members): true when no unfounded subset of X meets the leading
// disjunction. Mode 1 nested generator, mode 2 SAT; other modes: InternalError.
template <class P>
bool ExecuteInnerMCAlgorithm(P const& program, GINTERPRET const& I, GATOMSET const& toCheck, GATOMSET const& X,
                             unsigned count, unsigned mode);
// The forward transformation: rule 0 of `rulesOut` is the leading disjunction (members of X
// that are to check or must-be-true, increasing); then one rule or constraint per relevant
// rule. Returns the number of relevant rules (the leading disjunction not counted).
template <class P>
unsigned TransformAllRules(P const& program, GINTERPRET const& I, GATOMSET const& toCheck, GATOMSET const& X,
                           std::vector<GRULE>& rulesOut, std::vector<GCONSTRAINT>& constraintsOut);
template <class P>
bool isUNSAT_MG(P const& program, GINTERPRET const& I, GATOMSET const& toCheck, GATOMSET const& X);

// Adds the forward (or backward) form of r when it is relevant; returns whether it was.
bool addTransformedRule(GRULE const& r, GINTERPRET const& I, GATOMSET const& X, RULE_FACTORY<GRULE>& factory,
                        bool forward);
// False when a body literal is false in I, a positive body atom is also a head atom, or a
// true or must-be-true head atom lies outside X; otherwise true when some head atom is true
// or must-be-true.
bool isRuleRelevantForTransformation(GRULE const& r, GINTERPRET const& I, GATOMSET const& X);
