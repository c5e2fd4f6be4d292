// One input of the shpmon.conf reader: the bytes as the file, read, and its
// rewrite read back to the same settings.
#pragma once

#include <cstddef>
#include <cstdint>

int shpmonConfOne(const uint8_t* data, size_t size);
