// Atom sets, answer printing and ground aggregate sets.
#include "model/atomset.h"

#include <algorithm>
#include <ostream>

#include "model/program.h"

const ATOMSET VATOMSET::emptySet;
unsigned GATOMSET::SIZE = 0;

bool ATOMSET::print(std::ostream& os, bool printedBefore) const {
    bool printed = printedBefore, printedHere = false;
    for (const ATOM& a : *this) {
        if (a.getPredItem().isCensored()) continue;
        if (printed) os.write(", ", 2);
        os << a;
        printed = printedHere = true;
    }
    return printedHere;
}

ATOMSET::FIND_RESULT::FIND_RESULT(const NAMES_ITEM& name, const ATOMSET& set)
    : name_(name), current_(set.begin()), end_(set.end()) {
    while (current_ != end_ && !(current_->getPredItem() == name_)) ++current_;
}

ATOMSET::FIND_RESULT& ATOMSET::FIND_RESULT::operator++() {
    ++current_;
    if (current_ != end_ && !(current_->getPredItem() == name_)) current_ = end_;
    return *this;
}

void ATOMSET::printFilter::operator()(const ATOM& a) {
    if (a.getPredItem().isCensored()) return;
    if (printedSoFar) os << ", ";
    printedSoFar = true;
    if (ObjectsExist)
        a.printWithoutObjectID(os);
    else
        os << a;
    printedHere = true;
}

void AtomPrinter::operator()(const ATOM& a) const { os << a << ' '; }

void InterpretAtomAsRulePrinter::operator()(const ATOM& a) const { os << a << ".\n"; }

void VATOMSET::grow() {
    if (sets_.size() < ATOM::Predicates.size()) sets_.resize(ATOM::Predicates.size());
}

bool VATOMSET::add(const ATOM& a) {
    grow();
    if (a.getIndex() >= sets_.size()) sets_.resize(a.getIndex() + 1);
    return sets_[a.getIndex()].insert(a).second;
}

bool VATOMSET::add(ATOM&& a) {
    grow();
    if (a.getIndex() >= sets_.size()) sets_.resize(a.getIndex() + 1);
    unsigned p = a.getIndex();
    return sets_[p].insert(std::move(a)).second;
}

bool VATOMSET::remove(const ATOM& a) {
    return a.getIndex() < sets_.size() && sets_[a.getIndex()].erase(a) > 0;
}

size_t VATOMSET::size() const {
    size_t n = 0;
    for (const ATOMSET& s : sets_) n += s.size();
    return n;
}

bool GATOMSET::operator<(const GATOMSET& o) const {
    size_t n = std::min(bytes_.size(), o.bytes_.size());
    for (size_t i = 0; i < n; ++i)
        if (bytes_[i] != o.bytes_[i]) return bytes_[i] < o.bytes_[i];
    return bytes_.size() < o.bytes_.size();
}

int compare(const AGGREGATEELEMENT& a, const AGGREGATEELEMENT& b) {
    size_t n = std::min(a.first.size(), b.first.size());
    for (size_t i = 0; i < n; ++i)
        if (int c = (a.first[i] != b.first[i])) return c;
    if (a.first.size() != b.first.size()) return a.first.size() < b.first.size() ? -1 : 1;
    return a.second != b.second;
}

static bool elementLess(const AGGREGATEELEMENT& a, const AGGREGATEELEMENT& b) { return compare(a, b) < 0; }

void AGGREGATESET::add(AGGREGATEELEMENT&& e) {
    if (sorted_ && !elements_.empty()) {
        int c = compare(elements_.back(), e);
        if (c == 0) return;
        if (c > 0) sorted_ = false;
    }
    elements_.push_back(std::move(e));
}

void AGGREGATESET::normalize() const {
    if (sorted_) return;
    std::sort(elements_.begin(), elements_.end(), elementLess);
    elements_.erase(std::unique(elements_.begin(), elements_.end(),
                                [](const AGGREGATEELEMENT& a, const AGGREGATEELEMENT& b) { return compare(a, b) == 0; }),
                    elements_.end());
    sorted_ = true;
}

bool AGGREGATESET::remove(const AGGREGATEELEMENT& e) {
    normalize();
    auto it = std::lower_bound(elements_.begin(), elements_.end(), e, elementLess);
    if (it == elements_.end() || compare(*it, e) != 0) return false;
    elements_.erase(it);
    return true;
}

uint32_t AGGREGATESET::hash() const {
    normalize();
    uint32_t h = 0;
    for (const AGGREGATEELEMENT& e : elements_) h += e.second.getAtom().hash();
    return h;
}

int operator!=(const AGGREGATESET& s, const AGGREGATESET& t) {
    if (s.size() != t.size()) return s.size() < t.size() ? -1 : 1;
    for (auto a = s.begin(), b = t.begin(); a != s.end(); ++a, ++b) {
        if (a->first.size() != b->first.size()) return 1;
        for (size_t i = 0; i < a->first.size(); ++i)
            if (!(a->first[i] == b->first[i])) return 1;
        if (a->second != b->second) return a->second.getIndex() < b->second.getIndex() ? 1 : -1;
    }
    return 0;
}
