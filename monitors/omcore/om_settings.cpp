/*
 * Turns an environment variable into a bounded integer; unset, empty, malformed or overflowing
 * text gives the fallback.
 */
#include "om_settings.h"

#include <cstdlib>

int omSettingMs(const char* name, int fallback, int min) {
    const char* v = getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    long n = strtol(v, &end, 10);
    return (*end == '\0' && n >= min && n <= 100000000L) ? static_cast<int>(n) : fallback;
}
