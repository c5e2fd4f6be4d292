// One pass of the request readers over arbitrary bytes: the framing, the
// request text's split, every token reader and record reader, and the
// writers over what was read.
#pragma once

#include <cstddef>
#include <cstdint>

int jqzwRequestOne(const uint8_t* data, size_t size);
