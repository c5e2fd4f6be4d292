// The refusal of a command line the command does not understand.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "qzusage.h"

void qzUsageExit(int status, const char* format, ...) {
    std::fflush(stdout);
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stderr, format, ap);
    va_end(ap);
    std::fflush(stderr);
    std::exit(status);
}

bool qzIsOptionWord(const char* arg) { return arg && arg[0] == '-' && arg[1] != '\0'; }
