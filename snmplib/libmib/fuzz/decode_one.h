// The two readers of outside bytes in the MIB library, each run on one input.
#pragma once

#include <cstddef>
#include <cstdint>

// An SMI module text: read, compiled, written and read back as a compiled file.
int mibModuleOne(const uint8_t* data, size_t size);
// A compiled MIB file: checked, then every node's name looked up both ways.
int mibCompiledOne(const uint8_t* data, size_t size);
