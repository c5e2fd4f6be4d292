// One input through the daemon skeleton's input side: a peer's bytes, read in
// pieces of varying size, gathered into whole messages by one of the
// ready-made framings (inside the channel's line frames or not); every whole
// channel message then goes through the message decoder.
//
// Input layout: byte 0 picks the framing (bits 0-1: channel, process
// manager, trap stream) and the line frames (bit 2); byte 1 seeds the piece
// sizes; the rest is what the peer sent.
#pragma once
#include <cstddef>
#include <cstdint>

// 0 when every byte went into whole messages, -1 when the input was refused
// or ended inside a message.
int qzdInputOne(const uint8_t* data, size_t size);
