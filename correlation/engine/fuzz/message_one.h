// An engine message's body from a peer, arbitrary bytes behind a sound
// header: the receive reads no further than the body, and every Block it
// accepts goes through the trap decoder.
#pragma once

#include <cstddef>
#include <cstdint>

int zrcorrMessageOne(const uint8_t* data, size_t size);
