// One data-storage file's bytes through the storage reader.
#pragma once

#include <cstddef>
#include <cstdint>

int gtmStorageReadOne(const uint8_t* data, size_t size);
