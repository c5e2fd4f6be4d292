// Host addresses of the SNMP library: names and dotted texts to IPv4
// addresses, address patterns with wildcards and ranges, and the form checks
// of address texts that the configuration validation uses. Addresses are in
// network byte order; 0xFFFFFFFF stands for "no address".
#pragma once

#include <netdb.h>

#include "qzsnmp_types.h"

constexpr QZipAddr_t QZSNMP_NO_ADDR = 0xFFFFFFFFu;

// The address of a dotted text or host name, or QZSNMP_NO_ADDR. When hostEntry
// is given it receives the host entry found (null when none); the entry
// belongs to the resolver and lives until the next lookup.
QZipAddr_t QZsnmpHostAddress(const char* host, struct hostent** hostEntry);

// The first address of the host that addr names (by reverse then forward
// lookup), or addr itself when that finds nothing.
QZipAddr_t QZsnmpOfficialHostAddress(QZipAddr_t addr);

// Matches addr against a dotted pattern such as 15.2.*.10-20 (missing fields
// are wildcards): 0 match, 1 no match, -1 invalid pattern. Numbers above 255
// make the pattern invalid.
int QZsnmpInternetMatch(const char* pattern, QZipAddr_t addr);

// 1 when the text is made only of digits and dots (and not empty), else 0.
int _QZsnmpIsIPaddr(const char* text);
// 1 when the text has exactly three dots, none at the start, the end or next
// to another, else 0. Values play no part.
int _okIPAddr(const char* text);
// 1 when the text holds exactly three dots (double-byte aware), else 0.
int verify3Dots(const char* text);
