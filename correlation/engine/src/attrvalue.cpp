// Typed attribute values and their comparisons.
#include "attrvalue.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace {

// strtol of the text at 32 bits: saturating at the signed limits.
int32_t textAsLong(const zrcString& t) {
    const char* s = t.c_str() ? t.c_str() : "";
    long v = std::strtol(s, nullptr, 0);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace

AttrValue::AttrValue(const char* text) : type_(STRING), text_(text) {}
AttrValue::AttrValue(const zrString& text) : type_(STRING), text_(text) {}
AttrValue::AttrValue(int32_t number) : type_(LONG), number_(static_cast<uint32_t>(number)) {}
AttrValue::AttrValue(uint32_t number) : type_(ULONG), number_(number) {}

AttrValue::AttrValue(const AttrValue& other) : type_(other.type_), number_(other.number_) {
    if (type_ == STRING) text_ = other.text_;
}

AttrValue& AttrValue::operator=(const AttrValue& other) {
    if (this == &other) return *this;
    type_ = other.type_;
    text_ = other.text_;
    number_ = other.number_;
    return *this;
}

zrcString AttrValue::asString() const {
    switch (type_) {
    case LONG:
        return zrcString(static_cast<long>(static_cast<int32_t>(number_)));
    case ULONG:
        return zrcString(static_cast<unsigned long>(number_));
    case STRING:
        return text_;
    default:
        return zrcString();
    }
}

int32_t AttrValue::asLong() const {
    switch (type_) {
    case LONG:
        return static_cast<int32_t>(number_);
    case ULONG:
        return number_ >= 0x80000000u ? 0 : static_cast<int32_t>(number_);
    case STRING:
        return textAsLong(text_);
    default:
        return 0;
    }
}

uint32_t AttrValue::asUnsigned() const {
    switch (type_) {
    case LONG:
        return static_cast<int32_t>(number_) < 0 ? 0 : number_;
    case ULONG:
        return number_;
    case STRING:
        return static_cast<uint32_t>(textAsLong(text_));
    default:
        return 0;
    }
}

bool AttrValue::operator==(const AttrValue& o) const {
    switch (type_) {
    case LONG:
        return asLong() == o.asLong();
    case ULONG:
        return number_ == o.asUnsigned();
    case STRING:
        return text_ == o.asString();
    default:
        return false;
    }
}

bool AttrValue::operator>(const AttrValue& o) const {
    switch (type_) {
    case LONG:
        return asLong() > o.asLong();
    case ULONG:
        return number_ > o.asUnsigned();
    case STRING:
        return text_ > o.asString();
    default:
        return false;
    }
}

bool AttrValue::operator<(const AttrValue& o) const {
    switch (type_) {
    case LONG:
        return asLong() < o.asLong();
    case ULONG:
        return number_ < o.asUnsigned();
    case STRING:
        return text_ < o.asString();
    default:
        return false;
    }
}

bool AttrValue::operator==(const zrString& text) const {
    if (type_ == STRING) return text_ == text;
    return *this == AttrValue(text);
}

bool AttrValue::operator==(const char* text) const {
    if (type_ == STRING) return text_ == text;
    return *this == AttrValue(text);
}

bool AttrValue::operator==(uint32_t number) const {
    if (type_ == ULONG) return number_ == number;
    return *this == AttrValue(number);
}

std::ostream& operator<<(std::ostream& os, const AttrValue& v) {
    os << "(";
    switch (v.type()) {
    case AttrValue::NULLTYPE:
        os << "NULL";
        break;
    case AttrValue::LONG:
        os << "long," << v.asLong();
        break;
    case AttrValue::ULONG:
        os << "ulong," << v.asUnsigned();
        break;
    case AttrValue::STRING:
        os << "char," << v.asString();
        break;
    default:
        os << "\?\?\?";
    }
    return os << ")";
}
