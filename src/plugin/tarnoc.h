// The value type passed to built-in and external predicates.
//
// A CONSTANT is an integer, a symbol, a quoted string or null (an argument the
// predicate is to fill). The same source is compiled into the program and on
// its own into the object file that external-predicate libraries link, so a
// library carries its own copy of these functions; both copies allocate texts
// with new[] and release them with delete[], which is why values can cross the
// boundary in both directions. This header and tarnoc.cpp use the standard
// library only.
#ifndef QORVEL_PLUGIN_TARNOC_H
#define QORVEL_PLUGIN_TARNOC_H

class CONSTANT {
public:
    // Type codes; libraries see these numbers through getType(), so they are fixed.
    enum Type : int { INTEGER = 0, SYMBOL = 1, STRING = 2, NULLVALUE = 3 };

    CONSTANT();                                   // null value
    // isString false: a symbol with a copy of text. isString true: a string;
    // double quotes are added around text unless it already begins with one.
    // A null text counts as the empty text.
    CONSTANT(char const* text, bool isString);
    CONSTANT(int const& value);                   // an integer
    CONSTANT(CONSTANT const& other);              // deep copy of a text
    CONSTANT(CONSTANT&& other) noexcept;          // takes other's text; other becomes null
    CONSTANT& operator=(CONSTANT const& other);   // self-assignment keeps the value
    CONSTANT& operator=(CONSTANT&& other) noexcept;
    ~CONSTANT();

    int getType() const;                          // 0 integer, 1 symbol, 2 string, 3 null
    bool isInt() const;
    bool isSymbol() const;
    bool isString() const;
    bool isNull() const;

    int toInt() const;                            // the value of an integer (0 otherwise)

    // The text accessors return a new zero-terminated text made with new[];
    // the caller releases it with delete[]. On an integer or null value they
    // return the empty text.
    char* toSymbol() const;                       // copy of the stored text
    char* toQuotedString() const;                 // copy of the stored text (a string keeps its quotes)
    char* toString() const;                       // stored text without its first and last
                                                  // character; empty for texts shorter than 2

    // Three-way order: by type code first (integers < symbols < strings < null),
    // then integers by value, symbols byte-wise, strings byte-wise on their
    // contents without the quotes. The result is negative, zero or positive.
    int operator!=(CONSTANT const& other) const;
    bool operator==(CONSTANT const& other) const;
    bool operator<(CONSTANT const& other) const;
    bool operator<=(CONSTANT const& other) const;
    bool operator>(CONSTANT const& other) const;
    bool operator>=(CONSTANT const& other) const;

private:
    void release();                               // frees an owned text; leaves the value null
    void copyFrom(CONSTANT const& other);         // precondition: this holds no text
    void takeFrom(CONSTANT& other) noexcept;      // the same, moving; other is left null

    int type;
    union {
        int value;     // type 0
        char* text;    // types 1 and 2: owned, zero-terminated; null for type 3
    };
};

#endif
