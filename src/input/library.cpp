// External-predicate libraries: loading through #include and binding oracles.
//
// Libraries are opened with the platform's dynamic loader (lazy binding) and
// stay loaded until the process ends, so oracle addresses stay valid. When a
// built-in literal is first met, every included library that qualifies is
// searched for the symbols <bare name>_<pattern> of all patterns of the
// literal's arity; only symbols defined by the library itself count (dlsym on
// a handle would also find symbols of the libraries it depends on, such as
// the C runtime, which are no oracles).
#include "input/library.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/exit.h"
#include "base/settings.h"
#include "input/builtins.h"
#include "model/atom.h"

const char* const default_library = "./LIB/";
const char* const suffix_library = ".so";
std::vector<std::string> BuiltinsLibraries;
std::unordered_map<unsigned, EXTBUILTIN> ExtBuiltins;

namespace {

// The text handed to the loader: a path without a slash would make the loader
// search its own directories, so it is anchored at the current directory.
std::string loaderPath(const std::string& path)
{
    if (path.find('/') == std::string::npos)
        return "./" + path;
    return path;
}

[[noreturn]] void cannotOpen(const std::string& path)
{
    std::string msg = "Couldn't open " + path + "\n";
    std::fwrite(msg.data(), 1, msg.size(), stderr);
    std::fflush(stderr);
    SafeExit(1);
}

// The address of `symbol` when the library behind `handle` defines it itself.
void* ownSymbol(void* handle, const std::string& symbol)
{
    dlerror();
    void* address = dlsym(handle, symbol.c_str());
    if (address == nullptr)
        return nullptr;
    struct link_map* own = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &own) != 0 || own == nullptr)
        return nullptr;
    Dl_info info;
    void* extra = nullptr;
    if (dladdr1(address, &info, &extra, RTLD_DL_LINKMAP) == 0 || extra == nullptr)
        return nullptr;
    return static_cast<struct link_map*>(extra) == own ? address : nullptr;
}

// The file name of a path: the text after its last slash.
std::string fileName(const std::string& path)
{
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string def_library(const std::string& directory, const std::string& name)
{
    return directory + name + suffix_library;
}

bool open_library(const std::string& path)
{
    if (path.empty())
        return false;
    // The handle is deliberately never closed: the library stays loaded for
    // the whole run.
    return dlopen(loaderPath(path).c_str(), RTLD_LAZY) != nullptr;
}

std::string cleanQuoteAndAddSuffix(const char* text)
{
    std::string s = text != nullptr ? text : "";
    if (s.size() >= 2)
        s = s.substr(1, s.size() - 2);
    else
        s.clear();
    return s + suffix_library;
}

void includeLib(const char* nameText)
{
    std::string name = nameText != nullptr ? nameText : "";
    std::string path;
    if (OptionSetLibPaths) {
        for (const std::string& directory : LibPaths) {
            // An empty piece of -libpath= names no directory; it never stands
            // for the current directory or the loader's search path.
            if (directory.empty())
                continue;
            path = def_library(directory, name);
            if (open_library(path)) {
                BuiltinsLibraries.push_back(path);
                return;
            }
        }
        cannotOpen(path);
    }
    path = def_library(default_library, name);
    if (!open_library(path))
        cannotOpen(path);
    BuiltinsLibraries.push_back(path);
}

void includeQuotedLib(const char* quotedToken)
{
    std::string path = cleanQuoteAndAddSuffix(quotedToken);
    if (!open_library(path))
        cannotOpen(path);
    BuiltinsLibraries.push_back(path);
}

std::vector<std::string> getPatterns(unsigned n)
{
    std::vector<std::string> result;
    std::vector<std::string> words = {"i", "o", "x"};
    for (unsigned k = 1; k <= n; ++k) {
        for (const std::string& w : words)
            result.push_back(w + "r");
        if (k < n) {
            std::vector<std::string> longer;
            longer.reserve(words.size() * 3);
            for (const std::string& w : words) {
                if (w.find('x') != std::string::npos)
                    continue;
                longer.push_back(w + "i");
                longer.push_back(w + "o");
                longer.push_back(w + "x");
            }
            words.swap(longer);
        }
    }
    result.insert(result.end(), words.begin(), words.end());
    return result;
}

void findOraclesByName(EXTBUILTIN& builtin, const std::string& predicateName, unsigned arity)
{
    // The patterns grow exponentially with the arity: they are made only
    // when a library is there to be searched, so a builtin of a large arity
    // without any library is refused at once instead of exhausting memory.
    std::vector<std::string> patterns;

    std::string bare = predicateName;
    if (!bare.empty() && bare[0] == '#')
        bare.erase(0, 1);
    std::string libraryFile;   // empty: every library qualifies
    std::string::size_type colon = bare.find(':');
    if (colon != std::string::npos) {
        libraryFile = bare.substr(0, colon) + suffix_library;
        bare = bare.substr(colon + 1);
    }

    bool found = false, foundBase = false;
    for (const std::string& path : BuiltinsLibraries) {
        if (colon != std::string::npos && fileName(path) != libraryFile)
            continue;
        void* handle = dlopen(loaderPath(path).c_str(), RTLD_LAZY);
        if (handle == nullptr)
            continue;
        if (patterns.empty())
            patterns = getPatterns(arity);
        for (const std::string& pattern : patterns) {
            void* address = ownSymbol(handle, bare + "_" + pattern);
            if (address == nullptr)
                continue;
            builtin.oracles.push_back(ORACLE{pattern, reinterpret_cast<OracleFunction>(address)});
            found = true;
            if (pattern.find('o') == std::string::npos)
                foundBase = true;
        }
        dlclose(handle);   // the include's own handle keeps the library loaded
    }

    if (!found) {
        if (const EXTBUILTIN* factory = findFactoryBuiltin(predicateName)) {
            builtin.oracles.insert(builtin.oracles.end(), factory->oracles.begin(), factory->oracles.end());
            return;
        }
        std::string msg = "The builtin  #" + bare + "  is not defined in any library. Please define it.\n";
        std::fwrite(msg.data(), 1, msg.size(), stderr);
        std::fflush(stderr);
        SafeExit(1);
    }
    if (!foundBase) {
        std::string msg = "The base oracle for the builtin #" + bare + "  has not been defined.\n";
        std::fwrite(msg.data(), 1, msg.size(), stderr);
        std::fflush(stderr);
        SafeExit(1);
    }
}

void findOracles(EXTBUILTIN& builtin, const ATOM& atom)
{
    findOraclesByName(builtin, atom.getName(), static_cast<unsigned>(atom.getArity()));
}

bool isARelaxedBuiltin(const std::string& name)
{
    for (const std::string& r : RelaxedBuiltins)
        if (r == name)
            return true;
    return false;
}

void addExtBuiltin(const ATOM& atom)
{
    unsigned index = atom.getIndex();
    if (ExtBuiltins.count(index) != 0)
        return;
    EXTBUILTIN builtin;
    builtin.name = atom.getName();
    builtin.relaxed = OptionRelaxedSafetyForAllBuiltins ? false : isARelaxedBuiltin(builtin.name);
    findOracles(builtin, atom);
    ExtBuiltins.emplace(index, std::move(builtin));
}
