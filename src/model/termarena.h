// A paged arena of terms: the argument tuples of ground atoms, stored without a heap vector
// each.
//
// The terms live in pages of PAGE terms (a larger page of its own for a longer tuple), so the
// arena grows without copying what it holds and a tuple never straddles two pages. A tuple is
// addressed by a 32-bit offset, page number * PAGE + place in the page; the page count is
// bounded so that every offset fits.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/exit.h"
#include "model/term.h"

class TermArena {
public:
    /// `fullMessage` is the internal error raised when no offset is left.
    explicit TermArena(const char* fullMessage) : fullMessage_(fullMessage) {}

    /// Room for n terms in one piece; returns its offset (the terms are then written through
    /// at(offset)). Pre: the caller keeps n within what its own offsets and counts can hold.
    uint32_t place(size_t n) {
        if (pages_.empty() || used_ + n > PAGE) {
            if (pages_.size() >= (size_t(1) << (32 - PAGE_BITS))) InternalError(fullMessage_);
            pages_.push_back(std::make_unique<TERM[]>(std::max<size_t>(n, PAGE)));
            used_ = 0;
        }
        uint32_t const offset = static_cast<uint32_t>((pages_.size() - 1) << PAGE_BITS) + used_;
        used_ = n > PAGE ? PAGE : used_ + static_cast<uint32_t>(n);  // a long tuple fills its own page
        return offset;
    }
    TERM* at(uint32_t offset) { return pages_[offset >> PAGE_BITS].get() + (offset & (PAGE - 1)); }
    const TERM* at(uint32_t offset) const {
        return pages_[offset >> PAGE_BITS].get() + (offset & (PAGE - 1));
    }

private:
    static constexpr uint32_t PAGE_BITS = 16, PAGE = 1u << PAGE_BITS;

    std::vector<std::unique_ptr<TERM[]>> pages_;
    uint32_t used_ = 0;  // terms used in the last page
    const char* fullMessage_;
};
