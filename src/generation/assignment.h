// The assignment core of the model generator: everything that changes while the search assigns
// values and everything that takes those changes back, in one structure.
//
// The core holds the interpretation of the pass (bound by `begin`), the search level, the
// undo trails of the rule and constraint counters, support counts, aggregate figures and cost
// levels, the marks kept per constraint and per atom, the queue of values awaiting
// propagation and the check marks (the atoms the stability check must examine, in the order
// they were assigned). Every value goes in through `assign` (written, logged, counted, queued);
// every level goes out through `undoTo(level)`, which takes back the interpretation's undo log,
// the check marks and every trail above the level in one call. Search levels and lookaheads
// are opened and left the same way.
//
// The truth values are small integers (values above 3 are true); the helpers of namespace
// genvalues name the tests every step makes. The single-support lookup finds the one rule that
// can still support an atom when its support count has fallen to one.
//
// Everything on a hot path is defined here, inline: the core is a plain member of the
// generator, reached without indirection or virtual calls, and allocates nothing once its
// trails and queue have reached their working size.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "generation/heuristics.h"
#include "generation/tables.h"
#include "model/atomset.h"
#include "model/interpret.h"

// --- Truth values ------------------------------------------------------------------------------
// The truth values as unsigned constants, for comparisons in the hot loops.
namespace genvalues {

constexpr unsigned UNDEF = UNDEFINED;
constexpr unsigned FALSE_V = FALSE;
constexpr unsigned MBT = MUST_BE_TRUE;
constexpr unsigned TRUE_MBT = TRUE_FROM_MUST_BE_TRUE;
constexpr unsigned TRUE_UNDEF = TRUE_FROM_UNDEFINED;

// The value of ground atom a in g.
inline unsigned val(GINTERPRET const& g, unsigned a) { return static_cast<unsigned>(g[a]); }
// True (from undefined or from must-be-true).
inline bool isTrue(unsigned v) { return v > 3; }
// True or must-be-true.
inline bool trueOrMbt(unsigned v) { return v >= MBT; }

}  // namespace genvalues

// --- Trails ------------------------------------------------------------------------------------

// An undo trail of (address, old value) entries with level marks. A mark opens a level; its
// level number is a full unsigned, so the depth of the search is not limited by the trail.
// The marks are kept apart from the entries (the entry count when each level opened), so
// undoing a level is one tight loop over its entries.
template <class T>
class STACK {
public:
    struct ELEMENT {
        T* address;    // changed value
        T value;       // old value
        unsigned tag;  // the owner's tag (0 none)
    };

    // Records the current value at `address` for level L, first opening every level between
    // the trail's current level and L. The caller then writes the new value.
    // `tag` is handed back to the visitor of unroll when the value is written back.
    void push(unsigned L, T* address, unsigned tag = 0) {
        if (level_ < static_cast<long long>(L)) openLevels(L);
        entries_.push_back(ELEMENT{address, *address, tag});
    }
    // Undoes every change recorded at a level above L, newest first; post: level() <= L.
    // `restored(tag)` is called after each change with a non-zero tag is written back.
    template <class F>
    void unroll(unsigned L, F restored) {
        if (static_cast<long long>(L) >= level_) return;
        std::size_t const keep = starts_[std::size_t(L) + 1];
        for (std::size_t i = entries_.size(); i > keep;) {
            ELEMENT const& e = entries_[--i];
            *e.address = e.value;
            if (e.tag) restored(e.tag);
        }
        entries_.resize(keep);
        starts_.resize(std::size_t(L) + 1);
        level_ = L;
    }
    void unroll(unsigned L) { unroll(L, [](unsigned) {}); }
    // Writes every recorded value back, newest first; the level stays.
    void restore() {
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) *it->address = it->value;
        entries_.clear();
        std::fill(starts_.begin(), starts_.end(), 0);  // every open level is empty now
    }
    // Empties the trail and sets its level back to -1.
    void clear() { entries_.clear(); starts_.clear(); level_ = -1; }
    // No change recorded and no level opened.
    bool empty() const { return entries_.empty() && starts_.empty(); }
    long long level() const { return level_; }
    std::size_t size() const { return entries_.size(); }

private:
    // Opens every level from the current one up to L (kept out of push, which runs for every
    // counter change).
    void openLevels(unsigned L) {
        while (level_ < static_cast<long long>(L)) {
            ++level_;
            starts_.push_back(entries_.size());
        }
    }
    std::vector<ELEMENT> entries_;
    std::vector<std::size_t> starts_;  // per open level: the entry count when it opened
    long long level_ = -1;
};

// An undo trail of the items whose 0/1 mark went from 0 to 1, with level marks: undoing a
// level clears the marks its items got. A change costs one 32-bit entry (the old value is
// always 0), and a loop that may mark up to n items reserves room for them once (`room`) and
// writes without further checks, so marking a long occurrence list is a tight loop.
class MARKTRAIL {
public:
    MARKTRAIL() = default;
    MARKTRAIL(MARKTRAIL const&) = delete;
    MARKTRAIL& operator=(MARKTRAIL const&) = delete;

    // Opens every level up to L and makes room for n more items; returns where the next item
    // goes. The caller writes items there and hands the end back to `commit`.
    std::uint32_t* room(unsigned L, std::size_t n) {
        if (level_ < static_cast<long long>(L)) openLevels(L);
        if (capacity_ - size_ < n) grow(n);
        return items_.get() + size_;
    }
    void commit(std::uint32_t const* end) { size_ = static_cast<std::size_t>(end - items_.get()); }
    // Clears the marks of every item recorded at a level above L, newest first; post:
    // level() <= L. `clear(item)` clears one mark.
    template <class F>
    void unroll(unsigned L, F clear) {
        if (static_cast<long long>(L) >= level_) return;
        std::size_t const keep = starts_[L + 1];
        std::uint32_t const* const items = items_.get();
        for (std::size_t i = size_; i > keep;) clear(items[--i]);
        size_ = keep;
        starts_.resize(std::size_t(L) + 1);
        level_ = L;
    }
    // Clears every recorded mark, newest first; the trail is then empty at level -1.
    template <class F>
    void restore(F clear) {
        std::uint32_t const* const items = items_.get();
        for (std::size_t i = size_; i > 0;) clear(items[--i]);
        size_ = 0;
        starts_.clear();
        level_ = -1;
    }
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    long long level() const { return level_; }

private:
    void openLevels(unsigned L) {
        while (level_ < static_cast<long long>(L)) {
            ++level_;
            starts_.push_back(size_);
        }
    }
    void grow(std::size_t n) {
        std::size_t cap = capacity_ ? capacity_ : 1024;
        while (cap - size_ < n) cap *= 2;
        std::unique_ptr<std::uint32_t[]> bigger(new std::uint32_t[cap]);
        for (std::size_t i = 0; i < size_; ++i) bigger[i] = items_[i];
        items_ = std::move(bigger);
        capacity_ = cap;
    }
    std::unique_ptr<std::uint32_t[]> items_;
    std::size_t size_ = 0, capacity_ = 0;
    std::vector<std::size_t> starts_;  // per open level: the item count when it opened
    long long level_ = -1;
};

// --- The core ----------------------------------------------------------------------------------

class ASSIGNMENT {
public:
    // Per-atom processed marks: which transition of the atom propagation has worked off.
    static constexpr std::uint8_t PROCESSED_FALSE = 1, PROCESSED_TRUE = 2;

    ASSIGNMENT() = default;
    ASSIGNMENT(ASSIGNMENT const&) = delete;
    ASSIGNMENT& operator=(ASSIGNMENT const&) = delete;

    // --- A pass -----------------------------------------------------------------------------
    // Starts a pass on g at level 0: trails, queue and check marks empty; `assign` counts into
    // `measured`. Both must outlive the pass (until `end`).
    void begin(GINTERPRET& g, HeuristicCounters& measured) {
        end();
        values_ = &g;
        measured_ = &measured;
        checks_ = std::make_unique<GATOMSET>();
    }
    // Sizes the marks for the tables of the pass: `atoms` support counts and processed marks,
    // `constraints` satisfied marks, all 0 (level-0 values are then set through the initial*
    // accessors, untrailed).
    void size(unsigned atoms, std::size_t constraints) {
        support_.assign(atoms, 0);
        processed_.assign(atoms, 0);
        satisfied_.assign(constraints, 0);
    }
    // The rule tables the single-support lookup reads (owned by the caller, kept in place).
    void attachRules(OccurrenceList const& heads, std::vector<RuleState> const& states,
                     std::vector<Shape> const& shapes, std::vector<std::uint32_t> const& atoms) {
        heads_ = &heads;
        states_ = &states;
        shapes_ = &shapes;
        atoms_ = &atoms;
    }
    // Writes every recorded change back and clears every recorded mark, newest first (what the
    // level-0 start left stays as it was before the start); the rule candidates are not told.
    void restoreAll() {
        counterTrail_.restore();
        supportTrail_.restore();
        std::uint8_t* const satisfied = satisfied_.data();
        satisfiedTrail_.restore([satisfied](std::uint32_t c) { satisfied[c] = 0; });
        std::uint8_t* const done = processed_.data();
        processedTrail_.restore([done](std::uint32_t a) { done[a] = 0; });
        boundTrail_.restore();
        costTrail_.restore();
    }
    // Ends the pass: trails, queue, check marks and level marks emptied, the support counts
    // freed, the interpretation unbound.
    void end() {
        counterTrail_.clear();
        supportTrail_.clear();
        satisfiedTrail_.restore([](std::uint32_t) {});
        processedTrail_.restore([](std::uint32_t) {});
        boundTrail_.clear();
        costTrail_.clear();
        clearQueue();
        checks_.reset();
        checkList_.clear();
        marks_.clear();
        level_ = 0;
        support_.clear();
        support_.shrink_to_fit();
        values_ = nullptr;
    }
    // No search level is open: every value trail is empty.
    bool trailsEmpty() const {
        return counterTrail_.empty() && supportTrail_.empty() && boundTrail_.empty() &&
               costTrail_.empty();
    }

    // --- Values -----------------------------------------------------------------------------
    GINTERPRET& interpretation() { return *values_; }
    unsigned value(unsigned a) const { return static_cast<unsigned>((*values_)[a]); }

    // Gives atom a the value v: written into the interpretation (logged when logging), counted
    // into the measurement and queued for propagation.
    void assign(unsigned a, TruthValue v) {
        unsigned const old = value(a);
        unsigned const nv = static_cast<unsigned>(v);
        values_->setTruthValue(GATOM(a), v);  // logs the old value, keeps the must-be-true count
        HeuristicCounters& c = *measured_;
        std::uint32_t const s = support_[a];
        if (nv == genvalues::MBT) {
            ++c.assigned;
            ++c.mbtAdded;
            if (s == 2) ++c.mbt2Added;
            else if (s == 3) ++c.mbt3Added;
        } else if (nv == genvalues::TRUE_MBT && old == genvalues::MBT) {
            ++c.mbtRemoved;
            if (s == 2) ++c.mbt2Removed;
            else if (s == 3) ++c.mbt3Removed;
        } else {
            ++c.assigned;
        }
        queue_.emplace_back(v, a);
    }

    // --- Levels -----------------------------------------------------------------------------
    // 0 in the well-founded start, 1 at the top of the search.
    unsigned level() const { return level_; }
    // Enters level()+1, remembering where its changes of the interpretation and of the check
    // marks begin (the trails mark their levels as they are written).
    void openLevel() {
        marks_.push_back(LevelMark{values_->logMark(), checkList_.size()});
        ++level_;
    }
    // Pre: L < level(). Undoes everything recorded above level L: the interpretation's log,
    // the check marks, every counter, support, mark, bound and cost change; level() is then L.
    // `ruleRestored(r)` is called after a counter of rule r that was written with setRule is
    // written back.
    template <class F>
    void undoTo(unsigned L, F ruleRestored) {
        LevelMark const m = marks_[L];
        marks_.resize(L);
        level_ = L;
        values_->undoTo(m.log);
        while (checkList_.size() > m.checks) {
            (*checks_)[checkList_.back()] = 0;
            checkList_.pop_back();
        }
        counterTrail_.unroll(L, [&ruleRestored](unsigned tag) { ruleRestored(tag - 1); });
        supportTrail_.unroll(L);
        std::uint8_t* const satisfied = satisfied_.data();
        satisfiedTrail_.unroll(L, [satisfied](std::uint32_t c) { satisfied[c] = 0; });
        std::uint8_t* const done = processed_.data();
        processedTrail_.unroll(L, [done](std::uint32_t a) { done[a] = 0; });
        if (!boundTrail_.empty()) boundTrail_.unroll(L);
        if (!costTrail_.empty()) costTrail_.unroll(L);
    }

    // --- The propagation queue ----------------------------------------------------------------
    // (value, atom) pairs in the order they were assigned; worked off from the front.
    bool queuePending() const { return queueHead_ < queue_.size(); }
    std::pair<TruthValue, unsigned> nextQueued() { return queue_[queueHead_++]; }
    bool queueEmpty() const { return queue_.empty(); }
    // Drops the queue (worked off, or given up after an inconsistency); its room stays.
    void clearQueue() {
        queue_.clear();
        queueHead_ = 0;
    }

    // --- Check marks --------------------------------------------------------------------------
    // Atom a became true in a way the stability check must examine (undone with its level).
    void addCheck(unsigned a) {
        (*checks_)[a] = 1;
        checkList_.push_back(a);
    }
    bool noChecks() const { return checkList_.empty(); }
    GATOMSET const& checks() const { return *checks_; }

    // --- Trailed counters -----------------------------------------------------------------------
    void set(std::uint32_t& field, std::uint32_t value) {
        counterTrail_.push(level_, &field);
        field = value;
    }
    // A counter of rule r: undoing it calls the undoTo visitor with r.
    void setRule(std::uint32_t r, std::uint32_t& field, std::uint32_t value) {
        counterTrail_.push(level_, &field, r + 1);
        field = value;
    }
    void setFigure(std::int64_t& field, std::int64_t value) {
        boundTrail_.push(level_, &field);
        field = value;
    }
    void setCost(std::uint64_t& field, std::uint64_t value) {
        costTrail_.push(level_, &field);
        field = value;
    }

    // --- Support counts -------------------------------------------------------------------------
    // The rules that can still support atom a.
    std::uint32_t support(unsigned a) const { return support_[a]; }
    std::uint32_t& initialSupport(unsigned a) { return support_[a]; }
    // One rule fewer supports a.
    void loseSupport(unsigned a) {
        supportTrail_.push(level_, &support_[a]);
        --support_[a];
    }
    // The first rule in a's head list that can still support a (not satisfied, or satisfied
    // only by a itself being its one true head atom); false when none is left.
    bool findSupportingRule(unsigned a, std::uint32_t& rule) const {
        std::vector<RuleState> const& states = *states_;
        for (auto p = heads_->begin(a), e = heads_->end(a); p != e; ++p) {
            RuleState const& r = states[*p];
            if (r.trueHeadIndex != 0) {
                if ((*atoms_)[(*shapes_)[*p].begin + r.trueHeadIndex - 1] == a) {
                    rule = *p;
                    return true;
                }
            } else if (r.satisfied == 0) {
                rule = *p;
                return true;
            }
        }
        return false;
    }

    // --- Processed marks ------------------------------------------------------------------------
    // A two-literal constraint keeps no counters: whether it is satisfied, or open in both
    // literals, follows from which transitions its partner atom has had processed. Per atom:
    // PROCESSED_FALSE once its false transition was worked off, PROCESSED_TRUE once its
    // must-be-true or true one was; the value it had when the pass began else.
    std::uint8_t const* processedMarks() const { return processed_.data(); }
    std::uint8_t& initialProcessed(unsigned a) { return processed_[a]; }
    void markProcessed(unsigned a, std::uint8_t how) {
        std::uint32_t* out = processedTrail_.room(level_, 1);
        *out = a;
        processedTrail_.commit(out + 1);
        processed_[a] = how;
    }
    // The partner literal p (atom * 2 + 1 when negative) of a two-literal constraint is false
    // (true) by a processed transition, or its atom has had none.
    bool partnerFalse(std::uint32_t p) const { return processed_[p >> 1] == 1 + (p & 1); }
    bool partnerTrue(std::uint32_t p) const { return processed_[p >> 1] == 2 - (p & 1); }
    bool partnerOpen(std::uint32_t p) const { return processed_[p >> 1] == 0; }

    // --- Constraint satisfied marks ---------------------------------------------------------------
    // 1 once a body literal of the constraint is false. Bytes apart from the counters, so the
    // sweep that marks the constraints of a false literal touches a dense array only.
    bool satisfied(std::uint32_t c) const { return satisfied_[c] != 0; }
    std::uint8_t& initialSatisfied(std::uint32_t c) { return satisfied_[c]; }
    // The branch-free sweep: room for n constraint numbers on the trail, the marks themselves;
    // the sweep writes every candidate, advances past those whose mark went from 0 to 1 and
    // hands the end back to commitSatisfied.
    std::uint32_t* satisfyRoom(std::size_t n) { return satisfiedTrail_.room(level_, n); }
    std::uint8_t* satisfiedMarks() { return satisfied_.data(); }
    void commitSatisfied(std::uint32_t const* end) { satisfiedTrail_.commit(end); }

private:
    struct LevelMark {
        std::size_t log;     // the interpretation's log size when the level opened
        std::size_t checks;  // the check-mark count then
    };

    GINTERPRET* values_ = nullptr;
    HeuristicCounters* measured_ = nullptr;
    unsigned level_ = 0;
    std::vector<LevelMark> marks_;  // per open level above 0, the first at index 0

    STACK<std::uint32_t> counterTrail_;  // rule and constraint counters
    STACK<std::uint32_t> supportTrail_;  // support counts
    MARKTRAIL satisfiedTrail_;           // constraints marked satisfied
    MARKTRAIL processedTrail_;           // atoms marked processed
    STACK<std::int64_t> boundTrail_;     // aggregate figures
    STACK<std::uint64_t> costTrail_;     // levels of the current cost

    std::vector<std::uint32_t> support_;
    std::vector<std::uint8_t> processed_;
    std::vector<std::uint8_t> satisfied_;

    std::vector<std::pair<TruthValue, unsigned>> queue_;
    std::size_t queueHead_ = 0;

    std::unique_ptr<GATOMSET> checks_;
    std::vector<unsigned> checkList_;  // the checked atoms in order of assignment

    OccurrenceList const* heads_ = nullptr;
    std::vector<RuleState> const* states_ = nullptr;
    std::vector<Shape> const* shapes_ = nullptr;
    std::vector<std::uint32_t> const* atoms_ = nullptr;
};
