/*
 * Input the decoder refuses returns 1; accepted input must survive another encoding and decoding
 * unchanged, or the process aborts.
 */
#include "uudecode_one.h"

#include <cstdlib>
#include <string>

#include "UuCode.h"

// Decoded bytes encode and decode to themselves.
int uudecodeOne(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    if (!uudecode(std::string(reinterpret_cast<const char*>(data), size), &out)) return 1;
    std::vector<uint8_t> again;
    if (!uudecode(uuencode(out, "x"), &again) || again != out) abort();
    return 0;
}
