// One connection's bytes, whatever they are, read through the connection's
// buffer and served by the real dispatch and interest messages (and the
// tests' own request table) until the connection ends. Shared by the corpus
// replay and the fuzz target.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dispatchfuzz {

// Sets up what the dispatch needs once per process; the signal handlers of
// the driver (libFuzzer, the sanitizers) stay in place.
void prepare();
// The number of requests served before the connection ended.
int serve(const uint8_t* data, size_t size);

}  // namespace dispatchfuzz
