// The filter-file layer's list and get on a file of arbitrary bytes.
#pragma once

#include <cstddef>
#include <cstdint>

int filterFileOne(const uint8_t* data, size_t size);
