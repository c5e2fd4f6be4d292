// A slave's taking of one reply of a transfer into its database, on the
// reply's value as arbitrary BER bytes.
#pragma once

#include <cstddef>
#include <cstdint>

int repliesOne(const uint8_t* data, size_t size);
