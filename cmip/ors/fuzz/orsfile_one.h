// The registration database writer's reading side on arbitrary file bytes.
#pragma once

#include <cstddef>
#include <cstdint>

int orsFileOne(const uint8_t* data, size_t size);
