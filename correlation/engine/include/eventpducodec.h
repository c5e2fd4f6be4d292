// A trap PDU as the bytes of an SNMPv1 message, for the results the engine
// sends its clients, and back.
#pragma once

#include <cstdint>
#include <string>

#include "qzsnmp_pdu.h"

// Encodes the PDU (its own community, else the session's) into buffer;
// *length is the buffer's size on entry and the message's length on return,
// left as it was on failure. 0, or -1.
int encodeEventPdu(QZsnmpSession* session, QZsnmpPdu* pdu, uint8_t* buffer, int* length);
// Fills a cleared PDU from length bytes of data; a security-package address
// binding gives the agent address and is left out. 0, or -1, after which
// the PDU holds what was decoded and is freed with QZsnmpFreePdu.
int decodeEventPdu(QZsnmpPdu* pdu, const uint8_t* data, int length);
// A new PDU decoded from length bytes of data (one result's trap, a record
// of trapd's stream); null when they hold none. Freed with QZsnmpFreePdu.
QZsnmpPdu* newEventPdu(const uint8_t* data, int length);

// An object identifier's components in decimal joined by "." (no leading
// dot, the whole identifier however long). The engine's attribute text of a
// binding writes each component as a signed number (an old program's
// "%d"); the files and consoles that show a trap's enterprise write them as
// the unsigned numbers they are.
enum class OidComponents { Unsigned, Signed };
std::string dottedOid(const ObjectID* oid, uint32_t n, OidComponents how = OidComponents::Unsigned);
