// The anchor of the codec benchmark: the same 10-binding GetResponse built
// and parsed by Debian's net-snmp library. Kept in a file of its own because
// net-snmp's headers and ours name several calls alike.
#pragma once

#include <cstddef>
#include <cstdint>

namespace netsnmpanchor {

// Sets the library up; false when it cannot be used.
bool start();
// A new GetResponse with the benchmark's ten bindings; free with freeResponse.
void* makeResponse();
void freeResponse(void* pdu);
// Encodes pdu as an SNMPv1 message into the library's own buffer; returns its
// length (0 on failure) and sets *message to its first byte.
size_t encode(void* pdu, const uint8_t** message);
// Parses a whole message into a fresh PDU and frees it; false on failure.
// *bindings gets the number of bindings found.
bool decode(const uint8_t* data, size_t len, int* bindings);

}  // namespace netsnmpanchor
