// The checksum of a registration database's live lines taken from its bytes
// as they arrive, in blocks of any size: what ORSf::CsumFile would give for
// the file they make, without reading the file again once it is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class ORSstreamSum {
public:
    // The next bytes of the file, the header first.
    void Feed(const unsigned char* data, size_t n);
    // "%04x" of the live lines' sum (a line longer than any entry counts
    // nothing, as it is no entry).
    std::string Sum() const;

private:
    void line(const char* p, size_t n);
    size_t headerLeft_ = 281;  // ORS_HEADER_LEN
    std::string partial_;      // a line begun in an earlier block
    uint16_t sum_ = 0;
    bool skipping_ = false;    // inside a line too long to be an entry
};
