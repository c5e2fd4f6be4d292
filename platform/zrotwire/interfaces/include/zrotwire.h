// The XDR wire form of everything that travels between a client and the
// graph-topology daemon: packet header words, buffer headers, return codes
// and entries. Each coder encodes or decodes as its stream's direction says
// and returns true on success.
//
// Decoding trusts nothing of the peer: a counted string or buffer is bounded
// by the bytes left in the stream before anything is allocated, and an
// endpoint protocol decodes only when the arm on the wire is the one the
// entry's own walks will take for that slot (string or number), so a decoded
// entry is always safe to copy and to release.
#pragma once

#include <rpc/types.h>
#include <rpc/xdr.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zrotentry.h"

// One packet header word: bit 31 more packets follow, bits 28-30 the kind,
// bits 20-27 the sequence number, bits 0-19 the data size (or the
// application id in the line-opening packets).
union phonePDUHeaderType {
    uint32_t size;
    uint32_t bitMore;
    uint32_t cmd;
    uint32_t id;
    uint32_t no;
};

enum {
    PDU_DATA = 0, PDU_OPEN_GET = 1, PDU_OPEN_NOTIF = 2, PDU_OPEN_GET_REPLY = 3, PDU_OPEN_NOTIF_REPLY = 4,
    PDU_ERROR = 5,
};
enum { PDU_PACKET_SIZE = 256, PDU_MAX_DATA = 252 };

inline uint32_t pduMore(phonePDUHeaderType h) { return h.bitMore >> 31; }
inline uint32_t pduCmd(phonePDUHeaderType h) { return (h.cmd >> 28) & 0x7u; }
inline uint32_t pduNo(phonePDUHeaderType h) { return (h.no >> 20) & 0xFFu; }
inline uint32_t pduSize(phonePDUHeaderType h) { return h.size & 0xFFFFFu; }
inline phonePDUHeaderType makePduHeader(uint32_t more, uint32_t cmd, uint32_t no, uint32_t sizeOrId) {
    phonePDUHeaderType h;
    h.size = ((more & 1u) << 31) | ((cmd & 7u) << 28) | ((no & 0xFFu) << 20) | (sizeOrId & 0xFFFFFu);
    return h;
}

enum commandType : int32_t {
    gtmNoCommand = 1, gtmQueryTable = 2, gtmQueryNotify = 3, gtmQueryResponse = 4, gtmDeleteRemoved = 5,
    gtmRetrieveDb = 6, gtmFlushDb = 7,
};
enum dataEntryType : int32_t { INDEX_ENTRY = 1, FULL_ENTRY = 2 };

struct bufferHeaderType {
    int32_t command;
    int32_t data;
    uint32_t size;
};
static_assert(sizeof(bufferHeaderType) == 12, "the buffer header is three words");

typedef char* bufferType;

struct bufferTypeTMS {
    int size;
    char* data;
};

enum { BUFFER_HEADER_SIZE = 12, INITIAL_BUFFER_SIZE = 2500, BUFFER_INCREMENT = 2500, MAX_BUFFER_ALLOWED = 10000 };

bool_t xdr_EntryPtr(XDR* xdrs, Entry** entry);
bool_t xdr_OctetStringPtr(XDR* xdrs, OctetString** str);
bool_t xdr_bufferHeaderType(XDR* xdrs, bufferHeaderType* header);
// On decoding allocates the buffer (array new) after checking that its size
// is at least 12, at most MAX_BUFFER_ALLOWED and no more than the bytes left.
bool_t XdrBufferHeaderAndEncodedEntry(XDR* xdrs, char** buffer);
bool_t XdrBitMoreAndBuffer(XDR* xdrs, uint32_t* bitMore, bufferTypeTMS* buffer);
bool_t xdr_phonePDUHeaderType(XDR* xdrs, phonePDUHeaderType* header);
// A data size above PDU_MAX_DATA fails in both directions.
bool_t XdrPDUHeaderAndData(XDR* xdrs, phonePDUHeaderType* header, char* data);
bool_t xdr_gtmReturnCode(XDR* xdrs, int32gtm* code);

// One entry's XDR form on its own (at most MAX_BUFFER_ALLOWED bytes); false
// when it does not code.
bool encodeEntryBytes(const Entry& entry, std::vector<char>& out);
// A new entry from exactly those bytes' beginning, or null when they do not
// decode (nothing is left allocated then).
Entry* decodeEntryBytes(const char* bytes, size_t n);
