// One drop value through the editor's reading of it.
#pragma once

#include <cstddef>
#include <cstdint>

int rseditDropOne(const uint8_t* data, size_t size);
