// Value-invention check: external built-ins must not bring new values into
// recursion.
//
// A built-in literal bound to oracles can return a value that occurs nowhere
// in the program. When such a value reaches the head of a rule inside a
// recursive component, grounding could derive ever new atoms and never end.
// The check follows each invented value through its component to the head
// argument positions (attributes) it can reach, then accepts an inventing rule
// when every invented head variable is blocked: tied, through the other
// arguments of its built-in, to attributes that invented values cannot reach.
// The check only reads the program.
#pragma once

#include <set>
#include <utility>
#include <vector>

#include "model/depgraph.h"
#include "model/rule.h"

// True when no external built-in that is not relaxed can bring new values into
// a recursive component. Otherwise prints "NOT VI-RESTRICTED" and the rules
// that could not be accepted (one line per remaining invention) on standard
// output and returns false. Constraints take no part in the recursion.
bool checkVISafety(const std::vector<TRULE<ATOM, TLITERAL<ATOM>>>& rules,
                   const std::vector<TCONSTRAINT<TLITERAL<ATOM>>>& constraints);

// The pieces of the check, for tests and debugging.
namespace visafety {

using Attribute = std::pair<unsigned, unsigned>;   // (predicate index, argument position from 0)
using RuleKey = std::pair<unsigned, unsigned>;     // (component, position in its rule list)
using Graph = DEPGRAPH<ATOM>;

// The attributes invented values reach, each with the inventing rules whose
// values reach it. At most one entry per attribute; an entry whose key set
// becomes empty is gone.
class NBA {
public:
    bool contains(const Attribute& a) const;
    // Adds `key` to the attribute's set (a new entry when the attribute has none).
    void add(const Attribute& a, const RuleKey& key);
    // Removes `key` from the attribute's set; true when it was there.
    bool remove(const Attribute& a, const RuleKey& key);
    // Debugging dump on standard output, entries in order of discovery.
    void print() const;

private:
    std::vector<std::pair<Attribute, std::set<RuleKey>>> entries_;   // in order of discovery
    std::vector<std::vector<unsigned>> byPredicate_;                // predicate -> entry positions
    long find(const Attribute& a) const;
};

// One invention under examination: the inventing rule and the attributes its
// value reaches.
struct RTBCEntry {
    RuleKey key;
    std::set<Attribute> reached;
};
using RTBC = std::vector<RTBCEntry>;

// The rule at the key's position in its component's rule list.
const TRULE<ATOM, TLITERAL<ATOM>>* getRule(const Graph& graph, const RuleKey& key);

// Whether some literal of `body`, other than those of `predicate`, binds the variable x.
bool SavesForVIRestriction(const TCONJUNCTION<TLITERAL<ATOM>>& body, const TERM& x, unsigned predicate);
// x occurs in the head and no other literal binds it; `attribute` gets its first head occurrence.
bool predInHeadAndFree(const TERM& x, const TRULE<ATOM, TLITERAL<ATOM>>& rule, unsigned predicate,
                       Attribute& attribute);
// The variables of positive built-in literals that predInHeadAndFree holds for.
std::set<unsigned> varsInHeadAndFree(const TRULE<ATOM, TLITERAL<ATOM>>& rule);
// The first head occurrence of variable x; `attribute` is unchanged when there is none.
void headAttr(unsigned x, const TRULE<ATOM, TLITERAL<ATOM>>& rule, Attribute& attribute);

// Follows the value invented by rule (component, rule) at `attribute` through the
// component, adding what it reaches to `nba`, and appends the RTBC entry.
void updateRTBC(RTBC& rtbc, const Graph& graph, unsigned component, unsigned rule,
                const Attribute& attribute, NBA& nba);

bool isBlocked(unsigned x, const TRULE<ATOM, TLITERAL<ATOM>>& rule, const NBA& nba);
bool existsBlockingAttr(const TCONJUNCTION<TLITERAL<ATOM>>& body, unsigned w, const NBA& nba);

// Removes the accepted inventions from `rtbc` until nothing changes; true when
// none is left, else prints the report and returns false.
bool recognizer(NBA& nba, RTBC& rtbc, const Graph& graph);

// Debugging dump of the inventions under examination.
void printRTBC(const RTBC& rtbc);

} // namespace visafety
