// Database directives: #import, #export and #exportQueryResult.
//
// The parser records each directive here and nothing ever talks to a
// database: an import adds no facts, an export writes nothing. The records
// exist so that such input is accepted and so that the export hook runs at the
// point where the first answer set is printed.
//
// The user and password texts come from the input as written. They are kept
// only inside these records; no function of this module (nor any printer
// elsewhere) writes them out, and they are overwritten before their memory is
// released.
#pragma once

#include <string>
#include <vector>

class INTERPRET;
class GINTERPRET;

// One #import directive: the texts are owned copies.
struct ODBC_IMPORT {
    std::string database;  // database name
    std::string user;      // user, quotes removed (never printed)
    std::string password;  // password, quotes removed (never printed)
    std::string select;    // select statement, quotes removed
    std::string predicate; // predicate the rows would become
    std::string types;     // type conversions, "" when none
    ODBC_IMPORT(const char* db, const char* u, const char* pw, const char* sel,
                const char* pred, const char* ty);
    ODBC_IMPORT(const ODBC_IMPORT&) = default;
    ODBC_IMPORT(ODBC_IMPORT&&) = default;
    ODBC_IMPORT& operator=(const ODBC_IMPORT&) = default;
    ODBC_IMPORT& operator=(ODBC_IMPORT&&) = default;
    ~ODBC_IMPORT();        // wipes user and password
};

// One #export or #exportQueryResult directive.
struct ODBC_EXPORT {
    std::string database;  // database name
    std::string user;      // user, quotes removed (never printed)
    std::string password;  // password, quotes removed (never printed)
    std::string table;     // target table
    std::string predicate; // exported predicate, "" for the query result
    std::string deleteCondition; // "" when none was given
    ODBC_EXPORT(const char* db, const char* u, const char* pw, const char* tab,
                const char* pred, const char* del);
    ODBC_EXPORT(const ODBC_EXPORT&) = default;
    ODBC_EXPORT(ODBC_EXPORT&&) = default;
    ODBC_EXPORT& operator=(const ODBC_EXPORT&) = default;
    ODBC_EXPORT& operator=(ODBC_EXPORT&&) = default;
    ~ODBC_EXPORT();        // wipes user and password

    // The export of one answer set. No database layer exists: does nothing.
    void run(const INTERPRET* I, const GINTERPRET* GI) const;
};

extern std::vector<ODBC_IMPORT> ODBC_Imports; // nothing reads it
extern std::vector<ODBC_EXPORT> ODBC_Exports; // in input order

// Records an import. It goes before the first stored import of the same
// database (so the imports of one database stay together), else at the end.
// The caller keeps its texts.
void odbcAddImport(const char* database, const char* user, const char* password,
                   const char* select, const char* predicate, const char* types);

// Runs every stored export, in order, on the given answer set.
void odbcExport(const INTERPRET* I, const GINTERPRET* GI);
