// One input for the definition reader: every line of the bytes read as a
// definition line.
#pragma once

#include <cstddef>
#include <cstdint>

int definitionOne(const uint8_t* data, size_t size);
