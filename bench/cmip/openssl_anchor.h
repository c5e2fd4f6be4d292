// The anchor of the CMIP codec benchmark: OpenSSL's template codec (i2d and
// d2i through ASN.1 item templates) over the same two structures, a PEI get
// result and an SNMP GetResponse PDU. Kept apart so that OpenSSL's headers
// stay out of the file that includes the codec's records.
#pragma once

#include <cstddef>
#include <cstdint>

namespace osslanchor {

enum class Shape {
    GetResult,    // [4] EXPLICIT GetResult: class, instance, [6] SET OF Attribute
    GetResponse,  // [2] IMPLICIT PDU: request-id, error-status, error-index, bindings
};

// A value of the shape decoded from DER; null when OpenSSL refuses it.
void* decode(Shape s, const uint8_t* der, size_t len);
void release(Shape s, void* value);
// Writes value into out, which has room for it; its length, or -1.
int encode(Shape s, void* value, uint8_t* out);

}  // namespace osslanchor
