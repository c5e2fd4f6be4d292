// The SNMPv1 message around a PDU, and the request-id inside it, for the
// relay: the client library hands pmd the PDU alone, with the version and
// community beside it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pmd {

using Octets = std::vector<uint8_t>;

constexpr uint8_t kSnmpTrapPdu = 0xA4;

// The message of the PDU with the version and community; false when it
// does not fit a message.
bool snmpWrap(const Octets& pdu, int32_t version, const std::string& community, Octets* message);
// The version, community and PDU of a message; false when it is none.
// Lengths may come in BER's indefinite form, as some agents send them: the
// PDU is then handed over with definite ones.
bool snmpUnwrap(const uint8_t* message, size_t len, int32_t* version, std::string* community, Octets* pdu);
// The first element of bytes (and what follows it, as it came) with every
// indefinite length made definite; false when it does not read as BER or
// nests deeper than an SNMP message does. Never longer than bytes.
bool snmpDefinite(const uint8_t* bytes, size_t len, Octets* out);
// The PDU with its request-id replaced (the old one in *oldId); false for
// a PDU without one (a trap) or that does not read.
bool snmpSetRequestId(const Octets& pdu, int32_t newId, Octets* out, int32_t* oldId);

}  // namespace pmd
