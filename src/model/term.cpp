// Terms, names and the interning tables.
#include "model/term.h"

#include <ostream>

#include "base/settings.h"
#include "plugin/tarnoc.h"

NAMESTABLE<NAMES_ITEM> TERM::Strings;
NAMESTABLE<int> TERM::Integers;

std::pair<unsigned, bool> NAMESTABLE<NAMES_ITEM>::add(std::string_view text) {
    auto it = index_.find(text);
    if (it != index_.end()) return {it->second, false};
    unsigned i = size();
    items_.emplace_back(text);
    index_.emplace(items_.back().view(), i);   // the key views the stored copy
    return {i, true};
}

std::pair<unsigned, bool> NAMESTABLE<NAMES_ITEM>::find(std::string_view text) const {
    auto it = index_.find(text);
    if (it == index_.end()) return {0, false};
    return {it->second, true};
}

std::pair<unsigned, bool> NAMESTABLE<int>::find(const int& value) const {
    if (slots_.empty()) return {0, false};
    size_t mask = slots_.size() - 1;
    for (size_t s = slotHash(value) & mask;; s = (s + 1) & mask) {
        uint32_t v = slots_[s];
        if (v == 0) return {0, false};
        if (values_[v - 1] == value) return {v - 1, true};
    }
}

// The new slots are not cleared again: a large table is fresh pages, zero already. They are
// taken before the old ones are freed: freeing first left the heap 1.5 MiB larger on a
// chain of 200 000 integers (each doubled table misses the hole its predecessor leaves).
void NAMESTABLE<int>::grow() {
    size_t capacity = slots_.empty() ? 64 : slots_.size() * 2;
    ZeroedArray<uint32_t> fresh;
    fresh.reset(capacity);
    slots_ = std::move(fresh);
    size_t mask = capacity - 1;
    for (uint32_t i = 0; i < values_.size(); ++i) {
        size_t s = slotHash(values_[i]) & mask;
        while (slots_[s]) s = (s + 1) & mask;
        slots_[s] = i + 1;
    }
}

std::pair<unsigned, bool> NAMESTABLE<int>::add(const int& value) {
    if (auto [i, found] = find(value); found) return {i, false};
    if ((values_.size() + 1) * 2 > slots_.size()) grow();
    unsigned i = static_cast<unsigned>(values_.size());
    values_.push_back(value);
    size_t mask = slots_.size() - 1;
    size_t s = slotHash(value) & mask;
    while (slots_[s]) s = (s + 1) & mask;
    slots_[s] = i + 1;
    return {i, true};
}

// Hidden names: internal ones (quoted "_..., aux#..., #, ^, @, _) always; the
// rest according to -filter= (shown with or without "-") and -pfilter=
// (shown only positive).
bool NAMES_ITEM::isCensored() const {
    const std::string& s = text_;
    if (s.size() >= 2 && s[0] == '"' && s[1] == '_') return true;
    if (s.compare(0, 4, "aux#") == 0) return true;
    if (!s.empty() && (s[0] == '#' || s[0] == '^' || s[0] == '@' || s[0] == '_')) return true;
    if (PredFilter.empty() && PredPFilter.empty()) return false;
    if (PredFilter.count(getPositiveName())) return false;
    if (!s.empty() && s[0] == '-') return true;
    return PredPFilter.count(s) == 0;
}

std::ostream& TERM::printTo(std::ostream& os) const {
    switch (kind_) {
    case STRING: {
        std::string_view const text = getItem().view();
        os.write(text.data(), static_cast<std::streamsize>(text.size()));
        break;
    }
    case INTEGER: os << getInt(); break;
    case VARIABLE: case FUNCTION_PLACEHOLDER: os << '_' << value_; break;
    default: break;
    }
    return os;
}

std::ostream& operator<<(std::ostream& os, const TERM& t) { return t.printTo(os); }

CONSTANT TERM::toConstant() const {
    switch (kind_) {
    case STRING: {
        const char* text = getText();
        return CONSTANT(text, text[0] == '"');
    }
    case INTEGER: return CONSTANT(getInt());
    default: return CONSTANT();
    }
}

TERM TERM::fromConstant(const CONSTANT& c) {
    if (c.isInt()) return integer(c.toInt());
    if (c.isSymbol() || c.isString()) {
        // toQuotedString keeps the quotes of a string and is the plain text of a symbol.
        char* text = c.isString() ? c.toQuotedString() : c.toSymbol();
        TERM t = string(text);
        delete[] text;
        return t;
    }
    return null();
}

int compare(const TERM* a, size_t na, const TERM* b, size_t nb) {
    if (na != nb) return na < nb ? -1 : 1;
    for (size_t i = 0; i < na; ++i)
        if (int c = (a[i] != b[i])) return c;
    return 0;
}

int compare(const std::vector<TERM>* a, const std::vector<TERM>* b) {
    size_t na = a ? a->size() : 0, nb = b ? b->size() : 0;
    return compare(na ? a->data() : nullptr, na, nb ? b->data() : nullptr, nb);
}
