// One input through the filter text parser. What it accepts must convert
// into the sieve-construct attribute and encode; whatever it holds, the
// parser must end without reading past it or leaking what it made.
#pragma once

#include <cstddef>
#include <cstdint>

int emsParseOne(const uint8_t* data, size_t size);
