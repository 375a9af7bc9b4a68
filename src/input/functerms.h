// Function terms f(t1,...,tn) as arguments of atoms and built-in literals.
//
// While a statement is parsed each function term becomes a placeholder term
// (kind FUNCTION_PLACEHOLDER) whose number is a variable of the statement,
// named "F_<functor>_<k>". When the statement is complete its placeholders
// turn into ordinary variables, each computed by one extra positive built-in
// literal: "#function_builtin"(V, f, t1, ..., tn), or #f(V, t1, ..., tn) when
// some built-in computes f. At ground level a function term is therefore the
// symbolic constant whose text is "f(a1,...,an)"; the two oracles of
// "#function_builtin" build and take apart such texts.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "model/rule.h"

class CONSTANT;

/// A function term as read: functor and arguments (a nested function term is
/// its placeholder).
struct FTERM {
    std::string functor;
    std::vector<TERM> args;
};

/// The function terms of the statement being read.
struct FTERM_TABLE {
    unsigned count = 0;                       ///< function terms met in this statement
    std::map<unsigned, FTERM> entries;        ///< placeholder variable number -> term
    void clear() { count = 0; entries.clear(); }
};

extern FTERM_TABLE FTermTable;
extern bool hasFunctionTerm;   ///< a function term was read in the current statement

/// The placeholder of f(args) (owned by the caller): enters "F_f_<count>" in
/// LocalVariables and the term in FTermTable.
TERM* newFTERM(const char* functor, const std::vector<TERM>* args);
/// Replaces the placeholders of the head (when given) and the body by their
/// variables and adds their computing literals to the body; empties FTermTable
/// and clears hasFunctionTerm.
void rewriteFunctions(DISJUNCTION* head, CONJUNCTION& body);
void rewriteFunctionsInHead(DISJUNCTION& head, CONJUNCTION& body);
void rewriteFunctionsInBody(CONJUNCTION& body);
/// Stores aux___query(V1..Vn) :- query (through newRule) and leaves the query
/// as that single atom; V1..Vn are the query's variables, those inside
/// function terms included, in order (repetitions kept).
void rewriteQuery(CONJUNCTION& query);
/// True when an included library or a built-in of the program computes the
/// function of the placeholder.
bool existsBuiltinFor(const TERM& placeholder);
ATOM* buildFunctionAtom(const TERM& placeholder);
ATOM* buildBuiltinAtom(const TERM& placeholder);
/// Appends the variables of the placeholder's term, depth first.
void variablesInFunctionTerm(std::vector<TERM>& vars, const TERM& placeholder);

// --- The function-term built-in ---------------------------------------------

extern const char StartEndSymbol[3];     ///< "()": opening and closing symbol
bool isStartSymbol(char c);
bool isEndSymbol(char c);
int getStartSymbolIndex(char c);         ///< 0 for the opening symbol, else -1
/// Number of "(" in the text.
int computeNestingLevel(const char* text);
/// Appends the top-level argument texts of a function term's text to `list`.
void parseStringTerm(const char* text, std::vector<std::string>& list);

/// Decomposing oracle (pattern "iixr"): splits the symbol of argument 0 whose
/// functor is argument 1 and binds or compares arguments 2...
bool function_builtin_iixr(CONSTANT* args, unsigned arity);
/// Composing oracle (pattern "oiir"): builds argument 0 from the functor
/// (argument 1) and the bound arguments 2...; fails when an argument holds
/// MAXNESTINGLEVEL or more "(" (when that limit is set).
bool function_builtin_oiir(CONSTANT* args, unsigned arity);
