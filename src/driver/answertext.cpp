// The text of answer sets: the growable text buffer of the kept texts, the
// fixed block the answer text goes out through, the common part of a run's
// answer sets and the text of each ground atom, kept from the second answer set.
#include "driver/answertext.h"

#include <algorithm>

#include "base/settings.h"
#include "model/interpret.h"
#include "model/program.h"

TextBuffer::TextBuffer() : sink_(*this), stream_(&sink_) {}

TextBuffer::Sink::int_type TextBuffer::Sink::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    owner_.append(&ch, 1);
    return c;
}

std::streamsize TextBuffer::Sink::xsputn(const char* s, std::streamsize n) {
    if (n > 0) owner_.append(s, static_cast<size_t>(n));
    return n;
}

AnswerOutput::AnswerOutput(std::ostream& to) : block_(to), stream_(&block_) {}

void AnswerOutput::flush() {
    block_.drain();
    block_.target().flush();
}

AnswerOutput::Block::Block(std::ostream& to) : bytes_(new char[kBlockSize]), to_(to) {
    setp(bytes_.get(), bytes_.get() + kBlockSize);
}

void AnswerOutput::Block::drain() {
    if (pptr() != pbase()) to_.write(pbase(), pptr() - pbase());
    setp(bytes_.get(), bytes_.get() + kBlockSize);
}

// More than the block has room for: the block is filled and written, a piece
// of at least a whole block goes to the stream as it is, and the rest waits.
void AnswerOutput::Block::spill(const char* s, size_t n) {
    const size_t room = static_cast<size_t>(epptr() - pptr());
    std::memcpy(pptr(), s, room);
    pbump(static_cast<int>(room));
    s += room;
    n -= room;
    drain();
    if (n >= kBlockSize) {
        to_.write(s, static_cast<std::streamsize>(n));
        return;
    }
    std::memcpy(pptr(), s, n);
    pbump(static_cast<int>(n));
}

AnswerOutput::Block::int_type AnswerOutput::Block::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    append(&ch, 1);
    return c;
}

std::streamsize AnswerOutput::Block::xsputn(const char* s, std::streamsize n) {
    if (n > 0) append(s, static_cast<size_t>(n));
    return n;
}

namespace {

// The answer-set text of ground atom i: without its object identifier when objects exist.
// An ordinary atom prints straight from the ground-atom table, so printing makes no ATOM of
// it (the table keeps most atoms without one); the other cases print through the ATOM.
void writeAtom(std::ostream& os, unsigned i) {
    const GATOM::TABLE& t = GATOM::h2iTable;
    if (ObjectsExist)
        t[i].printWithoutObjectID(os);
    else if (t.isAggregate(i) || OptionPrintSATlike)  // the table's own printer writes indices then
        os << t[i];
    else
        os << GATOM(i);
}

// Writes the shown atoms of `set`; `printed` says whether an atom of this answer set is
// already out (for the ", " between atoms).
void writeAtoms(std::ostream& out, const VATOMSET& set, bool& printed) {
    const bool filtered = !PredFilter.empty() || !PredPFilter.empty() || ProjectionsExist || ObjectsExist;
    if (filtered) {
        ATOMSET::printFilter f = set.foreach(ATOMSET::printFilter(out, printed));
        printed = f.printedSoFar;
        return;
    }
    for (size_t p = 0; p < set.sets(); ++p)
        if (set.find(static_cast<unsigned>(p)).print(out, printed)) printed = true;
}

// The shown facts (under -facts) and atoms of I, each after ", " once an atom is out.
void writeCommon(std::ostream& out, const INTERPRET* I, bool& printed) {
    if (OptionPrintFacts) writeAtoms(out, EDB, printed);
    if (I) writeAtoms(out, I->getPositive(), printed);
}

// Whether the predicate of ground atom `atom` is shown (not hidden, not filtered out).
bool shown(unsigned atom) {
    return !ATOM::Predicates.getItem(GATOM::h2iTable.predicate(atom)).isCensored();
}

} // namespace

void AnswerSetText::formCommon(const INTERPRET* I) {
    common_.clear();
    common_.append("{", 1);
    bool printed = false;
    writeCommon(common_.stream(), I, printed);
    commonShowsAtoms_ = printed;
    commonKept_ = true;
}

AnswerSetText::Span AnswerSetText::form(unsigned atom) {
    const GATOM::TABLE& t = GATOM::h2iTable;
    if (!shown(atom)) return {0, kHidden};
    // An aggregate atom's text is its ground set: not kept, as it is rarely shown.
    if (t.isAggregate(atom)) return {0, kDirect};
    const size_t start = arena_.size();
    arena_.append(", ", 2);
    writeAtom(arena_.stream(), atom);
    const size_t length = arena_.size() - start;
    if (start > UINT32_MAX || length >= kDirect) {
        arena_.truncate(start);
        return {0, kDirect};
    }
    return {static_cast<uint32_t>(start), static_cast<uint32_t>(length)};
}

void AnswerSetText::write(AnswerOutput& out, const INTERPRET* I, const GINTERPRET* G) {
    const size_t trueSize = I ? I->getPositive().size() : 0;
    bool printed = false;
    if (commonSeen_ && commonFor_ == I && factsSize_ == EDB.size() && trueSize_ == trueSize) {
        if (!commonKept_) formCommon(I);
        out.append(common_.data(), common_.size());
        printed = commonShowsAtoms_;
    } else {
        // The first answer set with this common part: written straight, kept if a second comes.
        commonSeen_ = true;
        commonKept_ = false;
        common_.clear();
        commonFor_ = I;
        factsSize_ = EDB.size();
        trueSize_ = trueSize;
        out.append("{", 1);
        writeCommon(out.stream(), I, printed);
    }
    if (G) {
        const unsigned n = std::min<unsigned>(G->size(), GATOM::count());
        if (!groundSeen_) {
            groundSeen_ = true;
            for (unsigned i = 0; i < n; ++i) {
                if ((*G)[i] <= 3 || !shown(i)) continue;
                if (printed) out.append(", ", 2);
                writeAtom(out.stream(), i);
                printed = true;
            }
        } else {
            if (spans_.size() < n) spans_.resize(n, Span{0, kUnformed});
            for (unsigned i = 0; i < n; ++i) {
                if ((*G)[i] <= 3) continue;
                Span s = spans_[i];
                if (s.length == kUnformed) s = spans_[i] = form(i);
                if (s.length == kHidden) continue;
                if (s.length == kDirect) {
                    if (printed) out.append(", ", 2);
                    writeAtom(out.stream(), i);
                } else {
                    // The kept text starts with ", ": the first atom of the answer set leaves it out.
                    const size_t skip = printed ? 0 : 2;
                    out.append(arena_.data() + s.offset + skip, s.length - skip);
                }
                printed = true;
            }
        }
    }
    out.append("}", 1);
}
