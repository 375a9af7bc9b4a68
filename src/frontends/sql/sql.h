// Hooks of the SQL3 front-end.
//
// The front-end itself is not part of this build: the driver refuses -FS
// before any of these is reached, and the definitions here end the process as
// an internal error if one is called.
#pragma once

#include <cstdio>

class INTERPRET;

extern FILE* sqlyyin;                 // input of the SQL parser
int sqlyyparse();                     // parses one ".sql" file, one rule per query block
void SQLCallback(const INTERPRET* I); // prints the result tuples among the true atoms of I
