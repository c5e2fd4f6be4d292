/*
 * Declares the uudecode round-trip check that fuzzing and corpus replay share.
 */
#pragma once

#include <cstddef>
#include <cstdint>

int uudecodeOne(const uint8_t* data, size_t size);
