// The main-language lexer's interface beyond the token codes of
// input/parser.tab.h.
//
// yylex reads yyin, or an in-memory text between scannerBeginString and
// scannerEndString. At the end of an input it returns 0 and resets itself so
// that its next call reads from whatever stream yyin designates by then. The
// directive-line mode survives the end of an input; the line-start flag does
// not (every input and every in-memory text begins at the start of a line).
#pragma once

#include <cstdio>

extern FILE* yyin;     // the stream read when no in-memory text is active
extern char* yytext;   // the text of the token just matched

int yylex();

// The fatal-error end of every scanner (YY_FATAL_ERROR of the main language
// and of the front-ends' input languages): "Fatal scanner error: " and the
// message on standard error, then status 2.
[[noreturn]] void scannerFatal(char const* msg);

// Discards whatever is buffered of the current stream: the next token is
// read from yyin as the start of a new input. For an input abandoned before
// its end; an input read to its end, or a change of yyin, restarts by itself.
void scannerRestart();

// Scans a private copy of text until the lexer returns 0 for its end.
// Precondition: no other in-memory text is active.
void scannerBeginString(char const* text);
// Releases the copy and returns to the stream yyin designated before
// scannerBeginString. Safe to call when no text is active.
void scannerEndString();
