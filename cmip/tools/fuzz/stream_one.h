// One run of the operation stream readers over arbitrary octets.
#pragma once
#include <cstddef>
#include <cstdint>

int qzeStreamOne(const uint8_t* data, size_t size);
