// One input through QZcDecode, with a self-check: what decodes must encode
// again, and that encoding must decode to the very same octets once more
// (the reading of a form is the inverse of its writing). A failed
// self-check aborts, so the fuzzer and the corpus replay report it.
#pragma once

#include <cstddef>
#include <cstdint>

// 0 when the input decoded, else non-zero.
int qzcmapiDecodeOne(const uint8_t* data, size_t size);
