// Costs: checked arithmetic, order from the highest level down, and text.
#include "model/cost.h"

#include <cstdlib>
#include <iomanip>
#include <iostream>

#include "base/exit.h"

void COST::add(unsigned i, uint64_t weight) {
    uint64_t sum;
    // A wrapped sum and a sum equal to UNBOUNDED both end the run, because UNBOUNDED means "no
    // bound"; a level at UNBOUNDED - 5 plus 5 stops here.
    if (__builtin_add_overflow(values_[i], weight, &sum) || sum >= UNBOUNDED) {
        // Flushing standard output first keeps the answers printed so far ahead of the error text.
        std::cout.flush();
        std::cerr << "Error: the cost of level " << (i + 1) << " exceeds the largest representable cost ("
                  << (UNBOUNDED - 1) << " thousandths)." << std::endl;
        SafeExit(1);
    }
    values_[i] = sum;
}

void COST::subtract(unsigned i, uint64_t weight) {
    if (weight > values_[i]) InternalError("COST::subtract");
    values_[i] = values_[i] - weight;
}

int COST::operator!=(const COST& o) const {
    size_t n = std::max(values_.size(), o.values_.size());
    // Positions are scanned from the highest down so the top level decides, and a level absent
    // from one cost reads as 0, so {5} equals {5, 0}.
    for (size_t i = n; i-- > 0;) {
        uint64_t a = i < values_.size() ? values_[i] : 0;
        uint64_t b = i < o.values_.size() ? o.values_[i] : 0;
        if (a != b) return a > b ? 1 : -1;
    }
    return 0;
}

std::ostream& printThousandths(std::ostream& os, int64_t v) {
    // The magnitude is taken in unsigned arithmetic, so INT64_MIN does not overflow when negated.
    uint64_t m = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    if (v < 0) os << '-';
    os << m / 1000;
    if (m % 1000) {
        // For 1007 the integer part prints "1", then remainder 7 gives ".007".
        char buf[5] = {'.', char('0' + m % 1000 / 100), char('0' + m % 100 / 10), char('0' + m % 10), 0};
        os << buf;
    }
    return os;
}

std::ostream& operator<<(std::ostream& os, const COST& c) {
    os << '<';
    for (unsigned i = 0; i < c.getLevels(); ++i) {
        if (i) os << ',';
        os << '[';
        printThousandths(os, c[i]);
        os << ':' << (i + 1) << ']';
    }
    return os << '>';
}
