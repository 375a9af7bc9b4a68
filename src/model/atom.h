// Predicates, atoms and ground atoms.
//
// Every predicate, native built-in, external built-in and aggregate name has
// one entry in ATOM::Predicates: name, arity of its first use, and TYPE. An
// ATOM is a predicate index with an argument vector, or, for an aggregate
// predicate, an owned AGGREGATEATOM. A ground atom is interned once more in
// the ground-atom table and from then on is a GATOM: a dense index, so that
// later stages keep one value, byte or counter per ground atom in flat arrays.
#pragma once

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <memory>
#include <utility>
#include <vector>

#include "base/zeroedarray.h"
#include "model/term.h"
#include "model/termarena.h"

class AGGREGATEATOM;

class PREDICATE_NAMES {
public:
    enum TYPE : int32_t {
        PRED_UNCLASSIFIED = 0, PRED_EDB = 1, PRED_IDB = 2, PRED_NATIVE = 3,
        PRED_EXTBUILTIN = 4, PRED_AGGREGATE = 5, PRED_LOOKUP = 6
    };

    /// Registers a name (copied). New name: (new index, true). Known name:
    /// (index, false) on an arity difference (nothing changes); otherwise
    /// (index, true) when the type is PRED_UNCLASSIFIED, equals the recorded
    /// one, or refines a PRED_UNCLASSIFIED entry; (index, false) on a clash of
    /// two different classified types (the recorded one is kept).
    std::pair<unsigned, bool> add(const char* name, unsigned arity, TYPE type);
    /// Sets the TYPE of i; false when a different classified TYPE was replaced.
    bool refineType(unsigned i, TYPE type);
    std::ostream& print(unsigned i, std::ostream& os) const;

    /// (index, true) when the name is registered, (0, false) otherwise.
    std::pair<unsigned, bool> find(const char* name) const { return names.find(name); }
    /// The complementary name with respect to true negation: the name without
    /// its leading "-", or with one put in front.
    static std::string complementName(const char* name);
    /// find() of complementName(name).
    std::pair<unsigned, bool> findComplement(const char* name) const { return find(complementName(name).c_str()); }
    const NAMES_ITEM& getItem(unsigned i) const { return names[i]; }
    const char* getName(unsigned i) const { return names.getName(i); }
    TYPE getType(unsigned i) const { return types[i]; }
    unsigned getArity(unsigned i) const { return arities[i]; }
    unsigned size() const { return names.size(); }

    NAMESTABLE<NAMES_ITEM> names;
    std::vector<TYPE> types;
    std::vector<unsigned> arities;
};

class ATOM {
public:
    static PREDICATE_NAMES Predicates;

    ATOM();                                            // predicate 0, no arguments (placeholder)
    /// Registers `name` with the arity of `args` (0 when absent) and `type`,
    /// copying the arguments. An arity clash prints
    /// "<name>, first used with arity A, now seen with arity B." and exits 1
    /// (accepted silently for PRED_EXTBUILTIN and PRED_LOOKUP); a TYPE clash
    /// is an internal error ("ATOM constructor").
    ATOM(const char* name, const std::vector<TERM>* args, PREDICATE_NAMES::TYPE type);
    ATOM(const char* name, std::vector<TERM>&& args, PREDICATE_NAMES::TYPE type);
    /// An aggregate atom of the aggregate name (registered with arity 0 and
    /// PRED_AGGREGATE); takes ownership of `aggregate`.
    ATOM(const char* name, std::unique_ptr<AGGREGATEATOM> aggregate);
    /// An atom of an already registered predicate index; the table is not consulted.
    ATOM(unsigned predicate, const std::vector<TERM>* args);
    ATOM(unsigned predicate, std::vector<TERM>&& args);
    ATOM(unsigned predicate, const TERM* args, size_t n);
    ATOM(unsigned predicate, std::unique_ptr<AGGREGATEATOM> aggregate);
    /// Instantiation under a binding indexed by variable number: every
    /// VARIABLE whose slot is not NULL_TERM is replaced by its binding; an
    /// aggregate atom is instantiated by AGGREGATEATOM's binding constructor.
    ATOM(const ATOM& source, const TERM* binding);

    ATOM(const ATOM& o);                               // deep copy (aggregate function cloned)
    ATOM(ATOM&& o) noexcept;
    ATOM& operator=(const ATOM& o);
    ATOM& operator=(ATOM&& o) noexcept;
    ~ATOM();

    unsigned getIndex() const { return predicate_; }   // predicate index
    const NAMES_ITEM& getPredItem() const { return Predicates.getItem(predicate_); }
    const char* getName() const { return Predicates.getName(predicate_); }
    PREDICATE_NAMES::TYPE getType() const { return Predicates.getType(predicate_); }

    /// The arguments, or null when there are none (propositional atom or aggregate atom).
    const std::vector<TERM>* getParams() const { return args_.empty() ? nullptr : &args_; }
    std::vector<TERM>* getParamsForUpdate() { return &args_; }
    /// The arguments, always valid (empty when there are none).
    const std::vector<TERM>& getArgs() const { return args_; }
    size_t getArity() const { return args_.size(); }
    const TERM& getParam(size_t i) const { return args_[i]; }
    bool isPropositional() const { return args_.empty() && !aggregate_; }
    /// True when no argument is a variable or function placeholder.
    bool isGround() const;

    bool isAggregate() const { return aggregate_ != nullptr; }
    const AGGREGATEATOM& getAggregate() const { return *aggregate_; }   // precondition: isAggregate()
    AGGREGATEATOM& getAggregate() { return *aggregate_; }

    /// Looks `name` up without adding it; when found assigns to `atom` an atom
    /// of that predicate with a copy of `args` and returns true.
    static bool getAtomByPredName(const char* name, const std::vector<TERM>* args, ATOM& atom);

    /// Writes the atom; an object atom (first argument the object id) loses that
    /// argument when the complementary name (-p for p, p for -p) is a predicate.
    std::ostream& printWithoutObjectID(std::ostream& os) const;

    /// Hash consistent with operator!= == 0 (not the printed order).
    uint32_t hash() const;

    /// Makes this an ordinary atom of `predicate` with the given arguments, reusing
    /// the argument vector's storage (no allocation once it is large enough).
    void assign(unsigned predicate, const TERM* args, size_t n) {
        predicate_ = predicate;
        if (aggregate_) dropAggregate();
        args_.assign(args, args + n);
    }

private:
    void dropAggregate();

    uint32_t predicate_ = 0;
    std::vector<TERM> args_;
    std::unique_ptr<AGGREGATEATOM> aggregate_;
};

/// Three-way atom order: predicate index first (order of registration), then
/// the argument vectors. Aggregate atoms of one predicate: 0 when equal, else 1.
int operator!=(const ATOM& a, const ATOM& b);
bool operator==(const ATOM& a, const ATOM& b);
inline bool operator<(const ATOM& a, const ATOM& b) { return (a != b) < 0; }

std::ostream& operator<<(std::ostream& os, const ATOM& a);

template <> struct std::hash<ATOM> {
    size_t operator()(const ATOM& a) const noexcept { return a.hash(); }
};

/// The atom that stands for a literal in the dependency graph: for an aggregate
/// atom the atom of the first literal of its own function, else the atom itself.
const ATOM& getNonAggrAtom(const ATOM& a);

/// A ground atom: a dense index into the ground-atom table, in order of
/// creation. Equal atoms have equal indexes.
class GATOM {
public:
    /// The ground-atom table. Lookups hash the predicate and argument terms
    /// directly; they allocate only to index atoms added by insertFresh (below).
    ///
    /// An ordinary ground atom is kept compactly: its predicate and the offset
    /// of its arguments in a paged arena of terms (pages never move, so the
    /// arena grows without copying). The ATOM of an index is made the first time
    /// it is asked for and kept from then on, so references to it stay valid;
    /// most ground atoms are only ever printed or counted, and never need one.
    /// An aggregate atom cannot be rebuilt from terms and is kept as an ATOM.
    ///
    /// The content index of the ordinary atoms is kept up to date lazily: atoms
    /// added through insertFresh are indexed only when a lookup by content next
    /// needs them, so a grounder that hands out every atom through insertFresh,
    /// and is never asked by content, builds no index at all. Aggregate atoms
    /// have an index of their own, always complete.
    class TABLE {
    public:
        /// Index of an equal atom, or -1 when there is none.
        int64_t find(const ATOM& a) const;
        int64_t find(unsigned predicate, const TERM* args, size_t n) const;
        /// Index of an equal atom, creating it when absent (then `created` is
        /// true). Creating one while GATOM::frozen is set is an internal error.
        unsigned insert(const ATOM& a, bool* created = nullptr);
        unsigned insert(ATOM&& a, bool* created = nullptr);
        unsigned insert(unsigned predicate, const TERM* args, size_t n, bool* created = nullptr);

        /// A new source for insertFresh, different from every one handed out before.
        unsigned newSource() { return ++sources_; }
        /// insert(predicate, args, n) for a caller that knows this atom was never
        /// handed out to it by insertFresh under the same `source` (a source that
        /// caches the index of every atom it is given). The result is always the
        /// index insert gives: the atoms that entered through insert, or under
        /// another source, are still checked, but an atom this call adds is not
        /// indexed until a lookup by content needs it.
        unsigned insertFresh(unsigned source, unsigned predicate, const TERM* args, size_t n);

        /// The atom of index i (made on first use, then stable).
        const ATOM& operator[](unsigned i) const { return i < made_.size() && made_[i] ? atoms_[made_[i] - 1] : make(i); }
        unsigned size() const { return static_cast<unsigned>(pred_.size()); }

        /// Parts of atom i read without making its ATOM.
        unsigned predicate(unsigned i) const { return pred_[i]; }
        bool isAggregate(unsigned i) const { return arity_[i] == AGGREGATE; }
        /// The arguments of an ordinary atom (precondition: !isAggregate(i)).
        const TERM* args(unsigned i) const { return terms_.at(off_[i]); }
        /// The number of arguments of an ordinary atom (precondition: !isAggregate(i)).
        size_t arity(unsigned i) const { return arity_[i] < LONG ? arity_[i] : longArity(i); }

    private:
        // arity_ of an aggregate atom, and of an atom with LONG arguments or more (its
        // arity is then in longArities_).
        static constexpr uint16_t AGGREGATE = 0xffff, LONG = 0xfffe;

        size_t longArity(unsigned i) const;

        int64_t probe(uint32_t h, unsigned predicate, const TERM* args, size_t n) const;
        int64_t probeAggregate(uint32_t h, const ATOM& a) const;
        unsigned append(unsigned predicate, const TERM* args, size_t n);
        unsigned appendAggregate(ATOM&& a, uint32_t h);
        const ATOM& make(unsigned i) const;
        void catchUp() const;

        std::vector<uint32_t> pred_;      // index -> predicate
        std::vector<uint32_t> off_;       // index -> offset of the arguments in terms_
        std::vector<uint16_t> arity_;     // index -> number of arguments, or AGGREGATE / LONG
        std::vector<std::pair<uint32_t, uint32_t>> longArities_;   // (index, arity) by index, for LONG
        TermArena terms_{"ground-atom arena full"};
        // index -> 1 + place of its ATOM in atoms_, 0 none yet; only as long as
        // the last index that has one (empty while no ATOM was made).
        mutable std::vector<uint32_t> made_;
        mutable std::deque<ATOM> atoms_;       // the ATOMs made so far and the aggregate atoms

        // Content index of the ordinary atoms with an index below indexed_, open
        // addressing: hash << 32 | (index + 1), 0 free; load at most one half.
        // Rebuilt from the terms when it grows (no hash is kept per atom).
        mutable ZeroedArray<uint64_t> slots_;
        mutable unsigned indexed_ = 0;
        mutable unsigned slotsUsed_ = 0;
        std::vector<uint64_t> aggSlots_;  // the same for every aggregate atom
        unsigned aggregates_ = 0;

        // insertFresh: the source of the last call, and the end of the atoms that
        // may not have been handed out to it (all ordinary atoms from foreignEnd_
        // on came from insertFresh under that source).
        unsigned sources_ = 0, source_ = 0, foreignEnd_ = 0;
    };

    static TABLE h2iTable;                // ground atom <-> index
    static TABLE& i2hTable;               // the same table, read by index
    static bool frozen;                   // set once grounding is done

    GATOM() = default;                                  // index 0 (placeholder)
    explicit GATOM(unsigned index) : index_(index) {}
    /// The ground atom of `a` (precondition: `a` is ground), created when new.
    explicit GATOM(const ATOM& a) : index_(h2iTable.insert(a)) {}
    explicit GATOM(ATOM&& a) : index_(h2iTable.insert(std::move(a))) {}
    GATOM(unsigned predicate, const TERM* args, size_t n) : index_(h2iTable.insert(predicate, args, n)) {}

    unsigned getIndex() const { return index_; }
    const ATOM& getAtom() const { return h2iTable[index_]; }
    unsigned getPredIndex() const { return h2iTable.predicate(index_); }
    bool isAggregate() const { return h2iTable.isAggregate(index_); }
    /// Number of ground atoms created so far.
    static unsigned count() { return h2iTable.size(); }

    int operator!=(const GATOM& o) const { return (index_ > o.index_) - (index_ < o.index_); }
    bool operator==(const GATOM& o) const { return index_ == o.index_; }
    bool operator<(const GATOM& o) const { return index_ < o.index_; }

private:
    uint32_t index_ = 0;
};

/// The ground atom printed as its atom; under -satlike a non-aggregate ground
/// atom prints as its index.
std::ostream& operator<<(std::ostream& os, const GATOM& a);

template <> struct std::hash<GATOM> {
    size_t operator()(const GATOM& a) const noexcept { return a.getIndex(); }
};
