// Terms and the interning tables behind them.
//
// A TERM is two 32-bit fields: a kind and a payload. Symbolic constants,
// quoted strings and integers are interned in the process-wide tables
// TERM::Strings and TERM::Integers, so the payload of such a term is an index
// and two terms denote the same value exactly when kind and payload are equal.
// Terms never own memory and are copied freely between rules, the ground-atom
// table and the front-ends. Indexes handed out by a table stay valid and keep
// their value until the process ends.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <iosfwd>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/zeroedarray.h"

class CONSTANT;

/// Highest number of variables of one rule, constraint, weak constraint or
/// query; variable numbers index substitution arrays of this size.
inline constexpr unsigned MAX_VARIABLES = 60;

/// One owned, zero-terminated text: a predicate name or the text of a constant.
/// Items order byte-wise (as strcmp does).
class NAMES_ITEM {
public:
    NAMES_ITEM() = default;
    explicit NAMES_ITEM(const char* text) : text_(text ? text : "") {}
    explicit NAMES_ITEM(std::string_view text) : text_(text) {}

    const char* getName() const { return text_.c_str(); }
    std::string_view view() const { return text_; }
    size_t length() const { return text_.size(); }

    /// The text without a leading "-" (the sign of true negation).
    const char* getPositiveName() const { return text_.c_str() + (!text_.empty() && text_[0] == '-'); }

    /// True when atoms of a predicate of this name are hidden in answers
    /// (internal names, and the -filter= / -pfilter= selections).
    bool isCensored() const;

    int compare(const NAMES_ITEM& o) const { return std::strcmp(getName(), o.getName()); }
    bool operator<(const NAMES_ITEM& o) const { return text_ < o.text_; }
    bool operator==(const NAMES_ITEM& o) const { return text_ == o.text_; }

private:
    std::string text_;
};

/// Two-way interning table: values get dense indexes 0, 1, 2, ... in order of
/// first insertion; entries are never removed or renumbered. Specialised for
/// the two instantiations the system uses.
template <class T> class NAMESTABLE;

template <> class NAMESTABLE<NAMES_ITEM> {
public:
    /// (index, true) when the text was new, (existing index, false) otherwise.
    std::pair<unsigned, bool> add(const NAMES_ITEM& item) { return add(item.view()); }
    std::pair<unsigned, bool> add(std::string_view text);
    std::pair<unsigned, bool> add(const char* text) { return add(std::string_view(text ? text : "")); }
    /// (index, true) when interned, (0, false) otherwise; never inserts, never allocates.
    std::pair<unsigned, bool> find(const NAMES_ITEM& item) const { return find(item.view()); }
    std::pair<unsigned, bool> find(std::string_view text) const;
    std::pair<unsigned, bool> find(const char* text) const { return find(std::string_view(text ? text : "")); }

    /// The item of index i; i must have been handed out by this table.
    const NAMES_ITEM& operator[](unsigned i) const { return items_[i]; }
    const char* getName(unsigned i) const { return items_[i].getName(); }
    unsigned size() const { return static_cast<unsigned>(items_.size()); }

private:
    std::deque<NAMES_ITEM> items_;                          // stable addresses: keys view into them
    std::unordered_map<std::string_view, unsigned> index_;
};

template <> class NAMESTABLE<int> {
public:
    std::pair<unsigned, bool> add(const int& value);
    std::pair<unsigned, bool> find(const int& value) const;
    int operator[](unsigned i) const { return values_[i]; }
    unsigned size() const { return static_cast<unsigned>(values_.size()); }

private:
    // Open addressing over the values: a slot holds index + 1, 0 when free; a lookup
    // never allocates. Rebuilt from the values when it grows.
    static size_t slotHash(int value) { return size_t(uint32_t(value) * 0x9e3779b1u) ^ (size_t(uint32_t(value)) >> 16); }
    void grow();
    std::vector<int> values_;
    ZeroedArray<uint32_t> slots_;
};

/// A tagged value: variable, constant/string, integer, null or function-term
/// placeholder.
class TERM {
public:
    enum Kind : int32_t { VARIABLE = 0, STRING = 1, INTEGER = 2, NULL_TERM = 3, FUNCTION_PLACEHOLDER = 4 };

    static NAMESTABLE<NAMES_ITEM> Strings;   // texts of constants and quoted strings (quotes kept)
    static NAMESTABLE<int> Integers;         // integer constants

    constexpr TERM() : kind_(NULL_TERM), value_(0) {}
    constexpr TERM(Kind kind, unsigned value) : kind_(kind), value_(value) {}

    // Factories that intern their value.
    static TERM variable(unsigned number) { return TERM(VARIABLE, number); }
    static TERM integer(int value) { return TERM(INTEGER, Integers.add(value).first); }
    static TERM string(const char* text) { return TERM(STRING, Strings.add(text).first); }
    static TERM string(std::string_view text) { return TERM(STRING, Strings.add(text).first); }
    static constexpr TERM null() { return TERM(); }
    /// The term of a value returned by a built-in or external predicate: an
    /// integer, or a symbol/string interned with its text (a string keeps its
    /// quotes); null for a null CONSTANT.
    static TERM fromConstant(const CONSTANT& c);

    Kind getKind() const { return kind_; }
    unsigned getValue() const { return value_; }             // payload (index or variable number)
    bool isVar() const { return kind_ == VARIABLE; }
    bool isString() const { return kind_ == STRING; }
    bool isInteger() const { return kind_ == INTEGER; }
    bool isNull() const { return kind_ == NULL_TERM; }
    bool isFunctionPlaceholder() const { return kind_ == FUNCTION_PLACEHOLDER; }
    bool isConstant() const { return kind_ == STRING || kind_ == INTEGER; }

    unsigned getVar() const { return value_; }               // precondition: variable or placeholder
    int getInt() const { return Integers[value_]; }          // precondition: INTEGER
    const char* getText() const { return Strings.getName(value_); }  // precondition: STRING
    const NAMES_ITEM& getItem() const { return Strings[value_]; }    // precondition: STRING

    /// Three-way order: by kind, then integers by value, strings by interning
    /// order, variables and placeholders by number; null terms are all equal.
    int operator!=(const TERM& o) const {
        if (kind_ != o.kind_) return kind_ - o.kind_;
        switch (kind_) {
        case VARIABLE: case STRING: case FUNCTION_PLACEHOLDER:
            return (value_ > o.value_) - (value_ < o.value_);
        case INTEGER: {
            if (value_ == o.value_) return 0;
            int a = getInt(), b = o.getInt();
            return (a > b) - (a < b);
        }
        default: return 0;
        }
    }
    /// Identity (same kind and payload; all null terms equal).
    bool operator==(const TERM& o) const {
        return kind_ == o.kind_ && (value_ == o.value_ || kind_ == NULL_TERM);
    }
    bool operator<(const TERM& o) const { return (*this != o) < 0; }

    std::ostream& printTo(std::ostream& os) const;
    CONSTANT toConstant() const;

private:
    Kind kind_;
    uint32_t value_;
};

std::ostream& operator<<(std::ostream& os, const TERM& t);

/// Three-way order of two argument vectors (absent counts as empty): shorter
/// first, then term by term.
int compare(const std::vector<TERM>* a, const std::vector<TERM>* b);
int compare(const TERM* a, size_t na, const TERM* b, size_t nb);

template <> struct std::hash<TERM> {
    size_t operator()(const TERM& t) const noexcept {
        return t.isNull() ? 0x9e3779b9u : (size_t(uint32_t(t.getKind())) << 32 | t.getValue()) * 0x9e3779b97f4a7c15ull >> 7;
    }
};
