// pmd's input under arbitrary bytes, without sockets: what one connection
// sends (cut into messages as the daemon cuts them) and what one datagram
// brings, each to a postmaster that holds registrations of every kind.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes as one connection's stream; 0 when it ended in whole messages.
int pmdFuzzConnection(const uint8_t* data, size_t size);
// The bytes as a datagram on each UDP port; always 0.
int pmdFuzzDatagram(const uint8_t* data, size_t size);
