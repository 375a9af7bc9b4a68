/* The grammar of hypotheses and observations files.
 *
 * A file is a sequence of statements, each one ground literal ended by a
 * period, optionally followed by a weight in brackets:
 *
 *     ab(c1).   not light_on.   broken("pump 2") . [3]
 *
 * Arguments are constants: names (an upper-case initial included: these
 * files have no variables), quoted strings, digit groups joined by an
 * underscore, and integers. Each statement is recorded as soon as it is
 * reduced (frontends/diagnosis/diag_input.cpp). There is no error recovery:
 * a syntax error ends the parse of the file, and it is counted, so the run
 * stops once all input is read. The grammar is left-recursive, so the stack
 * (200 entries at first, at most 10000) stays a few entries deep. */

%define api.prefix {diagyy}
%define api.token.prefix {DIAG_}

%code top {
/* Rename the generated automaton so that diagyyparse itself can restart the
   scanner on the new stream first (see the end of this file). */
#define diagyyparse diagRunParserTables

/* The system's one reporter, reached before the prefix renames yyerror. */
#include "input/parse_state.h"
static int reportParseMessage(const char* message) { return yyerror(message); }
}

%code requires {
#include <vector>

#include "model/literal.h"
}

%union {
    char* text;
    TERM* term;
    std::vector<TERM>* terms;
    ATOM* atom;
    LITERAL* literal;
}

%token <text> ID NUMBER
%token COMMA DOT LPAREN RPAREN LBRACKET RBRACKET NOT ERROR

%type <term> term
%type <terms> terms
%type <atom> atom
%type <literal> literal

%destructor { delete[] $$; } <text>
%destructor { delete $$; } <term> <terms> <atom> <literal>

%code {
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontends/diagnosis/diag.h"
#include "input/builders.h"

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

int diagyylex();
void diagScannerRestart(FILE* in);

namespace {

/* The generated parser reports running out of stack as "memory exhausted";
   this system's message for it is "parser stack overflow". */
const char* diagMessageText(const char* message) {
    return std::strcmp(message, "memory exhausted") == 0 ? "parser stack overflow" : message;
}

/* The data model allows at most 60 arguments in an atom. */
constexpr size_t MAX_ARGUMENTS = 60;

} // namespace

#define YY_(Msgid) diagMessageText(Msgid)

/* Every message of the parser is an error that stops the run. */
void diagyyerror(const char* message) {
    reportParseMessage(message);
    ++parser_errors;
}
}

%%

file
    : statements
    ;

statements
    : %empty
    | statements literal DOT
        { diagRecordStatement(*$2, nullptr); delete $2; }
    | statements literal DOT LBRACKET NUMBER RBRACKET
        { diagRecordStatement(*$2, $5); delete $2; delete[] $5; }
    ;

literal
    : atom
        { $$ = new LITERAL(std::move(*$1), false); delete $1; }
    | NOT atom
        { $$ = new LITERAL(std::move(*$2), true); delete $2; }
    ;

atom
    : ID
        {
            $$ = new ATOM($1, nullptr, PREDICATE_NAMES::PRED_UNCLASSIFIED);
            delete[] $1;
            setAtomIDB(*$$);
        }
    | ID LPAREN terms RPAREN
        {
            if ($3->size() > MAX_ARGUMENTS) {
                diagyyerror("Atom contains too many arguments");
            }
            $$ = new ATOM($1, $3, PREDICATE_NAMES::PRED_UNCLASSIFIED);
            delete[] $1; delete $3;
            setAtomIDB(*$$);
        }
    ;

terms
    : term
        { $$ = new std::vector<TERM>{*$1}; delete $1; }
    | terms COMMA term
        { $1->push_back(*$3); delete $3; $$ = $1; }
    ;

term
    : ID
        { $$ = new TERM(TERM::string($1)); delete[] $1; }
    | NUMBER
        {
            /* At most 9 digits (the scanner refuses more), so it fits an int. */
            const int v = std::atoi($1);
            delete[] $1;
            if (v > MaxIntegerSeen) MaxIntegerSeen = v;
            $$ = new TERM(TERM::integer(v));
        }
    ;

%%

#undef diagyyparse

/* One file: the scanner starts afresh on diagyyin, whatever an earlier file
   left in its buffer (a parse that stopped at an error leaves the rest). */
int diagyyparse() {
    diagScannerRestart(diagyyin);
    return diagRunParserTables();
}
