// One input through the import files' field splitter: the bytes as a file's
// text, each line split with both delimiters, the first as the heading.
#pragma once
#include <cstddef>
#include <cstdint>

// Always 0: the splitter takes every line.
int importFileOne(const uint8_t* data, size_t size);
