// One input of each object-class decoder: the bytes as a definition file
// (read through as a syntax check does) and as mib.odi (loaded, written back
// and listed).
#pragma once

#include <cstddef>
#include <cstdint>

int mocutilParserOne(const uint8_t* data, size_t size);
int mocutilMibFileOne(const uint8_t* data, size_t size);
