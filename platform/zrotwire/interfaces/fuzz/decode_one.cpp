/*
 * Runs one input through one of four decoders and reports 0 when something decoded, 1 when the
 * input was refused. A broken round trip is neither: it aborts, so that the process running the
 * input stops on it. The four routines share no state, and each frees what it decoded before
 * returning, since one process calls them again and again.
 */
#include "decode_one.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zrotpack.h"
#include "zrotpackets.h"
#include "zrotwire.h"

namespace {

std::vector<char> encodeEntry(Entry* e) {
    std::vector<char> out;
    // Callers pass only entries that came out of the decoder or copies of them, so a refusal here
    // means decoding accepted a row that cannot be sent.
    if (!encodeEntryBytes(*e, out)) std::abort();
    return out;
}

// What decodes must be safe to copy and release, and must encode again; the
// second round gives the same bytes as the first (computed discriminants may
// differ from what a peer sent, never the arm).
int entryOne(const uint8_t* data, size_t size) {
    Entry* e = decodeEntryBytes(reinterpret_cast<const char*>(data), size);
    if (e == nullptr) return 1;
    Entry copy(*e);
    // Encoding the copy rather than e puts the copy constructor under the same comparison.
    std::vector<char> first = encodeEntry(&copy);
    Entry* back = decodeEntryBytes(first.data(), first.size());
    if (back == nullptr || encodeEntry(back) != first) std::abort();
    delete back;
    delete e;
    return 0;
}

int messageOne(const uint8_t* data, size_t size) {
    // xdrmem_create takes a non-const pointer, so the stream gets its own copy of the input.
    std::vector<char> in(data, data + size);
    XDR xdrs;
    xdrmem_create(&xdrs, in.data(), static_cast<u_int>(in.size()), XDR_DECODE);
    uint32_t more = 0;
    bufferTypeTMS tms = {0, nullptr};
    bool ok = XdrBitMoreAndBuffer(&xdrs, &more, &tms) != 0;
    xdr_destroy(&xdrs);
    if (!ok) return 1;
    PackHandler packer;
    Entry* e = nullptr;
    commandType command;
    int rc = packer.unpack(e, tms.data, command);
    delete e;
    delete[] tms.data;
    return rc == 0 ? 0 : 1;
}

// A run of packets through the reassembly, as a line delivers them.
int packetOne(const uint8_t* data, size_t size) {
    PacketReassembly gather;
    int messages = 0;
    // A short tail is ignored: 600 bytes give packets at 0 and 256, and the last 88 are not fed.
    for (size_t at = 0; at + PDU_PACKET_SIZE <= size; at += PDU_PACKET_SIZE) {
        bool done = false;
        // A refused packet does not end the run; gather keeps its state for the next one.
        if (gather.feed(reinterpret_cast<const char*>(data + at), done) != 0 || !done) continue;
        uint32_t more = 0;
        bufferTypeTMS b = {0, nullptr};
        if (gather.take(more, b) != 0) continue;
        PackHandler packer;
        Entry* e = nullptr;
        commandType command;
        if (packer.unpack(e, b.data, command) == 0) messages++;
        delete e;
        delete[] b.data;
    }
    return messages > 0 ? 0 : 1;
}

int textOne(const uint8_t* data, size_t size) {
    // The input has no terminating zero; the string supplies one for c_str().
    std::string text(reinterpret_cast<const char*>(data), size);
    OctetString s(text.c_str());
    char* form = s.encode();
    if (form == nullptr) return 1;
    OctetString back(form);
    if (!(back == s)) std::abort();
    (void)s.static_encode();
    delete[] form;
    return 0;
}

}  // namespace

int zrotDecodeOne(const uint8_t* data, size_t size) {
    // Guards both data[0] and size - 1, which would wrap at zero.
    if (size == 0) return 1;
    // Just the low two bits count, so any byte picks a decoder: 0x06 gives 2, the packets.
    switch (data[0] & 3) {
        case 0: return entryOne(data + 1, size - 1);
        case 1: return messageOne(data + 1, size - 1);
        case 2: return packetOne(data + 1, size - 1);
        default: return textOne(data + 1, size - 1);
    }
}
