// Conversions between the values of topology records and text: link-level
// addresses, IPv4 addresses, object identifiers, time stamps, durations and
// numbers. Each formatter returns a static buffer of its own that its next
// call overwrites; the parsers answer 1 on success and 0 on failure.
#pragma once

#include <nl_types.h>

#include <cstdint>

#include "qzcat.h"

// The engine's catalogue lookup, bound to "qz_ip.cat" (messages locale taken
// from the environment on the first call).
QZ_DECLARE_MSG_CATALOG(_qz_ipMsg);

#ifdef __cplusplus
extern "C" {
#endif

const char* formatHexBytes(const unsigned char* bytes, int length);
// Reads the first word of text (changed in place) as a link-level address:
// bytes of one or two hex digits, separated by ":" or "-", or one run after
// "0x"; at most 30 bytes. On failure *length is left as given.
int parseHexBytes(char* text, unsigned char* bytes, int* length);

const char* formatIpAddress(uint32_t addressNetOrder);

const char* formatOid(const uint32_t* subids, int count);
// Splits text (changed in place) at "." into at most max sub-identifiers.
int parseOid(char* text, uint32_t* subids, int* count, int max);

const char* formatTime(long seconds);
const char* formatDuration(long seconds);
const char* formatUnsigned(unsigned number);
unsigned scanUnsigned(const char* text);
unsigned parseUnsigned(const char* text);
const char* formatInt(int number);

// The descriptor of "qz_ip.cat", or (nl_catd)-1 before the first lookup.
nl_catd ipCatalog();

#ifdef __cplusplus
}
#endif
