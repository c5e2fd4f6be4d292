// One input through the message decoder: the wire bytes of a message as
// receive would take them, then every parameter read back by its own type.
#pragma once
#include <cstddef>
#include <cstdint>

// 0 when the message decoded, -1 when it was refused.
int qzwDecodeOne(const uint8_t* data, size_t size);
