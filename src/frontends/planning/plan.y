/* The action-language grammar ("K" and "C" dialects).
 *
 * planyyparse reads one ".plan" file: sections of declarations ("actions:",
 * "fluents:"), blocks of statements ("initially:", "always:") and the goal
 * ("goal:" literals "?" and an optional plan length). Each declaration,
 * statement and goal is checked and recorded as soon as it is reduced
 * (kprogram.h); nothing is translated here.
 *
 * The one error production is `file: error`: after the first syntax error,
 * which is reported once, every further token of the file is skipped and
 * counted, since only the start of a file could continue. The stacks start
 * with room for 200 entries and double up to 10000; beyond that the parse
 * reports "parser stack overflow" and returns 2 without counting an error. */

%define api.prefix {planyy}
%define api.token.prefix {PLTOK_}

%code requires {
#include <string>
#include <vector>

#include "frontends/planning/kprogram.h"

/* The condition of a statement: its if-literals and after-literals. */
struct KCONDITION {
    KLITERALS* ifPart = nullptr;
    KLITERALS* afterPart = nullptr;
    ~KCONDITION() { delete ifPart; delete afterPart; }
};
}

%code provides {
/* The input of the action-language scanner; standard input when null. */
extern FILE* planyyin;
int planyylex();
}

%union {
    char* text;
    std::string* str;
    KATOM* atom;
    KLITERAL* literal;
    KLITERALS* literals;
    KPARAMS* params;
    KCONDITION* condition;
    int number;
}

%token <text> ID NUMBER
%token INITIALLY ALWAYS GOAL ACTIONS FLUENTS
%token CAUSED IF AFTER NONEXECUTABLE EXECUTABLE FORBIDDEN INERTIAL DEFAULT TOTAL NOCONCURRENCY SECUREPLAN
%token REQUIRES COSTS WHERE TIME FALSE NOT MAXINT INT SUCC
%token COMMA DOT COLON LPAREN RPAREN QMARK ANON EQUAL PLUS TIMES BAR MINUS
%token EQ NE LT GT LE GE ERROR

%type <str> term cost_value cost_spec comparison arith
%type <number> number integer
%type <atom> predicate_atom head_atom builtin
%type <literal> literal
%type <literals> literal_list requires_part where_part
%type <params> parameter_list
%type <condition> condition

%destructor { delete[] $$; } <text>
%destructor { delete $$; } <str> <atom> <literal> <literals> <params> <condition>

%code {
#include <cstring>
#include <iostream>

#include "base/settings.h"
#include "input/builders.h"
#include "input/parse_state.h"

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

int planyyerror(const char* message);

namespace {

std::string takeText(char* text) {
    std::string s(text);
    delete[] text;
    return s;
}

bool upperInitial(const std::string& s) { return !s.empty() && s[0] >= 'A' && s[0] <= 'Z'; }

const KLITERALS* orNull(const KLITERALS* l) { return l && !l->empty() ? l : nullptr; }

/* The literal with the same name and parameters, naf set and negation inverted. */
KLITERAL complement(const KLITERAL& l) {
    KLITERAL c = l;
    c.naf = true;
    c.atom.negated = !l.atom.negated;
    return c;
}

KLITERALS joined(const KLITERALS* first, const KLITERAL& last) {
    KLITERALS r;
    if (first) r = *first;
    r.push_back(last);
    return r;
}

/* Skips the rest of the file after a syntax error, counting every token. */
void skipRest() {
    while (int token = planyylex()) {
        ++parser_errors;
        if (token == PLTOK_ID || token == PLTOK_NUMBER) delete[] planyylval.text;
    }
    planyylval.text = nullptr;
}

KATOM* builtinAtom(const char* name, std::initializer_list<std::string*> terms) {
    KATOM* a = new KATOM;
    a->name = name;
    for (std::string* t : terms) {
        a->params.push_back(*t);
        delete t;
    }
    return a;
}

} // namespace
}

%%

file
    : program
    | error
        {
            /* The offending token is dropped here (its text freed), so that
               the skipping below can reuse the token value. */
            if (yychar == PLTOK_ID || yychar == PLTOK_NUMBER) delete[] planyylval.text;
            if (yychar != PLTOK_YYEOF) {
                yyclearin;
                skipRest();
            }
            YYACCEPT;
        }
    ;

program
    : %empty
    | program section
    | program block
    ;

section
    : ACTIONS { declType = 0; } COLON declarations
    | FLUENTS { declType = 1; } COLON declarations
    ;

declarations
    : declaration
    | declarations declaration
    ;

declaration
    : predicate_atom requires_part DOT
        {
            processDecl(*$1, orNull($2), nullptr, nullptr);
            if (planningLanguageC()) {
                init = declType == 1;
                processRule($1, orNull($2), nullptr, true);
            }
            delete $1; delete $2;
        }
    | predicate_atom requires_part COSTS cost_spec { timeAllowed = true; } where_part DOT
        {
            timeAllowed = false;
            if (planningLanguageC()) planCountedError("Costs not allowed inPlanning Language C");
            processDecl(*$1, orNull($2), orNull($6), $4);
            delete $1; delete $2; delete $4; delete $6;
        }
    ;

requires_part
    : %empty { $$ = nullptr; }
    | REQUIRES literal_list { $$ = $2; }
    ;

where_part
    : %empty { $$ = nullptr; }
    | WHERE literal_list { $$ = $2; }
    ;

cost_spec
    : cost_value
        { $$ = new std::string(*$1 + ":1"); delete $1; costsUsed = true; }
    | cost_value COLON cost_value
        {
            $$ = new std::string(*$1 + ":" + *$3);
            delete $1; delete $3;
            costsUsed = true;
            costLevelsUsed = true;
        }
    ;

cost_value
    : TIME { $$ = new std::string("T$1"); }
    | integer { $$ = new std::string(std::to_string($1)); }
    | ID
        {
            $$ = new std::string(takeText($1));
            if (!upperInitial(*$$))
                planCountedError("Action costs or cost levels should be 'time', a number, or a variable");
        }
    ;

block
    : INITIALLY { init = true; } COLON statements
    | ALWAYS { init = false; } COLON statements
    | GOAL COLON literal_list QMARK
        { processGoal($3, -1); }
    | GOAL COLON literal_list QMARK LPAREN number RPAREN
        { processGoal($3, $6); }
    ;

statements
    : statement DOT
    | statements statement DOT
    ;

statement
    : CAUSED head_atom condition
        {
            processRule($2, $3->ifPart, $3->afterPart, false);
            delete $2; delete $3;
        }
    | predicate_atom
        {
            processRule($1, nullptr, nullptr, false);
            delete $1;
        }
    | NONEXECUTABLE literal_list condition
        {
            if ($3->afterPart && !$3->afterPart->empty())
                planCountedError("No after part allowed in nonexecutable statements");
            KLITERALS after;
            if ($3->ifPart) after = *$3->ifPart;
            if ($2) {
                for (const KLITERAL& l : *$2) {
                    if (l.naf)
                        planCountedError("Negation as failure not allowed for A in rule: nonexecutable A if B");
                    else if (!isAction(l.atom.name))
                        planCountedError("Only actions allowed for A in rule: nonexecutable A if B");
                    after.push_back(l);
                }
            }
            processRule(nullptr, nullptr, &after, false);
            delete $2; delete $3;
        }
    | FORBIDDEN literal_list
        {
            processRule(nullptr, $2, nullptr, false);
            delete $2;
        }
    | FORBIDDEN literal_list AFTER literal_list
        {
            processRule(nullptr, $2, $4, false);
            delete $2; delete $4;
        }
    | EXECUTABLE predicate_atom condition
        {
            if (planningLanguageC())
                planCountedError("Executable not allowed in Frontend -FPc");
            else if (!isAction($2->name))
                planCountedError("Only actions allowed for A in rule: executable A if B");
            if ($3->afterPart && !$3->afterPart->empty())
                planCountedError("No after part allowed in executable statements");
            const bool saved = init;
            init = false;
            processRule($2, $3->ifPart, nullptr, true);
            init = saved;
            delete $2; delete $3;
        }
    | INERTIAL literal_list condition
        {
            const bool c = planningLanguageC();
            if (c && (orNull($3->ifPart) || orNull($3->afterPart)))
                planCountedError("inertial ... if... after ... not allowed in Frontend -FPc");
            if ($2) {
                for (const KLITERAL& l : *$2)
                    if (l.naf)
                        planCountedError("Negation as failure not allowed for A in rule: inertial A if B after C");
                for (const KLITERAL& l : *$2) {
                    KLITERALS ifs = joined($3->ifPart, c ? l : complement(l));
                    KLITERALS afters = joined($3->afterPart, l);
                    processRule(&l.atom, &ifs, &afters, false);
                }
            }
            delete $2; delete $3;
        }
    | TOTAL predicate_atom condition
        {
            if ($2->negated)
                planCountedError("True negation not allowed for A in rule: total A if B after C");
            if (planningLanguageC())
                planCountedError("Total not allowed in Frontend -FPc");
            else if (!isFluent($2->name))
                planCountedError("Only fluents allowed for A in rule: total A if B");
            processRule($2, $3->ifPart, $3->afterPart, true);
            delete $2; delete $3;
        }
    | DEFAULT literal_list
        {
            if ($2) {
                for (const KLITERAL& l : *$2)
                    if (l.naf) planCountedError("Negation as failure not allowed for A in rule: default A");
                for (const KLITERAL& l : *$2) {
                    KLITERALS ifs{planningLanguageC() ? l : complement(l)};
                    processRule(&l.atom, &ifs, nullptr, false);
                }
            }
            delete $2;
        }
    | NOCONCURRENCY
        { if (minActions == 0 && maxActions == 0) maxActions = 1; }
    | SECUREPLAN
        {
            if (planningLanguageC()) planCountedError("Secure Planning not allowed in Frontend -FPc");
            if (!(FPlan & 2)) FPlan |= 1;
        }
    ;

head_atom
    : predicate_atom
    | FALSE { $$ = nullptr; }
    ;

condition
    : %empty { $$ = new KCONDITION; }
    | IF literal_list { $$ = new KCONDITION; $$->ifPart = $2; }
    | AFTER literal_list { $$ = new KCONDITION; $$->afterPart = $2; }
    | IF literal_list AFTER literal_list
        { $$ = new KCONDITION; $$->ifPart = $2; $$->afterPart = $4; }
    ;

literal_list
    : %empty { $$ = nullptr; }
    | literal
        { $$ = new KLITERALS; $$->push_back(std::move(*$1)); delete $1; }
    | literal_list COMMA literal
        {
            $$ = $1 ? $1 : new KLITERALS;
            $$->push_back(std::move(*$3));
            delete $3;
        }
    ;

literal
    : predicate_atom
        { $$ = new KLITERAL{false, std::move(*$1)}; delete $1; }
    | NOT predicate_atom
        {
            if (planningLanguageC()) planCountedError("Negation as failure not allowed in Planning Language C");
            $$ = new KLITERAL{true, std::move(*$2)};
            delete $2;
        }
    | builtin
        { $$ = new KLITERAL{false, std::move(*$1)}; delete $1; }
    ;

predicate_atom
    : ID
        { $$ = new KATOM; $$->name = takeText($1); }
    | ID LPAREN parameter_list RPAREN
        { $$ = new KATOM; $$->name = takeText($1); $$->params = std::move(*$3); delete $3; }
    | MINUS ID
        { $$ = new KATOM; $$->negated = true; $$->name = takeText($2); }
    | MINUS ID LPAREN parameter_list RPAREN
        {
            $$ = new KATOM;
            $$->negated = true;
            $$->name = takeText($2);
            $$->params = std::move(*$4);
            delete $4;
        }
    ;

parameter_list
    : term
        { $$ = new KPARAMS{std::move(*$1)}; delete $1; }
    | parameter_list COMMA term
        { $$ = $1; $$->push_back(std::move(*$3)); delete $3; }
    ;

builtin
    : INT LPAREN term RPAREN
        { $$ = builtinAtom("#int", {$3}); }
    | SUCC LPAREN term COMMA term RPAREN
        { $$ = builtinAtom("#succ", {$3, $5}); }
    | comparison LPAREN term COMMA term RPAREN
        { $$ = builtinAtom($1->c_str(), {$3, $5}); delete $1; }
    | term comparison term
        { $$ = builtinAtom($2->c_str(), {$1, $3}); delete $2; }
    | arith LPAREN term COMMA term COMMA term RPAREN
        { $$ = builtinAtom($1->c_str(), {$3, $5, $7}); delete $1; }
    | term EQUAL term arith term
        { $$ = builtinAtom($4->c_str(), {$3, $5, $1}); delete $4; }
    ;

comparison
    : EQ { $$ = new std::string("=="); }
    | NE { $$ = new std::string("!="); }
    | LT { $$ = new std::string("<"); }
    | GT { $$ = new std::string(">"); }
    | LE { $$ = new std::string("<="); }
    | GE { $$ = new std::string(">="); }
    ;

arith
    : PLUS { $$ = new std::string("+"); }
    | TIMES { $$ = new std::string("*"); }
    ;

term
    : ID { $$ = new std::string(takeText($1)); }
    | integer { $$ = new std::string(std::to_string($1)); }
    | ANON { $$ = new std::string("_"); }
    | TIME
        {
            if (!timeAllowed) planCountedError("Keyword 'time' not allowed here");
            $$ = new std::string("T$1");
        }
    ;

integer
    : number
        {
            if (MaxInteger != -1 && $1 > MaxInteger) planCountedError("number outside of given integer range");
            $$ = $1;
        }
    | MAXINT
        {
            if (MaxInteger == -1)
                planCountedError("#maxint used but no upper integer bound (option -N) given");
            $$ = MaxInteger;
        }
    ;

number
    : NUMBER
        {
            /* At most 9 digits (the scanner refuses longer numbers). */
            $$ = static_cast<int>(std::strtoul($1, nullptr, 10));
            delete[] $1;
            if ($$ > MaxIntegerSeen) MaxIntegerSeen = $$;
        }
    ;

%%

/* The generated parser renames yyerror to planyyerror; the reporter shared
   by all parsers is the plain yyerror. */
#undef yyerror
int yyerror(char const* message);

int planyyerror(const char* message) {
    /* Bison's own words for a full stack. */
    if (std::strcmp(message, "memory exhausted") == 0) return yyerror("parser stack overflow");
    ++parser_errors;
    return yyerror(message);
}
