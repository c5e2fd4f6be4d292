// libFuzzer target of the SNMPv1 PDU decoder.
#include "snmp_decode_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    snmpfuzz::decodeOne(data, size);
    return 0;
}
