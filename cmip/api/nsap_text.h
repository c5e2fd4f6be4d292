// What the three network-address families share: taking a text apart after
// its kind letter, reading numbers, checking digits and handing a finished
// text to the caller's buffer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qzc {

// Copies the text after the kind letter into work (at most limit characters,
// work holds limit + 1). False for a null text or another first character.
bool textAfterLetter(const char* str, char letter, char* work, size_t limit);

// Splits the rest of a text the way strtok does (a separator at the start of
// a field is skipped, so no field is empty), but with the position kept here
// instead of in hidden state, so two splits never disturb each other.
class FieldSplit {
public:
    explicit FieldSplit(char* text) : rest_(text) {}
    // The next field ended by any character of seps; null when none is left.
    // An empty seps takes the whole rest.
    char* next(const char* seps);

private:
    char* rest_;
};

// Cuts work into the address part before the first '@' (returned; null when
// empty) and the community after it, which goes to *community when given.
char* splitCommunity(char* work, int* community);

// The number a decimal text starts with, as atoi reads it (leading blanks, a
// sign, digits up to the first other character; no digits give 0), wrapping
// instead of overflowing.
int32_t leadingNumber(const char* text);

bool allDecimalDigits(const char* text);
bool allHexDigits(const char* text);
// Value of one hexadecimal digit, -1 for any other character.
int hexValue(char c);

// Hands text to out when its length plus 2 does not exceed maxlen: 0, else
// -1 with out left as it was.
int putText(const char* text, char* out, int maxlen);

// Length of a text held in a fixed field of n characters, or -1 when the
// field has no terminator (a record that came from elsewhere).
int boundedLength(const char* field, size_t n);

}  // namespace qzc
