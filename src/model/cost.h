// Costs of answer sets under weak constraints.
//
// A COST holds one unsigned 64-bit weight sum per priority level (level L at
// position L-1), in thousandths of a weight unit, and compares from the
// highest level down. The largest value, COST::UNBOUNDED, means "no bound" in
// a cost bound. Arithmetic is checked: a sum that would pass UNBOUNDED ends
// the run with an error instead of wrapping.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

class COST {
public:
    static constexpr uint64_t UNBOUNDED = UINT64_MAX;

    COST() = default;                                   // 0 levels
    COST(unsigned levels, uint64_t value) : values_(levels, value) {}

    unsigned getLevels() const { return static_cast<unsigned>(values_.size()); }
    /// The value at position i (level i + 1); precondition: i < getLevels().
    uint64_t operator[](unsigned i) const { return values_[i]; }
    uint64_t getValue(unsigned i) const { return values_[i]; }
    void setValue(unsigned i, uint64_t v) { values_[i] = v; }
    void setAll(uint64_t v) { for (auto& x : values_) x = v; }
    /// Adds a weight (thousandths) at position i; a sum that reaches UNBOUNDED
    /// ends the run with "Error: cost overflow ..." and status 1.
    void add(unsigned i, uint64_t weight);
    /// Subtracts a weight at position i; precondition: it does not go below 0
    /// (an internal error otherwise).
    void subtract(unsigned i, uint64_t weight);

    /// 1 when this cost is greater, -1 when smaller, 0 when equal, comparing
    /// from the highest level down as unsigned numbers. A level missing in the
    /// shorter cost counts as 0.
    int operator!=(const COST& o) const;
    bool operator==(const COST& o) const { return (*this != o) == 0; }
    bool operator<(const COST& o) const { return (*this != o) < 0; }

private:
    std::vector<uint64_t> values_;
};

/// "<[v:1],[v:2],...>" with each value in thousandths: 2000 as 2, 1500 as 1.500.
std::ostream& operator<<(std::ostream& os, const COST& c);

/// A value in thousandths: the integer part, then "." and three digits when
/// the remainder is not 0 (2500 as 2.500, 7 as 0.007, -1500 as -1.500).
std::ostream& printThousandths(std::ostream& os, int64_t v);
