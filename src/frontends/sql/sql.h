// Hooks of the SQL3 front-end (-FS).
//
// The driver reads every ".sql" file with sqlyyparse, which appends one rule
// per SELECT block to IDB (frontends/sql/translate.h). After grounding, when no
// ground rule is left, the driver hands the decided interpretation to
// SQLCallback, which prints the tuples of the first query of the SQL input.
#pragma once

#include <cstdio>

class INTERPRET;

extern FILE* sqlyyin;                 // input of the SQL parser
int sqlyyparse();                     // parses one ".sql" file, one rule per query block
void SQLCallback(const INTERPRET* I); // prints the result tuples among the true atoms of I
