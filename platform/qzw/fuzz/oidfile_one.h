// One input through the OID-file reader: the bytes as the file's text, read
// into a tree, then every name of the tree looked up both ways.
#pragma once
#include <cstddef>
#include <cstdint>

// 0 when the file gave a tree, 1 when it gave none.
int qzwOidFileOne(const uint8_t* data, size_t size);
