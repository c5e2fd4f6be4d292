// Reference-counted text strings.
#include "zrotsstring.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Room for any long or unsigned long in decimal, sign and NUL included.
enum { NUMBER_BUFFER = 24 };

// Implements text strings that share a counted srep and separate from it before a change. Copying
// a string only raises the count n, and the last holder to let go deletes the srep. Writers first
// call unhookSrep, when the old text is to be replaced, or unhookAndCopySrep, when it must be
// kept. The array s may be null for an empty string, so readers go through orEmpty or check the
// length first.
const char* orEmpty(const char* t) { return t != nullptr ? t : ""; }

}  // namespace

SString::srep::~srep() { free(s); }

SString::SString() : p(new srep) {}

SString::SString(const char* text) : p(new srep) { *this = text; }

SString::SString(const SString& other) : p(other.p) { p->n++; }

SString::~SString() { deleteSrep(); }

// Leaves p null, so a caller other than the destructor must assign a new srep before the string is
// used again.
void SString::deleteSrep() {
    if (p == nullptr) return;
    if (p->n < 2) {
        delete p;
    } else {
        p->n--;
    }
    p = nullptr;
}

// The old text is not carried over when the srep was shared, and a sole holder keeps its array for
// reuse.
void SString::unhookSrep() {
    if (p->n > 1) {
        p->n--;
        p = new srep;
    }
}

// Makes room for count more characters and the NUL but leaves length unchanged; append updates it
// after writing.
void SString::unhookAndCopySrep(unsigned int count) {
    size_t size = static_cast<size_t>(p->length) + count + 1;
    if (p->n > 1) {
        srep* fresh = new srep;
        fresh->s = static_cast<char*>(malloc(size));
        if (p->s != nullptr) memcpy(fresh->s, p->s, p->length + 1);
        else fresh->s[0] = '\0';
        fresh->length = p->length;
        p->n--;
        p = fresh;
        return;
    }
    char* grown = static_cast<char*>(realloc(p->s, size));
    if (grown == nullptr) abort();
    // With a null array realloc acts as malloc and returns uninitialized memory, so the empty text
    // needs its NUL.
    if (p->s == nullptr) grown[0] = '\0';
    p->s = grown;
}

SString& SString::operator=(const SString& other) {
    srep* taken = other.p;  // other may be this string
    // Counted before the old srep is released; otherwise assigning a string to itself could delete
    // the srep it is about to keep.
    taken->n++;
    deleteSrep();
    p = taken;
    return *this;
}

SString& SString::operator=(const char* text) {
    size_t n = strlen(orEmpty(text));
    if (n == 0) {
        unhookSrep();
        if (p->s != nullptr) p->s[0] = '\0';
        p->length = 0;
        return *this;
    }
    // The text may be this string's own: copy it before the array moves.
    std::string copy(text, n);
    unhookSrep();
    char* grown = static_cast<char*>(realloc(p->s, n + 1));
    if (grown == nullptr) abort();
    p->s = grown;
    memcpy(p->s, copy.data(), n + 1);
    p->length = static_cast<uint32_t>(n);
    return *this;
}

SString& SString::operator=(long value) {
    char b[NUMBER_BUFFER];
    snprintf(b, sizeof b, "%ld", value);
    return *this = b;
}

// Joins text and the arguments after it, at most 20 parts in total. With fewer, the list must end
// in a null char pointer. A null first part counts as empty, and if all parts are empty the string
// keeps its old value.
SString& SString::Equals(const char* text, ...) {
    struct strings {
        const char* s;
        size_t l;
    } parts[20];
    int count = 0;
    size_t sum = 0;
    parts[count++] = {orEmpty(text), strlen(orEmpty(text))};
    va_list ap;
    va_start(ap, text);
    for (const char* t; count < 20 && (t = va_arg(ap, const char*)) != nullptr;) parts[count++] = {t, strlen(t)};
    va_end(ap);
    for (int i = 0; i < count; i++) sum += parts[i].l;
    if (sum == 0) return *this;
    // Joined in a separate string first, so a part may point into this string's own text.
    std::string joined;
    joined.reserve(sum);
    for (int i = 0; i < count; i++) joined.append(parts[i].s, parts[i].l);
    return *this = joined.c_str();
}

BOOL SString::operator==(const SString& other) const {
    if (p->length != other.p->length) return 0;
    return p->length == 0 || memcmp(p->s, other.p->s, p->length) == 0 ? 1 : 0;
}

BOOL SString::operator==(const char* text) const { return strcmp(orEmpty(p->s), orEmpty(text)) == 0 ? 1 : 0; }

// Asks whether this string occurs within the other: "bc" is in "abcd". An empty other contains
// nothing, not even an empty string, because it is tested first.
BOOL SString::IsIn(const SString& other) const {
    if (other.p->length == 0) return 0;
    if (p->length == 0) return 1;
    return strstr(other.p->s, p->s) != nullptr ? 1 : 0;
}

void SString::append(const char* text, unsigned int count) {
    if (count == 0) return;
    std::string copy(text, count);  // text may be this string's own
    unhookAndCopySrep(count);
    memcpy(p->s + p->length, copy.data(), count);
    p->length += count;
    p->s[p->length] = '\0';
}

SString& SString::operator+=(const char* text) {
    append(orEmpty(text), static_cast<unsigned int>(strlen(orEmpty(text))));
    return *this;
}

SString& SString::operator+=(const SString& other) {
    append(orEmpty(other.p->s), other.p->length);
    return *this;
}

SString& SString::operator+=(long value) {
    char b[NUMBER_BUFFER];
    snprintf(b, sizeof b, "%ld", value);
    return *this += b;
}

SString& SString::operator+=(unsigned long value) {
    char b[NUMBER_BUFFER];
    snprintf(b, sizeof b, "%lu", value);
    return *this += b;
}

// Cuts from the first occurrence of the pattern to the end, not just the pattern: "abc.def"
// stripped of "." leaves "abc". Strings that shared the text keep it whole, since the assignment
// separates this one first.
SString& SString::Strip(const char* pattern) {
    if (pattern == nullptr || *pattern == '\0' || p->s == nullptr) return *this;
    const char* at = strstr(p->s, pattern);
    if (at == nullptr) return *this;
    size_t keep = static_cast<size_t>(at - p->s);
    std::string kept(p->s, keep);
    return kept.empty() ? (*this = "") : (*this = kept.c_str());
}
