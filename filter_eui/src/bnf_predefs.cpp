// Token-class recognisers: each is handed the text at the current position
// and gives the number of characters it takes, or -1. Numbers are compared by
// their digits, so a digit run of any length is judged without overflow.
#include <cctype>
#include <cstring>
#include <string>

#include "bnf_parser.h"
#include "filter_lang.h"
#include "regexp_check.h"

namespace {

size_t digitRun(const char* text) {
    size_t n = 0;
    while (text[n] >= '0' && text[n] <= '9') ++n;
    return n;
}

// True when the n digits at p have a value of at most limit (a digit text).
bool atMost(const char* p, size_t n, const char* limit) {
    while (n > 1 && *p == '0') {
        ++p;
        --n;
    }
    size_t l = std::strlen(limit);
    if (n != l) return n < l;
    return std::strncmp(p, limit, n) <= 0;
}

// An optional "-" and a digit run within -low..high: the length or -1.
int signedWithin(const char* text, const char* low, const char* high) {
    bool neg = *text == '-';
    size_t n = digitRun(text + neg);
    if (n == 0) return -1;
    if (!atMost(text + neg, n, neg ? low : high)) return -1;
    return static_cast<int>(n + neg);
}

int quoted(const char* text, char q) {
    if (*text != q) return -1;
    size_t i = 1;
    while (text[i] && text[i] != '\n' && text[i] != q) ++i;
    return text[i] == q ? static_cast<int>(i + 1) : -1;
}

bool asciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The run the wildcard classes hand to their check.
size_t wildcardRun(const char* text) {
    size_t n = 0;
    for (;; ++n) {
        char c = text[n];
        if (c == '\0' || c == '\n' || c == ')' || c == ' ' || asciiLetter(c)) return n;
    }
}

int wildcard(const char* text, int (*check)(const char*)) {
    size_t n = wildcardRun(text);
    if (n == 0) return -1;
    std::string run(text, n);
    return check(run.c_str()) == 0 ? static_cast<int>(n) : -1;
}

}  // namespace

int par_predef_BYTE(const char* text) {
    size_t n = digitRun(text);
    return n && atMost(text, n, "255") ? static_cast<int>(n) : -1;
}

int par_predef_INTEGER(const char* text) {
    size_t n = digitRun(text);
    return n && atMost(text, n, "65535") ? static_cast<int>(n) : -1;
}

int par_predef_SDINTEGER(const char* text) {
    bool neg = *text == '-';
    size_t n = digitRun(text + neg);
    return n ? static_cast<int>(n + neg) : -1;
}

int par_predef_DQSTRING(const char* text) { return quoted(text, '"'); }
int par_predef_SQSTRING(const char* text) { return quoted(text, '\''); }
int par_predef_BQSTRING(const char* text) { return quoted(text, '`'); }

int par_predef_IDENTIFIER(const char* text) {
    unsigned char c = static_cast<unsigned char>(*text);
    if (!(std::isalpha(c) || c == '_')) return -1;
    size_t n = 1;
    for (;; ++n) {
        unsigned char d = static_cast<unsigned char>(text[n]);
        if (!(std::isalnum(d) || d == '_' || d == '-' || d == '.')) return static_cast<int>(n);
    }
}

int par_predef_WCARDIPADDR(const char* text) { return wildcard(text, regexp_check_ipaddr); }
int par_predef_WCARDSTRING(const char* text) { return wildcard(text, regexp_check_string); }

int par_predef_FILENAME(const char* text) {
    size_t n = 0;
    for (;; ++n) {
        unsigned char c = static_cast<unsigned char>(text[n]);
        if (!((c >= '-' && c <= '~') || c == '+' || c == '$')) break;
    }
    return n ? static_cast<int>(n) : -1;
}

int par_predef_EMPTY(const char*) { return 0; }

int par_predef_SBYTE(const char* text) { return signedWithin(text, "128", "127"); }
int par_predef_SHORT(const char* text) { return signedWithin(text, "32768", "32767"); }

int par_predef_DIGITS(const char* text) {
    size_t n = digitRun(text);
    return n ? static_cast<int>(n) : -1;
}

int par_predef_NONIDSTART(const char* text) {
    unsigned char c = static_cast<unsigned char>(*text);
    if (c == '\0' || std::isalpha(c) || c == '_') return -1;
    return 1;
}
