// The built-in predicates implemented inside the program.
//
// Nine predicates (#succ, #plus_builtin, #times_builtin, the five comparisons
// and #function_builtin) are registered at start in FactBuiltins, each with
// one oracle per supported input/output pattern, exactly like a predicate of
// an external library. The parser writes infix arithmetic and comparisons as
// literals of these predicates; a library that defines any oracle of the same
// name shadows the built-in entirely (input/library.h).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "input/library.h"

class CONSTANT;

/// The name hash of built-ins: h = c + 5*h over the bytes (as signed char),
/// in wrapping unsigned 32-bit arithmetic. Used as the hasher of
/// FactBuiltins; entries are identified by their full name, never by the
/// hash alone.
struct BuiltinNameHash {
    std::size_t operator()(const std::string& name) const;
};
uint32_t builtinNameHash(const char* name);

/// The built-ins implemented in the program, by name ('#' included).
/// Filled once at start, read-only afterwards.
extern std::unordered_map<std::string, EXTBUILTIN, BuiltinNameHash> FactBuiltins;

/// Registers {name, not relaxed, one ORACLE per (patterns[k], functions[k])}
/// unless the name is registered already (then the table keeps its entry).
void storeFactoryBuiltins(const char* name, int count, const char* const* patterns,
                          const OracleFunction* functions);

/// The nine registrations in their fixed order (#succ 3 oracles,
/// #plus_builtin 4, #times_builtin 2, #less_builtin, #less_or_equal_builtin,
/// #greater_builtin, #greater_or_equal_builtin, #not_equal_builtin 1 each,
/// #function_builtin 2). Calling it again changes nothing.
void initBuiltinsDictionary();

/// The built-in entry named `name`, or null.
const EXTBUILTIN* findFactoryBuiltin(const std::string& name);

// The oracles. Each checks the arity and that its inputs are integers (the
// arithmetic ones) and returns false otherwise. Arithmetic is in 32-bit int
// range: a result that does not fit makes the oracle answer false (no
// overflow; the grounder would reject such a value anyway).
bool succ_ii(CONSTANT* a, unsigned arity);
bool succ_io(CONSTANT* a, unsigned arity);
bool succ_oi(CONSTANT* a, unsigned arity);
bool plus_builtin_iii(CONSTANT* a, unsigned arity);
bool plus_builtin_iio(CONSTANT* a, unsigned arity);
bool plus_builtin_ioi(CONSTANT* a, unsigned arity);
bool plus_builtin_oii(CONSTANT* a, unsigned arity);
bool times_builtin_iii(CONSTANT* a, unsigned arity);
bool times_builtin_iio(CONSTANT* a, unsigned arity);
// Comparisons of arity 2: integers by value, strings by contents, symbols
// byte-wise; different types (or a null) are false, except for not_equal.
bool less_builtin_ii(CONSTANT* a, unsigned arity);
bool less_or_equal_builtin_ii(CONSTANT* a, unsigned arity);
bool greater_builtin_ii(CONSTANT* a, unsigned arity);
bool greater_or_equal_builtin_ii(CONSTANT* a, unsigned arity);
bool not_equal_builtin_ii(CONSTANT* a, unsigned arity);
