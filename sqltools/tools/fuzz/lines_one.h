// One input of the trap-log line reader: the bytes as a trap log.
#pragma once

#include <cstddef>
#include <cstdint>

int trapLinesOne(const uint8_t* data, size_t size);
