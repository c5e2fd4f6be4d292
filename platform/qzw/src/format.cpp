// Readable texts of map and symbol values.
#include "qzwformat.h"

#include <cstdio>
#include <cstring>

namespace {

// Per-thread ring of result buffers: a printf may take several results.
char* nextBuffer() {
    // A result stays valid until the same thread has asked for QZW_FORMAT_RING more buffers, and
    // then its slot is written again. Callers that keep a text longer must copy it.
    thread_local char ring[QZW_FORMAT_RING][64];
    thread_local unsigned next = 0;
    char* b = ring[next];
    next = (next + 1) % QZW_FORMAT_RING;
    return b;
}

const char* unknownValue(long long value) {
    char* b = nextBuffer();
    snprintf(b, 64, "Unknown (%lld)", value);
    return b;
}

const char* decimal(unsigned int value) {
    char* b = nextBuffer();
    snprintf(b, 64, "%u", value);
    return b;
}

// The name of value in names[first ..], else the unknown text.
template <size_t N>
const char* named(const char* const (&names)[N], int first, int value) {
    // The subtraction is done in long long, so that the smallest int minus 1 does not overflow.
    // With first 1 and three names, value 3 gives index 2 and the last name, while value 0 gives
    // index -1 and the text "Unknown (0)".
    long long at = static_cast<long long>(value) - first;
    if (at < 0 || at >= static_cast<long long>(N)) return unknownValue(value);
    return names[at];
}

}  // namespace

extern "C" {

const char* QZwFormatTime(time_t t) {
    char* b = nextBuffer();
    struct tm parts;
    // A time that cannot be split into a date, or whose text does not fit, is shown as its plain
    // number instead.
    if (!localtime_r(&t, &parts) || strftime(b, 64, "%Y-%m-%d %H:%M:%S", &parts) == 0)
        snprintf(b, 64, "%lld", static_cast<long long>(t));
    return b;
}

const char* QZwFormatObjectId(QZwObjectId id) { return decimal(id); }
const char* QZwFormatSubmapId(unsigned int id) { return decimal(id); }
const char* QZwFormatSymbolId(unsigned int id) { return decimal(id); }

const char* QZwFormatStatusType(int status) {
    static const char* const names[] = {"None",      "Unknown",      "Normal", "Marginal", "Critical",
                                        "Unmanaged", "Acknowledged", "User1",  "User2",    "Unreachable"};
    return named(names, 0, status);
}

// This hands back the caller's own pointer and takes no ring buffer, so the result lives as long
// as the argument does.
const char* QZwFormatSymbolType(const char* symbolType) { return symbolType ? symbolType : ""; }

const char* QZwFormatLayoutStyle(int style) {
    static const char* const names[] = {"None", "Point To Point", "Row/Column",          "Bus",
                                        "Star", "Ring",           "Multiple Connection", "Tree"};
    return named(names, 0, style);
}

const char* QZwFormatSubmapPolicy(int policy) {
    static const char* const names[] = {"Shared", "Exclusive", "Meta-Connection"};
    return named(names, 1, policy);
}

const char* QZwFormatSymbolVariety(int variety) {
    static const char* const names[] = {"Icon", "Connection"};
    return named(names, 1, variety);
}

const char* QZwFormatPlaneType(unsigned int plane) {
    if (plane == 0) return "None";
    if (plane == 2) return "Application";
    if (plane == 4) return "User";
    if (plane == 6) return "Application+User";
    char* b = nextBuffer();
    b[0] = 0;
    // The values 0, 2, 4 and 6 have returned above, so some other bit is set here and the hex part
    // is not zero. Plane 7 gives "Application+User+0x1" and plane 8 gives "0x8". The longest
    // result has 27 characters, well within the 64 of the buffer.
    if (plane & 2) strcat(b, "Application+");
    if (plane & 4) strcat(b, "User+");
    snprintf(b + strlen(b), 64 - strlen(b), "0x%x", plane & ~6u);
    return b;
}

const char* QZwFormatStatusSource(int source) {
    static const char* const names[] = {"Object", "Compound", "Symbol"};
    return named(names, 1, source);
}

const char* QZwFormatPlacementType(int placement) {
    static const char* const names[] = {"None", "Coordinates", "Sequence", "Star Center"};
    return named(names, 0, placement);
}

const char* QZwFormatBehavior(int behavior) {
    static const char* const names[] = {"Explode", "Execute"};
    return named(names, 1, behavior);
}

}  // extern "C"
