// Sets of atoms: per-predicate ordered sets of non-ground atoms, byte sets of
// ground atoms, the ground aggregate set, and the printing of answers with the
// rule that decides which predicates answers hide.
//
// Non-ground sets order by the atom order (predicate registration, then the
// arguments); answer sets print in that order, so it is part of the output.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <iterator>
#include <utility>
#include <vector>

#include "model/atom.h"

/// An ordered set of ordinary atoms without duplicates, in the atom order.
///
/// The atoms are stored compactly, not as ATOM objects: the arguments of all of
/// them in one arena of terms, each atom a predicate index and an offset into it
/// (its number is its place in the arena), and the set order as a list of atom
/// numbers. The list is a sorted prefix and an unsorted tail of atoms added out
/// of order, sorted and merged when the set is next read in order; atoms added
/// in order (the usual case: the grounder's sets, facts written in order) go
/// straight to the prefix. A hash table of atom numbers answers membership while
/// a tail exists; it is built only when some atom arrives out of order.
///
/// Iterators produce the atoms one at a time into an ATOM they hold: a reference
/// obtained from an iterator stays valid while that iterator is not advanced or
/// destroyed. The set must not change while it is iterated.
class ATOMSET {
public:
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = ATOM;
        using difference_type = std::ptrdiff_t;
        using pointer = const ATOM*;
        using reference = const ATOM&;

        const_iterator() = default;
        const_iterator(const ATOMSET* set, size_t pos) : set_(set), pos_(pos) {}
        const_iterator(const const_iterator& o) : set_(o.set_), pos_(o.pos_) {}
        const_iterator& operator=(const const_iterator& o) {
            set_ = o.set_;
            pos_ = o.pos_;
            cached_ = SIZE_MAX;
            return *this;
        }
        const ATOM& operator*() const {
            if (cached_ != pos_) {
                set_->load(pos_, atom_);
                cached_ = pos_;
            }
            return atom_;
        }
        const ATOM* operator->() const { return &**this; }
        const_iterator& operator++() { ++pos_; return *this; }
        bool operator==(const const_iterator& o) const { return pos_ == o.pos_; }
        bool operator!=(const const_iterator& o) const { return pos_ != o.pos_; }

    private:
        const ATOMSET* set_ = nullptr;
        size_t pos_ = 0;
        mutable size_t cached_ = SIZE_MAX;
        mutable ATOM atom_;
    };
    using iterator = const_iterator;

    /// Adds an ordinary atom (an aggregate atom is an internal error); true when new.
    bool insert(const ATOM& a) { return add(a.getIndex(), a.getArgs().data(), a.getArity()); }
    bool add(unsigned predicate, const TERM* args, size_t n);
    /// Removes an equal atom; the number removed (0 or 1).
    size_t erase(const ATOM& a);
    bool contains(const ATOM& a) const { return locate(a.getIndex(), a.getArgs().data(), a.getArity()) >= 0; }

    size_t size() const { return identity_ ? count_ : order_.size(); }
    bool empty() const { return size() == 0; }
    void clear();
    /// Makes room for `atoms` more atoms with `terms` more argument terms in all.
    void reserve(size_t atoms, size_t terms);
    /// Calls f(predicate, args, n) for every atom in the set order, `args` pointing into the
    /// set's own arena of terms, which starts at arenaBase(). Both stay valid and in place
    /// while the set is not changed.
    template <class F> void forEachStored(F&& f) const {
        normalize();
        for (size_t pos = 0, n = size(); pos < n; ++pos) {
            uint32_t id = idAt(pos);
            f(predOf(id), argsOf(id), arityOf(id));
        }
    }
    const TERM* arenaBase() const { return args_.data(); }
    const_iterator begin() const { normalize(); return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

    /// Prints the uncensored atoms for an answer, ", " before each unless it is
    /// the first of the whole answer (printedBefore false and none printed yet
    /// here). Returns whether this call printed an atom.
    bool print(std::ostream& os, bool printedBefore) const;

    /// Cursor over the atoms of the set whose predicate name equals `name`.
    class FIND_RESULT {
    public:
        FIND_RESULT(const NAMES_ITEM& name, const ATOMSET& set);
        bool atEnd() const { return current_ == end_; }
        const ATOM& operator*() const { return *current_; }
        const ATOM* operator->() const { return &*current_; }
        /// Moves on; ends when the next atom has another predicate name.
        FIND_RESULT& operator++();
        ATOMSET::const_iterator position() const { return current_; }

    private:
        const NAMES_ITEM& name_;
        ATOMSET::const_iterator current_, end_;
    };

    /// Answer printer used when filters, projections or objects are in effect.
    struct printFilter {
        std::ostream& os;
        bool printedSoFar = false;   // something was printed before or by this object
        bool printedHere = false;    // this object printed at least one atom
        printFilter(std::ostream& s, bool printedBefore) : os(s), printedSoFar(printedBefore) {}
        void operator()(const ATOM& a);
    };

private:
    // The atom at place `pos` of the set order, written into `out`.
    void load(size_t pos, ATOM& out) const;
    // The layout of stored atom `id` (its number in the arena).
    uint32_t predOf(uint32_t id) const { return uniform_ ? pred0_ : pred_[id]; }
    const TERM* argsOf(uint32_t id) const { return args_.data() + (uniform_ ? size_t(id) * arity0_ : off_[id]); }
    uint32_t arityOf(uint32_t id) const {
        if (uniform_) return arity0_;
        return (id + 1 < count_ ? off_[id + 1] : static_cast<uint32_t>(args_.size())) - off_[id];
    }
    // The number of the member at place `pos` of the order.
    uint32_t idAt(size_t pos) const { return identity_ ? static_cast<uint32_t>(pos) : order_[pos]; }
    // Atom order of a stored atom against a tuple, and of two stored atoms.
    int compareWith(uint32_t id, unsigned predicate, const TERM* args, size_t n) const;
    int compareIds(uint32_t a, uint32_t b) const;
    // The number of an equal stored atom, -1 when there is none.
    int64_t locate(unsigned predicate, const TERM* args, size_t n) const;
    int64_t lookupSorted(unsigned predicate, const TERM* args, size_t n) const;
    int64_t lookupHash(unsigned predicate, const TERM* args, size_t n) const;
    void hashInsert(uint32_t id) const;
    void buildHash(size_t capacity) const;
    void normalize() const;
    void spellOutLayout();   // leaves the uniform layout
    void spellOutOrder() const;   // leaves the identity order

    // While every atom has one predicate and one arity (a set of a VATOMSET) the layout is
    // uniform: atom `id` starts at id * arity0_ and pred_ and off_ stay empty. While the
    // atoms arrived in order and none was removed, the order is the arena order and
    // order_ stays empty. The grounder's sets and facts written in order need neither.
    std::vector<TERM> args_;             // the arguments of all atoms, in order of arrival
    std::vector<uint32_t> pred_;         // atom number -> predicate index (not uniform)
    std::vector<uint32_t> off_;          // atom number -> start of its arguments (not uniform)
    uint32_t count_ = 0;                 // atoms in the arena
    uint32_t pred0_ = 0, arity0_ = 0;    // the uniform predicate and arity
    bool uniform_ = true;
    mutable bool identity_ = true;
    mutable std::vector<uint32_t> order_;   // the members' numbers: sorted prefix, then tail
    mutable size_t sorted_ = 0;             // length of the sorted prefix
    mutable std::vector<uint32_t> hash_;    // open addressing, number + 1 (0 free); empty: not built
    mutable size_t hashed_ = 0;             // members in hash_
};

/// Writes the atom and a blank.
struct AtomPrinter {
    std::ostream& os;
    explicit AtomPrinter(std::ostream& s) : os(s) {}
    void operator()(const ATOM& a) const;
};

/// Writes the atom as a fact: atom "." line end.
struct InterpretAtomAsRulePrinter {
    std::ostream& os;
    explicit InterpretAtomAsRulePrinter(std::ostream& s) : os(s) {}
    void operator()(const ATOM& a) const;
};

/// One ATOMSET per predicate index. Readers never grow it.
class VATOMSET {
public:
    /// Inserts a copy of `a` into the set of its predicate; true when new.
    bool add(const ATOM& a);
    bool add(ATOM&& a);
    /// Removes an equal atom; true when one was there.
    bool remove(const ATOM& a);
    /// The set of a predicate; a shared empty set beyond the vector.
    const ATOMSET& find(unsigned predicate) const { return predicate < sets_.size() ? sets_[predicate] : emptySet; }
    bool contains(const ATOM& a) const {
        return a.getIndex() < sets_.size() && sets_[a.getIndex()].contains(a);
    }
    /// Number of atoms in all sets.
    size_t size() const;
    bool empty() const { return size() == 0; }
    void clear() { sets_.clear(); }
    /// Grows the vector with empty sets up to the number of predicates.
    void grow();
    /// Number of per-predicate sets held (not the number of atoms).
    size_t sets() const { return sets_.size(); }
    ATOMSET& getSet(unsigned predicate) { if (predicate >= sets_.size()) sets_.resize(predicate + 1); return sets_[predicate]; }

    /// Applies f to every atom, predicate by predicate, in set order.
    template <class F> F foreach(F f) const {
        for (const ATOMSET& s : sets_)
            for (const ATOM& a : s) f(a);
        return f;
    }

    static const ATOMSET emptySet;   // the set of every predicate without atoms

private:
    std::vector<ATOMSET> sets_;
};

/// A set of ground atoms as one byte per ground-atom index (GATOMSET::SIZE).
class GATOMSET {
public:
    static unsigned SIZE;

    GATOMSET() : bytes_(SIZE, 0) {}
    void add(GATOM a) { bytes_[a.getIndex()] = 1; }
    void remove(GATOM a) { bytes_[a.getIndex()] = 0; }
    bool contains(GATOM a) const { return bytes_[a.getIndex()] != 0; }
    void clear() { std::fill(bytes_.begin(), bytes_.end(), 0); }
    signed char& operator[](unsigned i) { return bytes_[i]; }
    signed char operator[](unsigned i) const { return bytes_[i]; }
    size_t size() const { return bytes_.size(); }
    /// Strict order by the bytes as signed chars (plan-cache key order).
    bool operator<(const GATOMSET& o) const;
    bool operator==(const GATOMSET& o) const { return bytes_ == o.bytes_; }

private:
    std::vector<signed char> bytes_;
};

/// An element of a ground aggregate set: the values of the aggregate
/// variables and the ground atom that yields them.
using AGGREGATEELEMENT = std::pair<std::vector<TERM>, GATOM>;

/// Element order: term vectors lexicographically (a proper prefix first), then
/// the ground-atom index.
int compare(const AGGREGATEELEMENT& a, const AGGREGATEELEMENT& b);

/// The ordered set of elements of a ground aggregate. Elements may be added in
/// any order; readers see them sorted and without duplicates.
class AGGREGATESET {
public:
    using const_iterator = std::vector<AGGREGATEELEMENT>::const_iterator;

    void add(const std::vector<TERM>& terms, GATOM atom) { add(AGGREGATEELEMENT(terms, atom)); }
    void add(AGGREGATEELEMENT&& e);
    /// Removes an equal element; true when one was there.
    bool remove(const AGGREGATEELEMENT& e);
    size_t size() const { normalize(); return elements_.size(); }
    bool empty() const { return elements_.empty(); }
    const_iterator begin() const { normalize(); return elements_.begin(); }
    const_iterator end() const { normalize(); return elements_.end(); }
    const AGGREGATEELEMENT& operator[](size_t i) const { normalize(); return elements_[i]; }
    /// Sum of the hashes of the elements' ground atoms (order independent).
    uint32_t hash() const;
    void clear() { elements_.clear(); sorted_ = true; }

private:
    void normalize() const;
    mutable std::vector<AGGREGATEELEMENT> elements_;
    mutable bool sorted_ = true;
};

/// 0 when both sets hold the same elements; non-zero otherwise.
int operator!=(const AGGREGATESET& s, const AGGREGATESET& t);
inline bool operator==(const AGGREGATESET& s, const AGGREGATESET& t) { return (s != t) == 0; }
