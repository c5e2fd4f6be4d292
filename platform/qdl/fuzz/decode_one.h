// The date-time readers of libqdl on arbitrary bytes: a value read back from
// a database file, and the same bytes as a caller's date text.
#pragma once

#include <cstddef>
#include <cstdint>

int qdlDateDecodeOne(const uint8_t* data, size_t size);
