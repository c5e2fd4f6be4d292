// One input through a picture decoder, for the corpus replays and libFuzzer.
#pragma once

#include <cstddef>
#include <cstdint>

int gifDecodeOne(const uint8_t* data, size_t size);
int iconTypeFileOne(const uint8_t* data, size_t size);
