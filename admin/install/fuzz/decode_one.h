// The index-file reader of the installation tools on arbitrary file bytes.
#pragma once

#include <cstddef>
#include <cstdint>

int indexDecodeOne(const uint8_t* data, size_t size);
