/*
 * Formats a log line with vsnprintf, cut to 2047 characters, and appends it to a global vector.
 */
#include "caught_log.h"

#include <stdarg.h>

#include <cstdio>

std::vector<std::string> logged;

extern "C" int QZuLog(unsigned int, const char*, int, int, const char* fmt, ...) {
    char buf[2048];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    logged.push_back(buf);
    return 1;
}
