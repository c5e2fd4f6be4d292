// The decoders of bytes that come from a translating node: the download
// dialogue's string reader, and the node table file the download leaves.
#pragma once

#include <cstddef>
#include <cstdint>

// The first byte picks how many bytes each receive yields (1..256); the
// rest is the peer's byte stream, then read again as a node table file.
int ulvoDecodeOne(const uint8_t* data, size_t size);
