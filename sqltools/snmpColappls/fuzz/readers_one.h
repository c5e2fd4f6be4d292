// One input of each reader of the collector's texts.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes as the dump program's output, line by line, in each mode.
int dumpLinesOne(const uint8_t* data, size_t size);
// The bytes as a description file.
int bangFileOne(const uint8_t* data, size_t size);
// The bytes as mibExpr.conf, its first token the name looked up.
int mibExprOne(const uint8_t* data, size_t size);
