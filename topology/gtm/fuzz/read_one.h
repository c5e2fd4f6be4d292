// One input to the entry file reader: the bytes are the file the manual
// constructor reads; what it built is printed both ways and released.
#pragma once

#include <cstddef>
#include <cstdint>

int gtmEntryReadOne(const uint8_t* data, size_t size);
