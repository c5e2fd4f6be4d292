// The filter grammar on arbitrary bytes: both start symbols, the passes of a
// simple filter, the error report and its place.
#pragma once

#include <cstddef>
#include <cstdint>

int filterTextOne(const uint8_t* data, size_t size);
