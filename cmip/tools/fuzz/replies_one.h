// evlogreport's handling of a reply of the event log, on arbitrary octets.
#pragma once

#include <cstddef>
#include <cstdint>

int qzeRepliesOne(const uint8_t* data, size_t size);
