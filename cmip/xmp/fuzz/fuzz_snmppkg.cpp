// libFuzzer target of the SNMPv1 PDU decoder into the SNMP package's classes.
#include "snmppkg_decode_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    snmppkgfuzz::decodeOne(data, size);
    return 0;
}
