// Hexadecimal dump of a byte buffer, shared by the tools and the SNMP packet
// dump. This is the process's only definition of hexdump.
#pragma once

#include <cstdio>

// Prints size bytes of buf, 16 per row:
//   "  %4d:  " offset of the row, "%02x " per byte, then "    %s\n" with the
//   row's bytes as text (32..126 as themselves, others as '.').
// A shorter last row is padded with "-- " per missing byte and '.' in the text
// column. A null buffer or a size of 0 or less prints nothing.
void hexdump(const void* buf, int size);          // to standard output
void fhexdump(FILE* fp, const void* buf, int size);  // to fp (nothing when fp is null)
