// One input through the topology daemon's message readers: the first byte
// picks the reader (a request as the daemon frames it, or one of the reply
// classes as a client reads them), the rest is the message's bytes.
#pragma once

#include <cstddef>
#include <cstdint>

int topmDecodeOne(const uint8_t* data, size_t size);
