// The trap-stream reader on arbitrary bytes; shared by the libFuzzer entry
// and the corpus replay.
#pragma once

#include <cstddef>
#include <cstdint>

// Reassembles the bytes as one stream, once whole and once cut into small
// pieces: both must give the same records (abort otherwise), and every trap
// record is decoded. 0 when the whole input was records, -1 otherwise.
int trapStreamOne(const uint8_t* data, size_t size);
