// Trap PDUs as message bytes: the SNMP library's message layer, whose
// decoder already keeps to the data it is given.
#include "eventpducodec.h"

#include <cstdio>
#include <cstdlib>

// Converts trap PDUs to and from message bytes through the SNMP library and writes OIDs as dotted
// text; the encoder and decoder return 0 on success.
int encodeEventPdu(QZsnmpSession* session, QZsnmpPdu* pdu, uint8_t* buffer, int* length) {
    if (pdu == nullptr || buffer == nullptr || length == nullptr) return -1;
    // The library works on a local length, so the caller's stays unchanged if building fails.
    int room = *length;
    if (snmp_build(session, pdu, buffer, &room) != 0) return -1;
    *length = room;
    return 0;
}

int decodeEventPdu(QZsnmpPdu* pdu, const uint8_t* data, int length) {
    if (pdu == nullptr || data == nullptr || length <= 0) return -1;
    return snmp_parse(nullptr, pdu, data, length);
}

QZsnmpPdu* newEventPdu(const uint8_t* data, int length) {
    // Zeroed memory lets a half-decoded PDU be freed, with null for pointers never filled.
    auto* pdu = static_cast<QZsnmpPdu*>(calloc(1, sizeof(QZsnmpPdu)));
    if (pdu == nullptr) return nullptr;
    if (decodeEventPdu(pdu, data, length) != 0) {
        QZsnmpFreePdu(pdu);
        return nullptr;
    }
    return pdu;
}

std::string dottedOid(const ObjectID* oid, uint32_t n, OidComponents how) {
    std::string out;
    char part[16];
    for (uint32_t i = 0; oid && i < n; ++i) {
        // 4294967295 gives "-1" when signed and "4294967295" otherwise.
        if (how == OidComponents::Signed)
            std::snprintf(part, sizeof part, "%s%d", i ? "." : "", static_cast<int32_t>(oid[i]));
        else
            std::snprintf(part, sizeof part, "%s%u", i ? "." : "", static_cast<uint32_t>(oid[i]));
        out += part;
    }
    return out;
}
