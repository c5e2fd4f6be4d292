// The dump stand-in's readers on arbitrary bytes: the bytes as a selection
// condition and as trap log lines.
#pragma once

#include <cstddef>
#include <cstdint>

int dumpOne(const uint8_t* data, size_t size);
