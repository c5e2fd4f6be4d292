#pragma once

#include <cstddef>
#include <cstdint>

// Runs one input through every reader of packed presentation addresses,
// network buffers, address records and address texts, with self-checks that
// abort on an inconsistent answer. Returns 0 when the input read as a packed
// address with a network part.
int addrDecodeOne(const uint8_t* data, size_t size);
