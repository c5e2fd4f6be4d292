// The local registration file's reader, and the start-up file's, on
// arbitrary bytes.
#pragma once

#include <cstddef>
#include <cstdint>

int lrfOne(const uint8_t* data, size_t size);
int sufOne(const uint8_t* data, size_t size);
