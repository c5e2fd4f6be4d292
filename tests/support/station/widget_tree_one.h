// The widget tree decoder on arbitrary bytes, for the fuzz target and its
// corpus replay.
#pragma once

#include <cstddef>
#include <cstdint>

int widgetTreeOne(const uint8_t* data, size_t size);
