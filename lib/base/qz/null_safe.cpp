// Null-safe forms of the standard string and address calls: a null text is
// taken as an empty one, a null target makes the call do nothing.
#include "qzutil.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>

namespace {
const char empty_text[] = "";

inline const char* orEmpty(const char* s) { return s ? s : empty_text; }
}  // namespace

size_t strlen_new(const char* a) { return a ? std::strlen(a) : 0; }

char* strcpy_new(char* s1, const char* s2) {
    if (!s1) return nullptr;
    if (!s2) {
        s1[0] = '\0';
        return s1;
    }
    return std::strcpy(s1, s2);
}

char* strncpy_new(char* s1, const char* s2, size_t n) {
    if (!s1) return nullptr;
    if (!s2) {
        s1[0] = '\0';
        return s1;
    }
    return std::strncpy(s1, s2, n);
}

char* strcat_new(char* s1, const char* s2) {
    if (!s1 || !s2) return nullptr;
    return std::strcat(s1, s2);
}

char* strchr_new(const char* s, int c) {
    if (!s) return nullptr;
    return const_cast<char*>(std::strchr(s, c));
}

char* strdup_new(const char* s) { return s ? strdup(s) : nullptr; }

int strcmp_new(const char* s1, const char* s2) { return std::strcmp(orEmpty(s1), orEmpty(s2)); }

int strncmp_new(const char* s1, const char* s2, size_t n) {
    return std::strncmp(orEmpty(s1), orEmpty(s2), n);
}

int strcoll_new(const char* s1, const char* s2) { return std::strcoll(orEmpty(s1), orEmpty(s2)); }

size_t strspn_new(const char* s1, const char* s2) {
    if (!s1 || !s2) return 0;
    return std::strspn(s1, s2);
}

in_addr_t inet_addr_new(const char* c) { return c ? inet_addr(c) : 0; }

char* inet_ntoa_new(struct in_addr c) { return inet_ntoa(c); }
