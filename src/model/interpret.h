// Interpretations: non-ground (two atom sets) and ground (a truth value per
// ground atom, with the undo log and the current cost of the search).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <utility>
#include <vector>

#include "model/atomset.h"
#include "model/cost.h"

/// The truth value of a ground atom; a value above 3 counts as true.
enum TruthValue : uint32_t {
    UNDEFINED = 0, FALSE = 1, MUST_BE_TRUE = 2, TRUE_FROM_MUST_BE_TRUE = 4, TRUE_FROM_UNDEFINED = 8
};
inline bool isTrueValue(TruthValue v) { return v > 3; }

/// The true atoms and the undefined atoms (the interpretation grounding leaves).
class INTERPRET {
public:
    VATOMSET positive;
    VATOMSET undefined;
    const VATOMSET& getPositive() const { return positive; }
    const VATOMSET& getUndefined() const { return undefined; }
    VATOMSET& getPositive() { return positive; }
    VATOMSET& getUndefined() { return undefined; }
};

/// One TruthValue per ground-atom index (GINTERPRET::SIZE entries), the number
/// of must-be-true atoms, an undo log and the current cost. With logging on,
/// every change appends the atom and its old value to the log.
class GINTERPRET {
public:
    static unsigned SIZE;
    using LOGENTRY = std::pair<uint32_t, TruthValue>;   // atom index, old value

    GINTERPRET() : values_(SIZE, UNDEFINED) {}
    /// Every value `v`, no must-be-true atoms, logging off, cost of `levels` levels at 0.
    explicit GINTERPRET(TruthValue v, unsigned levels = 0)
        : values_(SIZE, v), mbt_(v == MUST_BE_TRUE ? SIZE : 0), cost_(levels, 0) {}

    unsigned size() const { return static_cast<unsigned>(values_.size()); }
    TruthValue getTruthValue(GATOM a) const { return values_[a.getIndex()]; }
    TruthValue operator[](unsigned i) const { return values_[i]; }
    bool isTrue(GATOM a) const { return values_[a.getIndex()] > 3; }
    bool isFalse(GATOM a) const { return values_[a.getIndex()] == FALSE; }
    bool isUndefined(GATOM a) const { return values_[a.getIndex()] == UNDEFINED; }
    bool isMustBeTrue(GATOM a) const { return values_[a.getIndex()] == MUST_BE_TRUE; }

    /// Sets a value, keeping the must-be-true count; logs the old value when logging.
    void setTruthValue(GATOM a, TruthValue v) {
        TruthValue& slot = values_[a.getIndex()];
        if (logging_) log_.emplace_back(a.getIndex(), slot);
        mbt_ += (v == MUST_BE_TRUE) - (slot == MUST_BE_TRUE);
        slot = v;
    }
    unsigned getMustBeTrueCount() const { return mbt_; }
    /// Takes o's values and must-be-true count (one copy of the value array); the cost, the
    /// log and the logging flag stay as they are. Pre: both have the same size.
    void assignValues(const GINTERPRET& o) { values_ = o.values_; mbt_ = o.mbt_; }

    bool isLogging() const { return logging_; }
    void setLogging(bool on) { logging_ = on; }
    const std::vector<LOGENTRY>& getUndoLog() const { return log_; }
    size_t logMark() const { return log_.size(); }
    /// Restores the values logged after `mark`, newest first, and drops them.
    void undoTo(size_t mark) {
        // Locals for the count and the arrays: the value stores cannot then be taken to
        // change them, and the log is cut once.
        size_t n = log_.size();
        if (n <= mark) return;
        const LOGENTRY* const log = log_.data();
        TruthValue* const values = values_.data();
        unsigned mbt = mbt_;
        while (n > mark) {
            const LOGENTRY& e = log[--n];
            TruthValue& slot = values[e.first];
            mbt += (e.second == MUST_BE_TRUE) - (slot == MUST_BE_TRUE);
            slot = e.second;
        }
        mbt_ = mbt;
        log_.resize(mark);
    }
    void clearLog() { log_.clear(); }

    COST& getCost() { return cost_; }
    const COST& getCost() const { return cost_; }
    void setCost(const COST& c) { cost_ = c; }

private:
    std::vector<TruthValue> values_;
    unsigned mbt_ = 0;
    bool logging_ = false;
    std::vector<LOGENTRY> log_;
    COST cost_;
};

class MODEL_GENERATOR;
/// Answer and check callbacks of the model generator: the answer callback
/// returns false to end the search, the check callback to reject a candidate.
using MODEL_GENERATOR_CALLBACK = bool (*)(MODEL_GENERATOR*, const INTERPRET*, const GINTERPRET*);
