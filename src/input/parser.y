/* The main-language grammar.
 *
 * yyparse reads one input in the rule language and builds the program while
 * it reads: every complete statement goes at once to the rule builders
 * (input/builders.h), which store it in the process-wide program; directives
 * set process-wide settings or are recorded for the database layer. Errors go
 * through yyerror and are counted in parser_errors; the only error production
 * is `program: error`, so after a syntax error the partial statement is
 * dropped and parsing resumes with the next token that can begin a statement.
 *
 * The stacks start with room for 200 entries and double up to 10000; a parse
 * that needs more reports "parser stack overflow", abandons the rest of that
 * input and counts as an error. */

/* ---- Token block (owned by the lexer; keep it as it stands) -------------
 * The token codes are fixed: the codes are consecutive from 258 in this
 * order, and 269, 270 and 291 are reserved (no scanner rule produces them).
 * ID, NUMBER, BUILTIN_ID and ARITH_OP carry a text in yylval.text: a fresh
 * copy per token made with new[]; the action that consumes it owns it and
 * releases it with delete[]. The other tokens carry no value.
 * Further %union members for the grammar's own values may be declared in
 * another %union block below (bison concatenates %union blocks).
 */
%union {
    char* text;
}

%token <text> ID 258
%token <text> NUMBER 259
%token <text> BUILTIN_ID 260
%token <text> ARITH_OP 261
%token ERROR 262
%token NEWLINE 263
%token COMMA 264
%token DOT 265
%token COLON 266
%token SEMICOLON 267
%token BANG 268
%token RESERVED_269 269
%token RESERVED_270 270
%token EQUAL 271
%token BAR 272
%token OR_V 273
%token IMPLIES 274
%token WEAK_IMPLIES 275
%token ANONYMOUS 276
%token INCLUDE 277
%token LPAREN 278
%token RPAREN 279
%token LBRACKET 280
%token RBRACKET 281
%token LBRACE 282
%token RBRACE 283
%token EQ 284
%token NE 285
%token LT 286
%token GT 287
%token LE 288
%token GE 289
%token INT 290
%token RESERVED_291 291
%token ANY 292
%token AVG 293
%token COUNT 294
%token MAX 295
%token MIN 296
%token SUM 297
%token TIMES 298
%token NOT 299
%token MINUS 300
%token MAXINT 301
%token RELAXSAFETY 302
%token RELAXALL 303
%token RELAXFUNCTIONS 304
%token QUERY_MARK 305
%token IMPORT 306
%token EXPORT 307
%token EXPORT_QUERY_RESULT 308
/* ---- End of token block ------------------------------------------------ */

%code top {
/* Rename the generated automaton so that yyparse itself can count a stack
   overflow as a parse error (see the end of this file). */
#define yyparse qvRunParserTables
}

%code requires {
#include <sstream>
#include <utility>
#include <vector>

#include "input/parse_state.h"
#include "model/rule.h"

struct AGGREGATEPRED;
}

%code provides {
/* Parses the text collected in the stream as main-language input (the text
   the system generates) and empties the stream; true when parser_errors did
   not change. ParserStateInternal is left as found. */
bool parseStringStream(std::ostringstream& stream);
bool parseStringStream(std::stringstream& stream);

/* The check of a written #int literal: without #maxint reports
   "arithmetics is only supported if #maxint has been set" (counted). */
void checkMaxintDefined();
}

%union {
    TERM* term;
    std::vector<TERM>* terms;
    ATOM* atom;
    LITERAL* literal;
    DISJUNCTION* head;
    CONJUNCTION* body;
    RULE* rule;
    AGGREGATEPRED* aggregate;
    int aggregateType;
    std::pair<TERM, TERM>* weights;
    unsigned number;
    long long weightNumber;
    std::vector<unsigned>* oids;
}

%code {
#include <climits>
#include <cstring>
#include <iostream>
#include <string>

#include "base/settings.h"
#include "input/aggregate_literals.h"
#include "input/builders.h"
#include "input/functerms.h"
#include "input/library.h"
#include "input/odbc.h"
#include "input/safety.h"
#include "input/scanner.h"
#include "model/print.h"
#include "model/program.h"

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

/* The generated parser reports running out of stack as "memory exhausted";
   this system's message for it is "parser stack overflow". */
static const char* parserMessageText(const char* message) {
    return std::strcmp(message, "memory exhausted") == 0 ? "parser stack overflow" : message;
}
#define YY_(Msgid) parserMessageText(Msgid)

namespace {

/* A new[] copy of a text, so that every text value is released alike. */
char* newText(const char* s) {
    size_t n = std::strlen(s);
    char* t = new char[n + 1];
    std::memcpy(t, s, n + 1);
    return t;
}

/* Releases a token text that may hold a credential, overwriting it first. */
void deleteSecret(char* s) {
    if (!s) return;
    volatile char* p = s;
    for (; *p; ++p) *p = 0;
    delete[] s;
}

void countedError(const char* message) {
    yyerror(message);
    ++parser_errors;
}

/* The data model allows at most 60 arguments in an atom. */
constexpr size_t MAX_ARGUMENTS = 60;

void checkArguments(const std::vector<TERM>* args, size_t extra, const char* message) {
    if (args && args->size() + extra > MAX_ARGUMENTS) countedError(message);
}

/* The weight forms of weak constraints: 1 no brackets, 2 [:L], 3 [W:],
   4 [W:L]. The first weak constraint of the run fixes the form. */
enum WCType { WC_NONE = 0, WC_PLAIN = 1, WC_LEVEL = 2, WC_WEIGHT = 3, WC_BOTH = 4 };

bool checkWC(WCType form) {
    static WCType state = WC_NONE;
    if (state == WC_NONE) state = form;
    if (state == form) return true;
    countedError("Weak constraint has different weight-format than others");
    return false;
}

/* The weights of a weak constraint, or null (and the terms dropped) when
   its form differs from the first one's. */
std::pair<TERM, TERM>* weightsOf(WCType form, TERM* weight, TERM* level) {
    std::pair<TERM, TERM>* result = nullptr;
    if (checkWC(form))
        result = new std::pair<TERM, TERM>(weight ? *weight : TERM::integer(1000),
                                           level ? *level : TERM::integer(1));
    delete weight;
    delete level;
    return result;
}

/* Whether the names of the #relaxsafety list being read are ignored. */
bool relaxListIgnored = false;

/* The built-in registration of a built-in literal: an atom of TYPE 4 whose
   predicate is bound to its oracles. Built-ins need the advanced body
   ordering, which is switched on (with a warning when it was off). */
ATOM* registerBuiltin(const char* name, std::vector<TERM>* args) {
    ATOM* a = new ATOM(name, args, PREDICATE_NAMES::PRED_EXTBUILTIN);
    if (OptionGroundingReorder != 2)
        std::cerr << "Warning: External Builtins require -OGo2 option." << " Automatically set by default."
                  << std::endl;
    OptionGroundingReorder = 2;
    addExtBuiltin(*a);
    return a;
}

ATOM* registerBuiltin(const char* name, TERM* t1, TERM* t2, TERM* t3 = nullptr) {
    std::vector<TERM>* args = newTERMS(t1, t2, t3);
    ATOM* a = registerBuiltin(name, args);
    delete args;
    return a;
}

ATOM* nativeBuiltin(BUILTIN kind, TERM* t1, TERM* t2) {
    std::vector<TERM>* args = newTERMS(t1, t2);
    ATOM* a = newBuiltin(kind, args);
    delete args;
    return a;
}

/* An aggregate atom from its written guards; a null term is the default
   guard (lower 0, upper 2147483647, inclusive), which prints as such but
   bounds nothing. The upper guard is standardised first. The terms stay the
   caller's. */
ATOM* aggregateAtom(const TERM* lower, bool lowerInclusive, const TERM* upper, bool upperInclusive,
                    AGGREGATEPRED* aggregate) {
    const TERM defaultLower = TERM::integer(0);
    const TERM defaultUpper = TERM::integer(AGGREGATE_MAXINT);
    GUARD* u = upper ? standardizeGuard(upper, upperInclusive, false) : standardizeGuard(&defaultUpper, true, false);
    GUARD* l = lower ? standardizeGuard(lower, lowerInclusive, true) : standardizeGuard(&defaultLower, true, true);
    ATOM* atom = newAggregate(l, u, aggregate);
    atom->getAggregate().setGuardsWritten(lower != nullptr, upper != nullptr);
    return atom;
}

/* A new rule of a head, with the body that rewriting its function terms
   produces (a fact when there is none). */
RULE* ruleOfHead(DISJUNCTION* head) {
    RULE* r = new RULE();
    if (hasFunctionTerm) {
        CONJUNCTION body;
        rewriteFunctions(head, body);
        r->init(head, body.empty() ? nullptr : &body);
    } else {
        r->init(head, nullptr);
    }
    return r;
}

bool containsAggregate(const CONJUNCTION& c) {
    for (const LITERAL& l : c)
        if (l.isAggregate()) return true;
    return false;
}

bool containsPlaceholder(const std::vector<TERM>& terms, const CONJUNCTION& c) {
    for (const TERM& t : terms)
        if (t.isFunctionPlaceholder()) return true;
    for (const LITERAL& l : c)
        for (const TERM& t : l.getArgs())
            if (t.isFunctionPlaceholder()) return true;
    return false;
}

/* The quoted directive texts lose their quotes in place; an unquoted text
   is reported (counted). */
char* unquoteDirectiveText(char* text, const char* message) {
    size_t n = std::strlen(text);
    if (n >= 2 && text[0] == '"' && text[n - 1] == '"') {
        std::memmove(text, text + 1, n - 2);
        text[n - 2] = '\0';
    } else {
        countedError(message);
    }
    return text;
}

} // namespace
}

%type <text> identifier object_name user_text password_text select_text
%type <text> import_types import_type_list delete_condition comparison
%type <term> term assign_term number_term maxint_term function_term maxint_definition weight level
%type <terms> term_list one_argument two_arguments three_arguments
%type <atom> atom plain_atom builtin_atom aggregate_atom
%type <literal> literal
%type <head> head
%type <body> body
%type <rule> rule strict_rule rule_text
%type <aggregate> aggregate
%type <aggregateType> aggregate_function
%type <weights> weight_level
%type <number> number
%type <weightNumber> weight_number
%type <oids> object_parents object_parent_list

%destructor { delete[] $$; } <text>
%destructor { delete $$; } <term> <terms> <atom> <literal> <head> <body> <rule> <weights> <oids> <aggregate>

%start program

%%

/* ---- Program and statements -------------------------------------------- */

program
    : %empty
    | program statement
    | error
        {
            ++parser_errors;
            /* The partial statement is gone, and with it any object block it
               was in: later statements belong to the default object again. */
            CurrentOID = 0;
        }
    ;

statement
    : database_directive NEWLINE
    | object_block
    | rule_statement
    | query
    | INCLUDE LT identifier GT
        { includeLib($3); delete[] $3; }
    | INCLUDE ID
        {
            /* The quotes are stripped when the name has them; an unquoted
               name is taken whole. */
            size_t n = std::strlen($2);
            if (n >= 2 && $2[0] == '"' && $2[n - 1] == '"') {
                includeQuotedLib($2);
            } else {
                std::string quoted = std::string("\"") + $2 + "\"";
                includeQuotedLib(quoted.c_str());
            }
            delete[] $2;
        }
    | maxint_definition DOT
        {
            if (MaxInteger != -1) {
                yyerror("Cannot redefine #maxint. Ignoring this definition");
            } else if (!$1->isInteger()) {
                countedError("syntax error in #maxint statement");
            } else {
                MaxInteger = $1->getInt();
                if (MaxInteger < MaxIntegerSeen)
                    countedError("#maxint must not be less than the maximum integer occurring in the input");
            }
            delete $1;
        }
    | RELAXSAFETY EQUAL relax_list DOT
    | RELAXALL
        {
            if (OptionRelaxedSafetyForAllBuiltins || OptionRelaxedSafetyForSomeBuiltins)
                yyerror("Cannot redefine #relaxsafety. Ignoring this definition");
            else
                OptionRelaxedSafetyForAllBuiltins = true;
        }
    | RELAXFUNCTIONS
        {
            if (!OptionRelaxedSafetyForAllBuiltins) RelaxedBuiltins.push_back("#function_builtin");
        }
    ;

relax_list
    : BUILTIN_ID
        {
            /* The list is decided as a whole at its first name. */
            relaxListIgnored = OptionRelaxedSafetyForAllBuiltins || OptionRelaxedSafetyForSomeBuiltins;
            if (relaxListIgnored) {
                yyerror("Cannot redefine #relaxsafety. Ignoring this definition");
            } else {
                OptionRelaxedSafetyForSomeBuiltins = true;
                RelaxedBuiltins.push_back($1);
            }
            delete[] $1;
        }
    | relax_list COMMA BUILTIN_ID
        {
            if (!relaxListIgnored) RelaxedBuiltins.push_back($3);
            delete[] $3;
        }
    ;

maxint_definition
    : MAXINT EQUAL term
        { $$ = $3; }
    ;

/* ---- Objects ----------------------------------------------------------- */

object_block
    : object_name object_parents object_open LBRACE object_body RBRACE
        { CurrentOID = 0; delete[] $1; delete $2; }
    ;

object_open
    : %empty
        {
            /* Reduced when the opening brace is seen: the object exists before
               its body is read. $<text>-1 is the name, $<oids>0 the parents. */
            const std::vector<unsigned>* parents = $<oids>0;
            ObjectIDs.emplace_back(TERM::string($<text>-1),
                                   parents ? new std::vector<unsigned>(*parents) : nullptr);
            CurrentOID = static_cast<unsigned>(ObjectIDs.size() - 1);
        }
    ;

object_parents
    : %empty
        { $$ = nullptr; }
    | COLON object_parent_list
        { $$ = $2; }
    ;

object_name
    : identifier
    ;

object_parent_list
    : object_name
        { $$ = newOIDindex(new std::vector<unsigned>(), $1); delete[] $1; }
    | object_parent_list COMMA object_name
        { $$ = newOIDindex($1, $3); delete[] $3; }
    ;

object_body
    : %empty
    | object_body rule_statement
    ;

/* ---- Database directives (recorded only) ------------------------------- */

database_directive
    : import_directive
    | export_directive
    ;

import_directive
    : IMPORT LPAREN ID COMMA user_text COMMA password_text COMMA select_text COMMA ID import_types RPAREN DOT
        {
            odbcAddImport($3, $5, $7, $9, $11, $12);
            delete[] $3; deleteSecret($5); deleteSecret($7); delete[] $9; delete[] $11; delete[] $12;
        }
    ;

import_types
    : %empty
        { $$ = newText(""); }
    | COMMA ID COLON import_type_list
        {
            if (std::strcmp($2, "type") != 0) countedError("type definition must be start with keyword 'type'");
            delete[] $2;
            $$ = $4;
        }
    ;

import_type_list
    : ID
    | import_type_list COMMA ID
        {
            std::string joined = std::string($1) + ", " + $3;
            delete[] $1; delete[] $3;
            $$ = newText(joined.c_str());
        }
    ;

export_directive
    : EXPORT LPAREN ID COMMA user_text COMMA password_text COMMA ID COMMA ID delete_condition RPAREN DOT
        {
            ODBC_Exports.emplace_back($3, $5, $7, $11, $9, $12);
            delete[] $3; deleteSecret($5); deleteSecret($7); delete[] $9; delete[] $11; delete[] $12;
        }
    | EXPORT_QUERY_RESULT LPAREN ID COMMA user_text COMMA password_text COMMA ID delete_condition RPAREN DOT
        {
            ODBC_Exports.emplace_back($3, $5, $7, $9, "", $10);
            delete[] $3; deleteSecret($5); deleteSecret($7); delete[] $9; delete[] $10;
        }
    ;

user_text
    : ID
        { $$ = unquoteDirectiveText($1, "user string must be enclosed by double quotes"); }
    ;

password_text
    : ID
        { $$ = unquoteDirectiveText($1, "password string must be enclosed by double quotes"); }
    ;

select_text
    : ID
        { $$ = unquoteDirectiveText($1, "select string must be enclosed by double quotes"); }
    ;

delete_condition
    : %empty
        { $$ = newText(""); }
    | COMMA ID
        { $$ = unquoteDirectiveText($2, "delete condition must be enclosed by double quotes"); }
    ;

/* ---- Rules, constraints and weak constraints --------------------------- */

rule_statement
    : rule
        { newRule(*$1); delete $1; }
    | strict_rule
        {
            /* Strict rules always belong to the default object. */
            unsigned saved = CurrentOID;
            CurrentOID = 0;
            newRule(*$1);
            StrictRulesExist = true;
            CurrentOID = saved;
            delete $1;
        }
    | constraint
    | weak_constraint
    ;

rule
    : rule_text DOT
    ;

strict_rule
    : rule_text BANG
    ;

rule_text
    : head
        { $$ = ruleOfHead($1); delete $1; }
    | head IMPLIES
        { $$ = ruleOfHead($1); delete $1; }
    | head IMPLIES body
        {
            standardizeBody(*$3);
            if (hasFunctionTerm) rewriteFunctions($1, *$3);
            $$ = new RULE($1, $3);
            delete $1; delete $3;
        }
    | identifier LPAREN number_term DOT DOT number_term RPAREN
        {
            /* p(A..B) is the rule p(X) :- #int(X), X >= A, X <= B with X the
               variable 0 of the rule. */
            const TERM x = TERM::variable(0);
            if (LocalVariables.count < 1) LocalVariables.count = 1;
            std::vector<TERM> args{x};
            DISJUNCTION head;
            head.emplace_back($1, &args, PREDICATE_NAMES::PRED_UNCLASSIFIED);
            CONJUNCTION body;
            ATOM* intAtom = newBuiltin(BUILTIN_INT, &args);
            body.add(LITERAL(std::move(*intAtom), false));
            delete intAtom;
            TERM xt = x;
            ATOM* ge = registerBuiltin("#greater_or_equal_builtin", &xt, $3);
            body.add(LITERAL(std::move(*ge), false));
            delete ge;
            ATOM* le = registerBuiltin("#less_or_equal_builtin", &xt, $6);
            body.add(LITERAL(std::move(*le), false));
            delete le;
            $$ = new RULE(&head, &body);
            delete[] $1; delete $3; delete $6;
        }
    ;

constraint
    : IMPLIES body DOT
        {
            standardizeBody(*$2);
            if (hasFunctionTerm) rewriteFunctions(nullptr, *$2);
            newConstraint(*$2);
            delete $2;
        }
    ;

weak_constraint
    : WEAK_IMPLIES body DOT weight_level
        {
            standardizeBody(*$2);
            if (hasFunctionTerm) rewriteFunctions(nullptr, *$2);
            newWeakConstraint($2, $4);
            delete $2; delete $4;
        }
    ;

weight_level
    : %empty
        { $$ = weightsOf(WC_PLAIN, nullptr, nullptr); }
    | LBRACKET COLON level RBRACKET
        { $$ = weightsOf(WC_LEVEL, nullptr, $3); }
    | LBRACKET weight COLON RBRACKET
        { $$ = weightsOf(WC_WEIGHT, $2, nullptr); }
    | LBRACKET weight COLON level RBRACKET
        { $$ = weightsOf(WC_BOTH, $2, $4); }
    ;

weight
    : identifier
        { $$ = newTERM($1); delete[] $1; }
    | weight_number
        {
            /* Weights are 32-bit values in thousandths. */
            long long w = $1;
            if (w > INT_MAX) {
                countedError("Weight exceeds the largest supported value 2147483.647");
                w = INT_MAX;
            }
            $$ = new TERM(TERM::integer(static_cast<int>(w)));
        }
    ;

level
    : identifier
        { $$ = newTERM($1); delete[] $1; }
    | number
        { $$ = new TERM(TERM::integer(static_cast<int>($1))); }
    ;

weight_number
    : number
        { $$ = static_cast<long long>($1) * 1000; }
    | number DOT NUMBER
        {
            std::string decimals($3);
            delete[] $3;
            if (decimals.size() > 3) {
                yyerror("Number has more precision than supported. Truncated");
                decimals.resize(3);
            }
            decimals.append(3 - decimals.size(), '0');
            $$ = static_cast<long long>($1) * 1000 + std::stoi(decimals);
        }
    ;

number
    : NUMBER
        {
            /* The lexer gives at most 9 digits, so the value fits. */
            $$ = static_cast<unsigned>(std::strtoul($1, nullptr, 10));
            delete[] $1;
        }
    ;

/* ---- Queries ----------------------------------------------------------- */

query
    : body QUERY_MARK
        {
            if (Query) {
                std::cout << "Query ";
                print_list(std::cout, *$1, ", ");
                std::cout << " replaces ";
                print_list(std::cout, *Query, ", ");
                std::cout << "." << std::endl;
                delete Query;
                Query = nullptr;
            }
            if (!$1->isSafe())
                countedError("Query is not safe");
            else if (LocalVariables.count > MAX_VARIABLES)
                countedError("Query contains too many variables");
            if (hasFunctionTerm) rewriteQuery(*$1);
            LocalVariables.clear();
            Query = $1;
        }
    ;

/* ---- Heads, bodies, literals and atoms --------------------------------- */

head
    : atom
        { $$ = new DISJUNCTION(); $$->push_back(std::move(*$1)); delete $1; }
    | head head_separator atom
        { $1->push_back(std::move(*$3)); delete $3; $$ = $1; }
    ;

head_separator
    : OR_V
    | BAR
    | SEMICOLON
    ;

body
    : literal
        { $$ = new CONJUNCTION(); $$->add(std::move(*$1)); delete $1; }
    | body COMMA literal
        {
            if (!$1->contains(*$3)) $1->add(std::move(*$3));
            delete $3;
            $$ = $1;
        }
    ;

literal
    : atom
        { $$ = new LITERAL(std::move(*$1), false); delete $1; }
    | builtin_atom
        { $$ = new LITERAL(std::move(*$1), false); delete $1; }
    | aggregate_atom
        { $$ = new LITERAL(std::move(*$1), false); delete $1; }
    | NOT atom
        { $$ = new LITERAL(std::move(*$2), true); delete $2; }
    | NOT builtin_atom
        { $$ = new LITERAL(std::move(*$2), true); delete $2; }
    | NOT aggregate_atom
        { $$ = new LITERAL(std::move(*$2), true); delete $2; }
    ;

atom
    : plain_atom
    | identifier LPAREN term_list RPAREN
        {
            checkArguments($3, 0, "Atom contains too many arguments");
            $$ = new ATOM($1, $3, PREDICATE_NAMES::PRED_UNCLASSIFIED);
            delete[] $1; delete $3;
        }
    | MINUS identifier LPAREN term_list RPAREN
        {
            checkArguments($4, 0, "Atom contains too many arguments");
            $$ = newNegativeATOM($2, $4);
            delete[] $2; delete $4;
        }
    ;

plain_atom
    : identifier
        { $$ = new ATOM($1, nullptr, PREDICATE_NAMES::PRED_UNCLASSIFIED); delete[] $1; }
    | MINUS identifier
        { $$ = newNegativeATOM($2, nullptr); delete[] $2; }
    ;

term_list
    : term
        { $$ = new std::vector<TERM>{*$1}; delete $1; }
    | term_list COMMA term
        { $1->push_back(*$3); delete $3; $$ = $1; }
    ;

/* ---- Built-in atoms ---------------------------------------------------- */

builtin_atom
    : comparison two_arguments
        { $$ = registerBuiltin($1, $2); delete[] $1; delete $2; }
    | EQ two_arguments
        { $$ = newBuiltin(BUILTIN_EQUAL, $2); delete $2; }
    | BUILTIN_ID LPAREN term_list RPAREN
        {
            checkArguments($3, 0, "Atom contains too many arguments");
            $$ = registerBuiltin($1, $3);
            delete[] $1; delete $3;
        }
    | EQUAL two_arguments
        { $$ = newBuiltin(BUILTIN_EQUAL, $2); delete $2; }
    | term comparison term
        { $$ = registerBuiltin($2, $1, $3); delete $1; delete[] $2; delete $3; }
    | term EQ term
        { $$ = nativeBuiltin(BUILTIN_EQUAL, $1, $3); delete $1; delete $3; }
    | assign_term EQUAL term
        { $$ = nativeBuiltin(BUILTIN_EQUAL, $1, $3); delete $1; delete $3; }
    | INT one_argument
        { checkMaxintDefined(); $$ = newBuiltin(BUILTIN_INT, $2); delete $2; }
    | ARITH_OP three_arguments
        { $$ = registerBuiltin($1, $2); delete[] $1; delete $2; }
    | assign_term EQUAL term ARITH_OP term
        {
            /* Z = X + Y is the built-in over (X, Y, Z). */
            $$ = registerBuiltin($4, $3, $5, $1);
            delete $1; delete $3; delete[] $4; delete $5;
        }
    | maxint_definition ARITH_OP term
        {
            if (MaxInteger == -1) countedError("#maxint used but no upper integer bound (option -N) given");
            TERM bound = TERM::integer(MaxInteger);
            $$ = registerBuiltin($2, $1, $3, &bound);
            delete $1; delete[] $2; delete $3;
        }
    ;

comparison
    : NE { $$ = newText("#not_equal_builtin"); }
    | LT { $$ = newText("#less_builtin"); }
    | GT { $$ = newText("#greater_builtin"); }
    | LE { $$ = newText("#less_or_equal_builtin"); }
    | GE { $$ = newText("#greater_or_equal_builtin"); }
    ;

one_argument
    : LPAREN term RPAREN
        { $$ = newTERMS($2); delete $2; }
    ;

two_arguments
    : LPAREN term COMMA term RPAREN
        { $$ = newTERMS($2, $4); delete $2; delete $4; }
    ;

three_arguments
    : LPAREN term COMMA term COMMA term RPAREN
        { $$ = newTERMS($2, $4, $6); delete $2; delete $4; delete $6; }
    ;

/* ---- Aggregate atoms --------------------------------------------------- */

aggregate_atom
    : term LT aggregate
        { $$ = aggregateAtom($1, false, nullptr, true, $3); delete $1; }
    | term LE aggregate
        { $$ = aggregateAtom($1, true, nullptr, true, $3); delete $1; }
    | assign_term EQUAL aggregate
        { $$ = aggregateAtom($1, true, $1, true, $3); delete $1; }
    | term GE aggregate
        { $$ = aggregateAtom(nullptr, true, $1, true, $3); delete $1; }
    | term GT aggregate
        { $$ = aggregateAtom(nullptr, true, $1, false, $3); delete $1; }
    | aggregate LT term
        { $$ = aggregateAtom(nullptr, true, $3, false, $1); delete $3; }
    | aggregate LE term
        { $$ = aggregateAtom(nullptr, true, $3, true, $1); delete $3; }
    | aggregate EQUAL term
        { $$ = aggregateAtom($3, true, $3, true, $1); delete $3; }
    | aggregate GE term
        { $$ = aggregateAtom($3, true, nullptr, true, $1); delete $3; }
    | aggregate GT term
        { $$ = aggregateAtom($3, false, nullptr, true, $1); delete $3; }
    | term LT aggregate LT term
        { $$ = aggregateAtom($1, false, $5, false, $3); delete $1; delete $5; }
    | term LT aggregate LE term
        { $$ = aggregateAtom($1, false, $5, true, $3); delete $1; delete $5; }
    | term LE aggregate LT term
        { $$ = aggregateAtom($1, true, $5, false, $3); delete $1; delete $5; }
    | term LE aggregate LE term
        { $$ = aggregateAtom($1, true, $5, true, $3); delete $1; delete $5; }
    ;

aggregate
    : aggregate_function LBRACE term_list COLON body RBRACE
        {
            /* Later stages take the conjunction's literals for ordinary or
               built-in ones with arguments, and only the statement's own
               function terms are rewritten: both are refused here. */
            if (containsAggregate(*$5)) countedError("Nested aggregates are not supported");
            if (containsPlaceholder(*$3, *$5)) countedError("Function terms are not supported inside aggregates");
            $$ = new AGGREGATEPRED();
            $$->type = $1;
            $$->variables = std::move(*$3);
            $$->conjunction = std::move(*$5);
            $$->conjunction.compute_separator();
            delete $3; delete $5;
        }
    ;

aggregate_function
    : ANY   { $$ = AGGR_ANY; }
    | AVG   { $$ = AGGR_AVG; }
    | COUNT { $$ = AGGR_COUNT; }
    | MAX   { $$ = AGGR_MAX; }
    | MIN   { $$ = AGGR_MIN; }
    | SUM   { $$ = AGGR_SUM; }
    | TIMES { $$ = AGGR_TIMES; }
    ;

/* ---- Terms ------------------------------------------------------------- */

term
    : identifier
        { $$ = newTERM($1); delete[] $1; }
    | number_term
    | ANONYMOUS
        { $$ = new TERM(TERM::variable(LocalVariables.fresh())); }
    | maxint_term
    | MINUS term
        { countedError("Cannot use true negation for terms"); $$ = $2; }
    | function_term
    ;

assign_term
    : identifier
        { $$ = newTERM($1); delete[] $1; }
    | number_term
    | ANONYMOUS
        { $$ = new TERM(TERM::variable(LocalVariables.fresh())); }
    ;

identifier
    : ID
        {
            if (std::strlen($1) > 1001) {
                countedError("identifier too long, truncated to 1001 characters");
                $1[1001] = '\0';
            }
            $$ = $1;
        }
    | OR_V
        { $$ = newText("v"); }
    ;

number_term
    : number
        {
            const long long v = $1;
            if (MaxInteger != -1 && v > MaxInteger) countedError("number outside of given integer range");
            if (v > MaxIntegerSeen) MaxIntegerSeen = static_cast<int>(v);
            $$ = new TERM(TERM::integer(static_cast<int>(v)));
        }
    ;

maxint_term
    : MAXINT
        {
            if (MaxInteger == -1) {
                countedError("#maxint used but no upper integer bound (option -N) given");
                MaxInteger = 0;
            }
            $$ = new TERM(TERM::integer(MaxInteger));
        }
    ;

function_term
    : identifier LPAREN term_list RPAREN
        {
            /* Its computing literal has the term's variable and the functor
               besides the arguments. */
            checkArguments($3, 2, "Function term contains too many arguments");
            hasFunctionTerm = true;
            $$ = newFTERM($1, $3);
            delete[] $1; delete $3;
        }
    ;

%%

#undef yyparse

/* The parse of one input. A parse abandoned for want of stack counts as a
   parse error, so that the run stops after all input is read. */
int yyparse() {
    int result = qvRunParserTables();
    if (result == 2) ++parser_errors;
    return result;
}

void checkMaxintDefined() {
    if (MaxInteger == -1) countedError("arithmetics is only supported if #maxint has been set");
}

namespace {

bool parseText(const std::string& text) {
    const unsigned before = parser_errors;
    scannerBeginString(text.c_str());
    yyparse();
    scannerEndString();
    return parser_errors == before;
}

} // namespace

bool parseStringStream(std::ostringstream& stream) {
    const std::string text = stream.str();
    stream.str("");
    return parseText(text);
}

bool parseStringStream(std::stringstream& stream) {
    const std::string text = stream.str();
    stream.str("");
    stream.clear();
    return parseText(text);
}
