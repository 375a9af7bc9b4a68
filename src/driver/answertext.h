// The text of answer sets, written out through a block of fixed size and formed
// as cheaply as enumerating many of them needs.
//
// An answer set prints as "{", the shown atoms joined by ", ", "}": first the
// facts (under -facts), then the atoms that grounding made true, then the true
// ground atoms of the search in index order. AnswerOutput is the block the
// text passes through on its way to standard output: the block goes out
// whenever it is full and at the end of each answer set, so memory does not
// grow with the size of an answer set.
//
// The first two parts are the same in every answer set of a run, and the text
// of a ground atom never changes once the atom exists. AnswerSetText writes the
// first answer set straight into the output; from the second one on it keeps
// the common part and the text of each ground atom the first time the atom is
// true, so that later answer sets are a copy of that block plus one copy per
// true atom. A run with one answer set, however large, thus keeps no copy of
// its text. TextBuffer is the growable character buffer the kept texts are
// written into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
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

    void append(const char* s, size_t n) { bytes_.append(s, n); }
    void append(std::string_view s) { append(s.data(), s.size()); }
    /// An ostream that appends to this buffer (for numbers, costs, rare pieces).
    std::ostream& stream() { return stream_; }

    const char* data() const { return bytes_.data(); }
    size_t size() const { return bytes_.size(); }
    /// Drops everything after the first `n` characters (storage is kept).
    void truncate(size_t n) { if (n < bytes_.size()) bytes_.resize(n); }
    void clear() { bytes_.clear(); }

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

    std::string bytes_;
    Sink sink_;
    std::ostream stream_;
};

/// The text of answer sets on its way to an output stream through a block of
/// kBlockSize characters: a full block is written to the stream, and flush()
/// ends an answer set by writing the rest and flushing the stream. What is
/// appended reaches the stream whole and in order; at most kBlockSize
/// characters wait in memory.
class AnswerOutput {
public:
    static constexpr size_t kBlockSize = 64 * 1024;

    explicit AnswerOutput(std::ostream& to);
    AnswerOutput(const AnswerOutput&) = delete;
    AnswerOutput& operator=(const AnswerOutput&) = delete;

    void append(const char* s, size_t n) { block_.append(s, n); }
    void append(std::string_view s) { append(s.data(), s.size()); }
    /// An ostream that appends to the block (for numbers, costs, rare pieces).
    std::ostream& stream() { return stream_; }

    /// Characters appended and not yet written to the stream.
    size_t buffered() const { return block_.buffered(); }
    /// Writes the waiting characters to the stream and flushes it.
    void flush();

private:
    // The block is the put area of this stream buffer, so that the ostream
    // writes into it directly.
    class Block : public std::streambuf {
    public:
        explicit Block(std::ostream& to);

        void append(const char* s, size_t n) {
            if (n <= static_cast<size_t>(epptr() - pptr())) {
                std::memcpy(pptr(), s, n);
                pbump(static_cast<int>(n));
            } else {
                spill(s, n);
            }
        }
        size_t buffered() const { return static_cast<size_t>(pptr() - pbase()); }
        /// Writes the waiting characters to the stream; the block is empty after.
        void drain();
        std::ostream& target() { return to_; }

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;

    private:
        void spill(const char* s, size_t n);

        std::unique_ptr<char[]> bytes_;  // not zero-filled: only written parts are read
        std::ostream& to_;
    };

    Block block_;
    std::ostream stream_;
};

/// The texts of one run's answer sets.
class AnswerSetText {
public:
    /// Appends "{", the shown atoms of the facts (under -facts), of I and the
    /// true ground atoms of G, and "}". Either pointer may be null. The facts
    /// and I must not change between calls with the same I (grounding is over);
    /// a different I, or one of another size, starts the common part anew.
    void write(AnswerOutput& out, const INTERPRET* I, const GINTERPRET* G);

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

    // The common part of the answer sets for the I last seen: written straight
    // at its first answer set (commonSeen_), kept in common_ from its second.
    bool commonSeen_ = false;
    bool commonKept_ = false;
    const INTERPRET* commonFor_ = nullptr;
    size_t factsSize_ = 0, trueSize_ = 0;   // sizes of the facts and of I when seen
    TextBuffer common_;                      // "{" and the shown facts and atoms of I
    bool commonShowsAtoms_ = false;          // whether common_ holds an atom
    // The ground atoms of the first answer set with some are written straight;
    // from the second one on their texts are kept.
    bool groundSeen_ = false;
    TextBuffer arena_;                       // the kept texts of ground atoms
    std::vector<Span> spans_;                // ground-atom index -> its text
};
