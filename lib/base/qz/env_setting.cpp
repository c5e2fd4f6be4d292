#include "qzenvsetting.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

bool qzEnvSetting(const char* program, const char* name, long lo, long hi, long* out) {
    const char* e = std::getenv(name);
    if (!e) return true;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(e, &end, 10);
    if (end == e || *end || errno || v < lo || v > hi) {
        std::fprintf(stderr, "%s: %s must be %ld to %ld, not \"%s\"\n", program, name, lo, hi, e);
        return false;
    }
    *out = v;
    return true;
}
