// The message decoder on arbitrary bytes, with a self-check of what it
// accepts; shared by the libFuzzer entry and the corpus replay.
#pragma once

#include <cstddef>
#include <cstdint>

// Decodes one message. When it decodes and our encoder can write it again,
// the re-encoded message must decode to the same PDU (abort otherwise).
// 0 when the input decoded, -1 when it was refused.
int snmpDecodeOne(const uint8_t* data, size_t size);
