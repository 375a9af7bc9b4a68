// The value type passed to built-in and external predicates.
//
// Compiled into the program and, from this same file, into the object that
// external-predicate libraries link. It must therefore depend on the standard
// library only, and every text it owns is allocated with new[] and released
// with delete[] so that a value filled on one side of the library boundary can
// be freed on the other.
#include "plugin/tarnoc.h"

#include <cstring>

namespace {

// A new[] copy of the n bytes at s, zero-terminated.
char* copyText(char const* s, std::size_t n)
{
    char* t = new char[n + 1];
    if (n > 0)
        std::memcpy(t, s, n);
    t[n] = '\0';
    return t;
}

// Byte-wise three-way comparison of two byte ranges; the shorter one comes
// first when one is a prefix of the other.
int compareBytes(char const* a, std::size_t na, char const* b, std::size_t nb)
{
    std::size_t n = na < nb ? na : nb;
    if (n > 0) {
        int c = std::memcmp(a, b, n);
        if (c != 0)
            return c < 0 ? -1 : 1;
    }
    if (na == nb)
        return 0;
    return na < nb ? -1 : 1;
}

} // namespace

CONSTANT::CONSTANT() : type(NULLVALUE), text(nullptr) {}

CONSTANT::CONSTANT(char const* s, bool isStr) : type(isStr ? STRING : SYMBOL), text(nullptr)
{
    if (s == nullptr)
        s = "";
    std::size_t n = std::strlen(s);
    if (isStr && s[0] != '"') {
        text = new char[n + 3];
        text[0] = '"';
        std::memcpy(text + 1, s, n);
        text[n + 1] = '"';
        text[n + 2] = '\0';
    } else {
        text = copyText(s, n);
    }
}

CONSTANT::CONSTANT(int const& v) : type(INTEGER), value(v) {}

// Precondition: this holds no text. Takes other's value; a text changes owner and other is
// left null.
void CONSTANT::takeFrom(CONSTANT& other) noexcept
{
    type = other.type;
    if (type == INTEGER) {
        value = other.value;
    } else {
        text = other.text;
        other.type = NULLVALUE;
        other.text = nullptr;
    }
}

CONSTANT::CONSTANT(CONSTANT const& other) : type(NULLVALUE), text(nullptr)
{
    copyFrom(other);
}

CONSTANT::CONSTANT(CONSTANT&& other) noexcept : type(NULLVALUE), text(nullptr)
{
    takeFrom(other);
}

CONSTANT& CONSTANT::operator=(CONSTANT const& other)
{
    if (this != &other) {
        release();
        copyFrom(other);
    }
    return *this;
}

CONSTANT& CONSTANT::operator=(CONSTANT&& other) noexcept
{
    if (this != &other) {
        release();
        takeFrom(other);
    }
    return *this;
}

CONSTANT::~CONSTANT() { release(); }

void CONSTANT::release()
{
    if (type == SYMBOL || type == STRING)
        delete[] text;
    type = NULLVALUE;
    text = nullptr;
}

void CONSTANT::copyFrom(CONSTANT const& other)
{
    type = other.type;
    if (type == INTEGER)
        value = other.value;
    else if (type == SYMBOL || type == STRING)
        text = copyText(other.text, std::strlen(other.text));
    else
        text = nullptr;
}

int CONSTANT::getType() const { return type; }
bool CONSTANT::isInt() const { return type == INTEGER; }
bool CONSTANT::isSymbol() const { return type == SYMBOL; }
bool CONSTANT::isString() const { return type == STRING; }
bool CONSTANT::isNull() const { return type == NULLVALUE; }

int CONSTANT::toInt() const { return type == INTEGER ? value : 0; }

char* CONSTANT::toSymbol() const
{
    if (type != SYMBOL && type != STRING)
        return copyText("", 0);
    return copyText(text, std::strlen(text));
}

char* CONSTANT::toQuotedString() const { return toSymbol(); }

char* CONSTANT::toString() const
{
    if (type != SYMBOL && type != STRING)
        return copyText("", 0);
    std::size_t n = std::strlen(text);
    if (n < 2)
        return copyText("", 0);
    return copyText(text + 1, n - 2);
}

int CONSTANT::operator!=(CONSTANT const& other) const
{
    if (type != other.type)
        return type - other.type;   // codes 0..3: cannot overflow
    switch (type) {
    case INTEGER:
        // Compared, not subtracted: the difference of two ints may not fit.
        return value < other.value ? -1 : (value > other.value ? 1 : 0);
    case SYMBOL:
        return compareBytes(text, std::strlen(text), other.text, std::strlen(other.text));
    case STRING: {
        // Contents without the surrounding quotes, so that equal contents are equal.
        std::size_t na = std::strlen(text), nb = std::strlen(other.text);
        char const* a = na >= 2 ? text + 1 : text;
        char const* b = nb >= 2 ? other.text + 1 : other.text;
        return compareBytes(a, na >= 2 ? na - 2 : 0, b, nb >= 2 ? nb - 2 : 0);
    }
    default:
        return 0;
    }
}

bool CONSTANT::operator==(CONSTANT const& other) const { return (*this != other) == 0; }
bool CONSTANT::operator<(CONSTANT const& other) const { return (*this != other) < 0; }
bool CONSTANT::operator<=(CONSTANT const& other) const { return (*this != other) <= 0; }
bool CONSTANT::operator>(CONSTANT const& other) const { return (*this != other) > 0; }
bool CONSTANT::operator>=(CONSTANT const& other) const { return (*this != other) >= 0; }
