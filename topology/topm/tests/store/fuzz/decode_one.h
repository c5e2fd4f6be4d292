// One input for the record decoders: the first byte picks the codec (its
// value modulo 8: the five kinds, the older node and interface codecs, any
// record), the rest is the encoded record.
#pragma once

#include <cstddef>
#include <cstdint>

int decodeOneRecord(const uint8_t* data, size_t size);
