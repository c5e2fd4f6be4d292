// One input through the readers of what applications hand over: a queue
// message text, or an icon property with the text properties it names.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes are a message text as msgrcv returns it (after the type).
int applQueueReadOne(const uint8_t* data, size_t size);
// Byte 0: bit 0 set, the icon property is of type ATOM (else STRING); bits
// 1-2 pick its format (32, 8, 16, 0). Byte 1: the item count the server
// states. Then six chunks, each a length byte and that many bytes: the icon
// property's data (format 32 in groups of four bytes, one item each) and the
// text properties of the atoms 1 to 5 (a first byte of 0: missing; 8: of
// format 8; any other: of format 32).
int applIconReadOne(const uint8_t* data, size_t size);
