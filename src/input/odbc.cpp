// Records of the database directives; see odbc.h. No database is accessed.
#include "input/odbc.h"

#include <algorithm>

// Keeps each database directive as owned copies of its texts, with null pointers stored as empty
// strings. Imports are grouped by database as they are inserted. Exports are kept in order and run
// by odbcExport, whose per-record run does nothing. The destructors overwrite user and password
// before the strings are freed.
std::vector<ODBC_IMPORT> ODBC_Imports;
std::vector<ODBC_EXPORT> ODBC_Exports;

namespace {

// Overwrites a secret before its memory goes back to the allocator, so that a
// credential does not linger in freed memory.
void wipe(std::string& s) {
    // Writing through a volatile pointer stops the compiler from dropping these stores as dead,
    // even though the string is destroyed right after.
    volatile char* p = s.data();
    for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
}

const char* orEmpty(const char* s) { return s ? s : ""; }

} // namespace

ODBC_IMPORT::ODBC_IMPORT(const char* db, const char* u, const char* pw,
                         const char* sel, const char* pred, const char* ty)
    : database(orEmpty(db)), user(orEmpty(u)), password(orEmpty(pw)),
      select(orEmpty(sel)), predicate(orEmpty(pred)), types(orEmpty(ty)) {}

ODBC_IMPORT::~ODBC_IMPORT() {
    wipe(user);
    wipe(password);
}

ODBC_EXPORT::ODBC_EXPORT(const char* db, const char* u, const char* pw,
                         const char* tab, const char* pred, const char* del)
    : database(orEmpty(db)), user(orEmpty(u)), password(orEmpty(pw)),
      table(orEmpty(tab)), predicate(orEmpty(pred)), deleteCondition(orEmpty(del)) {}

ODBC_EXPORT::~ODBC_EXPORT() {
    wipe(user);
    wipe(password);
}

void ODBC_EXPORT::run(const INTERPRET*, const GINTERPRET*) const {}

void odbcAddImport(const char* database, const char* user, const char* password,
                   const char* select, const char* predicate, const char* types) {
    const std::string db = orEmpty(database);
    // The new record goes before the first import with the same database, or at the end. For
    // example, stored imports for databases A and B, followed by another for A, give A(new), A, B.
    auto pos = std::find_if(ODBC_Imports.begin(), ODBC_Imports.end(),
                            [&](const ODBC_IMPORT& r) { return r.database == db; });
    ODBC_Imports.emplace(pos, database, user, password, select, predicate, types);
}

void odbcExport(const INTERPRET* I, const GINTERPRET* GI) {
    for (const ODBC_EXPORT& e : ODBC_Exports) e.run(I, GI);
}
