/*
 * Takes address texts apart and puts finished ones out for the address families. A family copies
 * the text behind its kind letter into a work buffer, which FieldSplit then cuts in place by
 * writing terminators over separators. The fields are pointers into that buffer, so it must be
 * writable and outlive them. Numbers and digits are then read from the fields, and putText hands a
 * finished text to the caller.
 */
#include "nsap_text.h"

#include <cctype>
#include <cstring>

#include "qzutil.h"

namespace qzc {

bool textAfterLetter(const char* str, char letter, char* work, size_t limit) {
    if (!str || !work || str[0] != letter) return false;
    strncpy_new(work, str + 1, limit);
    work[limit] = '\0';
    return true;
}

char* FieldSplit::next(const char* seps) {
    if (!rest_) return nullptr;
    rest_ += std::strspn(rest_, seps);
    if (*rest_ == '\0') {
        rest_ = nullptr;
        return nullptr;
    }
    char* field = rest_;
    char* end = field + std::strcspn(field, seps);
    if (*end == '\0') {
        rest_ = nullptr;
    } else {
        *end = '\0';
        // The next search starts behind the overwritten separator, so it may use other separators
        // than this one.
        rest_ = end + 1;
    }
    return field;
}

char* splitCommunity(char* work, int* community) {
    FieldSplit split(work);
    char* address = split.next("@");
    const char* number = split.next("");
    if (number) *community = leadingNumber(number);
    return address;
}

int32_t leadingNumber(const char* text) {
    if (!text) return 0;
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) value = value * 10u + static_cast<uint32_t>(*text - '0');
    // Working unsigned makes the wrap well defined: "4294967297" gives 1.
    return static_cast<int32_t>(negative ? 0u - value : value);
}

bool allDecimalDigits(const char* text) {
    for (; text && *text; ++text)
        if (*text < '0' || *text > '9') return false;
    return true;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool allHexDigits(const char* text) {
    for (; text && *text; ++text)
        if (hexValue(*text) < 0) return false;
    return true;
}

int putText(const char* text, char* out, int maxlen) {
    if (!text || !out) return -1;
    size_t len = strlen_new(text);
    // maxlen is tested first because the subtraction is unsigned and would wrap below 2. Five
    // characters need a maxlen of at least 7.
    if (maxlen < 2 || len > static_cast<size_t>(maxlen) - 2) return -1;
    std::memcpy(out, text, len + 1);
    return 0;
}

int boundedLength(const char* field, size_t n) {
    const void* nul = std::memchr(field, '\0', n);
    return nul ? static_cast<int>(static_cast<const char*>(nul) - field) : -1;
}

}  // namespace qzc
