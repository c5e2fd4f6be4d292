#include "decode_one.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "qdldate.h"

int qdlDateDecodeOne(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    char out[20];
    std::memset(out, 'x', sizeof out);
    bool stored = qdl::dateFromStored(text, size, out);
    if (stored) {
        // What was read must be a date the writer takes back, unchanged.
        std::string iso, back;
        if (std::strlen(out) != 19 || !qdl::dateToIso(out, iso)) std::abort();
        char again[20];
        if (!qdl::dateFromStored(iso.data(), iso.size(), again) || std::strcmp(again, out) != 0) std::abort();
    }
    std::string copy(text, size);  // as a terminated caller text, up to its first NUL
    std::string iso;
    bool taken = qdl::dateToIso(copy.c_str(), iso);
    if (taken && iso.size() != 19) std::abort();
    return stored ? 0 : 1;
}
