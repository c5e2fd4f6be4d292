// One input through the field-definition file reader: the bytes as a file's
// text; what it declares is written back out and read again, unchanged.
#pragma once
#include <cstddef>
#include <cstdint>

// 0 when the file was taken, 1 when it was refused.
int fieldFileOne(const uint8_t* data, size_t size);
