// A fixed-size array of integers that starts all zero, for the open-addressing tables that
// are rebuilt, larger, at every growth.
//
// Such a table needs a fresh block of zeros each time it grows. A vector clears its block
// value by value, yet a large block comes as fresh pages from the system (see base/memory.h),
// and those are zero already: the clearing only touches every page once more before the
// rebuild writes it. The block is therefore taken with calloc, which hands a freshly mapped
// block over as it is and clears only memory that was in use before (a smaller block reused
// from the heap, whose pages are resident already). Running out of memory ends as any failed
// allocation does: the installed new-handler is called (and the allocation retried after it,
// as operator new does), std::bad_alloc is thrown when there is none. The array owns its
// block; moving it hands the block over.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

template <class T>
class ZeroedArray {
    // All-zero bytes must be the value 0, and the values are never constructed one by one.
    static_assert(std::is_integral_v<T>, "a zeroed array holds integers");

public:
    ZeroedArray() = default;
    ZeroedArray(ZeroedArray&& o) noexcept : data_(std::move(o.data_)), size_(std::exchange(o.size_, 0)) {}
    ZeroedArray& operator=(ZeroedArray&& o) noexcept {
        data_ = std::move(o.data_);
        size_ = std::exchange(o.size_, 0);
        return *this;
    }

    /// Frees the values, then holds n zeros. The old block goes first, so that the two never
    /// coexist; when no memory is left the array stays empty.
    void reset(std::size_t n) {
        release();
        if (n == 0) return;
        data_.reset(static_cast<T*>(allocate(n)));
        size_ = n;
    }
    /// Frees the values; the array is empty afterwards.
    void release() noexcept {
        data_.reset();
        size_ = 0;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return data_[i]; }
    T const& operator[](std::size_t i) const { return data_[i]; }

private:
    struct Free {
        void operator()(T* p) const noexcept { std::free(p); }
    };

    static void* allocate(std::size_t n) {
        for (;;) {
            if (void* p = std::calloc(n, sizeof(T))) return p;   // calloc checks n * sizeof(T)
            std::new_handler h = std::get_new_handler();
            if (h == nullptr) throw std::bad_alloc();
            h();
        }
    }

    std::unique_ptr<T[], Free> data_;
    std::size_t size_ = 0;
};
