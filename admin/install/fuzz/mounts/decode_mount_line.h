// The mount-table reader of the tree walker on arbitrary lines.
#pragma once

#include <cstddef>
#include <cstdint>

int mountLineDecodeOne(const uint8_t* data, size_t size);
