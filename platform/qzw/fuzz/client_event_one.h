// One input through the client's event delivery: the wire bytes of a message
// the map program might send, taken as it arrives and handed to the
// registered procedures of every kind (with and without a capability list).
#pragma once
#include <cstddef>
#include <cstdint>

// 0 when the bytes decoded as a message, -1 when they were refused.
int qzwClientEventOne(const uint8_t* data, size_t size);
