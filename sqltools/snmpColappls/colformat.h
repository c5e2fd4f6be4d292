// printf into a string, for the messages of the collection tools.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

inline std::string colvfmt(const char* fmt, va_list ap) {
    va_list again;
    // Printing uses up an argument list, so the measuring pass gets a copy and ap stays whole for
    // the second.
    va_copy(again, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, again);
    va_end(again);
    if (n < 0) return std::string();
    // The extra byte is for the NUL that vsnprintf writes; the resize below drops it.
    std::string out(size_t(n) + 1, '\0');
    std::vsnprintf(&out[0], out.size(), fmt, ap);
    out.resize(size_t(n));
    return out;
}

inline std::string colfmt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
inline std::string colfmt(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string out = colvfmt(fmt, ap);
    va_end(ap);
    return out;
}
