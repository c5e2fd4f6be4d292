// One input to the graph wire's decoders. The first byte picks the decoder:
// 0 an entry, 1 a logical message (flag, buffer header, entry), 2 a run of
// 256-byte packets through the reassembly, 3 the octet-string text form; the
// rest is the input.
#pragma once

#include <cstddef>
#include <cstdint>

int zrotDecodeOne(const uint8_t* data, size_t size);
