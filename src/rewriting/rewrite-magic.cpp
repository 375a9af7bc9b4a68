// Magic-sets rewriting: adornment, magic rules, seed facts and query rules.
//
// Adornment works from a last-in-first-out worklist of predicate names: the
// query seeds it, and adorning a rule pushes each rule-head name its body
// needs, once (a done set remembers every name ever pushed). A rule is adorned
// by taking its body literals in the order of the sideways information passing
// strategy: among the literals permissible with the variables bound so far,
// the preferred one goes next, and it binds its variables when it has a bound
// term. Literals never permissible (negated ones not fully bound, `#int`,
// external built-ins) follow in their body order. The adorned bodies keep that
// order, negated literals possibly between positive ones, until
// addReorderedRules puts positive literals first again.
#include "rewriting/rewrite-magic.h"

#include <cstring>
#include <iostream>
#include <stack>
#include <utility>

#include "model/print.h"
#include "model/program.h"

namespace magicsets {
namespace {

using TYPE = PREDICATE_NAMES::TYPE;
using Done = std::set<NAMES_ITEM>;
using Worklist = std::stack<NAMES_ITEM>;

bool isIDB(const ATOM& a) { return a.getType() == PREDICATE_NAMES::PRED_IDB; }
bool hasArgs(const ATOM& a) { return !a.getArgs().empty(); }
// `==`: the native built-in at index 0.
bool isEquality(const ATOM& a) { return a.getIndex() == 0 && a.getType() == PREDICATE_NAMES::PRED_NATIVE; }

// Compares the literal's C-string name with each of the first `n` entries of `names`, so callers
// pass the length of their own array.
bool nameIs(const ATOM& a, const char* const* names, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (std::strcmp(a.getName(), names[i]) == 0) return true;
    return false;
}

bool isComparison(const LITERAL& l) {
    static const char* const names[] = {"#not_equal_builtin", "#less_builtin", "#less_or_equal_builtin",
                                        "#greater_builtin", "#greater_or_equal_builtin"};
    return nameIs(l, names, 5);
}

bool isArithmetic(const LITERAL& l) {
    static const char* const names[] = {"#plus_builtin", "#times_builtin"};
    return nameIs(l, names, 2);
}

// Constants count as bound, so `p(a,X)` has a bound term even with an empty `bound` set, while a
// literal without arguments never does.
bool hasBoundTerms(const ATOM& a, const std::set<TERM>& bound) {
    for (const TERM& t : a.getArgs())
        if (!t.isVar() || bound.count(t)) return true;
    return false;
}

// Counts the same way as hasBoundTerms: `q(a,X,Y)` with `bound = {X}` gives 2.
unsigned getNumberBoundTerms(const ATOM& a, const std::set<TERM>& bound) {
    unsigned n = 0;
    for (const TERM& t : a.getArgs())
        if (!t.isVar() || bound.count(t)) ++n;
    return n;
}

// A literal without arguments, or with only constants, is fully bound.
bool fullyBound(const LITERAL& l, const std::set<TERM>& bound) {
    for (const TERM& t : l.getArgs())
        if (t.isVar() && !bound.count(t)) return false;
    return true;
}

// Inserts every variable of the literal, not only those that were free; the set ignores the ones
// it already holds.
void updateBoundVars(std::set<TERM>& bound, const LITERAL& l) {
    for (const TERM& t : l.getArgs())
        if (t.isVar()) bound.insert(t);
}

// The variables at the bound positions of an adorned atom.
void getBoundVars(const ATOM& a, std::set<TERM>& bound) {
    // Reads the letters after '#', so `p#bf(X,Y)` binds X only; positions past the adornment's
    // length are ignored.
    const std::string adornment = getAdornment(a.getPredItem());
    const auto& args = a.getArgs();
    for (size_t k = 0; k < args.size() && k < adornment.size(); ++k)
        if (args[k].isVar() && adornment[k] == 'b') bound.insert(args[k]);
}

// The atom has arguments and its predicate's adornment has a bound letter.
bool hasBoundTermsIDB(const ATOM& a) {
    return hasArgs(a) && getAdornment(a.getPredItem()).find('b') != std::string::npos;
}

ATOM buildAdornedAtom(const ATOM& a, const NAMES_ITEM& name) {
    return ATOM(name.getName(), &a.getArgs(), a.getType());
}

ATOM buildAdornedAtom(const ATOM& a, const std::string& adornment) {
    std::string name = std::string(a.getName()) + "#" + adornment;
    return ATOM(name.c_str(), &a.getArgs(), a.getType());
}

// A query atom: every argument is bound (the query is ground).
ATOM adornQueryAtom(const ATOM& a) {
    std::string letters;
    // Constants get 'b' and variables 'f', so `p(a,X)` becomes `p#bf`.
    for (const TERM& t : a.getArgs()) letters += t.isVar() ? 'f' : 'b';
    return buildAdornedAtom(a, letters);
}

LITERAL adornLiteral(const LITERAL& l, const std::set<TERM>& bound) {
    std::string letters;
    // `q(X,Z,c)` with `bound = {X}` becomes `q#bfb`: X is bound, Z is free, and the constant
    // counts as bound.
    for (const TERM& t : l.getArgs()) letters += t.isVar() && !bound.count(t) ? 'f' : 'b';
    return LITERAL(buildAdornedAtom(l, letters), l.isNegative());
}

void need(const NAMES_ITEM& name, Done& done, Worklist& worklist) {
    // `insert(...).second` is true only on a name's first insertion, so a name is pushed at most
    // once, even after it has been popped.
    if (done.insert(name).second) worklist.push(name);
}

// Appends a literal at the end of the body (whatever its sign), adorned when
// it is a rule-head literal with arguments, and pushes the name it needs.
void adornAndAddLiteralToBody(const LITERAL& l, CONJUNCTION& body, Done& done, Worklist& worklist,
                              const std::set<TERM>& bound) {
    // Literals that are not rule-head literals, and aggregates, are copied unchanged and need
    // nothing.
    if (!isIDB(l) || l.isAggregate()) {
        body.getLiterals().push_back(l);
    } else if (!hasArgs(l)) {
        need(l.getPredItem(), done, worklist);
        body.getLiterals().push_back(l);
    } else {
        LITERAL adorned = adornLiteral(l, bound);
        need(adorned.getPredItem(), done, worklist);
        body.getLiterals().push_back(std::move(adorned));
    }
}

RULE adornRule(const RULE& r, const NAMES_ITEM& name, Worklist& worklist, Done& done) {
    // Only the first head atom is used; MagicRewriting refuses disjunctive programs before
    // adornment runs.
    const ATOM& h = (*r.getHead())[0];
    // A propositional head stays unadorned, because it has no positions to mark.
    DISJUNCTION head{hasArgs(h) ? buildAdornedAtom(h, name) : h};
    if (!r.getBody()) return RULE(std::move(head));

    std::set<TERM> bound;
    // Seeds the bound set from the head's 'b' positions, so a rule for `p#bf(X,Y)` starts with X
    // bound.
    getBoundVars(head[0], bound);
    std::vector<LITERAL> rest = r.getBody()->getLiterals();
    CONJUNCTION body;
    while (!rest.empty()) {
        size_t first = 0;
        while (first < rest.size() && !isPermissible(rest[first], bound)) ++first;
        if (first == rest.size()) break;
        size_t best = first;
        for (size_t c = first + 1; c < rest.size(); ++c)
            if (isPermissible(rest[c], bound) && !isPreferable(rest[best], rest[c], bound)) best = c;
        adornAndAddLiteralToBody(rest[best], body, done, worklist, bound);
        // A literal binds its variables only when one of its terms is bound.
        if (hasBoundTerms(rest[best], bound)) updateBoundVars(bound, rest[best]);
        rest.erase(rest.begin() + ptrdiff_t(best));
    }
    // The leftovers are adorned with the final bound set and keep their relative body order.
    for (const LITERAL& l : rest) adornAndAddLiteralToBody(l, body, done, worklist, bound);
    // Literals were pushed straight into the literal vector, so the separator is recomputed after
    // all of them are in.
    body.compute_separator();
    return RULE(std::move(head), std::move(body));
}

void adornSubprogram(const NAMES_ITEM& name, Worklist& worklist, std::vector<RULE>& result, Done& done) {
    // A propositional name carries no '#', so it is matched as it stands.
    const std::string wanted = isAdorned(name) ? getUnadornedName(name) : std::string(name.getName());
    for (const RULE& r : IDB) {
        const DISJUNCTION* head = r.getHead();
        // Rules without a head, or with an empty one, are skipped; a rule is copied once for each
        // adorned name of its head predicate that gets popped.
        if (!head || head->empty() || wanted != (*head)[0].getName()) continue;
        result.push_back(adornRule(r, name, worklist, done));
    }
}

CONJUNCTION adornQuery(Done& done, Worklist& worklist) {
    CONJUNCTION q;
    if (!Query) return q;
    for (const LITERAL& l : *Query) {
        // Non-IDB literals and aggregates are left out of the adorned query, so they yield no
        // seeds and no query rules.
        if (!isIDB(l) || l.isAggregate()) continue;
        if (hasArgs(l)) {
            // The sign of the query literal is not kept.
            LITERAL adorned(adornQueryAtom(l), false);
            need(adorned.getPredItem(), done, worklist);
            q.add(std::move(adorned));
        } else {
            need(l.getPredItem(), done, worklist);
            q.add(l);
        }
    }
    return q;
}

}  // namespace

bool isAdorned(const NAMES_ITEM& name) { return name.view().find('#') != std::string_view::npos; }

std::string getAdornment(const NAMES_ITEM& name) {
    auto at = name.view().find('#');
    return at == std::string_view::npos ? std::string() : std::string(name.view().substr(at + 1));
}

std::string getUnadornedName(const NAMES_ITEM& name) {
    return std::string(name.view().substr(0, name.view().find('#')));
}

bool isPermissible(const LITERAL& l, const std::set<TERM>& bound) {
    const TYPE t = l.getType();
    // A propositional literal that is not an aggregate binds nothing and needs nothing, so it may
    // be taken at any time.
    if (!hasArgs(l) && !l.isAggregate()) return true;
    // Negated literals and comparisons wait until all their variables are bound.
    if ((l.isNegative() || (t == PREDICATE_NAMES::PRED_EXTBUILTIN && isComparison(l))) && fullyBound(l, bound))
        return true;
    if (isEquality(l) && hasBoundTerms(l, bound)) return true;
    if (t == PREDICATE_NAMES::PRED_EXTBUILTIN && isArithmetic(l) && hasBoundTerms(l, bound)) return true;
    // A negated literal that failed the test above is not permissible yet.
    if (l.isNegative()) return false;
    // Any other positive literal is permissible unless it is a native or external built-in that
    // failed the tests above.
    return t != PREDICATE_NAMES::PRED_NATIVE && t != PREDICATE_NAMES::PRED_EXTBUILTIN;
}

bool isPreferable(const LITERAL& current, const LITERAL& candidate, const std::set<TERM>& bound) {
    const TYPE tc = current.getType(), td = candidate.getType();
    const bool cArgs = hasArgs(current), dArgs = hasArgs(candidate);
    // Returns true when `current` stays before `candidate`. Propositional facts-only literals come
    // first, then propositional rule-head literals.
    if (tc == PREDICATE_NAMES::PRED_EDB && !cArgs) return true;
    if (td == PREDICATE_NAMES::PRED_EDB && !dArgs) return false;
    if (td == PREDICATE_NAMES::PRED_IDB && !dArgs) return true;
    if (tc == PREDICATE_NAMES::PRED_IDB && !cArgs) return false;
    const bool cBound = hasBoundTerms(current, bound), dBound = hasBoundTerms(candidate, bound);
    const bool cFactsOrNative = tc == PREDICATE_NAMES::PRED_EDB || tc == PREDICATE_NAMES::PRED_NATIVE;
    // A literal with a bound term beats one without.
    if (cBound && !dBound) return true;
    if (cBound && dBound) {
        if (cFactsOrNative) return true;
        // Between two IDB literals that both have bound terms, the one with more bound terms wins.
        // For example, current `q(X,Y)` with one bound term loses to candidate `r(X,Y,Z)` with
        // two, because 1 >= 2 is false.
        if (td == PREDICATE_NAMES::PRED_IDB)
            return getNumberBoundTerms(current, bound) >= getNumberBoundTerms(candidate, bound);
    }
    // With exactly one side bound here, the candidate is the bound one and wins.
    if (cBound || dBound) return false;
    // With neither side bound, the current literal stays first only if it is facts-only or native,
    // or if the candidate is a rule-head literal.
    return cFactsOrNative || td == PREDICATE_NAMES::PRED_IDB;
}

std::vector<RULE> adorn(CONJUNCTION& adornedQuery) {
    Done done;
    Worklist worklist;
    std::vector<RULE> result;
    adornedQuery = adornQuery(done, worklist);
    // The worklist is last-in-first-out, so the order of the result follows the order in which
    // names are pushed.
    while (!worklist.empty()) {
        NAMES_ITEM name = worklist.top();
        worklist.pop();
        adornSubprogram(name, worklist, result, done);
    }
    return result;
}

ATOM magic(const ATOM& a) {
    const std::string adornment = getAdornment(a.getPredItem());
    std::vector<TERM> args;
    for (size_t k = 0; k < a.getArgs().size() && k < adornment.size(); ++k)
        if (adornment[k] == 'b') args.push_back(a.getArgs()[k]);
    // The magic name prefixes the adorned name, so `p#bf(a,X)` gives `_p#bf(a)` and keeps the
    // atom's type.
    std::string name = std::string("_") + a.getName();
    return ATOM(name.c_str(), &args, a.getType());
}

std::vector<RULE> generate(const std::vector<RULE>& adorned) {
    std::vector<RULE> out;
    for (const RULE& r : adorned) {
        const ATOM& h = (*r.getHead())[0];
        // Facts and heads with no bound letter produce no magic rules.
        if (!hasBoundTermsIDB(h) || !r.getBody()) continue;
        const std::vector<LITERAL>& body = r.getBody()->getLiterals();
        for (const LITERAL& l : body) {
            // Only rule-head literals carry an adornment: built-in names hold
            // a "#" too ("#less_builtin"), but no binding pattern.
            if (!isIDB(l) || !isAdorned(l.getPredItem()) || !hasBoundTermsIDB(l)) continue;
            // Skips a body literal identical to the head: its magic rule would only rederive the
            // head's own magic atom.
            if ((l.getAtom() != h) == 0) continue;
            CONJUNCTION magicBody;
            // For example, `p#bf(X,Y) :- e(X,Z), q#bf(Z,Y).` gives `_q#bf(Z) :- _p#bf(X), e(X,Z).`
            magicBody.add(LITERAL(magic(h), false));
            // The prefix stops at the first literal equal to `l`.
            for (const LITERAL& before : body) {
                if (before == l) break;
                magicBody.add(before);
            }
            DISJUNCTION head{magic(l)};
            out.emplace_back(std::move(head), std::move(magicBody));
        }
    }
    return out;
}

std::vector<RULE> modify(const std::vector<RULE>& adorned) {
    std::vector<RULE> out;
    for (const RULE& r : adorned) {
        out.push_back(r);
        const ATOM& h = (*r.getHead())[0];
        if (!hasBoundTermsIDB(h)) continue;
        RULE& copy = out.back();
        if (!copy.getBody()) copy.setBody(CONJUNCTION());
        std::vector<LITERAL>& literals = copy.getBody()->getLiterals();
        // The guard goes in front; a fact such as `p#bf(a,b).` becomes `p#bf(a,b) :- _p#bf(a).`
        literals.insert(literals.begin(), LITERAL(magic(h), false));
        copy.getBody()->compute_separator();
    }
    return out;
}

std::vector<RULE> buildMagicQueryFacts(const CONJUNCTION& adornedQuery) {
    std::vector<RULE> out;
    for (const LITERAL& l : adornedQuery)
        if (hasArgs(l) && isIDB(l)) out.emplace_back(DISJUNCTION{magic(l)});
    return out;
}

std::vector<RULE> buildQueryRules(const CONJUNCTION& adornedQuery) {
    std::vector<RULE> out;
    for (const LITERAL& l : adornedQuery) {
        // Unadorned, that is propositional, query literals need no query rule.
        if (!isAdorned(l.getPredItem())) continue;
        std::string name = getUnadornedName(l.getPredItem());
        DISJUNCTION head{ATOM(name.c_str(), &l.getArgs(), l.getType())};
        out.emplace_back(std::move(head), CONJUNCTION(std::vector<LITERAL>{l}));
    }
    return out;
}

void addReorderedRules(const std::vector<RULE>& rules) {
    for (const RULE& r : rules) {
        // Each body is rebuilt literal by literal through `add`; a rule without a body keeps a
        // null body.
        RULE copy(r.getHead(), nullptr);
        if (const CONJUNCTION* body = r.getBody()) {
            CONJUNCTION reordered;
            for (const LITERAL& l : *body) reordered.add(l);
            copy.setBody(std::move(reordered));
        }
        IDB.push_back(std::move(copy));
    }
}

bool queryIsIDB() {
    if (!Query) return false;
    for (const LITERAL& l : *Query)
        if (isIDB(l) && hasArgs(l)) return true;
    return false;
}

bool isDisjunctive() {
    for (const RULE& r : IDB)
        if (r.isDisjunctive()) return true;
    return false;
}

}  // namespace magicsets

void MagicRewriting() {
    using namespace magicsets;
    bool applicable = true;
    // All three checks run before refusing, so every reason that applies is printed.
    if (!queryIsIDB()) {
        std::cerr << "The query must have at least one not propositional IDB atom." << std::endl;
        applicable = false;
    }
    if (!Constraints.empty()) {
        std::cerr << "Magic Sets for constraints are not yet implemented." << std::endl;
        applicable = false;
    }
    if (isDisjunctive()) {
        std::cerr << "Magic Sets for disjunctive programs are not yet implemented." << std::endl;
        applicable = false;
    }
    if (!applicable) {
        std::cerr << "It is not possible to apply the Magic Sets optimization." << std::endl;
        return;
    }

    CONJUNCTION adornedQuery;
    // Adornment reads IDB, so it and the steps built on it must run before IDB is cleared.
    std::vector<RULE> adorned = adorn(adornedQuery);
    std::vector<RULE> magicRules = generate(adorned);
    std::vector<RULE> seeds = buildMagicQueryFacts(adornedQuery);
    magicRules.insert(magicRules.end(), std::make_move_iterator(seeds.begin()), std::make_move_iterator(seeds.end()));
    std::vector<RULE> modified = modify(adorned);
    std::vector<RULE> queryRules = buildQueryRules(adornedQuery);

    // Rules that the query does not reach are dropped here.
    IDB.clear();
    addReorderedRules(modified);
    // Inserting at the front puts the magic rules and seeds before the guarded rules; the query
    // rules inserted next end up first of all.
    IDB.insert(IDB.begin(), std::make_move_iterator(magicRules.begin()), std::make_move_iterator(magicRules.end()));
    IDB.insert(IDB.begin(), std::make_move_iterator(queryRules.begin()), std::make_move_iterator(queryRules.end()));
}
