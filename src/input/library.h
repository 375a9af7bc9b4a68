// External-predicate libraries: #include loading and oracle binding.
//
// A library is a shared object opened with lazy binding. For an external
// predicate with bare name N it exports one oracle per supported
// input/output pattern P under the plain symbol N_P, of type
// bool (CONSTANT*, unsigned). When the parser first meets a built-in literal
// #N(...) (or #lib:N(...)), addExtBuiltin binds the predicate's oracles from
// the libraries included so far, falling back to the built-ins implemented in
// the program (input/builtins.h) only when no library has any symbol for it.
// The resulting entries of ExtBuiltins are fixed for the rest of the run.
//
// A library is only ever looked for in a directory the user named (-libpath=)
// or in ./LIB/; a path without a slash is opened relative to the current
// directory, never through the loader's own search path.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

class CONSTANT;
class ATOM;

/// The signature of every oracle: the argument array (one value per argument
/// of the literal, null for an argument to fill) and the arity.
using OracleFunction = bool (*)(CONSTANT*, unsigned);

/// One input/output pattern of a predicate and the function serving it.
struct ORACLE {
    std::string pattern;                 ///< word over i, o, x, possibly ending in r
    OracleFunction function = nullptr;
};

/// A built-in or external predicate with its oracles in search order.
struct EXTBUILTIN {
    std::string name;                    ///< predicate name, '#' included (and "lib:" when written)
    bool relaxed = false;                ///< exempt from the value-invention restriction
    std::vector<ORACLE> oracles;
};

extern const char* const default_library;          ///< "./LIB/", used without -libpath=
extern const char* const suffix_library;           ///< ".so"
extern std::vector<std::string> BuiltinsLibraries; ///< paths opened so far, in #include order
/// The built-in predicates the program uses, by predicate index.
extern std::unordered_map<unsigned, EXTBUILTIN> ExtBuiltins;

/// #include <name>: opens the first of the candidate paths that loads (the
/// -libpath= directories in sorted order, otherwise ./LIB/) and appends it to
/// BuiltinsLibraries. On failure writes "Couldn't open <last path formed>"
/// on standard error and exits with status 1.
void includeLib(const char* name);

/// #include "path": `quotedToken` is the token with its quotes; opens
/// cleanQuoteAndAddSuffix(quotedToken) and appends it to BuiltinsLibraries, or
/// reports "Couldn't open <path>" and exits with status 1.
void includeQuotedLib(const char* quotedToken);

/// directory + name + ".so", no separator added.
std::string def_library(const std::string& directory, const std::string& name);

/// True when the dynamic loader opens `path` with lazy binding. The handle
/// is kept open for the whole run, so oracle addresses stay valid. A path
/// without '/' is opened as "./path". An empty path never opens.
bool open_library(const std::string& path);

/// The quoted include token without its first character and with its last
/// character replaced by ".so" ("\"a/b\"" gives "a/b.so"). Texts shorter than
/// two characters give just ".so" appended to what is left.
std::string cleanQuoteAndAddSuffix(const char* text);

/// The patterns tried for arity n, in search order (n = 2 gives 15 patterns:
/// ir, or, xr, iir, ..., oxr, ii, io, ix, oi, oo, ox).
std::vector<std::string> getPatterns(unsigned n);

/// Fills builtin.oracles for the predicate of `atom` from the included
/// libraries, or else from the program's own built-ins. Exits with status 1
/// (and its message) when none is defined, or when the libraries define
/// oracles but no base oracle (a pattern without 'o').
void findOracles(EXTBUILTIN& builtin, const ATOM& atom);

/// True when `name` equals an entry of RelaxedBuiltins.
bool isARelaxedBuiltin(const std::string& name);

/// Registers the predicate of the built-in literal `atom` in ExtBuiltins with
/// its relaxed flag and oracles; does nothing when it has an entry already.
void addExtBuiltin(const ATOM& atom);

/// Lower-level form of findOracles by name and number of arguments
/// (what findOracles does with the atom's predicate name and arity).
void findOraclesByName(EXTBUILTIN& builtin, const std::string& predicateName, unsigned arity);
