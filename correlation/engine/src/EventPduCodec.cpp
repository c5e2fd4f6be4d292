// Trap PDUs as message bytes: the SNMP library's message layer, whose
// decoder already keeps to the data it is given.
#include "eventpducodec.h"

int encodeEventPdu(QZsnmpSession* session, QZsnmpPdu* pdu, uint8_t* buffer, int* length) {
    if (pdu == nullptr || buffer == nullptr || length == nullptr) return -1;
    int room = *length;
    if (snmp_build(session, pdu, buffer, &room) != 0) return -1;
    *length = room;
    return 0;
}

int decodeEventPdu(QZsnmpPdu* pdu, const uint8_t* data, int length) {
    if (pdu == nullptr || data == nullptr || length <= 0) return -1;
    return snmp_parse(nullptr, pdu, data, length);
}
