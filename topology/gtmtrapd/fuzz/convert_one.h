// One input to the trap-to-entry conversion: the bytes are a decoded trap
// (layout in convert_one.cpp); the entry made, if any, is released.
#pragma once

#include <cstddef>
#include <cstdint>

int gtmTrapConvertOne(const uint8_t* data, size_t size);
