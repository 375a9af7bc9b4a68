// Placeholders of the SQL front-end's hooks. The driver refuses -FS, so
// reaching one is a broken invariant.
#include "frontends/sql/sql.h"

#include "base/exit.h"

FILE* sqlyyin = nullptr;

int sqlyyparse() { InternalError("SQL front-end not built"); }
void SQLCallback(const INTERPRET*) { InternalError("SQL front-end not built"); }
