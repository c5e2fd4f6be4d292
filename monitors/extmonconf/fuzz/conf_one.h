// One input of the configuration program's reader: the bytes as an
// application's configuration file, read after the defaults, the host
// answered without the resolver.
#pragma once

#include <cstddef>
#include <cstdint>

int extmonconfConfOne(const uint8_t* data, size_t size);
