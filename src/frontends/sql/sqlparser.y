/* The SQL grammar.
 *
 * sqlyyparse reads one SQL file: statements, each ended by ";", that are
 * schema declarations ("DATALOG SCHEMA r(a, b), ...") or queries (WITH
 * elements, UNION of SELECT blocks). It builds the expression trees of select
 * lists and conditions and calls the translation (frontends/sql/translate.h)
 * at fixed points: a FROM item registers its correlation as soon as it is
 * read, a SELECT block is translated into a rule as soon as it ends, and a
 * query statement moves on to the next query name after it.
 *
 * Constructs of the grammar that the translation cannot give their SQL
 * meaning (EXCEPT, INTERSECT, VALUES lists, TABLE queries, subqueries in
 * FROM, UNLESS, EXISTS and IN conditions) end the run as soon as they are
 * recognised, so they never yield a wrong result.
 *
 * There is no error recovery: the first token that fits no rule is reported
 * as "syntax error" and the rest of the file is ignored. The stacks start with
 * room for 200 entries and double up to 10000; deeper nesting reports
 * "parser stack overflow" and stops the file the same way.
 */

%define api.prefix {sqlyy}
%define api.token.prefix {SQLTOK_}

%code top {
/* Rename the generated automaton: sqlyyparse itself first gives the lexer a
   fresh buffer (see the end of this file). */
#define sqlyyparse sqlRunParserTables
/* Before the generated renaming of yyerror to sqlyyerror: the shared
   reporter keeps its name. */
#include "input/parse_state.h"
}

%code requires {
#include <string>
#include <vector>

#include "frontends/sql/translate.h"
}

%code {
#include <cstring>
#include <iostream>

#include "frontends/sql/sql.h"
#include "frontends/sql/sqlscanner.h"

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

/* The generated parser reports running out of stack as "memory exhausted";
   this system's message for it is "parser stack overflow". */
static const char* sqlParserMessageText(const char* message) {
    return std::strcmp(message, "memory exhausted") == 0 ? "parser stack overflow" : message;
}
#define YY_(Msgid) sqlParserMessageText(Msgid)

namespace {

SSC_Tree* column(std::string* correlation, std::string* attribute) {
    SSC_Tree* t = new SSC_Tree(new SSC_RelSpec(correlation ? *correlation : std::string(), *attribute));
    delete correlation;
    delete attribute;
    return t;
}

SSC_Tree* operation(int code, SSC_Tree* left, SSC_Tree* right = nullptr) {
    return new SSC_Tree(new SSC_Operator(code), left, right);
}

SSC_Tree* literal() { return new SSC_Tree(new SSC_Literal()); }

} // namespace
}

%union {
    std::string* text;
    int comparison;
    SSC_Tree* tree;
    SelectList* select;
    std::vector<std::string>* names;
    RelationDeclaration* declaration;
    std::vector<RelationDeclaration>* declarations;
}

%token <text> ID
%token <comparison> COMPARISON
%token NUMBER APPROXNUM
%token WITH RECURSIVE AS UNION EXCEPT ALL INTERSECT SELECT DISTINCT FROM TABLE
%token WHERE BETWEEN VALUES IN AND OR UNLESS SUCH THAT EXISTS SCHEMA

%type <tree> condition conjunction comparison value column sum product factor operand
%type <tree> select_item opt_where
%type <select> select_list select_items
%type <names> id_list opt_column_list
%type <text> opt_correlation
%type <declaration> relation_declaration
%type <declarations> relation_declarations

%destructor { delete $$; } <text> <tree> <select> <names> <declaration> <declarations>

%%

file
    : { begin_sql_file(); } statements { end_sql_file(); }
    ;

statements
    : statement ';'
    | statements statement ';'
    ;

statement
    : query { next_query_name(); }
    | schema_declaration
    ;

/* ---- schema declarations ------------------------------------------------ */

schema_declaration
    : SCHEMA relation_declarations
        {
            // The declarations of one statement register from the last to the first.
            for (auto d = $2->rbegin(); d != $2->rend(); ++d) register_schema(d->first, d->second);
            delete $2;
        }
    ;

relation_declarations
    : relation_declaration
        { $$ = new std::vector<RelationDeclaration>; $$->push_back(std::move(*$1)); delete $1; }
    | relation_declarations ',' relation_declaration
        { $$ = $1; $$->push_back(std::move(*$3)); delete $3; }
    ;

relation_declaration
    : ID '(' id_list ')'
        { $$ = new RelationDeclaration(std::move(*$1), std::move(*$3)); delete $1; delete $3; }
    ;

id_list
    : ID { $$ = new std::vector<std::string>{std::move(*$1)}; delete $1; }
    | id_list ',' ID { $$ = $1; $$->push_back(std::move(*$3)); delete $3; }
    ;

/* ---- queries ------------------------------------------------------------- */

query
    : with_query
    | query_expression
    ;

with_query
    : WITH opt_recursive with_elements opt_unless query
    ;

opt_recursive
    : %empty
    | RECURSIVE
    ;

with_elements
    : with_element
    | with_elements ',' with_element
    ;

with_element
    : ID opt_column_list AS '(' { begin_with_element(*$1, *$2); } query ')'
        { end_with_element(); delete $1; delete $2; }
    ;

opt_column_list
    : %empty { $$ = new std::vector<std::string>; }
    | '(' id_list ')' { $$ = $2; }
    ;

opt_unless
    : %empty
    | UNLESS { sql_unsupported("UNLESS"); }
    ;

query_expression
    : query_term
    | query_expression set_operator query_term
    ;

set_operator
    : UNION opt_all
    | EXCEPT { sql_unsupported("EXCEPT"); }
    ;

opt_all
    : %empty
    | ALL
    ;

query_term
    : query_primary
    | query_term INTERSECT { sql_unsupported("INTERSECT"); }
    ;

query_primary
    : select_block
    | '(' query_expression ')'
    | VALUES { sql_unsupported("VALUES lists"); }
    | TABLE { sql_unsupported("TABLE queries"); }
    ;

/* ---- SELECT blocks --------------------------------------------------------- */

select_block
    : SELECT set_quantifier select_list FROM from_items opt_where
        { translate_select_block(*$3, $6); delete $3; delete $6; }
    ;

set_quantifier
    : %empty
    | ALL { std::cerr << "Warning: ALL: Datalog doesn't support duplicates"; }
    | DISTINCT
    ;

select_list
    : '*' { $$ = new SelectList; $$->push_back(column(new std::string("*"), new std::string())); }
    | select_items
    ;

select_items
    : select_item { $$ = new SelectList; $$->push_back($1); }
    | select_items ',' select_item { $$ = $1; $$->push_back($3); }
    ;

select_item
    : sum opt_alias { $$ = $1; }
    ;

opt_alias
    : %empty
    | ID { delete $1; }
    | AS ID { delete $2; }
    ;

sum
    : product
    | sum '+' product { $$ = operation(SSC_Operator::PLUS, $1, $3); }
    | sum '-' product { $$ = operation(SSC_Operator::MINUS, $1, $3); }
    ;

product
    : factor
    | product '*' factor { $$ = operation(SSC_Operator::TIMES, $1, $3); }
    | product '/' factor { $$ = operation(SSC_Operator::DIVIDE, $1, $3); }
    ;

factor
    : operand
    | '+' operand { $$ = $2; }
    | '-' operand { $$ = operation(SSC_Operator::NEGATE, $2); }
    ;

operand
    : number { $$ = literal(); }
    | column
    ;

number
    : NUMBER
    | APPROXNUM
    ;

column
    : ID { $$ = column(nullptr, $1); }
    | ID '.' ID { $$ = column($1, $3); }
    ;

from_items
    : from_item
    | from_items ',' from_item
    ;

from_item
    : ID opt_correlation
        { newcorrelation($2 ? *$2 : *$1, *$1); delete $1; delete $2; }
    | '(' { sql_unsupported("Subqueries in FROM"); }
    | TABLE { sql_unsupported("Subqueries in FROM"); }
    ;

/* The column list of a correlation is read and not used. */
opt_correlation
    : %empty { $$ = nullptr; }
    | ID opt_column_list { $$ = $1; delete $2; }
    | AS ID opt_column_list { $$ = $2; delete $3; }
    ;

opt_where
    : %empty { $$ = new SSC_Tree(); }
    | WHERE condition { $$ = $2; }
    ;

/* ---- conditions ------------------------------------------------------------ */

condition
    : conjunction
    | condition OR conjunction { $$ = operation(SSC_Operator::OR, $1, $3); }
    ;

conjunction
    : comparison
    | conjunction AND comparison { $$ = operation(SSC_Operator::AND, $1, $3); }
    ;

comparison
    : value COMPARISON value { $$ = operation($2, $1, $3); }
    | EXISTS { $$ = nullptr; sql_unsupported("EXISTS"); }
    | value IN { $$ = $1; sql_unsupported("IN"); }
    ;

value
    : column
    | number { $$ = literal(); }
    | '+' number { $$ = literal(); }
    | '-' number { $$ = literal(); }
    ;

%%

#undef sqlyyparse
#undef yyerror

int sqlyyparse() {
    if (!sqlyyin) sqlyyin = stdin;
    sqlScannerReset();
    return sqlRunParserTables();
}

int sqlyyerror(char const* message) {
    yyerror(message);
    ++parser_errors;
    return 0;
}
