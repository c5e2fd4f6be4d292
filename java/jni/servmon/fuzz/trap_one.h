// One decoded trap through the service monitor's dispatch plan.
#pragma once

#include <cstddef>
#include <cstdint>

// 0 when the bytes decoded as a trap, -1 otherwise.
int servmonTrapOne(const uint8_t* data, size_t size);
