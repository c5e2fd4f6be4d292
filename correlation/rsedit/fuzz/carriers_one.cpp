/*
 * Parses the input bytes as a carriers file and aborts, which the fuzzer reports as a crash, if a
 * carrier is empty, longer than the whole input, or holds a blank or null.
 */
#include "carriers_one.h"

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string>

#include "CarriersFile.h"

int rseditCarriersOne(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    for (const std::string& c : carriers::parse(in)) {
        if (c.empty() || c.size() > size) std::abort();
        // The cast is needed because isspace is undefined for negative values, which a plain char
        // can hold.
        for (char ch : c)
            if (std::isspace(static_cast<unsigned char>(ch)) || ch == '\0') std::abort();
    }
    return 0;
}
