#pragma once

#include <cstddef>
#include <cstdint>

// Runs one input through the client's receive over a socket: the input is
// what pmd sent before it closed the connection. Every message is looked at
// (QZcReceive mode 1) and then read (p_receive mode 0) until one fails, with
// self-checks that abort when a call takes octets it must not (a look, or a
// refused header) or takes other than one message. Returns 0 when at least
// one message was read.
int receiveOne(const uint8_t* data, size_t size);
