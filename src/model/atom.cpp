// Predicate table, atoms and the ground-atom table.
#include "model/atom.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>

#include "base/exit.h"
#include "base/settings.h"
#include "model/aggregate.h"

// Keeps the predicate registry, builds, compares, hashes and prints ATOMs, and interns ground
// atoms in one table that gives each a dense index. Every ATOM constructor that takes a name
// reaches PREDICATE_NAMES::add through registerPredicate. The ground-atom table stores an ordinary
// atom as a predicate plus a run of terms in an arena, and stores an aggregate atom as a full
// ATOM. make builds the ATOM of an ordinary index the first time operator[] asks for it. Lookups
// by content use an open-addressing index that catchUp extends lazily, while aggregate atoms have
// their own index, updated on every append. While GATOM::frozen is set, append and appendAggregate
// end the run with an internal error.
PREDICATE_NAMES ATOM::Predicates;
GATOM::TABLE GATOM::h2iTable;
// i2hTable is a reference bound to h2iTable, so both names reach the same single table.
GATOM::TABLE& GATOM::i2hTable = GATOM::h2iTable;
bool GATOM::frozen = false;

// ---------------------------------------------------------------- predicates

std::pair<unsigned, bool> PREDICATE_NAMES::add(const char* name, unsigned arity, TYPE type) {
    // names.add returns the index and whether the name is new; types and arities are parallel
    // vectors, so a new name must push one entry onto each to keep them aligned with the index.
    auto [i, isNew] = names.add(name);
    if (isNew) {
        types.push_back(type);
        arities.push_back(arity);
        return {i, true};
    }
    // An arity mismatch is reported before any type check, and nothing recorded is changed.
    if (arities[i] != arity) return {i, false};
    // For example, recorded PRED_UNCLASSIFIED and incoming PRED_IDB upgrades the entry to PRED_IDB
    // and succeeds, while recorded PRED_EDB and incoming PRED_IDB falls through to false with
    // PRED_EDB kept.
    if (type == PRED_UNCLASSIFIED || types[i] == type) return {i, true};
    if (types[i] == PRED_UNCLASSIFIED) {
        types[i] = type;
        return {i, true};
    }
    return {i, false};
}

bool PREDICATE_NAMES::refineType(unsigned i, TYPE type) {
    // The check is taken before the write, and the type is overwritten even when ok is false, so
    // the return value is the only trace of a clash.
    bool ok = types[i] == type || types[i] == PRED_UNCLASSIFIED;
    types[i] = type;
    return ok;
}

std::ostream& PREDICATE_NAMES::print(unsigned i, std::ostream& os) const { return os << getName(i); }

// ---------------------------------------------------------------- atoms

// Registers the name of a new atom; ends the run on an arity or TYPE clash
// (built-in literals and lookups may change arity silently).
static unsigned registerPredicate(const char* name, unsigned arity, PREDICATE_NAMES::TYPE type) {
    auto [i, ok] = ATOM::Predicates.add(name, arity, type);
    if (!ok && type != PREDICATE_NAMES::PRED_EXTBUILTIN && type != PREDICATE_NAMES::PRED_LOOKUP) {
        unsigned recorded = ATOM::Predicates.getArity(i);
        // add fails with an equal arity only when two different classified types clash, so the
        // arity message below would be wrong here.
        if (recorded == arity) InternalError("ATOM constructor");
        // Flushing stdout first keeps the program output that came before in front of this
        // message.
        std::cout.flush();
        std::cerr << name << ", first used with arity " << recorded << ", now seen with arity " << arity << "."
                  << std::endl;
        SafeExit(1);
    }
    return i;
}

ATOM::ATOM(const char* name, const std::vector<TERM>* args, PREDICATE_NAMES::TYPE type)
    : predicate_(registerPredicate(name, args ? unsigned(args->size()) : 0, type)) {
    if (args) args_ = *args;
}

ATOM::ATOM(const char* name, std::vector<TERM>&& args, PREDICATE_NAMES::TYPE type)
    : predicate_(registerPredicate(name, unsigned(args.size()), type)), args_(std::move(args)) {}

ATOM::ATOM(const char* name, std::unique_ptr<AGGREGATEATOM> aggregate)
    : predicate_(registerPredicate(name, 0, PREDICATE_NAMES::PRED_AGGREGATE)), aggregate_(std::move(aggregate)) {}

ATOM::ATOM(unsigned predicate, const std::vector<TERM>* args) : predicate_(predicate) {
    if (args) args_ = *args;
}

ATOM::ATOM() = default;
ATOM::ATOM(unsigned predicate, std::vector<TERM>&& args) : predicate_(predicate), args_(std::move(args)) {}
ATOM::ATOM(unsigned predicate, const TERM* args, size_t n) : predicate_(predicate), args_(args, args + n) {}

ATOM::ATOM(unsigned predicate, std::unique_ptr<AGGREGATEATOM> aggregate)
    : predicate_(predicate), aggregate_(std::move(aggregate)) {}

// binding is indexed by variable number; a slot holding a null term leaves that variable in place,
// so a partial binding yields a partly instantiated atom.
ATOM::ATOM(const ATOM& source, const TERM* binding) : predicate_(source.predicate_) {
    if (source.aggregate_) {
        aggregate_ = std::make_unique<AGGREGATEATOM>(*source.aggregate_, binding);
        return;
    }
    args_.reserve(source.args_.size());
    for (const TERM& t : source.args_) {
        if (t.isVar() && !binding[t.getVar()].isNull())
            args_.push_back(binding[t.getVar()]);
        else
            args_.push_back(t);
    }
}

ATOM::ATOM(const ATOM& o) : predicate_(o.predicate_), args_(o.args_) {
    // The aggregate is cloned, so two ATOMs never share one AGGREGATEATOM; a plain copy of the
    // pointer would free it twice.
    if (o.aggregate_) aggregate_ = std::make_unique<AGGREGATEATOM>(*o.aggregate_);
}

ATOM::ATOM(ATOM&& o) noexcept = default;

ATOM& ATOM::operator=(const ATOM& o) {
    // Without this guard, self-assignment would reset aggregate_ while cloning from it.
    if (this == &o) return *this;
    predicate_ = o.predicate_;
    args_ = o.args_;
    aggregate_ = o.aggregate_ ? std::make_unique<AGGREGATEATOM>(*o.aggregate_) : nullptr;
    return *this;
}

ATOM& ATOM::operator=(ATOM&& o) noexcept = default;

ATOM::~ATOM() = default;

void ATOM::dropAggregate() { aggregate_.reset(); }

bool ATOM::isGround() const {
    // For an aggregate atom only the two guard terms are checked; variables inside its elements do
    // not make it non-ground.
    if (aggregate_)
        return !aggregate_->getLowerGuard().first.isVar() && !aggregate_->getUpperGuard().first.isVar();
    for (const TERM& t : args_)
        if (t.isVar() || t.isFunctionPlaceholder()) return false;
    return true;
}

bool ATOM::getAtomByPredName(const char* name, const std::vector<TERM>* args, ATOM& atom) {
    auto [i, found] = Predicates.find(name);
    if (!found) return false;
    // The predicate is found but not registered again, so no arity or type check is made against
    // args.
    atom = ATOM(i, args);
    return true;
}

static inline uint32_t mix(uint32_t h, uint32_t v) {
    h ^= v + 0x9e3779b9u + (h << 6) + (h >> 2);
    return h;
}

static inline uint32_t hashArgs(uint32_t predicate, const TERM* args, size_t n) {
    uint32_t h = predicate * 0x85ebca6bu + 0x27d4eb2fu;
    // Each argument adds both its kind and its value, so terms of different kinds with the same
    // value hash apart.
    for (size_t i = 0; i < n; ++i) h = mix(h, uint32_t(args[i].getKind()) * 0x9e3779b1u ^ args[i].getValue() * 0xc2b2ae35u);
    // The final shifts and multiply spread the high bits into the low ones, which the probes keep
    // through h & mask.
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    return h;
}

uint32_t ATOM::hash() const {
    // The aggregate branch gives the value probeAggregate expects; an ordinary atom hashes exactly
    // as find(predicate, args, n) does, so both routes reach the same slot.
    if (aggregate_) return mix(predicate_ * 0x85ebca6bu, aggregate_->hash());
    return hashArgs(predicate_, args_.data(), args_.size());
}

int operator!=(const ATOM& a, const ATOM& b) {
    // Predicates order by registration index first; only atoms of one predicate compare their
    // contents.
    if (a.getIndex() != b.getIndex()) return a.getIndex() < b.getIndex() ? -1 : 1;
    if (a.isAggregate() || b.isAggregate()) {
        // Aggregate atoms are only told equal or not: 0 or 1, never -1, so operator< does not
        // order them.
        if (a.isAggregate() && b.isAggregate()) return (a.getAggregate() != b.getAggregate()) ? 1 : 0;
        return 1;
    }
    return compare(a.getArgs().data(), a.getArity(), b.getArgs().data(), b.getArity());
}

bool operator==(const ATOM& a, const ATOM& b) { return (a != b) == 0; }

static void printArgs(std::ostream& os, const TERM* args, size_t n) {
    if (n == 0) return;
    os << '(';
    for (size_t i = 0; i < n; ++i) {
        if (i) os << ',';
        args[i].printTo(os);
    }
    os << ')';
}

std::ostream& operator<<(std::ostream& os, const ATOM& a) {
    if (a.isAggregate()) return printAggregateLiteral(os, a.getAggregate(), a.getName());
    std::string_view const name = a.getPredItem().view();  // known length: no strlen per atom
    os.write(name.data(), static_cast<std::streamsize>(name.size()));
    printArgs(os, a.getArgs().data(), a.getArity());
    return os;
}

std::string PREDICATE_NAMES::complementName(const char* name) {
    return name[0] == '-' ? std::string(name + 1) : "-" + std::string(name);
}

std::ostream& ATOM::printWithoutObjectID(std::ostream& os) const {
    const char* name = getName();
    os << name;
    // Returning on no arguments also keeps the args_.size() - 1 below from wrapping around.
    if (args_.empty()) return os;
    // When the complementary name is registered, the first argument is taken as the object id and
    // left out.
    if (!Predicates.findComplement(name).second)
        printArgs(os, args_.data(), args_.size());
    else
        printArgs(os, args_.data() + 1, args_.size() - 1);
    return os;
}

const ATOM& getNonAggrAtom(const ATOM& a) {
    if (!a.isAggregate()) return a;
    const AGGREGATEFUNCTION* f = a.getAggregate().getAggregateFunctionPtr();
    if (!f || f->getConjunction().empty()) return a;   // #any, #avg: nothing to stand for
    return f->getAuxAtom();
}

// ---------------------------------------------------------------- ground atoms

// Pre: the index is caught up (every ordinary atom that may equal the one sought is below indexed_).
int64_t GATOM::TABLE::probe(uint32_t h, unsigned predicate, const TERM* args, size_t n) const {
    // probe relies on the load of at most one half, so the loop always meets a free slot and ends.
    if (slots_.empty()) return -1;
    size_t mask = slots_.size() - 1;
    for (size_t s = h & mask;; s = (s + 1) & mask) {
        uint64_t v = slots_[s];
        if (v == 0) return -1;
        // The stored high half is compared first, so term comparisons run only on a full hash
        // match.
        if (uint32_t(v >> 32) != h) continue;
        // The low half holds index + 1, which keeps 0 free as the empty marker.
        unsigned i = uint32_t(v) - 1;
        if (pred_[i] != predicate || arity(i) != n) continue;
        const TERM* b = this->args(i);
        size_t k = 0;
        while (k < n && args[k] == b[k]) ++k;
        if (k == n) return i;
    }
}

int64_t GATOM::TABLE::probeAggregate(uint32_t h, const ATOM& a) const {
    if (aggSlots_.empty()) return -1;
    size_t mask = aggSlots_.size() - 1;
    for (size_t s = h & mask;; s = (s + 1) & mask) {
        uint64_t v = aggSlots_[s];
        if (v == 0) return -1;
        unsigned i = uint32_t(v) - 1;
        // An aggregate entry is confirmed by the full three-way atom comparison, which builds no
        // ATOM because aggregates are already stored as ATOMs.
        if (uint32_t(v >> 32) == h && ((*this)[i] != a) == 0) return i;
    }
}

// Places a slot value in an open-addressing table with a free slot for it.
template <class Slots>
static void placeSlot(Slots& slots, uint32_t h, unsigned i) {
    size_t mask = slots.size() - 1;
    size_t s = h & mask;
    while (slots[s]) s = (s + 1) & mask;
    // Storing index + 1 keeps a stored entry nonzero even for index 0.
    slots[s] = uint64_t(h) << 32 | (i + 1);
}

// Indexes the ordinary atoms from indexed_ on. When the table would pass half full it is
// rebuilt, larger, from the terms of every ordinary atom; the old one is freed first, and
// the new one is not cleared again (a large one is fresh pages, zero already).
void GATOM::TABLE::catchUp() const {
    unsigned const n = size();
    if (indexed_ == n) return;
    // For example, with 500 slots used in 1024, adding 30 atoms gives need 1060, so the table
    // doubles to 2048 and is refilled from index 0.
    size_t const need = (size_t(slotsUsed_) + (n - indexed_)) * 2;   // aggregates counted too: a bound
    if (need > slots_.size()) {
        size_t cap = slots_.empty() ? 1024 : slots_.size() * 2;
        while (cap < need) cap *= 2;
        // Resetting indexed_ makes the loop below place every ordinary atom again in the new,
        // larger table.
        indexed_ = 0;
        slotsUsed_ = 0;
        slots_.reset(cap);
    }
    for (unsigned i = indexed_; i < n; ++i) {
        // Aggregate atoms are left out here; they live in aggSlots_.
        if (isAggregate(i)) continue;
        placeSlot(slots_, hashArgs(pred_[i], args(i), arity(i)), i);
        ++slotsUsed_;
    }
    indexed_ = n;
}

unsigned GATOM::TABLE::append(unsigned predicate, const TERM* args, size_t n) {
    if (frozen) InternalError("freeze violation");
    // At most 0xfffffffe atoms, so index + 1 always fits in the low 32 bits of a slot.
    if (pred_.size() >= 0xfffffffeu) InternalError("ground-atom table full");
    if (n > 0xffffffffu) InternalError("ground atom with too many arguments");
    unsigned i = size();
    // place reserves n terms and returns their offset; the arguments are then copied there.
    off_.push_back(terms_.place(n));
    std::copy(args, args + n, terms_.at(off_.back()));
    pred_.push_back(predicate);
    // Arities of LONG and above go to a side list; atoms are appended in index order, so
    // longArities_ stays sorted and longArity can binary-search it.
    if (n < LONG) {
        arity_.push_back(static_cast<uint16_t>(n));
    } else {
        arity_.push_back(LONG);
        longArities_.emplace_back(i, static_cast<uint32_t>(n));
    }
    return i;
}

size_t GATOM::TABLE::longArity(unsigned i) const {
    auto it = std::lower_bound(longArities_.begin(), longArities_.end(), std::make_pair(i, uint32_t(0)));
    if (it == longArities_.end() || it->first != i) InternalError("ground-atom arity");
    return it->second;
}

unsigned GATOM::TABLE::appendAggregate(ATOM&& a, uint32_t h) {
    if (frozen) InternalError("freeze violation");
    if (pred_.size() >= 0xfffffffeu) InternalError("ground-atom table full");
    unsigned i = size();
    pred_.push_back(a.getIndex());
    // An aggregate atom has no terms in the arena; offset 0 is a filler that args() must never be
    // asked to read.
    off_.push_back(0);
    arity_.push_back(AGGREGATE);
    atoms_.push_back(std::move(a));
    // Recording the stored ATOM in made_ makes operator[] return it, so make never tries to
    // rebuild an aggregate from terms.
    made_.resize(size());
    made_[i] = static_cast<uint32_t>(atoms_.size());
    // The aggregate index doubles when it would pass half full, starting at 64, and old entries
    // are re-placed from their stored hash halves, so no aggregate is hashed again.
    if ((size_t(aggregates_) + 1) * 2 > aggSlots_.size()) {
        std::vector<uint64_t> old(aggSlots_.empty() ? 64 : aggSlots_.size() * 2, 0);
        old.swap(aggSlots_);
        for (uint64_t v : old)
            if (v) placeSlot(aggSlots_, uint32_t(v >> 32), uint32_t(v) - 1);
    }
    placeSlot(aggSlots_, h, i);
    ++aggregates_;
    return i;
}

const ATOM& GATOM::TABLE::make(unsigned i) const {
    if (atoms_.size() >= 0xffffffffu) InternalError("ground-atom table full");
    // A deque keeps earlier elements in place on emplace_back, which keeps every reference
    // returned by operator[] valid.
    atoms_.emplace_back(pred_[i], args(i), arity(i));
    // made_ only grows up to the current size, so indexes made so far stay covered.
    if (made_.size() <= i) made_.resize(size());
    made_[i] = static_cast<uint32_t>(atoms_.size());
    return atoms_.back();
}

int64_t GATOM::TABLE::find(const ATOM& a) const {
    // No catchUp is needed here because the aggregate index is updated by every appendAggregate.
    if (a.isAggregate()) return probeAggregate(a.hash(), a);
    return find(a.getIndex(), a.getArgs().data(), a.getArity());
}

int64_t GATOM::TABLE::find(unsigned predicate, const TERM* args, size_t n) const {
    // catchUp first meets probe's precondition that every ordinary atom is indexed.
    catchUp();
    return probe(hashArgs(predicate, args, n), predicate, args, n);
}

unsigned GATOM::TABLE::insert(const ATOM& a, bool* created) {
    if (!a.isAggregate()) return insert(a.getIndex(), a.getArgs().data(), a.getArity(), created);
    uint32_t h = a.hash();
    int64_t i = probeAggregate(h, a);
    if (created) *created = i < 0;
    if (i >= 0) return unsigned(i);
    // The argument is const, so it is copied into the table.
    return appendAggregate(ATOM(a), h);
}

unsigned GATOM::TABLE::insert(ATOM&& a, bool* created) {
    if (!a.isAggregate()) return insert(a.getIndex(), a.getArgs().data(), a.getArity(), created);
    uint32_t h = a.hash();
    int64_t i = probeAggregate(h, a);
    if (created) *created = i < 0;
    if (i >= 0) return unsigned(i);
    return appendAggregate(std::move(a), h);
}

unsigned GATOM::TABLE::insert(unsigned predicate, const TERM* args, size_t n, bool* created) {
    int64_t i = find(predicate, args, n);
    if (created) *created = i < 0;
    if (i >= 0) return unsigned(i);
    unsigned const j = append(predicate, args, n);
    // The new atom is indexed at once, so any later find or insertFresh under any source sees it.
    catchUp();
    foreignEnd_ = size();   // not handed out through insertFresh: every source must find it
    return j;
}

unsigned GATOM::TABLE::insertFresh(unsigned source, unsigned predicate, const TERM* args, size_t n) {
    if (source != source_) {
        // Nothing so far was handed out to this source (as far as the table can tell).
        source_ = source;
        // When every atom so far is an aggregate, no ordinary atom can match, and 0 turns the
        // lookup off.
        foreignEnd_ = size() > aggregates_ ? size() : 0;
    }
    if (foreignEnd_ > 0) {
        // Atoms below foreignEnd_ may equal this one: look it up among them. Those from
        // foreignEnd_ on were handed out to this source, so cannot.
        if (indexed_ < foreignEnd_) catchUp();
        // The hash is computed the same way as in find, so probe lands on the slot that insert
        // would have used.
        int64_t i = probe(hashArgs(predicate, args, n), predicate, args, n);
        if (i >= 0) return unsigned(i);
    }
    return append(predicate, args, n);
}

// Printed as operator<<(ATOM) prints the atom, but an ordinary atom straight from the table.
std::ostream& operator<<(std::ostream& os, const GATOM& a) {
    // The predicate and terms are read straight from the table, so printing never makes an ATOM
    // for this index.
    const GATOM::TABLE& t = GATOM::h2iTable;
    unsigned const i = a.getIndex();
    if (t.isAggregate(i)) return os << t[i];
    if (OptionPrintSATlike) return os << i;
    std::string_view const name = ATOM::Predicates.getItem(t.predicate(i)).view();
    os.write(name.data(), static_cast<std::streamsize>(name.size()));
    printArgs(os, t.args(i), t.arity(i));
    return os;
}
