// A logical message cut into numbered 256-byte packets, and the reassembly
// of packets into messages. Both ends of the graph-topology wire use these:
// the client's transport and the daemon's connections.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zrotwire.h"

enum { MAX_ENCODED_BUFFER_SIZE = 10000 };

// Appends the packets of one logical message (the more-buffers flag, the
// buffer header, the rest of the buffer) to `out`, PDU_PACKET_SIZE bytes
// each. 0, or 0xE0000003 when the buffer does not code.
gtmReturnCode cutIntoPackets(const bufferTypeTMS& buffer, uint32_t bitMore, std::vector<char>& out);
// One error packet carrying `code`.
void errorPacket(gtmReturnCode code, char packet[PDU_PACKET_SIZE]);

// Gathers the data packets of one message. feed() takes one whole packet:
//   0 and `done` false: more packets are needed;
//   0 and `done` true: take() gives the message;
//   a code: the message failed (0xE0000003 an undecodable packet or message,
//   0xE8000012 a message over MAX_ENCODED_BUFFER_SIZE, 0xC8000019 a packet
//   kind other than data and error, or the code an error packet carried).
// After `done` or a failure the reassembly starts afresh.
class PacketReassembly {
public:
    gtmReturnCode feed(const char* packet, bool& done);
    // The gathered message as a new buffer (delete[] data) and its flag.
    gtmReturnCode take(uint32_t& bitMore, bufferTypeTMS& buffer);
    void reset() {
        gathered.clear();
        lastNo = 255;
    }
    // The code of the last error packet fed, without its text being used.
    gtmReturnCode peerCode() const { return lastPeerCode; }

private:
    std::vector<char> gathered;
    uint32_t lastNo = 255;
    gtmReturnCode lastPeerCode = 0;
};

// Header word of a line-opening packet or its reply.
uint32_t handshakeWord(uint32_t cmd, uint32_t id);
