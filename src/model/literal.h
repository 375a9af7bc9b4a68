// Literals, conjunctions and disjunctions over ATOM or GATOM.
//
// A TLITERAL is an atom with a default-negation flag. A TCONJUNCTION keeps its
// positive literals before its negative ones; the separator is the position
// (an index, so it survives copies and reallocation) of the first negative
// literal, or the size when there is none. Code that edits the literal vector
// directly must call compute_separator() afterwards.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/atom.h"
#include "model/inlinevector.h"

template <class A> class TLITERAL : public A {
public:
    TLITERAL() = default;
    TLITERAL(const A& atom, bool negative) : A(atom), negative_(negative) {}
    TLITERAL(A&& atom, bool negative) : A(std::move(atom)), negative_(negative) {}
    explicit TLITERAL(const A& atom) : A(atom) {}
    /// Instantiation under a binding (ATOM only): the atom instantiated, same sign.
    TLITERAL(const TLITERAL& source, const TERM* binding) : A(source, binding), negative_(source.negative_) {}

    bool isNegative() const { return negative_; }
    bool isPositive() const { return !negative_; }
    void setNegative(bool negative) { negative_ = negative; }
    const A& getAtom() const { return *this; }
    A& getAtom() { return *this; }

    /// Same sign and equal atoms.
    bool operator==(const TLITERAL& o) const { return negative_ == o.negative_ && (getAtom() != o.getAtom()) == 0; }

private:
    bool negative_ = false;
};

/// Ordered sets of ground literals order by the ground-atom index alone.
inline bool operator<(const TLITERAL<GATOM>& a, const TLITERAL<GATOM>& b) { return a.getIndex() < b.getIndex(); }

/// The literal storage of a conjunction. A ground body keeps up to two literals inline
/// (most ground bodies and constraints are that short); a non-ground one is a plain vector.
template <class L> struct LITERAL_STORE { using type = std::vector<L>; };
template <> struct LITERAL_STORE<TLITERAL<GATOM>> { using type = InlineVector<TLITERAL<GATOM>, 2>; };

template <class L> class TCONJUNCTION {
public:
    using Store = typename LITERAL_STORE<L>::type;
    using iterator = typename Store::iterator;
    using const_iterator = typename Store::const_iterator;
    using value_type = L;

    TCONJUNCTION() = default;
    explicit TCONJUNCTION(std::vector<L> literals) : literals_(toStore(std::move(literals))) { compute_separator(); }

    /// Adds a copy: a negative literal at the end, a positive one at the
    /// separator (it becomes the last positive literal).
    void add(const L& l) { L c(l); add(std::move(c)); }
    void add(L&& l) {
        if (l.isNegative()) {
            literals_.push_back(std::move(l));
        } else {
            literals_.insert(literals_.begin() + separator_, std::move(l));
            ++separator_;
        }
    }
    /// Sets the separator to the first negative literal (or the size) and returns it.
    size_t compute_separator() {
        separator_ = uint32_t(std::find_if(literals_.begin(), literals_.end(),
                                           [](const L& l) { return l.isNegative(); }) - literals_.begin());
        return separator_;
    }
    /// Position of an equal literal, searched among the literals of its sign;
    /// end() when it is not there.
    const_iterator find(const L& l) const {
        auto b = l.isNegative() ? neg_begin() : pos_begin();
        auto e = l.isNegative() ? neg_end() : pos_end();
        for (auto it = b; it != e; ++it)
            if (*it == l) return it;
        return end();
    }
    bool contains(const L& l) const { return find(l) != end(); }
    /// Adds l unless present, at its sorted place (atom order) among the
    /// literals of its sign; keeps the separator.
    void addOrderedUnique(const L& l) {
        if (contains(l)) return;
        auto b = l.isNegative() ? literals_.begin() + separator_ : literals_.begin();
        auto e = l.isNegative() ? literals_.end() : literals_.begin() + separator_;
        auto at = std::lower_bound(b, e, l, [](const L& x, const L& y) { return (x.getAtom() != y.getAtom()) < 0; });
        literals_.insert(at, l);
        if (!l.isNegative()) ++separator_;
    }
    /// One more than the highest VARIABLE number in the conjunction (0 when
    /// none); FUNCTION_PLACEHOLDER arguments do not count. ATOM only.
    /// Aggregate literals count their guard and inner variables too, so new
    /// numbers never clash with them.
    unsigned get_next_variable_number() const;
    /// Safety test of a body (ATOM only; defined with the safety check).
    bool isSafe() const;

    size_t size() const { return literals_.size(); }
    bool empty() const { return literals_.empty(); }
    size_t getSeparator() const { return separator_; }
    size_t positiveCount() const { return separator_; }
    size_t negativeCount() const { return literals_.size() - separator_; }
    const L& operator[](size_t i) const { return literals_[i]; }
    L& operator[](size_t i) { return literals_[i]; }

    const_iterator begin() const { return literals_.begin(); }
    const_iterator end() const { return literals_.end(); }
    iterator begin() { return literals_.begin(); }
    iterator end() { return literals_.end(); }
    const_iterator pos_begin() const { return literals_.begin(); }
    const_iterator pos_end() const { return literals_.begin() + separator_; }
    const_iterator neg_begin() const { return literals_.begin() + separator_; }
    const_iterator neg_end() const { return literals_.end(); }
    iterator pos_begin() { return literals_.begin(); }
    iterator pos_end() { return literals_.begin() + separator_; }
    iterator neg_begin() { return literals_.begin() + separator_; }
    iterator neg_end() { return literals_.end(); }

    /// Direct access for rewritings; call compute_separator() after edits.
    Store& getLiterals() { return literals_; }
    const Store& getLiterals() const { return literals_; }
    void clear() { literals_.clear(); separator_ = 0; }
    void reserve(size_t n) { literals_.reserve(n); }
    /// Removes the literal at position i, keeping the order and the separator.
    void remove(size_t i) {
        literals_.erase(literals_.begin() + i);
        if (i < separator_) --separator_;
    }

private:
    static Store toStore(std::vector<L>&& v) {
        if constexpr (std::is_same_v<Store, std::vector<L>>) return std::move(v);
        else return Store(v.begin(), v.end());
    }

    Store literals_;
    // 32 bits: a ground constraint's counters then fill the rest of its word, which matters
    // with hundreds of thousands of them.
    uint32_t separator_ = 0;
};

class AGGREGATEATOM;

/// The head atoms of a rule, in the order written.
template <class A> class TDISJUNCTION : public std::vector<A> {
public:
    using std::vector<A>::vector;
    TDISJUNCTION() = default;
};
/// A ground head keeps up to four atoms inline: most ground heads are one or two atoms.
template <> class TDISJUNCTION<GATOM> : public InlineVector<GATOM, 4> {
public:
    using InlineVector<GATOM, 4>::InlineVector;
    TDISJUNCTION() = default;
};

using LITERAL = TLITERAL<ATOM>;
using GLITERAL = TLITERAL<GATOM>;
using CONJUNCTION = TCONJUNCTION<LITERAL>;
using GCONJUNCTION = TCONJUNCTION<GLITERAL>;
using DISJUNCTION = TDISJUNCTION<ATOM>;
using GDISJUNCTION = TDISJUNCTION<GATOM>;

// Members defined for non-ground conjunctions only (the safety test lives
// with the safety check).
template <> bool TCONJUNCTION<LITERAL>::isSafe() const;
template <> unsigned TCONJUNCTION<LITERAL>::get_next_variable_number() const;
