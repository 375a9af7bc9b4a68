// Aggregate atoms and aggregate functions.
//
// An aggregate literal such as 1 <= #count{X : p(X)} <= 3 is an ATOM of an
// aggregate predicate holding an AGGREGATEATOM: two guards, an assignment flag
// and an AGGREGATEFUNCTION. The function holds the aggregate variables, the
// conjunction they range over, the ground set of elements once grounding has
// computed it, and a lower and an upper bound on the aggregate's value that
// the grounder and the model generator move as elements become possible, true
// or false.
//
// Ground sets and ground functions are interned in process-wide tables so the
// ground program refers to them by index. A function's interned identity is
// its whole state (type code, ground set, bounds and extras): a #count and a
// #sum over the same elements, or two sums whose true elements differ, are
// different functions and never share bounds.
//
// Bounds are kept in 64 bits, so sums and counts of 32-bit values are exact;
// a #times product that leaves the 64-bit range ends the run with an error
// instead of wrapping.
#pragma once

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/atomset.h"
#include "model/literal.h"

/// Type codes of aggregate functions (#any and #avg have no function class).
enum AGGREGATE_TYPE : int32_t {
    AGGR_ANY = 0, AGGR_AVG = 1, AGGR_COUNT = 2, AGGR_MAX = 3, AGGR_MIN = 4, AGGR_SUM = 5, AGGR_TIMES = 6
};
/// "#any", "#avg", "#count", "#max", "#min", "#sum", "#times"; "" outside 0..6.
const char* aggregateName(int type);

/// Ends the run (status 1) with the two-line error for an aggregated value
/// that is not an integer where #sum, #times, #min or #max need one.
[[noreturn]] void AggregateValueNotInteger();

/// Sentinels of the extreme-value extras: no such element seen yet.
inline constexpr int AGGR_NONE_LOW = -2147483647 - 1;
inline constexpr int AGGR_NONE_HIGH = 2147483647;

class AGGREGATEFUNCTION {
public:
    /// The interning table of ground aggregate sets.
    class SETTABLE {
    public:
        unsigned insert(const AGGREGATESET& s);
        unsigned insert(AGGREGATESET&& s);
        const AGGREGATESET& operator[](unsigned i) const { return sets_[i]; }
        unsigned size() const { return static_cast<unsigned>(sets_.size()); }
        uint32_t hashOf(unsigned i) const { return hashes_[i]; }     // AGGREGATESET::hash() of set i
    private:
        int64_t find(const AGGREGATESET& s, uint32_t h) const;
        std::deque<AGGREGATESET> sets_;
        std::vector<uint32_t> hashes_;
        std::unordered_multimap<uint32_t, unsigned> index_;
    };
    static SETTABLE h2iAggregateSetTable;
    static SETTABLE& i2hAggregateSetTable;

    /// From the parser's aggregate: copies of variables and conjunction, an
    /// empty own ground set, ground-set index 0, bounds 0.
    AGGREGATEFUNCTION(int type, const std::vector<TERM>& variables, const CONJUNCTION& conjunction);
    /// Copy: variables, conjunction, ground-set index, bounds, type code and a
    /// deep copy of the own ground set when there is one.
    AGGREGATEFUNCTION(const AGGREGATEFUNCTION& o);
    /// Instantiation: the conjunction becomes the source's first literal's
    /// atom instantiated under the binding, as one positive literal.
    AGGREGATEFUNCTION(const AGGREGATEFUNCTION& o, const TERM* binding);
    AGGREGATEFUNCTION& operator=(const AGGREGATEFUNCTION&) = delete;
    virtual ~AGGREGATEFUNCTION();

    /// The subclass of the type code with its start values; null for #any and #avg.
    static std::unique_ptr<AGGREGATEFUNCTION> create(int type, const std::vector<TERM>& variables,
                                                     const CONJUNCTION& conjunction);
    /// A clone of the subclass, extras included; null for type codes 0 and 1.
    std::unique_ptr<AGGREGATEFUNCTION> newAggregateFunction() const { return clone(); }
    /// A new function of the same class instantiated under the binding,
    /// extras copied; null for type codes 0 and 1.
    std::unique_ptr<AGGREGATEFUNCTION> instantiate(const TERM* binding) const { return instantiateImpl(binding); }

    // Bound keeping (see the subclasses).
    virtual void initBounds() {}
    virtual void updateBounds(const TERM& value) {}                 // an element became possible
    virtual void updateBounds(const TERM& value, bool becameTrue) {} // became true / false
    virtual void finishBounds() {}
    virtual int getMaxUndef() const { return 0; }
    virtual int getMaxTrue() const { return 0; }
    virtual int getMinUndef() const { return 0; }
    virtual int getMinTrue() const { return 0; }
    virtual void setMaxUndef(int) {}
    virtual void setMaxTrue(int) {}
    virtual void setMinUndef(int) {}
    virtual void setMinTrue(int) {}
    /// #times only: the product of the true elements' values.
    virtual int64_t getProduct() const { return 0; }

    int getType() const { return type_; }
    const char* getName() const { return aggregateName(type_); }
    int64_t getLowerBound() const { return lower_; }
    int64_t getUpperBound() const { return upper_; }
    void setLowerBound(int64_t v) { lower_ = v; }
    void setUpperBound(int64_t v) { upper_ = v; }

    const std::vector<TERM>& getAggregateVariables() const { return variables_; }
    const CONJUNCTION& getConjunction() const { return conjunction_; }
    CONJUNCTION& getConjunction() { return conjunction_; }
    /// The atom of the first literal (what the function ranges over).
    const ATOM& getAuxAtom() const { return conjunction_[0].getAtom(); }

    /// The own ground set, or the interned one at the ground-set index.
    const AGGREGATESET& getGroundSet() const;
    bool hasOwnGroundSet() const { return ownSet_ != nullptr; }
    /// The own ground set, created empty when there is none (grounder use).
    AGGREGATESET& getOwnGroundSet();
    unsigned getGroundSetIndex() const { return setIndex_; }
    void setGroundSetIndex(unsigned i) { setIndex_ = i; ownSet_.reset(); }
    /// Interns the own ground set (when there is one), keeps only its index.
    void moveGroundSetToHash();

protected:
    virtual std::unique_ptr<AGGREGATEFUNCTION> clone() const { return nullptr; }
    virtual std::unique_ptr<AGGREGATEFUNCTION> instantiateImpl(const TERM* binding) const { return nullptr; }
    /// The integer of an element value; other kinds end the run with the
    /// aggregate-value error (exit status 1).
    static int checkedInt(const TERM& value);
    static int64_t checkedMul(int64_t a, int64_t b);

    int64_t lower_ = 0;
    int64_t upper_ = 0;

private:
    std::vector<TERM> variables_;
    CONJUNCTION conjunction_;
    unsigned setIndex_ = 0;
    std::unique_ptr<AGGREGATESET> ownSet_;
    int type_;
};

/// 0 when equal: variables, first atoms, ground sets, type codes, bounds and extras.
int operator!=(const AGGREGATEFUNCTION& f, const AGGREGATEFUNCTION& g);
/// "#name{elements}" for a ground function, "#name{vars : atom}" otherwise.
std::ostream& operator<<(std::ostream& os, const AGGREGATEFUNCTION& f);

class COUNTFUNCTION : public AGGREGATEFUNCTION {
public:
    using AGGREGATEFUNCTION::AGGREGATEFUNCTION;
    void initBounds() override { lower_ = upper_ = 0; }
    void updateBounds(const TERM& value) override;
    void updateBounds(const TERM& value, bool becameTrue) override;
protected:
    std::unique_ptr<AGGREGATEFUNCTION> clone() const override;
    std::unique_ptr<AGGREGATEFUNCTION> instantiateImpl(const TERM* binding) const override;
};

class SUMFUNCTION : public AGGREGATEFUNCTION {
public:
    using AGGREGATEFUNCTION::AGGREGATEFUNCTION;
    void initBounds() override { lower_ = upper_ = 0; }
    void updateBounds(const TERM& value) override;
    void updateBounds(const TERM& value, bool becameTrue) override;
protected:
    std::unique_ptr<AGGREGATEFUNCTION> clone() const override;
    std::unique_ptr<AGGREGATEFUNCTION> instantiateImpl(const TERM* binding) const override;
};

class MAXFUNCTION : public AGGREGATEFUNCTION {
public:
    MAXFUNCTION(int type, const std::vector<TERM>& v, const CONJUNCTION& c) : AGGREGATEFUNCTION(type, v, c) { initBounds(); }
    MAXFUNCTION(const MAXFUNCTION& o) = default;
    MAXFUNCTION(const MAXFUNCTION& o, const TERM* binding)
        : AGGREGATEFUNCTION(o, binding), maxUndef_(o.maxUndef_), maxTrue_(o.maxTrue_) {}
    void initBounds() override { lower_ = upper_ = maxUndef_ = maxTrue_ = AGGR_NONE_LOW; }
    void updateBounds(const TERM& value) override;
    void updateBounds(const TERM& value, bool becameTrue) override;
    int getMaxUndef() const override { return maxUndef_; }
    int getMaxTrue() const override { return maxTrue_; }
    void setMaxUndef(int v) override { maxUndef_ = v; }
    void setMaxTrue(int v) override { maxTrue_ = v; }
protected:
    std::unique_ptr<AGGREGATEFUNCTION> clone() const override;
    std::unique_ptr<AGGREGATEFUNCTION> instantiateImpl(const TERM* binding) const override;
private:
    void recompute();
    int maxUndef_ = AGGR_NONE_LOW;
    int maxTrue_ = AGGR_NONE_LOW;
};

class MINFUNCTION : public AGGREGATEFUNCTION {
public:
    MINFUNCTION(int type, const std::vector<TERM>& v, const CONJUNCTION& c) : AGGREGATEFUNCTION(type, v, c) { initBounds(); }
    MINFUNCTION(const MINFUNCTION& o) = default;
    MINFUNCTION(const MINFUNCTION& o, const TERM* binding)
        : AGGREGATEFUNCTION(o, binding), minUndef_(o.minUndef_), minTrue_(o.minTrue_) {}
    void initBounds() override { lower_ = upper_ = minUndef_ = AGGR_NONE_LOW; minTrue_ = AGGR_NONE_HIGH; }
    void updateBounds(const TERM& value) override;
    void updateBounds(const TERM& value, bool becameTrue) override;
    int getMinUndef() const override { return minUndef_; }
    int getMinTrue() const override { return minTrue_; }
    void setMinUndef(int v) override { minUndef_ = v; }
    void setMinTrue(int v) override { minTrue_ = v; }
protected:
    std::unique_ptr<AGGREGATEFUNCTION> clone() const override;
    std::unique_ptr<AGGREGATEFUNCTION> instantiateImpl(const TERM* binding) const override;
private:
    void recompute();
    int minUndef_ = AGGR_NONE_LOW;
    int minTrue_ = AGGR_NONE_HIGH;
};

class TIMESFUNCTION : public AGGREGATEFUNCTION {
public:
    TIMESFUNCTION(int type, const std::vector<TERM>& v, const CONJUNCTION& c) : AGGREGATEFUNCTION(type, v, c) { initBounds(); }
    TIMESFUNCTION(const TIMESFUNCTION& o) = default;
    TIMESFUNCTION(const TIMESFUNCTION& o, const TERM* binding) : AGGREGATEFUNCTION(o, binding), product_(o.product_) {}
    void initBounds() override { lower_ = 0; upper_ = 1; product_ = 1; }
    void updateBounds(const TERM& value) override;
    void updateBounds(const TERM& value, bool becameTrue) override;
    void finishBounds() override;
    int64_t getProduct() const override { return product_; }
protected:
    std::unique_ptr<AGGREGATEFUNCTION> clone() const override;
    std::unique_ptr<AGGREGATEFUNCTION> instantiateImpl(const TERM* binding) const override;
private:
    int64_t product_ = 1;
};

class AGGREGATEATOM {
public:
    /// A guard: its term (INTEGER or VARIABLE) and whether it is inclusive ("<=").
    using GUARD = std::pair<TERM, bool>;

    /// The interning table of ground aggregate functions.
    class FUNCTIONTABLE {
    public:
        /// Index of a function with the same state, interning a clone when new.
        unsigned insert(const AGGREGATEFUNCTION& f, bool* created = nullptr);
        AGGREGATEFUNCTION& operator[](unsigned i) const { return *functions_[i]; }
        unsigned size() const { return static_cast<unsigned>(functions_.size()); }
    private:
        std::deque<std::unique_ptr<AGGREGATEFUNCTION>> functions_;
        std::unordered_multimap<uint64_t, unsigned> index_;
    };
    static FUNCTIONTABLE h2iAggregateFunctionTable;
    static FUNCTIONTABLE& i2hAggregateFunctionTable;
    static unsigned aggregateFunctionsCount;

    AGGREGATEATOM(std::unique_ptr<AGGREGATEFUNCTION> function, GUARD lower, GUARD upper, bool assignment);
    /// Deep copy: guards, flag, function index, and a clone of the own function.
    AGGREGATEATOM(const AGGREGATEATOM& o);
    /// Instantiation under a binding; precondition: the source owns its
    /// function and every guard variable is bound to an integer. Both guards
    /// become inclusive integers (strict ones adjusted by one).
    AGGREGATEATOM(const AGGREGATEATOM& o, const TERM* binding);
    AGGREGATEATOM& operator=(const AGGREGATEATOM& o);
    ~AGGREGATEATOM();

    /// The own function, or the interned one at the function index. The
    /// interned function belongs to the table; its bounds may be moved.
    AGGREGATEFUNCTION* getAggregateFunctionPtr() const;
    bool hasOwnFunction() const { return own_ != nullptr; }
    AGGREGATEFUNCTION* getOwnFunction() const { return own_.get(); }
    /// Index of the interned function; NO_FUNCTION while the atom owns its
    /// function or has none at all (#any, #avg).
    unsigned getFunctionIndex() const { return functionIndex_; }
    static constexpr unsigned NO_FUNCTION = 0xffffffffu;

    /// A guard the user did not write (the parser's default lower 0 and upper
    /// 2147483647) keeps its printed form but bounds nothing: the limits of
    /// such a guard are these, so a value beyond 32 bits or below 0 still
    /// satisfies it. Negating them cannot overflow.
    static constexpr int64_t UNBOUNDED_LOW = -INT64_MAX;
    static constexpr int64_t UNBOUNDED_HIGH = INT64_MAX;
    bool isLowerGuardWritten() const { return lowerWritten_; }
    bool isUpperGuardWritten() const { return upperWritten_; }
    void setGuardsWritten(bool lower, bool upper) { lowerWritten_ = lower; upperWritten_ = upper; }
    /// The inclusive limit a guard with the inclusive value `value` sets:
    /// the value itself, or the unbounded sentinel when the guard was not written.
    int64_t lowerLimit(int64_t value) const { return lowerWritten_ ? value : UNBOUNDED_LOW; }
    int64_t upperLimit(int64_t value) const { return upperWritten_ ? value : UNBOUNDED_HIGH; }

    const GUARD& getLowerGuard() const { return lower_; }
    const GUARD& getUpperGuard() const { return upper_; }
    void setLowerGuard(GUARD g) { lower_ = g; }
    void setUpperGuard(GUARD g) { upper_ = g; }
    bool isAssignment() const { return assignment_; }
    void setAssignment(bool a) { assignment_ = a; }

    /// 0 when guards, assignment flags and functions are equal.
    int operator!=(const AGGREGATEATOM& o) const;
    uint32_t hash() const;

    /// Interns the own function; the atom keeps only its index. Nothing
    /// happens when the atom owns no function.
    void moveAggregateFunctionToHash();
    /// True when, under the binding (may be null for integer guards), the
    /// guards can no longer be met by the function's bounds.
    bool isViolated(const TERM* binding) const;

private:
    std::unique_ptr<AGGREGATEFUNCTION> own_;
    unsigned functionIndex_ = NO_FUNCTION;
    GUARD lower_;
    GUARD upper_;
    bool assignment_ = false;
    bool lowerWritten_ = true;
    bool upperWritten_ = true;
};

/// The aggregate literal: guard, " <= " or " < ", function, " <= " or " < ", guard.
std::ostream& operator<<(std::ostream& os, const AGGREGATEATOM& a);
/// The same; an atom without function (#any, #avg) prints `name` and "{}" in its place.
std::ostream& printAggregateLiteral(std::ostream& os, const AGGREGATEATOM& a, const char* name);
