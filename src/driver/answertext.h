// The text of answer sets, formed as cheaply as enumerating many of them needs.
//
// An answer set prints as "{", the shown atoms joined by ", ", "}": first the
// facts (under -facts), then the atoms that grounding made true, then the true
// ground atoms of the search in index order. The first two parts are the same
// in every answer set of a run, and the text of a ground atom never changes
// once the atom exists, so AnswerSetText forms the common part once and the
// text of each ground atom the first time it is true, and later answer sets are
// a copy of that block plus one copy per true atom. TextBuffer is the growable
// character buffer both the answer and the cached texts are written into; it
// keeps its storage from one answer set to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <streambuf>
#include <string_view>
#include <vector>

class INTERPRET;
class GINTERPRET;

/// Characters collected in memory, appended directly or through an ostream.
class TextBuffer {
public:
    TextBuffer();
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    void append(const char* s, size_t n) {
        if (n > bytes_.size() - used_) grow(n);
        std::memcpy(bytes_.data() + used_, s, n);
        used_ += n;
    }
    void append(std::string_view s) { append(s.data(), s.size()); }
    /// An ostream that appends to this buffer (for numbers, costs, rare pieces).
    std::ostream& stream() { return stream_; }

    const char* data() const { return bytes_.data(); }
    size_t size() const { return used_; }
    /// Drops everything after the first `n` characters (storage is kept).
    void truncate(size_t n) { if (n < used_) used_ = n; }
    void clear() { used_ = 0; }
    /// Writes the collected text to `to` in one write, flushes it, and clears.
    void emit(std::ostream& to);

private:
    class Sink : public std::streambuf {
    public:
        explicit Sink(TextBuffer& owner) : owner_(owner) {}

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;

    private:
        TextBuffer& owner_;
    };

    void grow(size_t n);

    std::vector<char> bytes_;
    size_t used_ = 0;
    Sink sink_;
    std::ostream stream_;
};

/// The cached texts of one run's answer sets.
class AnswerSetText {
public:
    /// Appends "{", the shown atoms of the facts (under -facts), of I and the
    /// true ground atoms of G, and "}". Either pointer may be null. The facts
    /// and I must not change between calls with the same I (grounding is over);
    /// a different I, or one of another size, forms the common part anew.
    void write(TextBuffer& out, const INTERPRET* I, const GINTERPRET* G);

private:
    // What is known of a ground atom's text: not looked at yet, not shown
    // (a hidden or filtered-out predicate), printed afresh each time (an
    // aggregate atom, or a text too long to keep), or kept in the arena.
    static constexpr uint32_t kUnformed = UINT32_MAX;
    static constexpr uint32_t kHidden = UINT32_MAX - 1;
    static constexpr uint32_t kDirect = UINT32_MAX - 2;
    // The text ", atom" at `offset` in the arena, `length` characters; or one of the states above.
    struct Span {
        uint32_t offset;
        uint32_t length;
    };

    void formCommon(const INTERPRET* I);
    Span form(unsigned atom);

    bool commonFormed_ = false;
    const INTERPRET* commonFor_ = nullptr;
    size_t factsSize_ = 0, trueSize_ = 0;   // sizes of the facts and of I when formed
    TextBuffer common_;                      // "{" and the shown facts and atoms of I
    bool commonShowsAtoms_ = false;          // whether common_ holds an atom
    TextBuffer arena_;                       // the kept texts of ground atoms
    std::vector<Span> spans_;                // ground-atom index -> its text
};
