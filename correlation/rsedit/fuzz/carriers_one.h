// One input of the carriers file reader: whatever the file holds, each
// carrier named is one non-empty word without blanks.
#pragma once

#include <cstddef>
#include <cstdint>

int rseditCarriersOne(const uint8_t* data, size_t size);
