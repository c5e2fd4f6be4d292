// qzevlogd's handling of what peers send, on arbitrary octets.
#pragma once

#include <cstddef>
#include <cstdint>

int qzevlogRequestsOne(const uint8_t* data, size_t size);
