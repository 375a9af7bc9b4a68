// The result printer of the SQL front-end.
//
// Prints the tuples of the first query's predicate among the true atoms, one
// line per tuple in the order of the atom set. Every value is followed by a
// tab, and values of up to 7 characters (every integer) by one more, which
// keeps the columns at tab stops of 8 for short values.
#include "frontends/sql/sql.h"

#include <cstring>
#include <iostream>
#include <sstream>

#include "frontends/sql/translate.h"
#include "model/interpret.h"

namespace {

struct SQLAtomPrinter {
    void operator()(const ATOM& a) const {
        if (SQL_Interesting_Predicate.empty() || SQL_Interesting_Predicate != a.getName()) return;
        std::ostream& out = std::cout;
        for (const TERM& t : a.getArgs()) {
            out << t << '\t';
            if (t.isInteger() || (t.isString() && std::strlen(t.getText()) <= 7)) out << '\t';
        }
        out << '\n';
    }
};

} // namespace

void SQLCallback(const INTERPRET* I) {
    if (!I) return;
    I->getPositive().foreach(SQLAtomPrinter());
    std::cout.flush();
}
