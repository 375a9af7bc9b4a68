// The diagnosis front-end: abductive and consistency-based (Reiter's)
// diagnosis over the rule program.
//
// Hypotheses files (".hyp") list the candidate causes, one ground atom per
// statement, optionally weighted; observations files (".obs") list observed
// ground literals. The parser collects them in diagH and diagO and makes every
// predicate they mention a rule-head predicate of the program. Once all input
// is read, CreateDiagnosis adds the encoding of the selected variant (FDiag)
// to IDB, Constraints and WConstraints: each answer set then holds _sol(i) for
// the hypotheses i (numbered from 1 in reading order) that one diagnosis
// assumes, and DiagCallback prints those hypotheses.
#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

#include "model/rule.h"

class MODEL_GENERATOR;
class INTERPRET;
class GINTERPRET;

// The front-end's own predicate names. All but "ab" begin with "_" and are
// hidden in answer sets; the copies of the subset-minimal encoding are named
// "=" followed by the copied predicate's name.
inline constexpr const char* AB = "ab";            // the abnormality predicate of Reiter's diagnosis
inline constexpr const char* SOL = "_sol";         // _sol(i): hypothesis i is assumed
inline constexpr const char* NOT_SOL = "_notsol";  // _notsol(i): hypothesis i is not assumed
inline constexpr const char* SOL1 = "_sol1";       // _sol1(i,j): i is assumed in theory copy j
inline constexpr const char* SUCC = "_succ";       // _succ(i,j): j follows i
inline constexpr const char* HYP = "_hyp";         // _hyp(j): j is a hypothesis number
inline constexpr const char* ISNTSOL = "_isntsol"; // chain of the hypotheses shown to be needed
inline constexpr const char* EQ = "_eq";           // _eq(i,i)
inline constexpr const char* FACT = "_fact";       // _fact(0): the start of the chain
inline constexpr const char* NOTOBS = "_notobs";   // _notobs(j): theory copy j fails

// A hypothesis and its weight (0 when it has none).
struct WEIGHTEDATOM {
    ATOM atom;
    unsigned weight = 0;
};

extern std::vector<WEIGHTEDATOM> diagH;   // the hypotheses of all hypotheses files, in reading order
extern std::vector<LITERAL> diagO;        // the observations of all observations files, in reading order

extern FILE* diagyyin;            // input of the hypotheses/observations parser
extern bool diagParseLiterals;    // false: hypotheses file, true: observations file

// Parses one ".hyp" or ".obs" file from diagyyin to its end: 0 when the whole
// file was read, 1 after a syntax error (the rest of the file is skipped),
// 2 when the parser stack overflowed. Syntax errors and the scanner's errors
// are reported through yyerror and counted in parser_errors; statements read
// before an error stay recorded. A weight that does not fit the selected
// variant (every hypothesis weighted under -FDmincost, none otherwise) ends
// the process with status 0 after its message.
int diagyyparse();

// Makes the atom's predicate a rule-head predicate; facts of it already read
// move from EDB into IDB as rules without body.
void setAtomIDB(const ATOM& atom);

// Records one statement of the file being read (called by the parser, which
// keeps ownership of the literal). `weight` is the digits in brackets after
// the statement, null when there are none.
void diagRecordStatement(const LITERAL& literal, const char* weight);

// Adds the encoding of the selected variant. Refusals (a query in the program,
// a theory outside the variant's preconditions, no hypotheses) print their
// message on standard error and end the process with status 1.
void CreateDiagnosis(RULES& idb, const std::vector<WEIGHTEDATOM>& hyps, const std::vector<LITERAL>& obs);

// The subset-minimal encodings. The theory is the first `rules` rules of idb
// and the first `constraints` constraints of `cons`, as they were before
// CreateDiagnosis added anything; the plain guess over _sol is already in
// place. CreateMinDiagnosis is the abductive entry: it refuses disjunctive
// theories and negation, then calls RewritePos, the encoding itself (also the
// consistency-based entry, which OptionFrontend selects).
void CreateMinDiagnosis(RULES& idb, size_t rules, const std::vector<WEIGHTEDATOM>& hyps,
                        const std::vector<LITERAL>& obs, CONSTRAINTS& cons, size_t constraints);
void RewritePos(RULES& idb, size_t rules, const std::vector<WEIGHTEDATOM>& hyps,
                const std::vector<LITERAL>& obs, CONSTRAINTS& cons, size_t constraints);

// The answer callback of the diagnosis modes: "Diagnosis:" and the hypotheses
// whose _sol atom is true (those in I first, then those true in G by
// ground-atom index), a line end, and an empty line unless -silent. Counts the
// answer set in the generator and requests the stop once the number wanted is
// printed. Any pointer may be null; always returns true.
bool DiagCallback(MODEL_GENERATOR* mg, const INTERPRET* I, const GINTERPRET* G);
