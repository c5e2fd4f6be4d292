// One input as a registration file through its reader, with a self-check:
// every entry read, written again as its writers write it, reads back as
// the same entry, and the lookups find only live entries.
#pragma once

#include <cstddef>
#include <cstdint>

// 0 when the input read as a file, else non-zero.
int qzwOrsFileOne(const uint8_t* data, size_t size);
