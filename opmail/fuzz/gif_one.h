/*
 * Declares the GIF round-trip check that fuzzing and corpus replay share.
 */
#pragma once

#include <cstddef>
#include <cstdint>

int gifOne(const uint8_t* data, size_t size);
