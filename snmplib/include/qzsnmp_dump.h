// Debugging dumps of SNMP messages: a hexadecimal dump of the bytes (the
// one `hexdump` of libhostutil) and an indented listing of the BER structure
// in which the SNMP fields carry their names.
#pragma once

#include <cstdint>
#include <cstdio>

#include "qzhexdump.h"  // hexdump(buf, size): the dump of the bytes

// Output stream of the dumps; every dump call first points it at standard
// output.
extern FILE* QZsnmpDumpFp;
// When 0, QZdumpPacket prints only the hexadecimal dump. Initially 1.
extern int QZsnmpDumpWithAsn;
// When set, the session layer dumps every message it sends or receives.
// Initially 0.
extern int QZsnmpDumpPacket;

// The hexadecimal dump, one line feed, then (with QZsnmpDumpWithAsn) the
// structure listing.
void QZdumpPacket(const uint8_t* packet, int pkt_len);

// Lists the elements of packet at the given indent, descending into
// constructed ones; byteCnt is packet's offset within the whole message.
// 0, or -1 after printing why the listing stopped.
int asn1dump(int indent, const uint8_t* packet, int pkt_len, int byteCnt);

// Prints one primitive element: type is its tag, length the contents'
// length, data the element's start and contents its contents. 0 or -1.
int printTypeVal(int indent, uint8_t type, int pduType, uint32_t length, const uint8_t* data,
                 const uint8_t* contents, int byteCnt);
