// Subsumption rewriting: erases the rules of IDB that an other rule subsumes.
//
// The pass walks IDB from the front; each rule R is compared with every later
// rule X, in order: when X subsumes R, R goes and the walk moves on; when R
// subsumes X, X goes and the comparison goes on with the rule after it. Of two
// rules that subsume each other the earlier one is therefore erased.
//
// The greedy search for a substitution (subsumes) repeatedly picks, from what
// is left of R1, the head atom or body literal with the fewest candidates in
// R2 (ties: the one with more variables still unbound, then the earlier one),
// matches it with its last candidate and drops it. Candidate counting tries
// each pair on its own copy of the substitution; only the chosen match extends
// the real one. `==`, `#not_equal_builtin`, `#plus_builtin` and
// `#times_builtin` may match with their first two arguments exchanged, and a
// built-in that matches both ways counts as two candidates.
//
// A comparison can only succeed when every predicate (and sign) of the
// subsuming rule occurs in the other rule. The pass uses that to skip, without
// changing the outcome, the pairs that cannot succeed either way: an index from
// predicates to rules yields the later rules worth comparing with a rule, and
// an inclusion test of the two rules' predicates comes before any search.
#include "rewriting/subsumption.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/program.h"

namespace {

using TYPE = PREDICATE_NAMES::TYPE;
using Substitution = std::vector<std::pair<TERM, TERM>>;

// A literal as the search sees it: an atom (a head atom counts as positive),
// its sign, and whether its first two arguments are read exchanged.
struct View {
    const ATOM* atom = nullptr;
    bool negative = false;
    bool swapped = false;

    size_t arity() const { return atom->getArgs().size(); }
    const TERM& arg(size_t k) const {
        if (swapped && k < 2) k = 1 - k;
        return atom->getArgs()[k];
    }
    bool hasArgs() const { return !atom->getArgs().empty(); }
};

// The predicate indexes of the symmetric built-ins bound to oracles (-1 when a
// name is not registered); `==` is the native built-in at index 0.
struct Symmetric {
    int64_t notEqual = -1, plus = -1, times = -1;

    Symmetric() {
        auto idx = [](const char* name) -> int64_t {
            auto [i, found] = ATOM::Predicates.find(name);
            return found && ATOM::Predicates.getType(i) == PREDICATE_NAMES::PRED_EXTBUILTIN ? int64_t(i) : -1;
        };
        notEqual = idx("#not_equal_builtin");
        plus = idx("#plus_builtin");
        times = idx("#times_builtin");
    }
    bool isSymmetricBuiltin(const ATOM& a) const {
        if (a.isAggregate() || a.getArgs().size() < 2) return false;
        const int64_t p = a.getIndex();
        if (p == 0) return a.getType() == PREDICATE_NAMES::PRED_NATIVE;
        return p == notEqual || p == plus || p == times;
    }
};

// Whether the pair (t1, t2) may join s: a constant only meets an equal
// constant, a variable keeps the one term it is bound to.
bool isPermissibleSubstitutions(const TERM& t1, const TERM& t2, const Substitution& s) {
    if (!t1.isVar()) return !t2.isVar() && t1 == t2;
    for (const auto& p : s)
        if (p.first == t1 && !(p.second == t2)) return false;
    return true;
}

bool samePredicate(const View& l1, const View& l2) {
    return l1.atom->getIndex() == l2.atom->getIndex() && l1.negative == l2.negative;
}

// Whether l1 matches l2 under s, without changing s. Built-ins bound to
// oracles may be used with several arities under one name; only equal
// argument counts match, so a literal never stands for one of another arity.
bool existsMatching(const View& l1, const View& l2, const Substitution& s) {
    if (l1.atom->isAggregate() || l2.atom->isAggregate() || !samePredicate(l1, l2)) return false;
    const size_t n = l1.arity();
    if (n != l2.arity()) return false;
    for (size_t k = 0; k < n; ++k) {
        const TERM& t1 = l1.arg(k);
        const TERM& t2 = l2.arg(k);
        if (!isPermissibleSubstitutions(t1, t2, s)) return false;
        // The pairs met earlier in this walk count as part of the substitution.
        if (t1.isVar())
            for (size_t j = 0; j < k; ++j)
                if (l1.arg(j) == t1 && !(l2.arg(j) == t2)) return false;
    }
    return true;
}

// Adds (variable of l1, argument of l2) for each variable argument of l1,
// unless the pair is there already.
void updateSubstitution(Substitution& s, const View& l1, const View& l2) {
    const size_t n = std::min(l1.arity(), l2.arity());
    for (size_t k = 0; k < n; ++k) {
        const TERM& t1 = l1.arg(k);
        if (!t1.isVar()) continue;
        std::pair<TERM, TERM> p(t1, l2.arg(k));
        if (std::find(s.begin(), s.end(), p) == s.end()) s.push_back(p);
    }
}

bool isBound(const TERM& v, const Substitution& s) {
    for (const auto& p : s)
        if (p.first == v) return true;
    return false;
}

// The distinct variables of an atom that s does not bind yet.
unsigned unboundVariables(const View& l, const Substitution& s) {
    unsigned count = 0;
    const auto& args = l.atom->getArgs();
    for (size_t k = 0; k < args.size(); ++k) {
        const TERM& t = args[k];
        if (!t.isVar() || isBound(t, s)) continue;
        if (std::find(args.begin(), args.begin() + k, t) != args.begin() + k) continue;
        ++count;
    }
    return count;
}

// The tie-break between two atoms or literals of the subsuming rule: l1 goes
// first when it has more variables still unbound.
bool moreNotYetInstantiatedVars(const View& l1, const View& l2, const Substitution& s) {
    if (!l1.hasArgs()) return false;
    if (!l2.hasArgs()) return true;
    return unboundVariables(l1, s) > unboundVariables(l2, s);
}

// The search for one pair of rules, with its working buffers (reused from one
// comparison to the next, so a comparison allocates nothing once warm).
class Matcher {
public:
    bool subsumes(const RULE& r1, const RULE& r2) {
        load(r1, head1_, body1_);
        load(r2, head2_, body2_);
        headLeft_.assign(head1_.size(), 1);
        bodyLeft_.assign(body1_.size(), 1);
        size_t remaining = head1_.size() + body1_.size();
        s_.clear();
        while (remaining > 0) {
            if (!bestMatchingLiteral()) return false;
            --remaining;
        }
        return true;
    }

private:
    static void load(const RULE& r, std::vector<View>& head, std::vector<View>& body) {
        head.clear();
        body.clear();
        if (const DISJUNCTION* h = r.getHead())
            for (const ATOM& a : *h) head.push_back(View{&a, false, false});
        if (const CONJUNCTION* b = r.getBody())
            for (const LITERAL& l : *b) body.push_back(View{&l.getAtom(), l.isNegative(), false});
    }

    // The number of ways (0, 1 or 2) in which l1 matches l2 under s; s is
    // extended by the first way found.
    int Match(const View& l1, const View& l2, Substitution& s) const {
        int r = 0;
        if (existsMatching(l1, l2, s)) {
            updateSubstitution(s, l1, l2);
            r = 1;
        }
        if (symmetric_.isSymmetricBuiltin(*l1.atom) && symmetric_.isSymmetricBuiltin(*l2.atom) &&
            l1.atom->getIndex() == l2.atom->getIndex()) {
            View swapped = l2;
            swapped.swapped = !l2.swapped;
            if (existsMatching(l1, swapped, s)) {
                if (r == 0) updateSubstitution(s, l1, swapped);
                ++r;
            }
        }
        return r;
    }

    // Match on a private copy of s; only symmetric built-ins need the copy
    // (their second test reads the substitution the first one extended).
    int countMatch(const View& l1, const View& l2) {
        if (!symmetric_.isSymmetricBuiltin(*l1.atom)) return existsMatching(l1, l2, s_) ? 1 : 0;
        scratch_ = s_;
        return Match(l1, l2, scratch_);
    }

    // The sum of the ways l matches the elements of `second`; `candidate`
    // receives the last element with a match (-1 when the sum is 0).
    unsigned countCandidates(const View& l, const std::vector<View>& second, ptrdiff_t& candidate) {
        unsigned sum = 0;
        candidate = -1;
        for (size_t k = 0; k < second.size(); ++k) {
            int m = countMatch(l, second[k]);
            if (m != 0) {
                sum += unsigned(m);
                candidate = ptrdiff_t(k);
            }
        }
        return sum;
    }

    // The smallest candidate count over the elements of `first` still left, 0
    // as soon as one has none; `best` and `candidate` receive the chosen
    // element and its candidate. The earlier element wins a full tie.
    unsigned calculateMinCandidates(const std::vector<View>& first, const std::vector<char>& left,
                                    const std::vector<View>& second, ptrdiff_t& best, ptrdiff_t& candidate) {
        unsigned bestCount = 0;
        best = -1;
        for (size_t k = 0; k < first.size(); ++k) {
            if (!left[k]) continue;
            ptrdiff_t c;
            unsigned n = countCandidates(first[k], second, c);
            if (n == 0) return 0;
            if (best < 0 || n < bestCount ||
                (n == bestCount && moreNotYetInstantiatedVars(first[k], first[size_t(best)], s_))) {
                best = ptrdiff_t(k);
                bestCount = n;
                candidate = c;
            }
        }
        return bestCount;
    }

    // One step: picks the head atom or body literal of what is left of R1 to
    // match next, matches it and drops it. False when something left has no
    // candidate in R2.
    bool bestMatchingLiteral() {
        const bool headLeft = std::find(headLeft_.begin(), headLeft_.end(), 1) != headLeft_.end();
        const bool bodyLeft = std::find(bodyLeft_.begin(), bodyLeft_.end(), 1) != bodyLeft_.end();
        unsigned a = 0, b = 0;
        ptrdiff_t bestHead = -1, headCandidate = -1, bestBody = -1, bodyCandidate = -1;
        if (headLeft) {
            if (head2_.empty()) return false;
            a = calculateMinCandidates(head1_, headLeft_, head2_, bestHead, headCandidate);
            if (a == 0) return false;
        }
        if (bodyLeft) {
            if (body2_.empty()) return false;
            b = calculateMinCandidates(body1_, bodyLeft_, body2_, bestBody, bodyCandidate);
            if (b == 0) return false;
        }
        bool chooseHead;
        if (a != 0 && (b == 0 || a < b))
            chooseHead = true;
        else if (a != 0 && a == b)
            chooseHead = moreNotYetInstantiatedVars(head1_[size_t(bestHead)], body1_[size_t(bestBody)], s_);
        else
            chooseHead = false;
        if (chooseHead) {
            Match(head1_[size_t(bestHead)], head2_[size_t(headCandidate)], s_);
            headLeft_[size_t(bestHead)] = 0;
        } else {
            Match(body1_[size_t(bestBody)], body2_[size_t(bodyCandidate)], s_);
            bodyLeft_[size_t(bestBody)] = 0;
        }
        return true;
    }

    Symmetric symmetric_;
    std::vector<View> head1_, body1_, head2_, body2_;
    std::vector<char> headLeft_, bodyLeft_;   // the working copy of R1: what is still to match
    Substitution s_, scratch_;
};

// What a rule offers to the quick tests: its keys, sorted and distinct, and
// whether it can subsume at all (a rule with an aggregate literal cannot: the
// aggregate has no candidate). A key stands for a head predicate, a body
// predicate with its sign, or a constant at an argument position of one of
// them (a constant matches only itself at the same position; the first two
// arguments of a symmetric built-in, which may be exchanged, give none). A rule
// subsumes another only when its keys are among the other's keys. Constant
// keys are hashed: two features sharing a key only let more pairs through to
// the search, never fewer.
struct Signature {
    std::vector<uint64_t> keys;
    bool canSubsume = true;

    static uint64_t predicateKey(const ATOM& a, unsigned role) { return uint64_t(a.getIndex()) << 2 | role; }
    static uint64_t constantKey(uint64_t predicate, size_t position, const TERM& t) {
        uint64_t h = predicate * 0x9e3779b97f4a7c15ull;
        h ^= (uint64_t(position) << 40 | uint64_t(t.getKind()) << 32 | (t.isNull() ? 0 : t.getValue())) + 0x7f4a7c159e3779b9ull +
             (h << 6) + (h >> 2);
        return h | uint64_t(1) << 63;   // apart from the predicate keys, which stay below 2^34
    }
    void add(const ATOM& a, unsigned role, bool symmetric) {
        const uint64_t p = predicateKey(a, role);
        keys.push_back(p);
        const auto& args = a.getArgs();
        for (size_t k = symmetric ? 2 : 0; k < args.size(); ++k)
            if (!args[k].isVar()) keys.push_back(constantKey(p, k, args[k]));
    }

    Signature(const RULE& r, const Symmetric& symmetric) {
        if (const DISJUNCTION* h = r.getHead())
            for (const ATOM& a : *h) add(a, 0, false);
        if (const CONJUNCTION* b = r.getBody())
            for (const LITERAL& l : *b) {
                if (l.isAggregate()) canSubsume = false;
                else add(l, l.isNegative() ? 2 : 1, symmetric.isSymmetricBuiltin(l));
            }
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    }
    // False when this rule certainly does not subsume `o`.
    bool maySubsume(const Signature& o) const {
        return canSubsume && std::includes(o.keys.begin(), o.keys.end(), keys.begin(), keys.end());
    }
};

}  // namespace

bool subsumes(const RULE& r1, const RULE& r2) {
    Matcher m;
    return m.subsumes(r1, r2);
}

bool subsumption(const RULE& r, RULES& rules, size_t first, size_t last) {
    Matcher m;
    for (size_t x = first; x < last && x < rules.size();) {
        if (m.subsumes(rules[x], r)) return true;
        if (m.subsumes(r, rules[x])) {
            rules.erase(rules.begin() + ptrdiff_t(x));
            continue;
        }
        ++x;
    }
    return false;
}

bool SubsumptionCheckingRewriting() {
    const size_t n = IDB.size();
    if (n < 2) return true;

    // containing[k]: the rules with key k, in order. A rule R subsumes only
    // rules that hold all of R's keys, so the list of R's rarest key holds
    // every later rule R may subsume.
    // chosen[k]: the rules (able to subsume) whose rarest key is k. A rule
    // that subsumes R has all its keys among R's, its rarest one included, so
    // the lists of R's keys hold every later rule that may subsume R.
    const Symmetric symmetric;
    std::vector<Signature> signatures;
    signatures.reserve(n);
    std::unordered_map<uint64_t, std::vector<uint32_t>> containing, chosen;
    for (uint32_t i = 0; i < n; ++i) {
        signatures.emplace_back(IDB[i], symmetric);
        for (uint64_t k : signatures.back().keys) containing[k].push_back(i);
    }
    // The key of each rule held by the fewest rules (the first such key).
    std::vector<uint64_t> rarest(n, 0);
    for (uint32_t i = 0; i < n; ++i) {
        const Signature& sig = signatures[i];
        size_t fewest = SIZE_MAX;
        for (uint64_t k : sig.keys) {
            size_t count = containing.find(k)->second.size();
            if (count < fewest) {
                fewest = count;
                rarest[i] = k;
            }
        }
        if (sig.canSubsume && !sig.keys.empty()) chosen[rarest[i]].push_back(i);
    }

    std::vector<char> erased(n, 0);
    std::vector<uint32_t> candidates;
    Matcher m;
    auto collect = [&](const std::unordered_map<uint64_t, std::vector<uint32_t>>& index, uint64_t key,
                       uint32_t after) {
        auto it = index.find(key);
        if (it == index.end()) return;
        const std::vector<uint32_t>& list = it->second;
        candidates.insert(candidates.end(), std::upper_bound(list.begin(), list.end(), after), list.end());
    };
    for (uint32_t i = 0; i < n; ++i) {
        const Signature& sig = signatures[i];
        if (erased[i] || sig.keys.empty()) continue;
        candidates.clear();
        if (sig.canSubsume) collect(containing, rarest[i], i);
        for (uint64_t k : sig.keys) collect(chosen, k, i);
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

        const RULE& r = IDB[i];
        for (uint32_t x : candidates) {
            if (erased[x]) continue;
            if (signatures[x].maySubsume(sig) && m.subsumes(IDB[x], r)) {
                erased[i] = 1;
                break;
            }
            if (sig.maySubsume(signatures[x]) && m.subsumes(r, IDB[x])) erased[x] = 1;
        }
    }

    size_t kept = 0;
    for (size_t i = 0; i < n; ++i)
        if (!erased[i]) {
            if (kept != i) IDB[kept] = std::move(IDB[i]);
            ++kept;
        }
    IDB.erase(IDB.begin() + ptrdiff_t(kept), IDB.end());
    return true;
}
