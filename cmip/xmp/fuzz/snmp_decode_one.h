// One input through the SNMPv1 PDU decoder as the receive path calls it: the
// PDU's identifier read, then the PDU into an object of a class that stands
// in for the SNMP package's result class (a response with an error status
// becoming a service error). Whatever the octets hold, the decoder must end
// without reading past them or leaking what it decoded, and *ppobj must name
// an object that can be deleted, or nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "../tests/snmp_standin.h"
#include "xmp_ber.h"

namespace snmpfuzz {

inline IMP_WS_TABLE* workspace() {
    static IMP_WS_TABLE* ws = [] {
        OM_workspace first = mp_initialize();
        if (!first) return static_cast<IMP_WS_TABLE*>(nullptr);
        OM_object_identifier id = snmpstandin::kPackage.oid;
        _mp_package_feature_add(&id, snmpstandin::kPackage.pname, &snmpstandin::kPackage);
        mp_shutdown(first);
        return reinterpret_cast<IMP_WS_TABLE*>(mp_initialize());
    }();
    return ws;
}

inline int decodeOne(const uint8_t* data, size_t size) {
    IMP_WS_TABLE* ws = workspace();
    if (!ws) return 1;
    std::vector<OM_uint8> octets(data, data + size);
    OM_object_identifier cls = snmpstandin::cls10(snmpstandin::kResultOid);
    IMP_OBJECT* o = nullptr;
    if (_mp_internal_create(&cls, OM_TRUE, ws, &o, OM_FALSE, OM_TRUE) != OM_SUCCESS) return 1;
    IMP_DECODE d;
    _mp_decode_buffer_init(octets.data(), static_cast<OM_uint32>(octets.size()), &d, OM_TRUE);
    P_OP_RSP ctrl{};
    OM_return_code rc = _mp_ber_id_decode(&d);
    if (rc == OM_SUCCESS) rc = _mp_ber_snmp_decode(&d, &o, &ctrl);
    _mp_decode_buffer_free(&d);
    if (o) _mp_internal_delete(o, OM_TRUE);
    return rc == OM_SUCCESS ? 0 : 1;
}

}  // namespace snmpfuzz
