// The readers of the trap tools and tralertd on arbitrary bytes: the first
// byte picks the reader, the rest is its input.
#pragma once

#include <cstddef>
#include <cstdint>

int trapTextDecodeOne(const uint8_t* data, size_t size);
