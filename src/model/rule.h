// Rules, constraints, weak constraints and component programs.
//
// Each exists for non-ground atoms (ATOM) and ground atoms (GATOM). The ground
// forms carry the model generator's propagation counters inline, so that
// propagation updates a rule without a lookup; only the generator gives them
// meaning (it initialises them before use). All elements are values: copies
// are deep. Counters are 32-bit so long ground rules cannot wrap them.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/literal.h"

/// Per-rule working state of the model generator (ground rules only).
template <class A> struct RULE_COUNTERS {};
template <> struct RULE_COUNTERS<GATOM> {
    uint32_t ufsCount = 0;           // positive body atoms in the current component (not copied)
    bool ufsFlag = false;            // unfounded-set working flag (a copy starts false)
    uint32_t satisfied = 0;          // bit 1: a body literal is false; bit 2: a head atom is true
    uint32_t undefHead = 0;          // undefined head atoms (must-be-true ones included)
    uint32_t undefPosBody = 0;       // undefined positive body literals
    uint32_t undefNegBody = 0;       // undefined negative body literals
    uint32_t mbtHead = 0;            // must-be-true head atoms
    uint32_t mbtPosBody = 0;         // must-be-true positive body literals
    uint32_t trueHeadPos = 0;        // 1 + position of the only true head atom, else 0

    RULE_COUNTERS() = default;
    RULE_COUNTERS(const RULE_COUNTERS& o) noexcept { copyCounters(o); }
    RULE_COUNTERS& operator=(const RULE_COUNTERS& o) noexcept { ufsCount = 0; ufsFlag = false; copyCounters(o); return *this; }
    /// Copies the seven propagation counters (not the unfounded-set state).
    void copyCounters(const RULE_COUNTERS& o) noexcept {
        satisfied = o.satisfied; undefHead = o.undefHead; undefPosBody = o.undefPosBody;
        undefNegBody = o.undefNegBody; mbtHead = o.mbtHead; mbtPosBody = o.mbtPosBody; trueHeadPos = o.trueHeadPos;
    }
};

template <class A, class L> class TRULE : public RULE_COUNTERS<A> {
public:
    using ATOM_TYPE = A;
    using LITERAL_TYPE = L;

    TRULE() = default;
    /// Deep copies of head and body; an absent part stays absent.
    TRULE(const TDISJUNCTION<A>* head, const TCONJUNCTION<L>* body) { init(head, body); }
    explicit TRULE(TDISJUNCTION<A>&& head) : hasHead_(true), head_(std::move(head)) {}
    TRULE(TDISJUNCTION<A>&& head, TCONJUNCTION<L>&& body)
        : hasHead_(true), hasBody_(true), head_(std::move(head)), body_(std::move(body)) {}

    /// Fills the rule with copies of head and body (either may be null).
    void init(const TDISJUNCTION<A>* head, const TCONJUNCTION<L>* body) {
        if (head) setHead(TDISJUNCTION<A>(*head)); else removeHead();
        if (body) { setBody(TCONJUNCTION<L>(*body)); body_.compute_separator(); } else removeBody();
    }
    /// Frees head and body.
    void erase() { removeHead(); removeBody(); }

    const TDISJUNCTION<A>* getHead() const { return hasHead_ ? &head_ : nullptr; }
    TDISJUNCTION<A>* getHead() { return hasHead_ ? &head_ : nullptr; }
    const TCONJUNCTION<L>* getBody() const { return hasBody_ ? &body_ : nullptr; }
    TCONJUNCTION<L>* getBody() { return hasBody_ ? &body_ : nullptr; }
    bool hasHead() const { return hasHead_; }
    bool hasBody() const { return hasBody_; }
    void setHead(TDISJUNCTION<A>&& head) { head_ = std::move(head); hasHead_ = true; }
    void setBody(TCONJUNCTION<L>&& body) { body_ = std::move(body); hasBody_ = true; }
    void removeBody() { body_ = TCONJUNCTION<L>(); hasBody_ = false; }
    void removeHead() { head_ = TDISJUNCTION<A>(); hasHead_ = false; }
    /// A head and no body.
    bool isFact() const { return hasHead_ && !hasBody_; }
    bool isDisjunctive() const { return hasHead_ && head_.size() > 1; }

private:
    // Presence flags instead of two std::optional: they fill the padding after the ground
    // counters, so a ground rule takes 96 bytes instead of 112. An absent part is empty.
    bool hasHead_ = false;
    bool hasBody_ = false;
    TDISJUNCTION<A> head_;
    TCONJUNCTION<L> body_;
};

/// Extra state of a constraint: the internal flag (non-ground) or the model
/// generator's counters (ground).
template <class L> struct CONSTRAINT_EXTRA {
    bool internal = false;           // added by the system itself, not read from input
    bool isInternal() const { return internal; }
    void setInternal(bool v) { internal = v; }
};
template <> struct CONSTRAINT_EXTRA<GLITERAL> {
    uint32_t satisfied = 0;          // 1 once a literal is false (constraint satisfied)
    uint32_t undefPos = 0;           // undefined positive body literals
    uint32_t undefNeg = 0;           // undefined negative body literals
    void copyCounters(const CONSTRAINT_EXTRA& o) { satisfied = o.satisfied; undefPos = o.undefPos; undefNeg = o.undefNeg; }
};

/// A body that must not become true.
template <class L> class TCONSTRAINT : public TCONJUNCTION<L>, public CONSTRAINT_EXTRA<L> {
public:
    TCONSTRAINT() = default;
    explicit TCONSTRAINT(const TCONJUNCTION<L>& body) : TCONJUNCTION<L>(body) {}
    explicit TCONSTRAINT(TCONJUNCTION<L>&& body) : TCONJUNCTION<L>(std::move(body)) {}
    const TCONJUNCTION<L>& getBody() const { return *this; }
    TCONJUNCTION<L>& getBody() { return *this; }
};

/// A constraint with a weight (INTEGER in thousandths, or VARIABLE) and a
/// level (INTEGER, not scaled, or VARIABLE). Ground forms hold integers.
template <class L> class TWEAKCONSTRAINT : public TCONSTRAINT<L> {
public:
    TWEAKCONSTRAINT() = default;
    TWEAKCONSTRAINT(const TCONJUNCTION<L>& body, TERM weight, TERM level)
        : TCONSTRAINT<L>(body), weight_(weight), level_(level) {}
    TWEAKCONSTRAINT(TCONJUNCTION<L>&& body, TERM weight, TERM level)
        : TCONSTRAINT<L>(std::move(body)), weight_(weight), level_(level) {}
    TWEAKCONSTRAINT(const TCONJUNCTION<L>& body, const std::pair<TERM, TERM>& weights)
        : TWEAKCONSTRAINT(body, weights.first, weights.second) {}

    std::pair<TERM, TERM> getWeights() const { return {weight_, level_}; }
    const TERM& getWeight() const { return weight_; }
    const TERM& getLevel() const { return level_; }
    void setWeights(TERM weight, TERM level) { weight_ = weight; level_ = level; }
    /// "[" weight ":" level "]"; an integer weight prints in thousandths as
    /// costs do (2500 as 2.500), a variable as "_" and its number.
    std::ostream& printWeights(std::ostream& os) const;

private:
    TERM weight_ = TERM::null();
    TERM level_ = TERM::null();
};

/// The rules of one dependency-graph component: exit rules before the
/// separator, recursive rules after it. The rules are owned elsewhere.
template <class R> class TPROGRAM {
public:
    std::vector<R*> rules;
    size_t separator = 0;            // position of the first recursive rule

    void addExit(R* r) { rules.insert(rules.begin() + separator, r); ++separator; }
    void addRecursive(R* r) { rules.push_back(r); }
    size_t size() const { return rules.size(); }
    bool empty() const { return rules.empty(); }
    typename std::vector<R*>::const_iterator begin() const { return rules.begin(); }
    typename std::vector<R*>::const_iterator end() const { return rules.end(); }
    typename std::vector<R*>::const_iterator exit_end() const { return rules.begin() + separator; }
};

using RULE = TRULE<ATOM, LITERAL>;
using GRULE = TRULE<GATOM, GLITERAL>;
using CONSTRAINT = TCONSTRAINT<LITERAL>;
using GCONSTRAINT = TCONSTRAINT<GLITERAL>;
using WEAKCONSTRAINT = TWEAKCONSTRAINT<LITERAL>;
using GWEAKCONSTRAINT = TWEAKCONSTRAINT<GLITERAL>;
using RULES = std::vector<RULE>;
using GRULES = std::vector<GRULE>;
using CONSTRAINTS = std::vector<CONSTRAINT>;
using GCONSTRAINTS = std::vector<GCONSTRAINT>;
using WEAKCONSTRAINTS = std::vector<WEAKCONSTRAINT>;
using GWEAKCONSTRAINTS = std::vector<GWEAKCONSTRAINT>;
using PROGRAM = TPROGRAM<RULE>;
using GPROGRAM = TPROGRAM<GRULE>;

/// Removes one ground rule in constant time: the last rule (with its working
/// flag and seven counters) takes its place. Order is not kept.
void unordered_erase(GRULES& rules, GRULES::iterator it);
/// The same for a ground constraint (its three counters move along).
void unordered_erase(GCONSTRAINTS& constraints, GCONSTRAINTS::iterator it);

// Program vectors grow by moving their elements; copying would deep-copy every rule.
static_assert(std::is_nothrow_move_constructible_v<RULE> && std::is_nothrow_move_constructible_v<GRULE>);
static_assert(std::is_nothrow_move_constructible_v<CONSTRAINT> && std::is_nothrow_move_constructible_v<GCONSTRAINT>);
static_assert(std::is_nothrow_move_constructible_v<WEAKCONSTRAINT> &&
              std::is_nothrow_move_constructible_v<GWEAKCONSTRAINT>);
// The ground program's per-rule footprint (hundreds of thousands of rules in large groundings).
static_assert(sizeof(GRULE) <= 96 && sizeof(GCONSTRAINT) <= 40);
