// One input through the PEI or postmaster message reader, with a self-check:
// what reads and is written again must read again and write the very same
// octets. A failed self-check aborts, so the fuzzer and the corpus replay
// report it as a crash.
#pragma once

#include <cstddef>
#include <cstdint>

// 0 when the input read as a message, else non-zero.
int qzcPeiDecodeOne(const uint8_t* data, size_t size);
int qzcPserverDecodeOne(const uint8_t* data, size_t size);
