// The token checks the leg oracle's predicates call: the same contracts as
// the library's recognisers, written apart from them. leg's predicates see
// the captured text terminated, but not its length (their yyleng is the
// buffer's room), so the length is taken here.
#include <cstring>

#include "oracle_support.h"
#include "regexp_check.h"

extern "C" int oracle_at_most(const char* digits, const char* limit) {
    int n = static_cast<int>(std::strlen(digits));
    while (n > 1 && *digits == '0') {
        ++digits;
        --n;
    }
    int l = static_cast<int>(std::strlen(limit));
    return n < l || (n == l && std::strncmp(digits, limit, n) <= 0);
}

extern "C" int oracle_wildcard_ip(const char* run) {
    return regexp_check_ipaddr(run) == 0;
}

extern "C" int oracle_wildcard_string(const char* run) {
    return regexp_check_string(run) == 0;
}
