// AttrValue: the engine's typed value (NULL, long, unsigned long, string) of
// event attributes, global variables and rule literals.
//
// Comparisons are decided by the left value's type, the right one converted
// to it, so they are not symmetric: the string '5' equals the long 5, but
// the long 5 equals the string '0x5' while '0x5' does not equal 5. NULL is
// equal to nothing, not even NULL. Longs are 32 bits.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "zrstring.h"

class AttrValue {
public:
    enum Type : int { NULLTYPE = 0, LONG = 1, ULONG = 2, STRING = 3 };

    AttrValue() = default;
    AttrValue(const char* text);
    AttrValue(const zrString& text);
    AttrValue(int32_t number);
    AttrValue(uint32_t number);
    AttrValue(const AttrValue& other);
    AttrValue& operator=(const AttrValue& other);
    ~AttrValue() = default;

    Type type() const { return type_; }
    // The text of a STRING value, in place (empty for the other types).
    const zrcString& text() const { return text_; }
    zrcString asString() const;
    void getString(zrcString& out) const { out = asString(); }
    int32_t asLong() const;
    void getLong(int32_t& out) const { out = asLong(); }
    uint32_t asUnsigned() const;
    void getUnsigned(uint32_t& out) const { out = asUnsigned(); }

    bool operator==(const AttrValue& other) const;
    bool operator!=(const AttrValue& other) const { return !(*this == other); }
    bool operator>(const AttrValue& other) const;
    bool operator>=(const AttrValue& other) const { return *this > other || *this == other; }
    bool operator<(const AttrValue& other) const;
    bool operator<=(const AttrValue& other) const { return *this < other || *this == other; }
    bool operator==(const zrString& text) const;
    bool operator==(const char* text) const;
    bool operator==(uint32_t number) const;

    // For the printing of unknown type codes only.
    void setTypeCode(int code) { type_ = static_cast<Type>(code); }

private:
    Type type_ = NULLTYPE;
    zrcString text_;
    uint32_t number_ = 0;
};

// "(NULL)", "(long,N)", "(ulong,N)", "(char,text)", "(???)".
std::ostream& operator<<(std::ostream& os, const AttrValue& v);
