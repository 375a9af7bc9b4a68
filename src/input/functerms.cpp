// Function terms: placeholders while a statement is read, their rewriting into
// computing built-in literals when it is complete, the rewriting of a query
// with function terms, and the oracles of "#function_builtin" (see
// functerms.h).
#include "input/functerms.h"

#include <dlfcn.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/settings.h"
#include "input/builders.h"
#include "input/builtins.h"
#include "input/library.h"
#include "plugin/tarnoc.h"

FTERM_TABLE FTermTable;
bool hasFunctionTerm = false;

namespace {

const FTERM* entryOf(const TERM& placeholder) {
    auto it = FTermTable.entries.find(placeholder.getVar());
    return it == FTermTable.entries.end() ? nullptr : &it->second;
}

// A library path as the loader must see it: without a slash it would be
// searched on the loader's own path, so it is made relative to the current
// directory (as the #include loading does).
std::string loaderPath(const std::string& path) {
    return path.find('/') == std::string::npos ? "./" + path : path;
}

// The computing literal of a placeholder (see existsBuiltinFor).
LITERAL computingLiteral(const TERM& placeholder) {
    ATOM* a = existsBuiltinFor(placeholder) ? buildBuiltinAtom(placeholder) : buildFunctionAtom(placeholder);
    LITERAL l(*a, false);
    delete a;
    return l;
}

ATOM* registeredBuiltinAtom(const std::string& name, std::vector<TERM>& args) {
    ATOM* a = new ATOM(name.c_str(), &args, PREDICATE_NAMES::PRED_EXTBUILTIN);
    // Built-in literals need the advanced body ordering; no warning here,
    // the user wrote no built-in.
    OptionGroundingReorder = 2;
    addExtBuiltin(*a);
    return a;
}

// Replaces each placeholder among `args` by its variable, adding the
// computing literal of each to `out`, in order.
void replacePlaceholders(std::vector<TERM>& args, CONJUNCTION& out) {
    for (TERM& t : args) {
        if (!t.isFunctionPlaceholder()) continue;
        if (entryOf(t)) out.add(computingLiteral(t));
        t = TERM::variable(t.getVar());
    }
}

} // namespace

TERM* newFTERM(const char* functor, const std::vector<TERM>* args) {
    const std::string name = std::string("F_") + functor + "_" + std::to_string(FTermTable.count);
    const unsigned number = LocalVariables.lookup(name);
    FTermTable.entries.emplace(number, FTERM{functor, args ? *args : std::vector<TERM>()});
    ++FTermTable.count;
    return new TERM(TERM::FUNCTION_PLACEHOLDER, number);
}

bool existsBuiltinFor(const TERM& placeholder) {
    const FTERM* e = entryOf(placeholder);
    if (!e) return false;
    const std::string inputs = e->functor + "_o" + std::string(e->args.size(), 'i');
    const std::string repeated = e->functor + "_oir";
    for (const std::string& lib : BuiltinsLibraries) {
        void* handle = dlopen(loaderPath(lib).c_str(), RTLD_LAZY);
        if (!handle) continue;
        const bool found = dlsym(handle, inputs.c_str()) != nullptr || dlsym(handle, repeated.c_str()) != nullptr;
        dlclose(handle);
        if (found) return true;
    }
    return findFactoryBuiltin("#" + e->functor) != nullptr;
}

ATOM* buildFunctionAtom(const TERM& placeholder) {
    const FTERM* e = entryOf(placeholder);
    std::vector<TERM> args{TERM::variable(placeholder.getVar()), TERM::string(e->functor.c_str())};
    args.insert(args.end(), e->args.begin(), e->args.end());
    return registeredBuiltinAtom("#function_builtin", args);
}

ATOM* buildBuiltinAtom(const TERM& placeholder) {
    const FTERM* e = entryOf(placeholder);
    std::vector<TERM> args{TERM::variable(placeholder.getVar())};
    args.insert(args.end(), e->args.begin(), e->args.end());
    return registeredBuiltinAtom("#" + e->functor, args);
}

void rewriteFunctionsInHead(DISJUNCTION& head, CONJUNCTION& body) {
    for (ATOM& a : head) {
        if (a.isAggregate()) continue;
        CONJUNCTION added;
        replacePlaceholders(*a.getParamsForUpdate(), added);
        for (const LITERAL& l : added) body.add(l);
    }
}

void rewriteFunctionsInBody(CONJUNCTION& body) {
    // Pass after pass: the arguments copied into a computing literal may be
    // placeholders themselves (nested terms), which the next pass replaces,
    // scanning from the first literal the previous pass added.
    size_t scan = 0;
    for (;;) {
        CONJUNCTION added;
        for (size_t i = scan; i < body.size(); ++i) {
            LITERAL& l = body[i];
            if (l.isAggregate()) continue;
            replacePlaceholders(*l.getParamsForUpdate(), added);
        }
        if (added.empty()) return;
        for (const LITERAL& l : added) body.add(l);
        scan = static_cast<size_t>(body.find(added[0]) - body.begin());
    }
}

void rewriteFunctions(DISJUNCTION* head, CONJUNCTION& body) {
    if (head) rewriteFunctionsInHead(*head, body);
    rewriteFunctionsInBody(body);
    FTermTable.clear();
    hasFunctionTerm = false;
}

void variablesInFunctionTerm(std::vector<TERM>& vars, const TERM& placeholder) {
    // Depth first with an explicit stack: a frame walks one term's arguments.
    struct Frame { const FTERM* term; size_t next; };
    std::vector<Frame> stack;
    if (const FTERM* e = entryOf(placeholder)) stack.push_back({e, 0});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.term->args.size()) {
            stack.pop_back();
            continue;
        }
        const TERM& t = top.term->args[top.next++];
        if (t.isVar()) {
            vars.push_back(t);
        } else if (t.isFunctionPlaceholder()) {
            if (const FTERM* e = entryOf(t)) stack.push_back({e, 0});
        }
    }
}

void rewriteQuery(CONJUNCTION& query) {
    std::vector<TERM> vars;
    for (const LITERAL& l : query) {
        if (l.isAggregate()) continue;
        for (const TERM& t : l.getArgs()) {
            if (t.isVar()) vars.push_back(t);
            else if (t.isFunctionPlaceholder()) variablesInFunctionTerm(vars, t);
        }
    }
    // Built unclassified: newRule classifies the head like any rule head.
    ATOM head("aux___query", &vars, PREDICATE_NAMES::PRED_UNCLASSIFIED);
    rewriteFunctions(nullptr, query);
    DISJUNCTION h;
    h.push_back(head);
    newRule(RULE(&h, &query));
    query.clear();
    query.add(LITERAL(head, false));
}

// ---------------------------------------------------------------------------
// The function-term built-in "#function_builtin"(T, f, a1, ..., an): at ground
// level a function term is a symbolic constant whose text is "f(a1,...,an)".
// The composing oracle builds that text from a bound functor and bound
// arguments; the decomposing oracle cuts such a text into its top-level
// argument texts and binds or compares the arguments.
// ---------------------------------------------------------------------------

const char StartEndSymbol[3] = "()";

bool isStartSymbol(char c) { return c == StartEndSymbol[0]; }
bool isEndSymbol(char c) { return c == StartEndSymbol[1]; }
int getStartSymbolIndex(char c) { return isStartSymbol(c) ? 0 : -1; }

int computeNestingLevel(const char* text) {
    int n = 0;
    for (const char* p = text; *p; ++p)
        if (*p == '(') ++n;
    return n;
}

void parseStringTerm(const char* text, std::vector<std::string>& list) {
    const char* p = text;
    while (*p && !isStartSymbol(*p)) ++p;
    if (!*p) return;
    const char* pieceStart = ++p;
    // Depth is signed: the closing symbol of the outer term takes it below 0,
    // after which nothing more is split off.
    long depth = 0;
    bool quoted = false;
    for (; *p; ++p) {
        if ((*p == ',' || isEndSymbol(*p)) && depth == 0 && !quoted) {
            list.emplace_back(pieceStart, p);
            pieceStart = p + 1;
        }
        if (isStartSymbol(*p)) ++depth;
        else if (isEndSymbol(*p)) --depth;
        else if (*p == '"') quoted = !quoted;
    }
}

namespace {

// A text obtained from a CONSTANT accessor, released on scope exit.
struct OwnedText {
    char* p;
    explicit OwnedText(char* q) : p(q) {}
    ~OwnedText() { delete[] p; }
    OwnedText(const OwnedText&) = delete;
    OwnedText& operator=(const OwnedText&) = delete;
};

// The text an argument contributes to a function term's text.
std::string argumentText(const CONSTANT& c) {
    if (c.isInt()) return std::to_string(c.toInt());
    OwnedText t(c.toQuotedString());
    return std::string(t.p);
}

// Reads an argument text the decomposing oracle has to bind: a string, an
// integer (decimal, as far as the digits go; "0" itself is the integer 0), or
// else a symbol (a nested function term stays a symbol).
CONSTANT constantOfText(const std::string& s) {
    if (!s.empty() && s[0] == '"') return CONSTANT(s.c_str(), true);
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    bool fits = errno == 0 && v >= INT_MIN && v <= INT_MAX;
    if (fits && (v != 0 || s == "0")) return CONSTANT(static_cast<int>(v));
    return CONSTANT(s.c_str(), false);
}

} // namespace

bool function_builtin_iixr(CONSTANT* args, unsigned arity) {
    if (arity < 2 || !args[0].isSymbol() || !args[1].isSymbol()) return false;
    OwnedText term(args[0].toSymbol());
    OwnedText functor(args[1].toSymbol());
    size_t flen = std::strlen(functor.p);
    if (std::strncmp(term.p, functor.p, flen) != 0 || term.p[flen] != '(') return false;
    std::vector<std::string> pieces;
    parseStringTerm(term.p, pieces);
    if (pieces.size() != arity - 2) return false;
    for (size_t k = 0; k < pieces.size(); ++k) {
        CONSTANT& a = args[2 + k];
        if (a.isNull()) a = constantOfText(pieces[k]);
        else if (argumentText(a) != pieces[k]) return false;
    }
    return true;
}

bool function_builtin_oiir(CONSTANT* args, unsigned arity) {
    if (arity < 2 || !args[1].isSymbol()) return false;
    OwnedText functor(args[1].toSymbol());
    std::string text(functor.p);
    text += '(';
    for (unsigned k = 2; k < arity; ++k) {
        const CONSTANT& a = args[k];
        if (a.isNull()) return false; // every argument must be bound for this pattern
        std::string piece = argumentText(a);
        if (a.isSymbol() && MAXNESTINGLEVEL != 0 &&
            static_cast<unsigned>(computeNestingLevel(piece.c_str())) >= MAXNESTINGLEVEL)
            return false;
        text += piece;
        text += (k + 1 < arity) ? ',' : ')';
    }
    args[0] = CONSTANT(text.c_str(), false);
    return true;
}
