#include "extmon_msg.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

QZ_DEFINE_MSG_CATALOG(extmonMsg, "extmon.cat", Program)

namespace {

std::string vformat(const char* fmt, va_list ap) {
    va_list again;
    va_copy(again, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, ap);
    std::string out;
    if (n > 0) {
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), fmt, again);
        out.assign(buf.data(), static_cast<size_t>(n));
    }
    va_end(again);
    return out;
}

}  // namespace

std::string omMsg(int n, const char* fallback, ...) {
    va_list ap;
    va_start(ap, fallback);
    std::string out = vformat(extmonMsg(1, n, fallback), ap);
    va_end(ap);
    return out;
}

std::string omFormat(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string out = vformat(fmt, ap);
    va_end(ap);
    return out;
}
