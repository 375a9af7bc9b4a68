// The SQL lexer's interface beyond the token codes of
// frontends/sql/sqlparser.tab.h.
//
// sqlyylex reads sqlyyin; parser_line counts its line ends. Each SQL file is
// parsed from a fresh buffer (sqlScannerReset), since a parse may stop at a
// syntax error before the end of its file.
#pragma once

#include <cstdio>

extern FILE* sqlyyin;     // the stream read
extern FILE* sqlyyout;    // where characters that begin no token are echoed
extern char* sqlyytext;   // the text of the token just matched

int sqlyylex();
// No further input after the end of a file.
extern "C" int sqlyywrap();
// Forwards a message of the SQL lexer or parser to yyerror and counts it as a
// parse error, so that the run ends after reading all input instead of
// answering a query that was not read.
int sqlyyerror(char const* message);
// Discards whatever is buffered: the next token is read from sqlyyin afresh.
void sqlScannerReset();
