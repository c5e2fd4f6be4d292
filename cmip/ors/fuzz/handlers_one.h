// The master's request handlers on arbitrary action information, access
// controls and attribute lists, as a peer can send them.
#pragma once

#include <cstddef>
#include <cstdint>

int orsHandlersOne(const uint8_t* data, size_t size);
