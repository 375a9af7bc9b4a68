// The zeroed array behind the open-addressing tables: every reset must give zeros, also when
// the allocator hands back a block that was just written and freed (a table rebuilt at the
// same place), and a failed allocation must take the way every other one takes.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>

#include "base/zeroedarray.h"

namespace {

bool allZero(ZeroedArray<uint64_t> const& a) {
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != 0) return false;
    return true;
}

void fill(ZeroedArray<uint64_t>& a) {
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = ~uint64_t(0) - i;
}

// Sizes in the allocator's small bins, in its heap and mapped; each array is written all
// over, then reset to the same size (likely the block just freed) and to a larger one.
TEST(ZeroedArray, EveryResetGivesZerosWhateverTheBlockHeldBefore) {
    for (std::size_t n : {std::size_t(1), std::size_t(100), std::size_t(1000), std::size_t(300000)}) {
        SCOPED_TRACE(n);
        ZeroedArray<uint64_t> a;
        EXPECT_TRUE(a.empty());
        a.reset(n);
        ASSERT_EQ(a.size(), n);
        EXPECT_TRUE(allZero(a));
        for (std::size_t next : {n, 3 * n}) {
            fill(a);
            a.reset(next);
            ASSERT_EQ(a.size(), next);
            EXPECT_TRUE(allZero(a));
        }
        // Moving hands the block over; the source is empty and may be reset again.
        fill(a);
        ZeroedArray<uint64_t> b(std::move(a));
        EXPECT_EQ(b.size(), 3 * n);
        EXPECT_EQ(b[0], ~uint64_t(0));
        EXPECT_TRUE(a.empty());
        a.reset(n);
        EXPECT_TRUE(allZero(a));
        b = std::move(a);
        EXPECT_EQ(b.size(), n);
        EXPECT_TRUE(allZero(b));
        b.release();
        EXPECT_TRUE(b.empty());
    }
}

int handlerCalls = 0;
void countAndGiveUp() {
    ++handlerCalls;
    std::set_new_handler(nullptr);   // the retry then fails for good
}

// calloc returning null goes to the installed new-handler, retries after it, and throws
// std::bad_alloc when no handler is left; the array stays empty and usable.
TEST(ZeroedArray, FailedAllocationTakesTheNewHandlerThenBadAlloc) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer ends the process on an impossible request";
#endif
    // Half the address space: no system maps it.
    std::size_t const impossible = std::size_t(std::numeric_limits<std::ptrdiff_t>::max()) / sizeof(uint64_t);
    ZeroedArray<uint64_t> a;
    a.reset(10);
    std::new_handler const before = std::set_new_handler(countAndGiveUp);
    handlerCalls = 0;
    EXPECT_THROW(a.reset(impossible), std::bad_alloc);
    std::set_new_handler(before);
    EXPECT_EQ(handlerCalls, 1);
    EXPECT_TRUE(a.empty());
    a.reset(10);
    EXPECT_TRUE(allZero(a));
}

}  // namespace
