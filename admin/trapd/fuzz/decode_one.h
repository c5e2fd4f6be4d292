// trapd's readers of its own state files on arbitrary bytes: the key file of
// the informs taken and the mark of the highest number given.
#pragma once

#include <cstddef>
#include <cstdint>

int trapdStateDecodeOne(const uint8_t* data, size_t size);
