// Cutting messages into packets and putting them together again.
#include <arpa/inet.h>

#include <cstring>
#include <new>

#include "zrotpackets.h"

// Turns one transfer buffer into fixed 256-byte packets and gathers such packets back into a
// buffer. Cutting encodes the more-word and the buffer as one message, then slices it into pieces
// of at most 252 bytes, each behind its own header word. On the receiving side feed is called once
// per packet until it sets done, and then take decodes the gathered bytes and empties the state.
// Packets from cutting are appended to whatever out already holds.
gtmReturnCode cutIntoPackets(const bufferTypeTMS& buffer, uint32_t bitMore, std::vector<char>& out) {
    if (buffer.data == nullptr || buffer.size < BUFFER_HEADER_SIZE || buffer.size > MAX_BUFFER_ALLOWED) {
        return gtmCode(GTM_INTERNAL_ERROR);
    }
    std::vector<char> message(static_cast<size_t>(buffer.size) + 4);
    XDR x;
    xdrmem_create(&x, message.data(), static_cast<u_int>(message.size()), XDR_ENCODE);
    bufferTypeTMS copy = buffer;
    bool ok = XdrBitMoreAndBuffer(&x, &bitMore, &copy) != 0;
    u_int length = xdr_getpos(&x);
    xdr_destroy(&x);
    if (!ok) return gtmCode(GTM_INTERNAL_ERROR);
    uint32_t no = 0;
    // A message of 604 bytes goes out as 252, 252 and 100, numbered 0 to 2. The longest, 10004
    // bytes, needs 40 packets, so the 8-bit number does not wrap here.
    for (u_int at = 0; at < length; at += PDU_MAX_DATA, no++) {
        u_int n = length - at < static_cast<u_int>(PDU_MAX_DATA) ? length - at : static_cast<u_int>(PDU_MAX_DATA);
        size_t base = out.size();
        // The zero fill pads a short last packet to full size. The position is kept as an offset
        // because resizing can move the array.
        out.resize(base + PDU_PACKET_SIZE, 0);
        phonePDUHeaderType h = makePduHeader(at + n < length ? 1 : 0, PDU_DATA, no, n);
        XDR p;
        xdrmem_create(&p, out.data() + base, PDU_PACKET_SIZE, XDR_ENCODE);
        ok = XdrPDUHeaderAndData(&p, &h, message.data() + at) != 0;
        xdr_destroy(&p);
        if (!ok) return gtmCode(GTM_INTERNAL_ERROR);
    }
    return 0;
}

void errorPacket(gtmReturnCode code, char packet[PDU_PACKET_SIZE]) {
    std::memset(packet, 0, PDU_PACKET_SIZE);
    // The first word is kind 5, PDU_ERROR, with a data size of 4: the one code word that follows.
    uint32_t words[2] = {htonl(0x50000004u), htonl(static_cast<uint32_t>(code))};
    std::memcpy(packet, words, sizeof words);
}

// The word is in host byte order, with the id in the bits that otherwise hold the data size.
uint32_t handshakeWord(uint32_t cmd, uint32_t id) { return makePduHeader(0, cmd, 0, id).size; }

gtmReturnCode PacketReassembly::feed(const char* packet, bool& done) {
    done = false;
    phonePDUHeaderType h;
    char data[PDU_MAX_DATA];
    XDR x;
    xdrmem_create(&x, const_cast<char*>(packet), PDU_PACKET_SIZE, XDR_DECODE);
    bool ok = XdrPDUHeaderAndData(&x, &h, data) != 0;
    xdr_destroy(&x);
    if (!ok) {
        reset();
        return gtmCode(GTM_INTERNAL_ERROR);
    }
    switch (pduCmd(h)) {
        case PDU_DATA: {
            uint32_t no = pduNo(h);
            // A number that does not follow the last one, where 0 follows 255, discards the
            // gathered bytes, and this packet's data begins a new run.
            if (no != ((lastNo + 1) & 0xFFu)) gathered.clear();
            uint32_t n = pduSize(h);
            if (gathered.size() + n > MAX_ENCODED_BUFFER_SIZE) {
                reset();
                return gtmCode(0xE8000012u);
            }
            gathered.insert(gathered.end(), data, data + n);
            lastNo = no;
            done = pduMore(h) == 0;
            return 0;
        }
        case PDU_ERROR: {
            // The code is still readable after the reset because data is a local copy.
            reset();
            int32gtm code = 0;
            XDR c;
            xdrmem_create(&c, data, pduSize(h), XDR_DECODE);
            ok = xdr_gtmReturnCode(&c, &code) != 0;
            xdr_destroy(&c);
            if (!ok) return gtmCode(GTM_INTERNAL_ERROR);
            lastPeerCode = code;
            // A peer's code 0 says nothing went wrong yet delivers nothing.
            return code != 0 ? code : gtmCode(GTM_INTERNAL_ERROR);
        }
        default:
            reset();
            return gtmCode(0xC8000019u);
    }
}

gtmReturnCode PacketReassembly::take(uint32_t& bitMore, bufferTypeTMS& buffer) {
    XDR x;
    xdrmem_create(&x, gathered.data(), static_cast<u_int>(gathered.size()), XDR_DECODE);
    // Nulled before decoding so that the delete[] on failure has either null or the decoder's
    // array to work on. On success the array passes to the caller.
    buffer.data = nullptr;
    bool ok = XdrBitMoreAndBuffer(&x, &bitMore, &buffer) != 0;
    xdr_destroy(&x);
    reset();
    if (!ok) {
        delete[] buffer.data;
        buffer.data = nullptr;
        buffer.size = 0;
        return gtmCode(GTM_INTERNAL_ERROR);
    }
    return 0;
}
