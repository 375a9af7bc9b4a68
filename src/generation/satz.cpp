// The SAT back end: DPLL with unit propagation, pure literals and failed-literal look-ahead.
//
// Variables are the members of the atom set handed in, numbered from 0 in increasing atom
// order; the positive literal of variable v is v, its negative literal v + NB_VAR. A clause is
// a run of literals in one arena, ended by -1. Each clause keeps a state (active, or satisfied
// by the search) and a length (the number of its literals not yet false); each variable keeps
// the clauses of its positive and of its negative literal as CSR occurrence lists.
//
// The search assigns, propagates and undoes through four trail stacks: the assigned
// variables, the clauses marked satisfied, the clause-length decrements to undo, and the
// clauses that became unit. A look-ahead never marks clauses satisfied, so undoing it only
// gives lengths back. Every table is a vector that grows with the instance and keeps its
// capacity between calls, so a check allocates only when it is larger than every one before.
//
// Two places are stricter than a plain reading of the procedure, so that no conflict can be
// passed over: an active clause met by unit propagation without any free literal is a
// conflict (all its literals are false), and the tentative assignment of a look-ahead reports
// a clause that it would shorten below one literal. Undoing a nested (two-level) look-ahead
// gives back only the unit records made since it started, so the enclosing look-ahead keeps
// its own.
#include "generation/satz.h"

#include <cstdint>
#include <vector>

#include "base/exit.h"

namespace {

constexpr int ACTIVE = 1, PASSIVE = 0;  // clause states
constexpr int FREE = 1, ASSIGNED = 0;   // variable states
constexpr int NONE = -1;                // no rest value

// Outcome of one choice step.
enum class Choice { CONFLICT, NO_VARIABLE, BRANCHED };

struct Satz {
    // Instance.
    int NB_VAR = 0;
    int NB_CLAUSE = 0;  // clauses still active after the initial propagation
    int T_SEUIL = 0;
    int MAX_REDUCED = -1;
    long long NB_SEARCH = 0;
    std::vector<int> literals;            // clause arena, each clause ended by -1
    std::vector<std::size_t> clauseStart; // first literal of each clause
    std::vector<int> clause_state, clause_length;
    // Occurrence lists: clauses of literal l are occItems[occStart[l] .. occStart[l+1]).
    std::vector<std::size_t> occStart;
    std::vector<int> occItems;

    // Per variable.
    std::vector<int> var_current_value, var_rest_value, var_state;
    std::vector<std::size_t> saved_clause_stack, saved_managedclause_stack;
    std::vector<int> nb_pos_clause_of_length2, nb_neg_clause_of_length2;
    std::vector<int> nb_pos_clause_of_length3, nb_neg_clause_of_length3;
    std::vector<int> reduce_if_positive_nb, reduce_if_negative_nb;
    std::vector<long long> test_flag;

    // Trails.
    std::vector<int> VARIABLE_STACK, CLAUSE_STACK, MANAGEDCLAUSE_STACK, UNITCLAUSE_STACK;
    std::vector<int> TESTED_VAR_STACK;

    // Atom index -> variable + 1 (0: not a member); only members' entries are ever non-zero.
    std::vector<unsigned> atomVar;
    std::vector<unsigned> varAtom;  // variable -> atom index

    SATZ_STATS stats;

    // --- Literals -------------------------------------------------------------------------
    int var(int l) const { return l < NB_VAR ? l : l - NB_VAR; }
    bool positive(int l) const { return l < NB_VAR; }
    int posLit(int v) const { return v; }
    int negLit(int v) const { return v + NB_VAR; }
    int const* occBegin(int l) const { return occItems.data() + occStart[l]; }
    int const* occEnd(int l) const { return occItems.data() + occStart[l + 1]; }
    // Clauses of the literal that value x of v makes false, respectively true.
    int falseLit(int v, int x) const { return x ? negLit(v) : posLit(v); }
    int trueLit(int v, int x) const { return x ? posLit(v) : negLit(v); }

    // First literal of active clause c whose variable is free, or -1.
    int firstFreeLiteral(int c) const {
        for (int const* p = literals.data() + clauseStart[c]; *p >= 0; ++p)
            if (var_state[var(*p)] == FREE) return *p;
        return -1;
    }

    void satisfyClauses(int l) {
        for (int const* p = occBegin(l), *e = occEnd(l); p != e; ++p)
            if (clause_state[*p] == ACTIVE) {
                clause_state[*p] = PASSIVE;
                CLAUSE_STACK.push_back(*p);
            }
    }

    // --- Shortening forms -----------------------------------------------------------------
    // Unit propagation: length 1 is a conflict; 2 -> 1 goes on both the unit and the undo
    // record. False on conflict (the walk stops at once).
    bool manage_clauses(int l) {
        for (int const* p = occBegin(l), *e = occEnd(l); p != e; ++p) {
            int c = *p;
            if (clause_state[c] != ACTIVE) continue;
            int& len = clause_length[c];
            if (len <= 1) return false;
            --len;
            if (len == 1) UNITCLAUSE_STACK.push_back(c);
            MANAGEDCLAUSE_STACK.push_back(c);
        }
        return true;
    }
    // Branching, forced values and backtracking, where unit propagation has completed. A
    // clause it would empty (which a complete propagation rules out) is recorded like any
    // decrement and queued as unit, where unit propagation reports it as a conflict.
    void simple_manage_clauses(int l) {
        for (int const* p = occBegin(l), *e = occEnd(l); p != e; ++p) {
            int c = *p;
            if (clause_state[c] != ACTIVE) continue;
            int& len = clause_length[c];
            --len;
            if (len <= 1) UNITCLAUSE_STACK.push_back(c);
            MANAGEDCLAUSE_STACK.push_back(c);
        }
    }
    // Look-ahead: length 1 is a conflict; 2 -> 1 is recorded on the unit stack only (the
    // look-ahead's undo gives those back from there).
    bool my_manage_clauses(int l) {
        for (int const* p = occBegin(l), *e = occEnd(l); p != e; ++p) {
            int c = *p;
            if (clause_state[c] != ACTIVE) continue;
            int& len = clause_length[c];
            if (len <= 1) return false;
            --len;
            if (len == 1) UNITCLAUSE_STACK.push_back(c);
            else MANAGEDCLAUSE_STACK.push_back(c);
        }
        return true;
    }

    // --- Search assignments -----------------------------------------------------------------
    // Assigns v the value x in the search with the given rest value; shortens with the simple
    // form and satisfies the clauses of the true literal.
    void assignInSearch(int v, int x, int rest) {
        var_current_value[v] = x;
        var_rest_value[v] = rest;
        var_state[v] = ASSIGNED;
        VARIABLE_STACK.push_back(v);
        simple_manage_clauses(falseLit(v, x));
        satisfyClauses(trueLit(v, x));
    }
    // Pure literal: no active clause holds the literal that x makes false.
    void fixPure(int v, int x) {
        var_current_value[v] = x;
        var_rest_value[v] = NONE;
        var_state[v] = ASSIGNED;
        VARIABLE_STACK.push_back(v);
        satisfyClauses(trueLit(v, x));
    }

    bool unitclause_process() {
        for (std::size_t i = 0; i < UNITCLAUSE_STACK.size(); ++i) {
            int c = UNITCLAUSE_STACK[i];
            if (clause_state[c] != ACTIVE) continue;
            int l = firstFreeLiteral(c);
            if (l < 0) return false;  // active, every literal false
            int v = var(l), x = positive(l) ? 1 : 0;
            var_current_value[v] = x;
            var_rest_value[v] = NONE;
            if (!manage_clauses(falseLit(v, x))) return false;
            var_state[v] = ASSIGNED;
            VARIABLE_STACK.push_back(v);
            satisfyClauses(trueLit(v, x));
        }
        UNITCLAUSE_STACK.clear();
        return true;
    }

    // False when the search is exhausted.
    bool backtracking() {
        UNITCLAUSE_STACK.clear();
        ++stats.backtracks;
        while (!VARIABLE_STACK.empty()) {
            int v = VARIABLE_STACK.back();
            VARIABLE_STACK.pop_back();
            if (var_rest_value[v] == NONE) {
                var_state[v] = FREE;
                continue;
            }
            std::size_t const sc = saved_clause_stack[v];
            while (CLAUSE_STACK.size() > sc) {
                clause_state[CLAUSE_STACK.back()] = ACTIVE;
                CLAUSE_STACK.pop_back();
            }
            std::size_t const sm = saved_managedclause_stack[v];
            while (MANAGEDCLAUSE_STACK.size() > sm) {
                ++clause_length[MANAGEDCLAUSE_STACK.back()];
                MANAGEDCLAUSE_STACK.pop_back();
            }
            int x = var_rest_value[v];
            var_current_value[v] = x;
            var_rest_value[v] = NONE;
            VARIABLE_STACK.push_back(v);
            simple_manage_clauses(falseLit(v, x));
            satisfyClauses(trueLit(v, x));
            return true;
        }
        return false;
    }

    // --- Look-ahead -----------------------------------------------------------------------
    struct Mark {
        std::size_t vars, managed, units;
    };
    Mark mark() const { return Mark{VARIABLE_STACK.size(), MANAGEDCLAUSE_STACK.size(), UNITCLAUSE_STACK.size()}; }

    // Tentative assignment of a look-ahead; false when it empties a clause.
    bool tentative(int v, int x) {
        var_current_value[v] = x;
        var_state[v] = ASSIGNED;
        VARIABLE_STACK.push_back(v);
        return my_manage_clauses(falseLit(v, x));
    }

    // Look-ahead propagation from the first unit record on; no clause is marked satisfied.
    bool branch() {
        ++NB_SEARCH;
        for (std::size_t i = 0; i < UNITCLAUSE_STACK.size(); ++i) {
            int c = UNITCLAUSE_STACK[i];
            if (clause_state[c] != ACTIVE) continue;
            int l = firstFreeLiteral(c);
            if (l < 0) continue;
            int v = var(l), x = positive(l) ? 1 : 0;
            var_current_value[v] = x;
            if (!my_manage_clauses(falseLit(v, x))) return false;
            var_state[v] = ASSIGNED;
            VARIABLE_STACK.push_back(v);
        }
        return true;
    }

    void reset_context(Mark const& m) {
        while (UNITCLAUSE_STACK.size() > m.units) {
            ++clause_length[UNITCLAUSE_STACK.back()];
            UNITCLAUSE_STACK.pop_back();
        }
        while (VARIABLE_STACK.size() > m.vars) {
            var_state[VARIABLE_STACK.back()] = FREE;
            VARIABLE_STACK.pop_back();
        }
        while (MANAGEDCLAUSE_STACK.size() > m.managed) {
            ++clause_length[MANAGEDCLAUSE_STACK.back()];
            MANAGEDCLAUSE_STACK.pop_back();
        }
    }

    // A look-ahead found the other value of v in conflict: undo it and fix v to x.
    void force(Mark const& m, int v, int x) {
        reset_context(m);
        assignInSearch(v, x, NONE);
    }

    int examine3Measure(Mark const& m) const { return static_cast<int>(MANAGEDCLAUSE_STACK.size() - m.managed); }

    // Sum over the shortened clauses now of length 2, over their free literals, of the
    // complementary literal's clause counts (length 2 weighted by `w2`, others by `w3`).
    int measure(Mark const& m, int w2, int w3) const {
        long long n = 0;
        for (std::size_t i = m.managed; i < MANAGEDCLAUSE_STACK.size(); ++i) {
            int c = MANAGEDCLAUSE_STACK[i];
            if (clause_length[c] != 2) continue;
            for (int const* p = literals.data() + clauseStart[c]; *p >= 0; ++p) {
                int u = var(*p);
                if (var_state[u] != FREE) continue;
                if (positive(*p))
                    n += static_cast<long long>(w2) * nb_neg_clause_of_length2[u] +
                         static_cast<long long>(w3) * nb_neg_clause_of_length3[u];
                else
                    n += static_cast<long long>(w2) * nb_pos_clause_of_length2[u] +
                         static_cast<long long>(w3) * nb_pos_clause_of_length3[u];
            }
        }
        return n > INT32_MAX ? INT32_MAX : static_cast<int>(n);
    }
    int get_nb(Mark const& m) const { return measure(m, 1, 0); }
    int get_resolvant_nb(Mark const& m) const { return measure(m, 5, 1); }

    // Two-level probe of u, `first` value first. False when both values fail.
    bool further_examin_var(int u, int first) {
        Mark const m = mark();
        bool ok = tentative(u, first) && branch();
        reset_context(m);
        if (ok) {
            --NB_SEARCH;
            return true;
        }
        // The other value stays assigned; the enclosing look-ahead's undo removes it.
        return tentative(u, 1 - first) && branch();
    }

    bool further_examin(std::size_t savedManaged) {
        for (std::size_t i = savedManaged; i < MANAGEDCLAUSE_STACK.size(); ++i) {
            int c = MANAGEDCLAUSE_STACK[i];
            if (clause_length[c] != 2) continue;
            for (std::size_t p = clauseStart[c]; literals[p] >= 0; ++p) {
                int l = literals[p];
                int u = var(l);
                if (var_state[u] != FREE || test_flag[u] >= NB_SEARCH) continue;
                test_flag[u] = NB_SEARCH;
                bool ok = true;
                if (positive(l)) {
                    if (nb_neg_clause_of_length2[u] > 0) ok = further_examin_var(u, 1);
                } else if (nb_pos_clause_of_length2[u] > 0) {
                    ok = further_examin_var(u, 0);
                }
                if (!ok) {
                    MAX_REDUCED = -1;
                    return false;
                }
            }
        }
        return true;
    }

    enum class Look { TESTED, FORCED };

    // One-variable look-ahead of free v; kind 3, 2 or 1 picks the measure (3 also probes on
    // two levels).
    Look examine(int v, int kind) {
        Mark const m = mark();
        for (int x = 1; x >= 0; --x) {
            bool ok = tentative(v, x) && branch();
            if (ok) {
                int n = kind == 3 ? examine3Measure(m) : kind == 2 ? get_nb(m) : get_resolvant_nb(m);
                (x ? reduce_if_positive_nb : reduce_if_negative_nb)[v] = n;
                if (kind == 3 && n > T_SEUIL && n > MAX_REDUCED) {
                    MAX_REDUCED = n;
                    ok = further_examin(m.managed);
                }
            }
            if (!ok) {
                force(m, v, 1 - x);
                return Look::FORCED;
            }
            reset_context(m);
        }
        TESTED_VAR_STACK.push_back(v);
        return Look::TESTED;
    }

    // Active clauses of the literal, storing the length-2 and other counts.
    int countClauses(int l, int& of2, int& of3) const {
        int n2 = 0, n3 = 0;
        for (int const* p = occBegin(l), *e = occEnd(l); p != e; ++p)
            if (clause_state[*p] == ACTIVE) (clause_length[*p] == 2 ? n2 : n3)++;
        of2 = n2;
        of3 = n3;
        return n2 + n3;
    }

    // Runs a look-ahead pass step on v; false on a conflict after a forced value.
    bool lookAt(int v, int kind) {
        if (examine(v, kind) == Look::FORCED && !unitclause_process()) return false;
        return true;
    }

    Choice choose_and_instantiate_variable_in_clause() {
        ++stats.choices;
        MAX_REDUCED = -1;
        TESTED_VAR_STACK.clear();
        for (int v = 0; v < NB_VAR; ++v) {
            if (var_state[v] != FREE) continue;
            reduce_if_positive_nb[v] = reduce_if_negative_nb[v] = 0;
            if (countClauses(negLit(v), nb_neg_clause_of_length2[v], nb_neg_clause_of_length3[v]) == 0) {
                fixPure(v, 1);
                continue;
            }
            if (countClauses(posLit(v), nb_pos_clause_of_length2[v], nb_pos_clause_of_length3[v]) == 0) {
                fixPure(v, 0);
                continue;
            }
            int n2 = nb_neg_clause_of_length2[v], p2 = nb_pos_clause_of_length2[v];
            if (n2 > 0 && p2 > 0 && n2 + p2 > 3 && !lookAt(v, 3)) return Choice::CONFLICT;
        }
        if (TESTED_VAR_STACK.size() <= 9) {
            TESTED_VAR_STACK.clear();
            for (int v = 0; v < NB_VAR; ++v) {
                if (var_state[v] != FREE) continue;
                int n2 = nb_neg_clause_of_length2[v], p2 = nb_pos_clause_of_length2[v];
                if (n2 > 0 && p2 > 0 && (n2 > 1 || p2 > 1) && !lookAt(v, 2)) return Choice::CONFLICT;
            }
        }
        if (TESTED_VAR_STACK.size() <= 9) {
            TESTED_VAR_STACK.clear();
            for (int v = 0; v < NB_VAR; ++v)
                if (var_state[v] == FREE && !lookAt(v, 1)) return Choice::CONFLICT;
        }
        int chosen = -1;
        std::int32_t best = 0;
        for (int v : TESTED_VAR_STACK) {
            if (var_state[v] != FREE) continue;
            // Score in 32-bit wrapping arithmetic, done on unsigned values so that no signed
            // overflow occurs.
            std::uint32_t pos = static_cast<std::uint32_t>(reduce_if_positive_nb[v]);
            std::uint32_t neg = static_cast<std::uint32_t>(reduce_if_negative_nb[v]);
            std::int32_t score = static_cast<std::int32_t>(pos * neg * 1024u + pos + neg + 1u);
            if (chosen < 0 || score > best) {
                chosen = v;
                best = score;
            }
        }
        if (chosen < 0) return Choice::NO_VARIABLE;
        ++stats.branches;
        saved_clause_stack[chosen] = CLAUSE_STACK.size();
        saved_managedclause_stack[chosen] = MANAGEDCLAUSE_STACK.size();
        assignInSearch(chosen, 1, 0);
        return Choice::BRANCHED;
    }

    bool dpl() {
        std::fill(test_flag.begin(), test_flag.begin() + NB_VAR, 0);
        NB_SEARCH = 0;
        for (;;) {
            if (UNITCLAUSE_STACK.empty()) {
                std::size_t const before = VARIABLE_STACK.size();
                Choice ch = choose_and_instantiate_variable_in_clause();
                if (ch == Choice::CONFLICT) backtracking();
                else if (ch == Choice::NO_VARIABLE && VARIABLE_STACK.size() == before &&
                         UNITCLAUSE_STACK.empty())
                    break;  // nothing free and nothing left to do: the clause count decides
            }
            if (!unitclause_process()) backtracking();
            if (VARIABLE_STACK.empty() || CLAUSE_STACK.size() == static_cast<std::size_t>(NB_CLAUSE)) break;
        }
        return CLAUSE_STACK.size() == static_cast<std::size_t>(NB_CLAUSE);
    }

    // --- Encoding -------------------------------------------------------------------------
    void addLiteralOf(unsigned atom, bool pos) {
        unsigned v1 = atom < atomVar.size() ? atomVar[atom] : 0;
        if (v1 == 0) InternalError("SAT back end: atom outside the atom set");
        int v = static_cast<int>(v1 - 1);
        literals.push_back(pos ? posLit(v) : negLit(v));
    }
    void endClause() {
        literals.push_back(-1);
        clauseStart.push_back(literals.size());
    }

    // False when the clauses are already unsatisfiable (an empty clause, or a conflict of
    // the initial propagation).
    bool build_simple_sat_instance(std::vector<GRULE> const& rules,
                                   std::vector<GCONSTRAINT> const& constraints, GATOMSET const& atoms) {
        unsigned const n = static_cast<unsigned>(atoms.size());
        if (atomVar.size() < n) atomVar.resize(n, 0);
        varAtom.clear();
        for (unsigned a = 0; a < n; ++a)
            if (atoms[a]) {
                varAtom.push_back(a);
                atomVar[a] = static_cast<unsigned>(varAtom.size());
            }
        if (varAtom.size() > static_cast<std::size_t>(INT32_MAX / 2 - 1))
            InternalError("SAT back end: too many variables");
        NB_VAR = static_cast<int>(varAtom.size());

        literals.clear();
        clauseStart.assign(1, 0);
        bool empty = false;
        for (GRULE const& r : rules) {
            if (GDISJUNCTION const* h = r.getHead())
                for (GATOM const& a : *h) addLiteralOf(a.getIndex(), true);
            if (GCONJUNCTION const* b = r.getBody())
                for (GLITERAL const& l : *b) addLiteralOf(l.getIndex(), false);
            if (literals.size() == clauseStart.back()) empty = true;
            endClause();
        }
        for (GCONSTRAINT const& c : constraints) {
            for (GLITERAL const& l : c) addLiteralOf(l.getIndex(), false);
            if (literals.size() == clauseStart.back()) empty = true;
            endClause();
        }
        clauseStart.pop_back();  // the start entries now name the clauses
        std::size_t const clauses = clauseStart.size();
        if (clauses > static_cast<std::size_t>(INT32_MAX)) InternalError("SAT back end: too many clauses");
        stats.variables = static_cast<unsigned>(NB_VAR);
        stats.clauses = static_cast<unsigned>(clauses);

        std::size_t const nv = static_cast<std::size_t>(NB_VAR);
        var_current_value.resize(nv, 0);  // values survive between calls (see the header)
        var_rest_value.assign(nv, NONE);
        var_state.assign(nv, FREE);
        saved_clause_stack.assign(nv, 0);
        saved_managedclause_stack.assign(nv, 0);
        for (auto* t : {&nb_pos_clause_of_length2, &nb_neg_clause_of_length2, &nb_pos_clause_of_length3,
                        &nb_neg_clause_of_length3, &reduce_if_positive_nb, &reduce_if_negative_nb})
            t->assign(nv, 0);
        test_flag.assign(nv, 0);
        clause_state.assign(clauses, ACTIVE);
        clause_length.assign(clauses, 0);

        // Occurrence lists, clause order, a clause listed once per occurrence.
        occStart.assign(2 * nv + 2, 0);
        for (int l : literals)
            if (l >= 0) ++occStart[static_cast<std::size_t>(l) + 1];
        for (std::size_t i = 1; i < occStart.size(); ++i) occStart[i] += occStart[i - 1];
        occItems.resize(occStart.back());
        std::vector<std::size_t>& fill = scratchFill;
        fill.assign(occStart.begin(), occStart.end() - 1);
        for (std::size_t c = 0; c < clauses; ++c) {
            int len = 0;
            for (std::size_t p = clauseStart[c]; literals[p] >= 0; ++p, ++len)
                occItems[fill[static_cast<std::size_t>(literals[p])]++] = static_cast<int>(c);
            clause_length[c] = len;
            if (len == 1) UNITCLAUSE_STACK.push_back(static_cast<int>(c));
        }
        VARIABLE_STACK.reserve(nv + 1);
        CLAUSE_STACK.reserve(clauses);
        UNITCLAUSE_STACK.reserve(clauses);
        TESTED_VAR_STACK.reserve(nv);
        MANAGEDCLAUSE_STACK.reserve(literals.size());

        if (empty) return false;
        if (!unitclause_process()) return false;
        NB_CLAUSE = 0;
        for (std::size_t c = 0; c < clauses; ++c)
            if (clause_state[c] == ACTIVE) ++NB_CLAUSE;
        stats.activeClauses = static_cast<unsigned>(NB_CLAUSE);
        return true;
    }

    void clearAtomMap() {
        for (unsigned a : varAtom) atomVar[a] = 0;
    }

    std::vector<std::size_t> scratchFill;
};

Satz& state() {
    static Satz s;
    return s;
}

}  // namespace

SATZ_STATS const& satzLastStats() { return state().stats; }

bool run_satz(std::vector<GRULE> const& rules, std::vector<GCONSTRAINT> const& constraints,
              GATOMSET const& atoms, GATOMSET* out) {
    Satz& s = state();
    s.stats = SATZ_STATS();
    s.VARIABLE_STACK.clear();
    s.CLAUSE_STACK.clear();
    s.MANAGEDCLAUSE_STACK.clear();
    s.UNITCLAUSE_STACK.clear();
    s.TESTED_VAR_STACK.clear();
    bool sat = s.build_simple_sat_instance(rules, constraints, atoms);
    if (sat) {
        // Values fixed by the initial propagation hold for the whole call.
        s.VARIABLE_STACK.clear();
        s.CLAUSE_STACK.clear();
        s.MANAGEDCLAUSE_STACK.clear();
        s.T_SEUIL = s.NB_VAR / 6;
        sat = s.dpl();
    }
    if (sat && out) {
        out->clear();
        for (std::size_t v = 0; v < s.varAtom.size(); ++v)
            if (s.var_current_value[v] == 1) (*out)[s.varAtom[v]] = 1;
    }
    s.clearAtomMap();
    s.UNITCLAUSE_STACK.clear();
    return sat;
}
