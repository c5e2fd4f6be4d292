// One input through the reading of a manager's octet string as the
// enterprise identifier of a symbol type: the bytes as the octet string.
#pragma once
#include <cstddef>
#include <cstdint>

// 0 when a type was found, 1 when the default came back.
int symbolTypeOne(const uint8_t* data, size_t size);
