// One run of the readers of a logged event's values and of a sieve's
// filter attribute over arbitrary octets.
#pragma once
#include <cstddef>
#include <cstdint>

int qzeValueOne(const uint8_t* data, size_t size);
