// A vector of trivially copyable elements that keeps its first few elements inline.
//
// A large ground program has hundreds of thousands of rules and constraints whose heads
// and bodies hold one to three atoms. In a std::vector each of them is a heap block of its
// own (malloc's smallest block is 32 bytes, for 8 or 16 bytes of atoms). This vector is as
// large as a std::vector (24 bytes) and keeps up to N elements in the space the heap
// pointer and spare bytes take, so a short head or body needs no heap block at all.
//
// The interface is the part of std::vector the program's conjunctions and disjunctions
// use, with raw pointers as iterators. Unlike a std::vector, moving an InlineVector that
// holds its elements inline moves the elements themselves: pointers into it do not survive
// a move (or the reallocation of a vector of them). Sizes are 32-bit; growing past that is
// an internal error.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <type_traits>

#include "base/exit.h"

template <class T, uint32_t N> class InlineVector {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "elements are moved with memcpy and never destroyed");
    static_assert(N >= 1 && N * sizeof(T) >= sizeof(T*), "the inline room overlays the heap pointer");

public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = T*;
    using const_iterator = const T*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    InlineVector() noexcept {}
    explicit InlineVector(size_t n, T v = T()) { assign(n, v); }
    InlineVector(std::initializer_list<T> l) { assign(l.begin(), l.end()); }
    template <class It, class = typename std::iterator_traits<It>::iterator_category>
    InlineVector(It first, It last) { assign(first, last); }
    InlineVector(const InlineVector& o) { assign(o.begin(), o.end()); }
    InlineVector(InlineVector&& o) noexcept { steal(o); }
    ~InlineVector() { release(); }

    InlineVector& operator=(const InlineVector& o) {
        if (this != &o) assign(o.begin(), o.end());
        return *this;
    }
    InlineVector& operator=(InlineVector&& o) noexcept {
        if (this != &o) { release(); steal(o); }
        return *this;
    }
    InlineVector& operator=(std::initializer_list<T> l) { assign(l.begin(), l.end()); return *this; }

    // --- Size and access ---------------------------------------------------------------
    size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    size_t capacity() const noexcept { return cap_; }
    T* data() noexcept { return isInline() ? store_.local : store_.heap; }
    const T* data() const noexcept { return isInline() ? store_.local : store_.heap; }
    T& operator[](size_t i) { return data()[i]; }
    const T& operator[](size_t i) const { return data()[i]; }
    T& front() { return data()[0]; }
    const T& front() const { return data()[0]; }
    T& back() { return data()[size_ - 1]; }
    const T& back() const { return data()[size_ - 1]; }

    iterator begin() noexcept { return data(); }
    iterator end() noexcept { return data() + size_; }
    const_iterator begin() const noexcept { return data(); }
    const_iterator end() const noexcept { return data() + size_; }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }
    reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
    reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

    // --- Changes -----------------------------------------------------------------------
    void reserve(size_t n) { if (n > cap_) reallocate(n); }
    void clear() noexcept { size_ = 0; }
    /// Gives back heap room the elements no longer need (inline again when they fit).
    void shrink_to_fit() { if (!isInline() && size_ < cap_) reallocate(size_); }
    void push_back(const T& v) {
        if (size_ == cap_) { T copy = v; grow(size_ + 1); data()[size_++] = copy; return; }
        data()[size_++] = v;
    }
    template <class... Args> T& emplace_back(Args&&... args) {
        T v(std::forward<Args>(args)...);
        push_back(v);
        return back();
    }
    void pop_back() { --size_; }
    // The fill value is taken by value: it may be an element of this vector, which
    // growing would move.
    void resize(size_t n, T v = T()) {
        if (n > size_) {
            if (n > cap_) grow(n);
            std::fill(data() + size_, data() + n, v);
        }
        size_ = static_cast<uint32_t>(n);
    }
    void assign(size_t n, T v) {
        size_ = 0;
        resize(n, v);
    }
    template <class It, class = typename std::iterator_traits<It>::iterator_category>
    void assign(It first, It last) {
        size_ = 0;
        if constexpr (std::is_base_of_v<std::forward_iterator_tag,
                                        typename std::iterator_traits<It>::iterator_category>)
            reserve(static_cast<size_t>(std::distance(first, last)));
        for (; first != last; ++first) push_back(*first);
    }
    iterator insert(const_iterator pos, const T& v) {
        size_t const at = static_cast<size_t>(pos - begin());
        T const copy = v;  // v may live in this vector
        if (size_ == cap_) grow(size_ + 1);
        T* d = data();
        std::memmove(static_cast<void*>(d + at + 1), d + at, (size_ - at) * sizeof(T));
        d[at] = copy;
        ++size_;
        return d + at;
    }
    template <class It, class = typename std::iterator_traits<It>::iterator_category>
    iterator insert(const_iterator pos, It first, It last) {
        size_t const at = static_cast<size_t>(pos - begin());
        InlineVector const added(first, last);  // the range may lie in this vector
        size_t const n = added.size();
        if (size_ + n > cap_) grow(size_ + n);
        T* d = data();
        std::memmove(static_cast<void*>(d + at + n), d + at, (size_ - at) * sizeof(T));
        std::memcpy(static_cast<void*>(d + at), added.data(), n * sizeof(T));
        size_ += static_cast<uint32_t>(n);
        return d + at;
    }
    iterator erase(const_iterator pos) { return erase(pos, pos + 1); }
    iterator erase(const_iterator first, const_iterator last) {
        T* d = data();
        size_t const from = static_cast<size_t>(first - d), to = static_cast<size_t>(last - d);
        std::memmove(static_cast<void*>(d + from), d + to, (size_ - to) * sizeof(T));
        size_ -= static_cast<uint32_t>(to - from);
        return d + from;
    }
    void swap(InlineVector& o) noexcept {
        InlineVector t(std::move(o));
        o = std::move(*this);
        *this = std::move(t);
    }

    friend bool operator==(const InlineVector& a, const InlineVector& b) {
        return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
    }
    friend bool operator<(const InlineVector& a, const InlineVector& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    bool isInline() const noexcept { return cap_ == N; }
    void release() noexcept {
        if (!isInline()) ::operator delete(store_.heap);
        cap_ = N;
        size_ = 0;
    }
    void steal(InlineVector& o) noexcept {
        std::memcpy(static_cast<void*>(&store_), &o.store_, sizeof(store_));
        size_ = o.size_;
        cap_ = o.cap_;
        o.size_ = 0;
        o.cap_ = N;
    }
    void grow(size_t need) { reallocate(std::max<size_t>(need, size_t(cap_) * 2)); }
    // Pre: n >= size_. Moves the elements into room for n (inline when n fits there).
    void reallocate(size_t n) {
        if (n > UINT32_MAX) InternalError("inline vector too long");
        if (n <= N) {
            if (isInline()) return;
            T* heap = store_.heap;
            std::memcpy(static_cast<void*>(store_.local), heap, size_ * sizeof(T));
            ::operator delete(heap);
            cap_ = N;
            return;
        }
        T* fresh = static_cast<T*>(::operator new(n * sizeof(T)));
        std::memcpy(static_cast<void*>(fresh), data(), size_ * sizeof(T));
        if (!isInline()) ::operator delete(store_.heap);
        store_.heap = fresh;
        cap_ = static_cast<uint32_t>(n);
    }

    union Store {
        T* heap;
        T local[N];
        Store() noexcept : heap(nullptr) {}
    } store_;
    uint32_t size_ = 0;
    uint32_t cap_ = N;   // N: the elements are inline; more: they are in store_.heap
};
