// The five display formats of integer fields. Values are 32 bits wide: the
// unsigned formats show the value's own 32 bits, never a sign-extended long,
// and text naming more than 32 bits is refused rather than cut down. Text is
// read the way the dialogs always read it: the number at its start counts and
// whatever follows it is left unread, so "12abc" is 12.
#include <stdint.h>
#include <stdio.h>

#include "objdialogs/FieldEditor.h"

namespace {

char formatted[64];

}  // namespace

const char* formatInteger(int value, int policy) {
    unsigned long bits = static_cast<uint32_t>(value);
    switch (policy) {
    case integerAsUnsigned: snprintf(formatted, sizeof formatted, "%lu", bits); break;
    case integerAsHex: snprintf(formatted, sizeof formatted, "0x%lX", bits); break;
    case integerAsOctal: snprintf(formatted, sizeof formatted, "0x%lo", bits); break;
    case integerAsIpAddress:
        snprintf(formatted, sizeof formatted, "%0d.%0d.%0d.%0d", static_cast<int>((bits >> 24) & 0xFF),
                 static_cast<int>((bits >> 16) & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                 static_cast<int>(bits & 0xFF));
        break;
    default: snprintf(formatted, sizeof formatted, "%ld", static_cast<long>(value)); break;
    }
    return formatted;
}

bool parseInteger(const char* text, int policy, int* value) {
    if (text == nullptr || value == nullptr) return false;
    if (policy == integerAsIpAddress) {
        unsigned long part[4] = {0, 0, 0, 0};
        if (sscanf(text, "%lu.%lu.%lu.%lu", &part[0], &part[1], &part[2], &part[3]) != 4) return false;
        uint32_t bits = 0;
        for (unsigned long p : part) {
            if (p > 255) return false;
            bits = (bits << 8) | static_cast<uint32_t>(p);
        }
        *value = static_cast<int>(bits);
        return true;
    }
    if (policy == integerAsUnsigned || policy == integerAsHex || policy == integerAsOctal) {
        const char* format = policy == integerAsUnsigned ? "%lu" : policy == integerAsHex ? "0x%lX" : "0x%lo";
        unsigned long number = 0;
        if (sscanf(text, format, &number) != 1) return false;
        // A minus sign wraps the reader's result past 32 bits: refused too.
        if (number > UINT32_MAX) return false;
        *value = static_cast<int>(static_cast<uint32_t>(number));
        return true;
    }
    long number = 0;
    if (sscanf(text, "%li", &number) != 1) return false;
    // Either reading of 32 bits is accepted: -1 and 0xFFFFFFFF are one value.
    if (number < INT32_MIN || number > static_cast<long>(UINT32_MAX)) return false;
    *value = static_cast<int>(static_cast<uint32_t>(number));
    return true;
}
